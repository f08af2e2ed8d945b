/*
 * Tests KeepAwake with a fake inhibitor that records into SleepHolds: taken counts the holds
 * acquired, kept counts those still held, reasons lists why each was taken, and setting failure
 * makes acquiring fail. DesktopServiceLog collects log lines under the KeepAwake category.
 */
#include "app/desktop/KeepAwake.hpp"

#include <gtest/gtest.h>

#include "tests/support/DesktopServiceLog.hpp"
#include "tests/support/FakeSleepInhibitor.hpp"

namespace quorvel {
namespace {

using testing::DesktopServiceLog;

using testing::FakeSleepInhibitor;
using testing::SleepHolds;

class KeepAwakeTest : public ::testing::Test {
protected:
    DesktopServiceLog log;
    SleepHolds holds;
    // holds is declared before keepAwake, so it is destroyed after it and outlives the fake
    // inhibitor that writes to it.
    KeepAwake keepAwake{std::make_unique<FakeSleepInhibitor>(holds)};
};

TEST_F(KeepAwakeTest, HoldsOnceWhileBusyAndReleasesOnceAfter) {
    keepAwake.set(true);
    keepAwake.set(true);
    EXPECT_EQ(holds.taken, 1);
    EXPECT_EQ(holds.kept, 1);
    EXPECT_TRUE(keepAwake.holding());
    EXPECT_EQ(holds.reasons, (std::vector<std::string>{"Claude Code run in progress"}));

    keepAwake.set(false);
    keepAwake.set(false);
    EXPECT_EQ(holds.kept, 0);
    EXPECT_FALSE(keepAwake.holding());
    EXPECT_EQ(log.lines("KeepAwake"),
              (std::vector<std::string>{"info Keeping the computer awake", "info Letting the computer sleep again"}));
}

TEST_F(KeepAwakeTest, ReleasingWhenNothingIsHeldDoesNothing) {
    keepAwake.set(false);
    EXPECT_EQ(holds.reasons.size(), 0u);
    EXPECT_TRUE(log.lines("KeepAwake").empty());
}

// Three failed attempts log one error. After the release, with the failure cleared, a hold is
// taken and its info line logged.
TEST_F(KeepAwakeTest, WithoutTheSystemsHelpItSaysSoOnceAndCarriesOn) {
    holds.failure = "No D-Bus system bus";
    for (int tick = 0; tick < 3; ++tick) keepAwake.set(true);
    EXPECT_FALSE(keepAwake.holding());
    keepAwake.set(false);

    holds.failure.reset();
    keepAwake.set(true);
    EXPECT_TRUE(keepAwake.holding());
    EXPECT_EQ(log.lines("KeepAwake"), (std::vector<std::string>{
                                          "error Couldn't keep the computer awake: No D-Bus system bus",
                                          "info Keeping the computer awake",
                                      }));
}

// Destroying KeepAwake releases a hold it still has, even though set(false) was never called.
TEST(KeepAwakeLifetimeTest, AHoldEndsWithTheService) {
    SleepHolds holds;
    {
        KeepAwake keepAwake(std::make_unique<FakeSleepInhibitor>(holds));
        keepAwake.set(true);
        EXPECT_EQ(holds.kept, 1);
    }
    EXPECT_EQ(holds.kept, 0);
}

}  // namespace
}  // namespace quorvel
