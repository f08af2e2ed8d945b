// What the device and the strip draw of the model.
#include "app/windows/device/ModelDeviceDisplay.hpp"

#include <gtest/gtest.h>

#include "app/model/AppModel.hpp"
#include "kit/visuals/model/DeviceSamples.hpp"
#include "tests/app/model/AppModelTestbed.hpp"

namespace quorvel {
namespace {

using testing::AppModelTestbed;
using testing::settle;

TEST(ModelDeviceDisplay, TheDeviceIsLabelledByProjectThenTerminalThenNumber) {
    struct Case {
        std::optional<std::string> cwd;
        std::optional<std::string> termProgram;
        std::string label;
    };
    // The last part of cwd names the project. A cwd of "/" gives no name, so the terminal program
    // is used instead, lowercased, with "_" read as a space. With neither, or with an empty
    // program, the label is "terminal 01".
    const Case cases[] = {
        {"/work/site", "kitty", "site"},
        {"/", "iTerm.app", "iterm.app"},
        {std::nullopt, "Apple_Terminal", "apple terminal"},
        {std::nullopt, std::nullopt, "terminal 01"},
        {"/", "", "terminal 01"},
    };
    for (const Case& c : cases) {
        // A fresh testbed for each case, so each starts with only the one session s1.
        AppModelTestbed bed;
        AppModel& model = bed.make();
        HookEvent event = bed.event("UserPromptSubmit", "s1");
        event.cwd = c.cwd;
        event.termProgram = c.termProgram;
        model.sessions().handleHookEvent(event, true);
        const Instant now = bed.clock->current;
        const DeviceDisplay display = deviceDisplayOf(model, now);
        EXPECT_EQ(display.project, c.label) << c.label;
        const Session session = *model.sessions().machine().focusSession();
        // The expected display is built from the same session, rows and runs with the expected
        // label. Only live is set by hand, because this testbed's server runs.
        DeviceDisplay expected =
            DeviceDisplay::build(session.state, false, c.label, session.lastEventAt, 1,
                                 model.sessions().machine().runningRows(now), model.sessions().finished(), now);
        expected.live = true;
        EXPECT_EQ(display, expected) << c.label;
    }
}

TEST(ModelDeviceDisplay, TheDeviceShowsNoTerminalsTheServerAndAFloppyPutBack) {
    AppModelTestbed bed;
    AppModel& model = bed.make(false);
    const Instant now = bed.clock->current;
    // Before the server runs the display isn't live.
    DeviceDisplay expected = DeviceDisplay::build(std::nullopt, false, std::nullopt, std::nullopt, 0, {}, {}, now);
    expected.live = false;
    EXPECT_EQ(deviceDisplayOf(model, now), expected);
    // Once pending events have run, the display is live.
    settle();
    EXPECT_TRUE(deviceDisplayOf(model, now).live);

    // A finished run puts the floppy out, and dismissing it puts it back.
    bed.finishRun("s1");
    EXPECT_TRUE(deviceDisplayOf(model, now).floppyOut);
    model.device().dismiss();
    EXPECT_FALSE(deviceDisplayOf(model, now).floppyOut);
}

TEST(ModelDeviceDisplay, TheAlarmTestShowsEverySampleInTurnThenTheSessionsAgain) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    const Instant now = bed.clock->current;
    const DeviceDisplay before = deviceDisplayOf(model, now);
    model.device().startAlarmTest();
    // Each step shows the sample named at that index, and advanceAlarmTest moves to the next.
    // After the last step the display equals the one from before the test.
    for (int step = 0; step < DevicePart::alarmTestStepCount; ++step) {
        EXPECT_EQ(deviceDisplayOf(model, now), DeviceSamples::display(DeviceSamples::names[step], now)) << step;
        model.device().advanceAlarmTest();
    }
    EXPECT_EQ(deviceDisplayOf(model, now), before);
}

}  // namespace
}  // namespace quorvel
