// The live behaviour of a face: one clock per motion episode, timers only while a picture will
// change, and none at all while finished, hidden or with reduce motion on.
#include <gtest/gtest.h>

#include "kit/visuals/model/DeviceSamples.hpp"
#include "kit/visuals/views/mascot/LiveMotionClock.hpp"
#include "kit/visuals/views/mascot/MascotTimeline.hpp"
#include "platform/desktop/ReduceMotion.hpp"
#include "tests/support/QtEventLoop.hpp"

namespace quorvel {
namespace {

// A Clock whose time moves only when the test sets or advances it, so every motion time is exact.
class SettableClock final : public Clock {
public:
    Instant now() const override { return now_; }
    void set(Instant now) { now_ = now; }
    void advance(double seconds) { now_ = now_.adding(seconds); }

private:
    // Starts at the same instant the sample displays are built for.
    Instant now_ = Instant::fromUnixSeconds(1'800'000'000);
};

DeviceDisplay display(const std::string& sample, const std::string& key) {
    // The motion key is overridden because show compares keys to decide whether a new motion
    // episode begins.
    DeviceDisplay snapshot = DeviceSamples::display(sample, Instant::fromUnixSeconds(1'800'000'000));
    snapshot.motionKey = key;
    return snapshot;
}

class LiveMotionClockTest : public ::testing::Test {
protected:
    SettableClock wall;
    FixedReduceMotion reduceMotion;
    // The same leading 6 is passed to MascotTimeline::nextChange below when the expected fire time
    // is computed.
    LiveMotionClock live{6, reduceMotion, wall};
    int changes = 0;

    void SetUp() override {
        // Counts changed signals: show alone never emits, while timer steps, reduce-motion
        // switches and unhiding do.
        QObject::connect(&live, &LiveMotionClock::changed, [this] { ++changes; });
    }
};

TEST_F(LiveMotionClockTest, ANewMotionKeyRestartsTheClockAndTheSameKeyChangesNothing) {
    const Instant first = wall.now();
    live.show(display("done", "done-1"));
    // The clock records the motion, its start time and whether it has finished.
    EXPECT_EQ(live.clock(), (MotionClock{MascotMotion::done, first, false}));

    wall.advance(1);
    live.show(display("done", "done-1"));
    // Showing the same key a second later keeps the original start.
    EXPECT_EQ(live.clock().start, first);

    live.show(display("done", "done-2"));  // a second done episode
    EXPECT_EQ(live.clock(), (MotionClock{MascotMotion::done, wall.now(), false}));
    // None of the show calls above emitted changed.
    EXPECT_EQ(changes, 0);
}

TEST_F(LiveMotionClockTest, AOneShotFinishesAfterItsHoldAndThenArmsNoTimer) {
    live.show(display("done", "done-1"));
    ASSERT_TRUE(live.nextFire());
    // The done one-shot's next fire lies at or before its start plus 3.25 seconds.
    EXPECT_LE(*live.nextFire(), wall.now().adding(3.25));

    wall.advance(3.2);
    live.show(display("done", "done-1"));
    EXPECT_FALSE(live.clock().finished);
    // At 3.2 seconds the one-shot hasn't finished, and the only fire left is the hold's end at
    // start + 3.25.
    EXPECT_EQ(live.nextFire(), live.clock().start.adding(3.25));  // no change left but the hold's end

    wall.advance(0.05);
    live.show(display("done", "done-1"));
    // At 3.25 seconds it has finished, so no timer is armed.
    EXPECT_TRUE(live.clock().finished);
    EXPECT_FALSE(live.nextFire());
}

TEST_F(LiveMotionClockTest, MutedIsFinishedAtOnceAndALoopNeverFinishes) {
    live.show(display("muted", "muted"));
    // The muted motion counts as finished at once and arms nothing.
    EXPECT_TRUE(live.clock().finished);
    EXPECT_FALSE(live.nextFire());

    live.show(display("running", "running"));
    EXPECT_FALSE(live.clock().finished);
    wall.advance(10'000);
    live.show(display("running", "running"));
    EXPECT_FALSE(live.clock().finished);
    // A loop keeps going after 10000 seconds, and its next fire is exactly the timeline's next
    // change.
    EXPECT_EQ(live.nextFire(), MascotTimeline::nextChange(live.clock(), 6, wall.now()));
}

TEST_F(LiveMotionClockTest, ATimerStepPaintsThePoseOfTheDateItWasArmedFor) {
    live.show(display("needsyou", "needsyou"));
    const auto armed = live.nextFire();
    ASSERT_TRUE(armed);
    // The wall clock stands still, so the step is drawn for its scheduled date, not for now.
    ASSERT_TRUE(testing::waitUntil([&] { return changes > 0; }, 5000));
    // The painted moment carries the armed date, not the wall clock's unchanged time.
    EXPECT_EQ(live.moment().time, *armed);
    ASSERT_TRUE(live.nextFire());
    // After firing, the clock re-arms for a later date.
    EXPECT_GT(*live.nextFire(), *armed);
}

TEST_F(LiveMotionClockTest, NoTimerWhileMotionIsReducedOrTheFaceIsHidden) {
    live.show(display("idle", "idle"));
    ASSERT_TRUE(live.nextFire());

    reduceMotion.set(true);
    EXPECT_FALSE(live.nextFire());
    EXPECT_TRUE(live.moment().reduceMotion);
    // Switching reduce motion on drops the timer and emits changed once; switching it back off
    // re-arms and emits again.
    EXPECT_EQ(changes, 1);
    reduceMotion.set(false);
    EXPECT_TRUE(live.nextFire());
    EXPECT_EQ(changes, 2);

    // Hiding the face drops the timer, and showing it again re-arms it.
    live.setHidden(true);
    EXPECT_FALSE(live.nextFire());
    live.setHidden(false);
    EXPECT_TRUE(live.nextFire());
}

TEST_F(LiveMotionClockTest, AFaceShownAgainCatchesUpWithAOneShotThatEndedMeanwhile) {
    live.show(display("broke", "broke-1"));
    live.setHidden(true);
    wall.advance(5);
    // While hidden, the clock isn't updated, even though 5 seconds have passed the one-shot's end.
    EXPECT_FALSE(live.clock().finished);
    live.setHidden(false);
    // Unhiding recomputes against now, finds the one-shot over, and emits exactly one change.
    EXPECT_TRUE(live.clock().finished);
    EXPECT_FALSE(live.nextFire());
    EXPECT_EQ(changes, 1);
}

TEST_F(LiveMotionClockTest, WithReduceMotionAFaceChangeCrossFadesForAFifthOfASecond) {
    live.show(display("running", "running"));
    live.show(display("done", "done-1"));
    EXPECT_FALSE(live.moment().faceFade);  // motion plays: faces simply change

    reduceMotion.set(true);
    EXPECT_FALSE(live.moment().faceFade);
    // With reduce motion on, a change of face starts a fade from the previous motion's still face,
    // with progress 0 at the start.
    live.show(display("broke", "broke-1"));
    const auto fade = live.moment().faceFade;
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->from, MascotPose::still(MascotMotion::done).face);
    EXPECT_EQ(fade->progress(wall.now()), 0.0);
    const int before = changes;
    // While the fade runs, the clock keeps emitting changed for its frames.
    ASSERT_TRUE(testing::waitUntil([&] { return changes > before; }, 2000));  // frames while it fades

    wall.advance(FaceFade::seconds);
    // Once FaceFade::seconds have passed, the fade is gone.
    EXPECT_FALSE(live.moment().faceFade);
    // The same face again: nothing to fade.
    live.show(display("broke", "broke-2"));
    EXPECT_FALSE(live.moment().faceFade);
}

TEST_F(LiveMotionClockTest, ClocksOfTwoFacesFollowOneSettingEach) {
    // A second clock shares the same reduce-motion setting and wall clock, and both react to one
    // switch.
    LiveMotionClock other{4, reduceMotion, wall};
    live.show(display("idle", "idle"));
    other.show(display("idle", "idle"));
    reduceMotion.set(true);
    EXPECT_FALSE(live.nextFire());
    EXPECT_FALSE(other.nextFire());
}

}  // namespace
}  // namespace quorvel
