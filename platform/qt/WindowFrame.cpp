#include "platform/qt/WindowFrame.hpp"

#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <optional>

#include "platform/qt/X11WindowProperties.hpp"

namespace quorvel::WindowFrame {

QRect of(const QWidget& window) {
    QWindow* handle = window.windowHandle();
    if (handle == nullptr) return window.geometry();
    if (const auto extents = X11WindowProperties::frameExtents(*handle))
        return window.geometry().marginsAdded(*extents);
    return window.frameGeometry();
}

bool settled(const QWidget& window) {
    QWindow* handle = window.windowHandle();
    if (handle == nullptr) return true;
    const std::optional<QPoint> onServer = X11WindowProperties::placeOnServer(*handle);
    if (!onServer) return true;
    // Qt's place in the server's pixels: a screen keeps its corner where the server has it,
    // and is scaled from there.
    const QScreen* screen = handle->screen();
    const QPointF origin = screen != nullptr ? QPointF(screen->geometry().topLeft()) : QPointF();
    const double ratio = screen != nullptr && screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1;
    const QPointF native = origin + (QPointF(window.geometry().topLeft()) - origin) * ratio;
    // A scaled place is rounded one way by Qt and may be another by the server.
    return std::abs(native.x() - onServer->x()) <= ratio && std::abs(native.y() - onServer->y()) <= ratio;
}

}  // namespace quorvel::WindowFrame
