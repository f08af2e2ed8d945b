/*
 * Carries out the host's life cycle. make builds the window on the first show, attaches a screen
 * follower and, where windows can be placed, either restores the remembered frame or moves the
 * window to the look's first spot. fitToScreen and keepOnScreen run again at every show and
 * whenever the follower reports a screen change. Every step but make expects window_ to exist,
 * which make and show ensure before calling them.
 */
#include "app/windows/hosting/PaintedWindowHost.hpp"

#include <QGuiApplication>
#include <QWindow>
#include <cmath>

#include "app/windows/hosting/ScreenFrames.hpp"
#include "app/windows/hosting/WindowPlacement.hpp"

namespace quorvel {

using ScreenFrames::mainVisibleFrame;
using ScreenFrames::visibleFrames;

namespace {

QPoint pixelPoint(QPointF point) {
    return {static_cast<int>(std::lround(point.x())), static_cast<int>(std::lround(point.y()))};
}

}  // namespace

PaintedWindowHost::PaintedWindowHost(const PaintedWindowLook& look, Make make, KeyValueStore& defaults)
    : look_(look), make_(std::move(make)), defaults_(defaults) {}

PaintedWindowHost::~PaintedWindowHost() {
    // The follower and the autosave are reset here, follower first, while window_ still exists. A
    // pending refit can then no longer fire, and the autosave can still read the frame it saves.
    screenFollower_.reset();
    // Saved on the way out, while the window is still there to be read.
    autosave_.reset();
}

bool PaintedWindowHost::canPlaceWindows() {
    // Decided by the platform plugin's name, so any name starting with "wayland" counts.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

std::optional<QPointF> PaintedWindowHost::firstSpot() const {
    const std::optional<QRectF> screen = mainVisibleFrame();
    // With no main screen or no window yet there is no spot, and make leaves the window where the
    // system put it.
    if (!screen || !window_) return std::nullopt;
    const QSizeF size = window_->size();
    return look_.placement == PaintedWindowLook::Placement::centred ? WindowPlacement::centred(size, *screen)
                                                                    : WindowPlacement::topCentre(size, *screen);
}

void PaintedWindowHost::make() {
    window_ = make_();
    // Asking for the native id creates the native window, which gives windowHandle a QWindow for
    // the follower to watch.
    window_->winId();
    if (QWindow* handle = window_->windowHandle()) {
        screenFollower_ = std::make_unique<ScreenFollower>(*handle, [this] { followScreen(); });
    }
    fitToScreen();
    if (!canPlaceWindows()) return;
    autosave_ = std::make_unique<WindowFrameAutosave>(*window_, defaults_, look_.autosaveName);
    // A restored frame may put the window on another screen, so the scale is worked out again
    // there.
    if (autosave_->restore()) {
        fitToScreen();
    } else if (const auto spot = firstSpot()) {
        window_->move(pixelPoint(*spot));
    }
}

void PaintedWindowHost::fitToScreen() {
    if (look_.fit != PaintedWindowLook::Fit::scaledDownToScreen) return;
    std::optional<QRectF> screen;
    // Wayland tells no window where it is: the main screen is the best guess there.
    if (canPlaceWindows()) screen = WindowPlacement::mostOverlapped(QRectF(window_->geometry()), visibleFrames());
    if (!screen) screen = mainVisibleFrame();
    if (!screen) return;
    // The scale comes from the content's own size, not the window's, so a window already drawn
    // smaller is not shrunk a second time.
    window_->setContentScale(WindowPlacement::scaleToFit(QSizeF(window_->content().size()), *screen));
}

void PaintedWindowHost::keepOnScreen() {
    if (!canPlaceWindows()) return;
    const QRectF frame(window_->geometry());
    // A centred look is kept on screen by the device rule and any other look by the strip rule. No
    // place means the window stays where it is.
    const auto place = look_.placement == PaintedWindowLook::Placement::centred
                           ? WindowPlacement::deviceShowPlace(frame, visibleFrames(), mainVisibleFrame())
                           : WindowPlacement::stripShowPlace(frame, visibleFrames(), mainVisibleFrame());
    if (place) window_->move(pixelPoint(*place));
}

void PaintedWindowHost::followScreen() {
    // A hidden window is not refitted now; show fits it again when it next appears.
    if (!window_->isVisible()) return;
    fitToScreen();
    keepOnScreen();
}

void PaintedWindowHost::show() {
    // An existing window is refitted because its screen may have changed while it was hidden. A
    // new one is fitted inside make.
    if (window_) {
        fitToScreen();
    } else {
        make();
    }
    keepOnScreen();
    // In front, without taking the keyboard from the app the user is in.
    window_->show();
    // The offscreen platform gets no raise.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) window_->raise();
}

void PaintedWindowHost::hide() {
    if (window_) window_->hide();
}

}  // namespace quorvel
