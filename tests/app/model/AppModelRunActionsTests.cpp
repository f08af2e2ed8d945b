// What the user sets going: simulations, the terminal, the alarm test and the dismiss, and a
// new user's first simulated run from the hooks on to the banner.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kit/visuals/model/DeviceSamples.hpp"
#include "tests/app/model/AppModelTestbed.hpp"
#include "tests/support/InstalledHooks.hpp"

namespace quorvel::testing {
namespace {

// ---- simulations ------------------------------------------------------------------------------

TEST(AppModelActionsTests, SimulateRunsTheInstalledHelperWithTheState) {
    // The script overwrites its output file on each run, so after each simulate the file holds
    // only that run's arguments.
    AppModelTestbed bed;
    const std::string source = bed.home / "recording-helper";
    const std::string arguments = bed.home / "arguments.txt";
    // Mode 0755 makes the script executable; printf '%s\n' "$@" writes each argument on its own
    // line.
    ASSERT_TRUE(files::writeFileAtomically(source, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + arguments + "'\n", 0755));
    // Set before make, so this script is the one the model installs as its helper.
    bed.helperSource = source;
    AppModel& model = bed.make();

    // For "done", the helper must get exactly two arguments, --simulate and done, one per line.
    for (const std::string state : {"done", "needsyou", "broke", "crashed"}) {
        model.hooks().simulate(state);
        // settle delivers the queued calls the simulation posts back to the model.
        settle();
        // A missing file compares as the empty string, so the expectation fails instead of
        // dereferencing an empty optional.
        const auto written = files::readFile(arguments);
        EXPECT_EQ(written ? *written : "", "--simulate\n" + state + "\n");
    }
    EXPECT_TRUE(bed.recorded.errorAlerts.empty());
}

TEST(AppModelActionsTests, AHelperThatCantStartIsShown) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    // Removing the installed copy after start-up makes the helper fail to start with ENOENT.
    ASSERT_TRUE(std::filesystem::remove(model.paths().helper()));
    model.hooks().simulate("done");
    settle();
    ASSERT_EQ(bed.recorded.errorAlerts.size(), 1u);
    // rfind at position 0 checks that the alert begins with the strerror text; the next check
    // requires the helper's path somewhere in it.
    EXPECT_EQ(bed.recorded.errorAlerts[0].rfind(std::strerror(ENOENT), 0), 0u) << bed.recorded.errorAlerts[0];
    EXPECT_NE(bed.recorded.errorAlerts[0].find(model.paths().helper()), std::string::npos);
}

// ---- the terminal -----------------------------------------------------------------------------

TEST(AppModelActionsTests, TheTerminalOfTheGivenOrFocusSessionIsBroughtForward) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    // With no sessions there is no terminal to find, so no window is asked for.
    model.device().bringTerminalForward(std::nullopt);
    EXPECT_TRUE(bed.recorded.windowActivations.empty());

    HookEvent first = bed.event("SessionStart", "s1");
    first.cwd = "/work/first";
    // The sessions get different folders because the expected titles are the last part of each
    // cwd, "first" and "second".
    model.sessions().handleHookEvent(first, true);
    HookEvent second = bed.event("UserPromptSubmit", "s2");
    second.cwd = "/work/second";
    model.sessions().handleHookEvent(second, true);
    // Whichever session the machine picks as focus, the test derives the expected folder from it
    // instead of assuming one.
    const std::optional<std::string> focus = model.sessions().machine().focusSession()->id;

    // Builds the expected class list the same way the recording activator joins it, with commas.
    const auto kitty = TerminalFinder::desktopApplication(*TerminalFinder::bundleIdentifier("kitty"));
    ASSERT_TRUE(kitty);
    std::string classes;
    for (const std::string& name : kitty->windowClasses) classes += (classes.empty() ? "" : ",") + name;

    // A known id activates that session's terminal. The unknown id that follows falls back to the
    // focus session, which gives the second recorded activation.
    model.device().bringTerminalForward("s1");
    model.device().bringTerminalForward("no such session");
    const std::string focusFolder = *focus == "s1" ? "first" : "second";
    EXPECT_EQ(bed.recorded.windowActivations,
              (std::vector<std::string>{classes + " | first", classes + " | " + focusFolder}));
}

// ---- the device -------------------------------------------------------------------------------

TEST(AppModelActionsTests, TheAlarmTestStepsThroughEverySampleWithItsSoundEvenWhenMuted) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    // The device is muted and the fader set to 0.5 before the test, and the test must still play
    // its sounds.
    model.device().setMuted(true);
    model.device().setControls({0.5, true, true, false});

    model.device().startAlarmTest();
    std::vector<int> holds;
    std::vector<std::optional<int>> steps;
    // The step, the running timer and its interval are sampled before each advance, so holds[i] is
    // how long step i is held.
    for (int step = 0; step < DevicePart::alarmTestStepCount; ++step) {
        steps.push_back(model.device().alarmTestStep());
        EXPECT_TRUE(DevicePartTestAccess::alarmTimer(model.device()).isActive());
        holds.push_back(DevicePartTestAccess::alarmTimer(model.device()).interval());
        model.device().advanceAlarmTest();
    }
    EXPECT_EQ(steps, (std::vector<std::optional<int>>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(holds, (std::vector<int>{3000, 3000, 3000, 4400, 3000, 3800, 3000, 3000}));
    int total = 0;
    for (int hold : holds) total += hold;
    // Six holds of 3000 plus 4400 and 3800 make 26200 milliseconds for the whole test.
    EXPECT_EQ(total, 26200);
    EXPECT_EQ(bed.soundNames(), (std::vector<std::string>{"tick", "fanfare", "alarm", "buzz", "powerdown"}));
    // At the fader's volume, squared.
    for (const auto& [name, gain] : bed.recorded.sounds) EXPECT_EQ(gain, 0.25) << name;

    // Advancing past the last step ends the test: no step and a stopped timer.
    EXPECT_FALSE(model.device().alarmTestStep().has_value());
    EXPECT_FALSE(DevicePartTestAccess::alarmTimer(model.device()).isActive());

    // Started again, it starts from the first sample.
    model.device().startAlarmTest();
    // Restarting after one advance goes back to step 0 instead of resuming at 1.
    model.device().advanceAlarmTest();
    model.device().startAlarmTest();
    EXPECT_EQ(model.device().alarmTestStep(), std::optional<int>(0));
}

TEST(AppModelActionsTests, DismissEndsTheAlarmTestFirstThenAcknowledgesTheFocusSession) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    // finishRun feeds a prompt and a Stop, which leaves s1 done.
    bed.finishRun("s1");
    ASSERT_EQ(model.sessions().machine().sessions.at("s1").state.kind(), SessionState::Kind::done);

    model.device().startAlarmTest();
    model.device().advanceAlarmTest();
    model.device().advanceAlarmTest();  // the long run's tick is playing
    // While the alarm test runs, the first dismiss only ends it and stops its sound; the session
    // and the floppy stay as they were.
    model.device().dismiss();
    EXPECT_FALSE(model.device().alarmTestStep().has_value());
    EXPECT_FALSE(DevicePartTestAccess::alarmTimer(model.device()).isActive());
    EXPECT_TRUE(contains(bed.recorded.soundsStopped, "tick"));
    EXPECT_EQ(model.sessions().machine().sessions.at("s1").state.kind(), SessionState::Kind::done);
    EXPECT_FALSE(model.device().floppyPutBack());

    // With no test running, the second dismiss acknowledges the focus session, which moves s1 to
    // idle and puts the floppy back.
    model.device().dismiss();
    EXPECT_EQ(model.sessions().machine().sessions.at("s1").state.kind(), SessionState::Kind::idle);
    EXPECT_TRUE(model.device().floppyPutBack());

    // The next done alert brings the floppy out again.
    bed.finishRun("s1");
    EXPECT_FALSE(model.device().floppyPutBack());
}

TEST(AppModelActionsTests, DismissWithNoSessionsStillSilencesAndPutsTheFloppyBack) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    bed.finishRun("s1");  // the fanfare plays
    // SessionEnd removes s1, so dismiss has no session to acknowledge.
    model.sessions().handleHookEvent(bed.event("SessionEnd", "s1"), true);
    ASSERT_TRUE(model.sessions().machine().sessions.empty());

    // Created just before dismiss so only dismiss's emissions count; zero shows dismiss did not
    // touch the session machine.
    testing::SignalCounter machineChanged(model.sessions(), &SessionsPart::machineChanged);
    model.device().dismiss();
    // Only the fanfare, still playing, is stopped.
    EXPECT_EQ(bed.recorded.soundsStopped, (std::vector<std::string>{"fanfare"}));
    EXPECT_TRUE(model.device().floppyPutBack());
    EXPECT_EQ(machineChanged.count(), 0);
}

// ---- issue's "done when": a new user turns the hooks on and simulates a finished run ----------

/// Sets an environment variable for one scope.
class ScopedHome {
public:
    explicit ScopedHome(const std::string& home) {
        // getenv returns null when HOME is unset; old_ then stays empty, so the destructor unsets
        // HOME.
        if (const char* old = std::getenv("HOME")) old_ = old;
        ::setenv("HOME", home.c_str(), 1);
    }
    // Restores the saved value, or removes HOME if there was none.
    ~ScopedHome() {
        if (old_) {
            ::setenv("HOME", old_->c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
    }
    // Copying is deleted so that exactly one destructor restores HOME.
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

private:
    // Empty when HOME was unset at construction.
    std::optional<std::string> old_;
};

TEST(AppModelActionsTests, ANewUserTurnsHooksOnAndASimulatedDoneSoundsTheFanfareAndPostsTheBanner) {
    // QUORVEL_BINARY_DIR is a string literal joined with the path; the real helper must be built
    // before this test runs.
    const std::string builtHelper = QUORVEL_BINARY_DIR "/bin/quorvel-hook";
    ASSERT_TRUE(std::filesystem::exists(builtHelper)) << "build quorvel-hook first";
    AppModelTestbed bed;
    bed.helperSource = builtHelper;  // the app installs the real helper
    AppModel& model = bed.make();
    // The real helper posts to the model's server, so the server has to exist.
    ASSERT_NE(model.sessions().server(), nullptr);
    // A user of the agent who never set anything: its folder, no settings file.
    ASSERT_TRUE(files::createDirectories(bed.home / ".claude"));
    // The settings file must not exist yet, so installHooks has to create it.
    ASSERT_FALSE(std::filesystem::exists(bed.home / ".claude/settings.json"));

    // "Turn on hooks" in the menu.
    model.hooks().installHooks();
    EXPECT_EQ(model.hooks().hookStatus(), HookInstaller::Status::installed(false));
    const json::Json settings = json::parse(*files::readFile(bed.home / ".claude/settings.json"));
    expectEveryRegistrationInstalled(settings, model.paths().helper());
    EXPECT_EQ(settings.at("hooks").at("PostToolUse")[0].at("matcher"), "*");
    // Beyond the general registration check, PostToolUse must match "*" and SessionEnd's hook must
    // have a timeout of 2.
    EXPECT_EQ(settings.at("hooks").at("SessionEnd")[0].at("hooks")[0].at("timeout"), 2);

    // "Simulate Done": the installed helper posts a run and its stop to the app's server.
    ScopedHome home(bed.home.path());
    // HOME points at the test's home for the rest of the test, so the helper started here sees the
    // test's folders.
    model.hooks().simulate("done");
    QElapsedTimer waited;
    waited.start();
    // The helper runs outside the event loop, so events are pumped in 20 ms slices for up to 10
    // seconds until the first banner arrives.
    while (bed.recorded.banners.empty() && waited.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // settle then delivers anything still queued after the banner.
    settle();
    EXPECT_TRUE(bed.recorded.errorAlerts.empty());
    // One sound, the fanfare, and one banner show that the simulated stop was handled once.
    EXPECT_EQ(bed.soundNames(), (std::vector<std::string>{"fanfare"}));
    ASSERT_EQ(bed.recorded.banners.size(), 1u);
    EXPECT_EQ(bed.recorded.banners[0].title, "DONE. GO LOOK.");
    EXPECT_EQ(bed.recorded.banners[0].threadIdentifier, "quorvel-simulated");
    ASSERT_EQ(model.sessions().finished().size(), 1u);
    EXPECT_EQ(model.sessions().finished()[0].title, "Test the alarm");
}

}  // namespace
}  // namespace quorvel::testing
