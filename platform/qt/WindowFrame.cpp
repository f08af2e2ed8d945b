#include "platform/qt/WindowFrame.hpp"

#include <QWidget>
#include <QWindow>

#include "platform/qt/X11WindowProperties.hpp"

namespace quorvel::WindowFrame {

QRect of(const QWidget& window) {
    QWindow* handle = window.windowHandle();
    if (handle == nullptr) return window.geometry();
    if (const auto extents = X11WindowProperties::frameExtents(*handle))
        return window.geometry().marginsAdded(*extents);
    return window.frameGeometry();
}

}  // namespace quorvel::WindowFrame
