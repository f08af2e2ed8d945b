#pragma once
// The app's windows on a real X display, driven as a user drives them: keys typed and the
// pointer pressed through XTEST. Each fixture skips itself unless its test environment set up
// the display it needs (x11_window_manager, x11_small_screen, x11_no_window_manager).
#include <QtGui/qguiapplication_platform.h>
#include <gtest/gtest.h>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <cstdlib>
#include <thread>

#include "app/assembly/QtAppDesktop.hpp"
#include "app/windows/device/PaintedWindowController.hpp"
#include "app/windows/hosting/HostedWindow.hpp"
#include "app/windows/settings/SettingsNoteWidget.hpp"
#include "app/windows/settings/SettingsView.hpp"
#include "platform/qt/TaskbarPresence.hpp"
#include "platform/qt/WindowFrameAutosave.hpp"
#include "tests/app/windows/AppWindowsTestbed.hpp"
#include "tests/support/QtEventLoop.hpp"
#include "tests/support/X11Input.hpp"

namespace quorvel::live_input {

using testing::AppWindowsTestbed;
using testing::runEvents;
using testing::waitUntil;
using testing::X11Input;

inline bool windowManagerRunning() { return testing::X11Input().windowManagerRunning(); }

/// Shown and settled: exposed, and where the app put it as the X server has it. Just after a
/// window appears, the window manager may not yet have moved it, and the app's idea of its
/// place (every point mapped from the window with it) runs ahead of the screen, so a click
/// aimed by it misses. These displays draw at scale 1, so the server's
/// pixels are the window's.
inline bool mapped(QWidget* window) {
    if (window == nullptr || !window->isVisible() || window->windowHandle() == nullptr ||
        !window->windowHandle()->isExposed()) {
        return false;
    }
    const QRect place = window->geometry();
    if (window->mapToGlobal(QPoint()) != place.topLeft()) return false;
    const auto onServer = X11Input().placeOf(static_cast<xcb_window_t>(window->winId()));
    return onServer && QRect(onServer->x, onServer->y, onServer->width, onServer->height) == place;
}

/// The window's frame, title bar included, as the X server has it (what the user sees, not
/// Qt's idea of it); an empty rectangle when there is none.
inline QRect frameOnScreen(QWidget* window) {
    if (window == nullptr || window->windowHandle() == nullptr) return {};
    const auto frame = X11Input().frameOf(static_cast<xcb_window_t>(window->winId()));
    return frame ? QRect(frame->x, frame->y, frame->width, frame->height) : QRect();
}

inline QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// The app's windows with the desktop's own makers, whose menu keys are recorded.
class LiveInputTest : public ::testing::Test {
protected:
    enum class Display { windowManager, none };

    /// True when the display is the one this fixture needs; the test is skipped otherwise.
    bool needs(Display display, QSize screenSize) {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
        const bool managed = display == Display::windowManager;
        // The window manager may still be starting beside the test.
        if (managed ? !waitUntil(windowManagerRunning, 5000) : windowManagerRunning()) return false;
        if (QGuiApplication::primaryScreen()->geometry().size() != screenSize) return false;
        // The setup window would lie over the device.
        testbed.defaults->setBool("setupShown", true);
        testbed.realWindows = true;
        testbed.links.menuCommand = [this](MenuBarAction action) { commands.push_back(action); };
        testbed.links.trayShown = [this] { return trayShown; };
        return x11.connected();
    }

    PaintedWindow* device() { return static_cast<DeviceWindowController&>(testbed.windows->deviceWindow()).window(); }
    PaintedWindow* strip() { return static_cast<StripPanelController&>(testbed.windows->stripPanel()).window(); }
    QWidget* hosted(WindowHost& host) { return static_cast<HostedWindow&>(host).window(); }

    /// A point of the device's casing that no control takes, on the screen.
    QPoint onCasing() { return device()->mapToGlobal(QPoint(20, 200)); }

    void pointAt(QPoint global) {
        x11.movePointer(global.x(), global.y());
        runEvents(50);
    }
    void type(const std::vector<xcb_keysym_t>& chord) {
        x11.typeChord(chord);
        runEvents(100);
    }
    void click(QPoint global) {
        pointAt(global);
        x11.pressButton();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        x11.releaseButton();
        runEvents(300);
    }
    /// Presses at `from`, moves to `from` + `by` in small steps, and lets go there.
    void drag(QPoint from, QPoint by) {
        pointAt(from);
        x11.pressButton();
        runEvents(50);
        constexpr int steps = 12;
        for (int step = 1; step <= steps; ++step) pointAt(from + by * step / steps);
        x11.releaseButton();
        runEvents(300);
    }

    TaskbarPresence taskbar;
    AppWindowsTestbed testbed;
    X11Input x11;
    std::vector<MenuBarAction> commands;
    bool trayShown = true;
};

}  // namespace quorvel::live_input
