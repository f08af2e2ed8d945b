/*
 * Tests of the tray menu controller over an AppWindowsTestbed. Each test drives the model, or
 * calls perform with an action key and a checked flag, then calls settle so pending updates run,
 * and reads the resulting items and symbol off the MenuBarExtra. The fixture makes the testbed
 * before the controller because the controller takes the testbed's menu source, windows and clock.
 * Items are looked up by exact title, so finding an item also checks its wording.
 */
#include "app/menu/tray/MenuBarController.hpp"

#include <gtest/gtest.h>
#include <QAction>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/assembly/QuorvelMacApp.hpp"
#include "tests/app/windows/AppWindowsTestbed.hpp"

namespace quorvel {
namespace {

using testing::AppWindowsTestbed;
using testing::settle;

class MenuBarControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        testbed.make();
        // testbed.make() must come first, since the sources and windows the controller is given
        // only exist after it. The controller is declared last, so it is destroyed before the
        // extra and the design sheet it refers to.
        controller = std::make_unique<MenuBarController>(testbed.sources->menu(), *testbed.windows, extra, designSheet,
                                                         testbed.clock);
    }

    // Returns the first item whose title matches exactly, or nullptr when none does, so tests can
    // check that an item is absent as well as present.
    const MenuItem* item(const std::string& title) const {
        const auto& items = extra.items();
        const auto found =
            std::find_if(items.begin(), items.end(), [&](const MenuItem& each) { return each.title == title; });
        return found != items.end() ? &*found : nullptr;
    }

    AppWindowsTestbed testbed;
    MenuBarExtra extra{"Quorvel"};
    DesignSheetScene designSheet;
    std::unique_ptr<MenuBarController> controller;
};

TEST_F(MenuBarControllerTest, TheMenuFollowsTheModel) {
    EXPECT_EQ(extra.items().front().title, "ALL QUIET. NO BABYSITTING.");
    EXPECT_EQ(extra.symbol(), "terminal");
    ASSERT_NE(item("Hooks: off"), nullptr);

    // The 65 given to the event comes out as the 1m 05s at the end of the menu's title, since 65
    // seconds is 1 minute 5 seconds.
    HookEvent prompt = testbed.event("UserPromptSubmit", "s1", 65);
    prompt.promptFirstLine = "fix the build";
    testbed.model->sessions().handleHookEvent(prompt, true);
    testbed.model->device().setMuted(true);
    // The extra is read only after settle, once the controller's pending refresh has run.
    settle();
    EXPECT_EQ(extra.items().front().title, "kitty \u00B7 GRINDING. GO MAKE A TEA. \u00B7 fix the build \u00B7 1m 05s");
    EXPECT_EQ(extra.symbol(), "terminal.fill");
    EXPECT_TRUE(item("Mute")->checked);
}

TEST_F(MenuBarControllerTest, ClicksReachTheModel) {
    controller->perform("showStrip", true);
    controller->perform("mute", true);
    settle();
    EXPECT_TRUE(testbed.windows->stripVisible());
    EXPECT_TRUE(testbed.model->device().muted());
    EXPECT_TRUE(item("Show compact strip")->checked);

    // Clearing the record leaves only the events of the three actions below. Settings and Finished
    // are made on first use and then shown, while Setup is only shown.
    testbed.windowRecord.events.clear();
    controller->perform("showSettings", false);
    controller->perform("showFinished", false);
    controller->perform("showSetup", false);
    EXPECT_EQ(testbed.windowRecord.events,
              (std::vector<std::string>{"make QuorvelSettings", "show QuorvelSettings", "make QuorvelFinished",
                                        "show QuorvelFinished", "show QuorvelSetup"}));

    controller->perform("designSheet", false);
    ASSERT_NE(designSheet.window(), nullptr);
    EXPECT_EQ(designSheet.window()->windowTitle(), "Quorvel design sheet");
    designSheet.window()->hide();
}

TEST_F(MenuBarControllerTest, EveryOtherItemReachesItsUserAction) {
    // Installing hooks needs the .claude folder to exist in the testbed's home.
    ASSERT_TRUE(files::createDirectories(testbed.home / ".claude"));
    controller->perform("installHooksRecording", false);
    settle();
    EXPECT_EQ(testbed.model->hooks().hookStatus(), HookInstaller::Status::installed(true));
    EXPECT_NE(item("Hooks: on, recording"), nullptr);
    // Both ways out of recording mode are offered.
    ASSERT_NE(item("Turn on hooks"), nullptr);
    ASSERT_NE(item("Turn off hooks"), nullptr);

    // The installer names its backups to the millisecond; no one clicks faster.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    // Going from recording to plain hooks removes "Turn on hooks", since hooks are already on.
    controller->perform("installHooks", false);
    settle();
    EXPECT_NE(item("Hooks: on"), nullptr);
    EXPECT_EQ(item("Turn on hooks"), nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    controller->perform("removeHooks", false);
    settle();
    EXPECT_NE(item("Hooks: off"), nullptr);

    // The flag passed to perform is the item's new checked state: true enables launch at login,
    // and false clears the check again.
    controller->perform("launchAtLogin", true);
    settle();
    EXPECT_EQ(testbed.model->hooks().launchAtLogin(), LaunchAtLogin::Status::enabled);
    EXPECT_TRUE(item("Start at login")->checked);
    controller->perform("launchAtLogin", false);
    settle();
    EXPECT_FALSE(item("Start at login")->checked);

    // These two actions reach the testbed's recorder instead of the desktop, and neither raises an
    // error alert.
    controller->perform("openRecordingsFolder", false);
    EXPECT_EQ(testbed.recorded.openedFolders, (std::vector<std::string>{testbed.model->paths().captures()}));
    controller->perform("turnOnBanners", false);
    EXPECT_EQ(testbed.recorded.notificationSettingsOpened, 1);
    EXPECT_TRUE(testbed.recorded.errorAlerts.empty());
}

TEST(MenuBarControllerSimulateTest, TheFourSimulateItemsRunTheHelperWithTheirStates) {
    AppWindowsTestbed testbed;
    const std::string arguments = testbed.home / "arguments.txt";
    const std::string source = testbed.home / "recording-helper";
    // The helper is a shell script that appends its arguments as one line to arguments.txt. Each
    // of the four actions runs it once, so the file ends up holding four lines in the order of the
    // calls.
    ASSERT_TRUE(files::writeFileAtomically(source, "#!/bin/sh\necho \"$@\" >> '" + arguments + "'\n", 0755));
    testbed.helperSource = source;
    testbed.make();
    MenuBarExtra extra{"Quorvel"};
    DesignSheetScene designSheet;
    MenuBarController controller(testbed.sources->menu(), *testbed.windows, extra, designSheet, testbed.clock);
    for (const char* action : {"simulateDone", "simulateNeedsYou", "simulateBroke", "simulateCrashed"}) {
        controller.perform(action, false);
    }
    settle();
    const auto written = files::readFile(arguments);
    // A missing file is compared as an empty string, so the test fails on it rather than
    // dereferencing an empty optional.
    EXPECT_EQ(written ? *written : "", "--simulate done\n--simulate needsyou\n--simulate broke\n--simulate crashed\n");
}

TEST_F(MenuBarControllerTest, TheProblemOfTheSettingsFileIsShownWithTheHookLines) {
    ASSERT_TRUE(files::createDirectories(testbed.home / ".claude"));
    // Settings that aren't valid JSON give the hooks a problem status. Only "Turn off hooks" is
    // offered then.
    ASSERT_TRUE(files::writeFileAtomically(testbed.home / ".claude/settings.json", "{ not json"));
    testbed.model->hooks().refreshHookStatus();
    settle();
    ASSERT_NE(item("Hooks: problem with settings file"), nullptr);
    EXPECT_EQ(item("Turn on hooks"), nullptr);
    ASSERT_NE(item("Turn off hooks"), nullptr);
    const auto& items = extra.items();
    const auto problem = std::find_if(items.begin(), items.end(), [](const MenuItem& each) {
        return each.title == "Hooks: problem with settings file";
    });
    // The item right after the problem line carries the status message. The earlier assert
    // guarantees that problem points at an item.
    EXPECT_EQ(std::next(problem)->title, testbed.model->hooks().hookStatus().message);
}

TEST_F(MenuBarControllerTest, SessionLinesAndTheSymbolFollowTheSessions) {
    MenuSource& menu = testbed.sources->menu();
    AppModel& model = *testbed.model;
    EXPECT_EQ(menu.menuBarSymbol(), "terminal");
    // Takes a snapshot at the testbed's current time and formats one session's line, passing the
    // snapshot's session count. With one session the line reads "TERMINAL · …"; with two, the
    // lines are numbered 01 and 02.
    const auto lineOf = [&](const std::string& session) {
        const MenuBarMenu::Snapshot snapshot = menu.menuSnapshot(testbed.clock->current);
        return MenuBarMenu::sessionLine(model.sessions().machine().sessions.at(session), snapshot.sessions.size(),
                                        snapshot.now);
    };

    HookEvent first = testbed.event("SessionStart", "s1");
    first.termProgram = std::nullopt;
    model.sessions().handleHookEvent(first, true);
    // rfind with position 0 succeeds only at the start of the line, so this checks a prefix. With
    // no termProgram, the label falls back to TERMINAL.
    EXPECT_EQ(lineOf("s1").rfind("TERMINAL \u00B7 ", 0), 0u) << lineOf("s1");

    testbed.finishRun("s2");
    EXPECT_EQ(lineOf("s1").rfind("TERMINAL 01 \u00B7 ", 0), 0u);
    EXPECT_EQ(lineOf("s2").rfind("TERMINAL 02 \u00B7 DONE. GO LOOK.", 0), 0u) << lineOf("s2");
    // The source reports the new symbol at once, but the extra shows it only after settle.
    EXPECT_EQ(menu.menuBarSymbol(), "checkmark.circle");
    settle();
    EXPECT_EQ(extra.symbol(), "checkmark.circle");
}

TEST_F(MenuBarControllerTest, TheDelegatesNoticesReachTheModelWhileItExists) {
    AppNotifications notifications;
    // Wires the app's notifications to the model and windows: a dock click shows the device and
    // stores deviceVisible, and a change to the phone's records triggers a sync.
    QuorvelMacApp::observeNotifications(notifications, *testbed.model, *testbed.windows);
    testbed.windows->setDeviceVisible(false);
    settle();
    notifications.post(AppNotifications::dockIconClicked);
    settle();
    EXPECT_TRUE(testbed.windows->deviceVisible());
    EXPECT_EQ(testbed.defaults->boolValue("deviceVisible"), std::optional<bool>(true));

    testbed.recorded.syncCalls.clear();
    notifications.post(AppNotifications::phoneRecordsChanged);
    settle();
    EXPECT_FALSE(testbed.recorded.syncCalls.empty());

    // With the controller and testbed gone, posting again must not reach the destroyed model. The
    // test passes by finishing without a crash.
    controller.reset();
    testbed.reset();
    notifications.post(AppNotifications::dockIconClicked);
    notifications.post(AppNotifications::phoneRecordsChanged);
    settle();
}

}  // namespace
}  // namespace quorvel
