// The app's windows on a laptop's 1366x768 screen with no window manager: the keys still close
// the hosted windows and reach the menu, and a drag still moves the device.
#include "tests/app/windows/LiveInputTestbed.hpp"

namespace quorvel {
namespace {

using namespace live_input;

// Runs only with a 1366x768 display and no window manager; otherwise every test of this fixture is
// skipped.
class NoWindowManagerTest : public LiveInputTest {
protected:
    void SetUp() override {
        if (!needs(Display::none, QSize(1366, 768)))
            GTEST_SKIP() << "needs a 1366x768 display without a window manager";
    }
};

// Each of the three hosted windows is shown and closed twice, once by Esc and once by Ctrl+W;
// setupShown is removed first so setup starts unfinished and must stay so.
TEST_F(NoWindowManagerTest, EscAndCtrlWCloseEachHostedWindowAndSetupStaysUnfinished) {
    testbed.defaults->remove("setupShown");
    testbed.make();
    for (WindowHost* host :
         {&testbed.windows->settingsWindow(), &testbed.windows->finishedWindow(), &testbed.windows->setupWindow()}) {
        for (const std::vector<xcb_keysym_t>& chord :
             {std::vector<xcb_keysym_t>{X11Input::escapeKey}, std::vector<xcb_keysym_t>{X11Input::controlKey, 'w'}}) {
            host->show();
            QWidget* window = hosted(*host);
            ASSERT_TRUE(waitUntil([&] { return mapped(window); }));
            // The pointer is put on the window's top middle, 12 pixels down, before the keys are
            // typed, so they are aimed at that window.
            pointAt(window->mapToGlobal(QPoint(window->width() / 2, 12)));
            type(chord);
            EXPECT_TRUE(waitUntil([&] { return !window->isVisible(); })) << window->windowTitle().toStdString();
        }
    }
    EXPECT_EQ(testbed.defaults->boolValue("setupShown"), std::nullopt) << "closed without Done";
    // The keys close nothing but hosted windows, and are no menu command.
    EXPECT_TRUE(commands.empty());
    ASSERT_TRUE(waitUntil([&] { return mapped(device()); }, 15000));
    pointAt(onCasing());
    // Esc aimed at the device closes nothing there: after runEvents(200) the device is still
    // shown.
    type({X11Input::escapeKey});
    runEvents(200);
    EXPECT_TRUE(device()->isVisible());
}

// The same two chords must give the same two menu commands wherever the pointer is: on the device,
// on the strip's left edge, or on the finished window's top.
TEST_F(NoWindowManagerTest, CtrlCommaAndCtrlQWorkOnTheDeviceTheStripAndAHostedWindow) {
    testbed.make();
    testbed.windows->setStripVisible(true);
    testbed.windows->finishedWindow().show();
    ASSERT_TRUE(waitUntil(
        [&] { return mapped(device()) && mapped(strip()) && mapped(hosted(testbed.windows->finishedWindow())); }));
    const std::vector<std::pair<std::string, QPoint>> places{
        {"device", onCasing()},
        {"strip", strip()->mapToGlobal(QPoint(6, strip()->height() / 2))},
        {"finished window", hosted(testbed.windows->finishedWindow())->mapToGlobal(QPoint(40, 12))},
    };
    for (const auto& [name, place] : places) {
        // Cleared for each place so the comparison sees only that place's commands.
        commands.clear();
        pointAt(place);
        type({X11Input::controlKey, ','});
        type({X11Input::controlKey, 'q'});
        EXPECT_EQ(commands, (std::vector<MenuBarAction>{MenuBarAction::showSettings, MenuBarAction::quit})) << name;
    }
}

// A click with no movement must leave the device in place, and a drag of (-120, -80) must move it
// by exactly that amount.
TEST_F(NoWindowManagerTest, AQuickClickLeavesTheDeviceWhereItWasAndADragMovesIt) {
    testbed.make();
    ASSERT_TRUE(waitUntil([&] { return mapped(device()); }, 15000));
    const QPoint before = device()->pos();
    click(onCasing());
    // The pointer moves after the click; the device staying put shows the click started no drag.
    pointAt(onCasing() + QPoint(90, 60));
    EXPECT_EQ(device()->pos(), before);

    drag(onCasing(), QPoint(-120, -80));
    EXPECT_TRUE(waitUntil([&] { return device()->pos() == before + QPoint(-120, -80); }))
        << device()->pos().x() << "," << device()->pos().y();
    // Let go, the pointer moves on alone.
    const QPoint after = device()->pos();
    pointAt(onCasing() + QPoint(50, 50));
    EXPECT_EQ(device()->pos(), after);
}

TEST_F(NoWindowManagerTest, TheKeyFilePanelOpensInTheHomeFolder) {
    // The working folder must differ from home, or a panel opening in the working folder would
    // pass the check by chance.
    ASSERT_NE(QDir::currentPath(), QDir::homePath()) << "the test runs in the build folder";
    QtAppDesktop desktop(taskbar);
    // Notes where the panel opened, once it is up, and cancels it as a user would.
    QString openedIn;
    // chooseFile blocks until its panel closes, so a 50 ms timer polls for the modal file panel,
    // records its folder and rejects it, which makes chooseFile return nullopt.
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // Until the panel is up there is no modal QFileDialog, so that tick does nothing.
        if (panel == nullptr) return;
        answer.stop();
        openedIn = panel->directory().absolutePath();
        panel->reject();
    });
    answer.start();
    EXPECT_EQ(desktop.chooseFile("Choose the AuthKey .p8 file"), std::nullopt);
    EXPECT_EQ(openedIn, QDir::homePath());
}

}  // namespace
}  // namespace quorvel
