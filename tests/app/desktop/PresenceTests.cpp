/*
 * Tests Presence, which starts a ScreenStateMonitor when it is constructed and tracks from its
 * events whether the user is away. Screen lock and display sleep are tracked separately, and
 * either one makes screenLocked() true. A line is logged only when the combined state flips, not
 * for every event.
 */
#include "app/desktop/Presence.hpp"

#include <gtest/gtest.h>

#include "tests/support/DesktopServiceLog.hpp"

namespace quorvel {
namespace {

using Event = ScreenStateMonitor::Event;
using testing::DesktopServiceLog;

class FakeScreenStateMonitor final : public ScreenStateMonitor {
public:
    // The handler that start receives is handed back to the test through a reference, so the test
    // can fire events itself.
    explicit FakeScreenStateMonitor(Handler& started) : started_(started) {}
    void start(Handler handler) override { started_ = std::move(handler); }

private:
    // Refers to a handler owned by the test, which must outlive this monitor.
    Handler& started_;
};

struct Sequence {
    const char* name;
    std::vector<Event> events;
    bool away;
    std::vector<std::string> lines;
};

TEST(PresenceTest, LockAndDisplaySleepAreKeptApartAndEitherMeansAway) {
    // Unlock clears both lock and sleep, so sleep followed by unlock ends the absence. A wake
    // clears only sleep, so waking under a lock still counts as away.
    const std::vector<Sequence> sequences = {
        {"nothing yet", {}, false, {}},
        {"lock twice", {Event::screenLocked, Event::screenLocked}, true, {"info Screen locked"}},
        {"lock, unlock",
         {Event::screenLocked, Event::screenUnlocked},
         false,
         {"info Screen locked", "info Screen unlocked"}},
        {"sleep, wake",
         {Event::displaysAsleep, Event::displaysAwake},
         false,
         {"info Screen locked", "info Screen unlocked"}},
        {"sleep, unlock without a wake",
         {Event::displaysAsleep, Event::screenUnlocked},
         false,
         {"info Screen locked", "info Screen unlocked"}},
        {"lock, sleep, wake under the lock",
         {Event::screenLocked, Event::displaysAsleep, Event::displaysAwake},
         true,
         {"info Screen locked"}},
        {"sleep, lock, wake, unlock",
         {Event::displaysAsleep, Event::screenLocked, Event::displaysAwake, Event::screenUnlocked},
         false,
         {"info Screen locked", "info Screen unlocked"}},
        {"lock, sleep, unlock",
         {Event::screenLocked, Event::displaysAsleep, Event::screenUnlocked},
         false,
         {"info Screen locked", "info Screen unlocked"}},
        {"unlock and wake while present", {Event::screenUnlocked, Event::displaysAwake}, false, {}},
    };
    for (const Sequence& sequence : sequences) {
        // A fresh log for each sequence keeps earlier lines out of the comparison.
        DesktopServiceLog log;
        ScreenStateMonitor::Handler report;
        Presence presence(std::make_unique<FakeScreenStateMonitor>(report));
        // Presence must have called start while it was being constructed.
        ASSERT_TRUE(report) << "the monitor was not started";
        EXPECT_FALSE(presence.screenLocked());
        for (const Event event : sequence.events) report(event);
        EXPECT_EQ(presence.screenLocked(), sequence.away) << sequence.name;
        EXPECT_EQ(log.lines("Presence"), sequence.lines) << sequence.name;
    }
}

}  // namespace
}  // namespace quorvel
