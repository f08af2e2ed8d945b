/*
 * Tests the skip-taskbar hint that TaskbarPresence puts on windows under X11. While presence is
 * not shown, windows skip the taskbar, including after being hidden and shown again. After
 * setShown(true) they are listed, and setShown(false) takes effect for the next show. The macro
 * skips the tests unless Qt runs on xcb.
 */
#include "platform/qt/TaskbarPresence.hpp"

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QWidget>

#include "tests/platform/qt/DesktopPeers.hpp"

namespace quorvel {
namespace {

// Only an X display carries the hint; run with QT_QPA_PLATFORM=xcb under xvfb-run.
#define SKIP_WITHOUT_X11()                                       \
    testing::ensureApplication();                                \
    if (QGuiApplication::platformName() != QLatin1String("xcb")) \
    GTEST_SKIP() << "needs Qt on an X display (QT_QPA_PLATFORM=xcb)"

TEST(TaskbarPresence, ATrayOnlyAppsWindowsSkipTheTaskbar) {
    SKIP_WITHOUT_X11();
    TaskbarPresence presence;
    EXPECT_FALSE(presence.shown());
    QWidget window;
    window.show();
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_TRUE(TaskbarPresence::skipsTaskbar(*window.windowHandle()));

    // Shown again after it was withdrawn, the window still skips it.
    window.hide();
    // Running events lets the hide reach the X server before the window is mapped again.
    testing::runEvents(50);
    window.show();
    EXPECT_TRUE(TaskbarPresence::skipsTaskbar(*window.windowHandle()));
}

TEST(TaskbarPresence, ARegularAppsWindowsAreListed) {
    SKIP_WITHOUT_X11();
    TaskbarPresence presence;
    presence.setShown(true);
    QWidget window;
    window.show();
    EXPECT_FALSE(TaskbarPresence::skipsTaskbar(*window.windowHandle()));
    window.hide();
    testing::runEvents(50);

    // The setting changes while the window is hidden and must apply when the window is shown
    // again.
    presence.setShown(false);
    window.show();
    EXPECT_TRUE(TaskbarPresence::skipsTaskbar(*window.windowHandle()));
}

}  // namespace
}  // namespace quorvel
