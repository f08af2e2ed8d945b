/*
 * Shows a scrollable window that holds a painted sheet. The scroll area is made on the first open
 * and kept. Each open that finds it hidden builds a new sheet widget from a fresh view, which
 * replaces the old one. The window is then un-minimised and shown, and raised and activated unless
 * the platform is offscreen.
 */
#include "app/windows/design/DesignSheetScene.hpp"

#include <QGuiApplication>
#include <QtMath>

#include "app/windows/hosting/DesktopStyle.hpp"
#include "app/windows/hosting/PaintedWidget.hpp"
#include "kit/visuals/views/drawing/DesignSheetView.hpp"

namespace quorvel {
DesignSheetScene::DesignSheetScene() = default;
DesignSheetScene::~DesignSheetScene() = default;

void DesignSheetScene::open() {
    if (!window_) {
        window_ = std::make_unique<QScrollArea>();
        window_->setWindowTitle(QString::fromUtf8(title));
        window_->setObjectName(QString::fromUtf8(identifier));
        window_->setFrameShape(QFrame::NoFrame);
        window_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        window_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        window_->setAlignment(Qt::AlignCenter);
        DesktopStyle::apply(*window_);
        window_->setAutoFillBackground(true);
        window_->viewport()->setAutoFillBackground(true);
        window_->resize(960, 720);
    }
    // A new sheet is built only while the window is hidden, so opening a window that is already
    // visible keeps the sheet it shows.
    if (!window_->isVisible()) {
        const DesignSheetView view;
        const QSizeF size = view.size();
        // Sizes round up, so a sheet of 100.2 by 50.5 gets a 101 by 51 widget and no fractional
        // edge is cut off.
        auto* sheet = new PaintedWidget(QSize(qCeil(size.width()), qCeil(size.height())),
                                        [view](QPainter& painter, const QRectF&) { view.paint(painter); });
        DesktopStyle::apply(*sheet);
        sheet->setAutoFillBackground(true);
        window_->setWidget(sheet);  // the previous sheet goes with it
    }
    // Only the minimised bit is cleared, so any other window state stays as it was.
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    // Without a real display there is nothing to raise or activate.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    window_->raise();
    window_->activateWindow();
}

}  // namespace quorvel
