/*
 * Watches the window's current screen and merges its changes. A screen switch, or any size, area
 * or DPI signal, restarts one zero-interval single-shot timer, so a burst of signals ends in a
 * single call of changed_ once control is back in the event loop.
 */
#include "app/windows/hosting/ScreenFollower.hpp"

#include <utility>

namespace quorvel {

ScreenFollower::ScreenFollower(QWindow& window, std::function<void()> changed) : changed_(std::move(changed)) {
    pending_.setSingleShot(true);
    pending_.setInterval(0);
    connect(&pending_, &QTimer::timeout, this, [this] {
        if (changed_) changed_();
    });
    connect(&window, &QWindow::screenChanged, this, [this](QScreen* screen) {
        follow(screen);
        pending_.start();
    });
    follow(window.screen());
}

void ScreenFollower::follow(QScreen* screen) {
    // Drops the connections to the screen that was left, so only the current screen can trigger a
    // refit. Because screen_ is a QPointer, a screen that is already gone reads as null and is
    // skipped.
    if (screen_) disconnect(screen_, nullptr, this, nullptr);
    screen_ = screen;
    // With no screen nothing is watched until the next screenChanged.
    if (screen == nullptr) return;
    const auto tell = [this] { pending_.start(); };
    connect(screen, &QScreen::geometryChanged, this, tell);
    connect(screen, &QScreen::availableGeometryChanged, this, tell);
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, tell);
    connect(screen, &QScreen::physicalDotsPerInchChanged, this, tell);
}

}  // namespace quorvel
