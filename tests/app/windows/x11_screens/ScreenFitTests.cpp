// The hosted windows and the device on the screens people have, each fixture on a display its
// CTest entry sets up (app_windows_x11_screens: 1024x600; app_windows_x11_screens_hidpi: 1920x1080 at
// Xft.dpi 192; app_windows_x11_screens_two_monitors: a 2560x1600 monitor beside a 1280x720 one drawn
// at twice the scale), with openbox framing the windows: every window, title bar included,
// lies inside its screen's available area, every control of it can be scrolled into view, and
// a window taken onto another monitor is fitted to that one. Frames are the window manager's
// word read from the server at each look: Qt's own can lag behind it.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QWindow>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/windows/hosting/HostedWindow.hpp"
#include "app/windows/settings/SettingsView.hpp"
#include "platform/qt/WindowFrame.hpp"
#include "tests/app/windows/LiveWindowsTestbed.hpp"

namespace quorvel::testing {
namespace {

// How long a fit may take once the window is on screen or moved: the window manager's frame,
// then the window's own move. It takes a fraction of it; one that takes seconds shows the
// window cut off or off the screen meanwhile, and fails.
constexpr int fitMilliseconds = 1000;

QString describe(const QRect& rect) {
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

QScrollArea* scrollAreaAround(QWidget* widget) {
    for (QWidget* parent = widget->parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(parent)) return area;
    }
    return nullptr;
}

QRect rectIn(QWidget& widget, QWidget& window) { return {widget.mapTo(&window, QPoint()), widget.size()}; }

// Each button of `window` scrolled into view as a user scrolls to it (through a scroll area
// within a scroll area too): then wholly inside every viewport around it and the window. The
// names and places of those that are not.
std::vector<std::string> buttonsOutOfReach(QWidget& window) {
    std::vector<std::string> missed;
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(&window)) continue;
        for (QWidget* inner = button; QScrollArea* area = scrollAreaAround(inner); inner = area) {
            area->ensureWidgetVisible(inner, 0, 0);
        }
        const QRect place = rectIn(*button, window);
        bool reached = window.rect().contains(place);
        for (QScrollArea* area = scrollAreaAround(button); area != nullptr; area = scrollAreaAround(area)) {
            reached = reached && rectIn(*area->viewport(), window).contains(place);
        }
        if (!reached) {
            missed.push_back((button->text().isEmpty() ? button->objectName() : button->text()).toStdString() + " at " +
                             describe(place).toStdString());
        }
    }
    return missed;
}

class ScreenFitTest : public LiveWindowsTest {
protected:
    QWidget* hosted(WindowHost& host) { return static_cast<HostedWindow&>(host).window(); }
    static QRect availableOf(const QWidget& window) {
        const QScreen* screen = QGuiApplication::screenAt(WindowFrame::of(window).center());
        return screen != nullptr ? screen->availableGeometry() : QRect();
    }
};

TEST_F(ScreenFitTest, SettingsFinishedAndSetupLieInsideTheScreenAndEveryControlScrollsIntoView) {
    start();
    struct Case {
        const char* name;
        WindowHost& host;
    };
    for (const Case& shown :
         {Case{"settings", testbed.windows->settingsWindow()}, Case{"finished", testbed.windows->finishedWindow()},
          Case{"setup", testbed.windows->setupWindow()}}) {
        shown.host.show();
        QWidget* window = hosted(shown.host);
        ASSERT_TRUE(waitUntil([&] { return mapped(window); })) << shown.name;
        // Framed by the window manager, then fitted again.
        EXPECT_TRUE(waitUntil(
            [&] {
                const QRect frame = WindowFrame::of(*window);
                return frame.height() > window->height() && available().contains(frame);
            },
            fitMilliseconds))
            << shown.name << ": frame " << describe(WindowFrame::of(*window)).toStdString() << " in "
            << describe(available()).toStdString() << ", heights " << window->minimumHeight() << ".."
            << window->maximumHeight();
        EXPECT_GT(WindowFrame::of(*window).height(), window->height()) << shown.name << ": the title bar counts";
        EXPECT_EQ(buttonsOutOfReach(*window), std::vector<std::string>()) << shown.name;
        EXPECT_FALSE(window->findChildren<QAbstractButton*>().isEmpty()) << shown.name;
        shown.host.hide();
    }
}

TEST_F(ScreenFitTest, AWindowTakenOntoAnotherMonitorIsFittedToIt) {
    if (QGuiApplication::screens().size() < 2) GTEST_SKIP() << "needs two monitors";
    QScreen* large = QGuiApplication::screens().at(0);
    QScreen* small = QGuiApplication::screens().at(1);
    if (large->availableGeometry().height() < small->availableGeometry().height()) std::swap(large, small);
    start();
    ASSERT_TRUE(waitUntil([&] { return mapped(device()); }, 15000));
    testbed.windows->settingsWindow().show();
    QWidget* settings = hosted(testbed.windows->settingsWindow());
    ASSERT_TRUE(waitUntil([&] { return mapped(settings); }));

    const auto moveOnto = [](QWidget& window, const QScreen& screen) {
        window.move(screen.availableGeometry().topLeft() + QPoint(20, 20));
    };
    for (QWidget* window : {static_cast<QWidget*>(device()), settings}) moveOnto(*window, *small);
    // Each no larger than the small monitor, its top edge on it, where the user put it.
    const QRect room = small->availableGeometry();
    for (QWidget* window : {static_cast<QWidget*>(device()), settings}) {
        EXPECT_TRUE(waitUntil(
            [&] {
                const QRect frame = WindowFrame::of(*window);
                return frame.width() <= room.width() && frame.height() <= room.height() && frame.top() >= room.top();
            },
            fitMilliseconds))
            << window->windowTitle().toStdString() << ": " << describe(WindowFrame::of(*window)).toStdString() << " on "
            << describe(room).toStdString();
    }
    EXPECT_LT(device()->contentScale(), 1);
    // Once its layout has settled to the new size.
    waitUntil([&] { return buttonsOutOfReach(*settings).empty(); }, 2000);
    EXPECT_EQ(buttonsOutOfReach(*settings), std::vector<std::string>());

    // Back on the large monitor, both have their own sizes again.
    for (QWidget* window : {static_cast<QWidget*>(device()), settings}) moveOnto(*window, *large);
    EXPECT_TRUE(
        waitUntil([&] { return device()->contentScale() == 1 && device()->size() == device()->content().size(); },
                  fitMilliseconds))
        << describe(device()->geometry()).toStdString();
    EXPECT_TRUE(waitUntil([&] { return settings->height() >= SettingsView::minimumHeight; }, fitMilliseconds))
        << settings->height();
    EXPECT_TRUE(large->availableGeometry().contains(WindowFrame::of(*settings)));
}

}  // namespace
}  // namespace quorvel::testing
