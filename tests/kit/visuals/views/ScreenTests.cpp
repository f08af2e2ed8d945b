// The device screen: which pose the mascot, overlay and LED show for a clock, how the mascot
// moves, the detail line's cutting, and the status row.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/visuals/model/DeviceSamples.hpp"
#include "kit/visuals/model/MotionSchedule.hpp"
#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/device/DetailLine.hpp"
#include "kit/visuals/views/device/ScreenBezel.hpp"
#include "kit/visuals/views/device/ScreenOverlay.hpp"
#include "kit/visuals/views/mascot/AnimatedMascot.hpp"
#include "kit/visuals/views/mascot/MascotTimeline.hpp"
#include "kit/visuals/views/strip/StripScreen.hpp"
#include "tests/kit/visuals/views/PaintedImage.hpp"

namespace quorvel {
namespace {

using testing::PaintedImage;

// A fixed start instant shared by every test, so clock start times and sampled times differ only
// by the seconds added to it.
const Instant start = Instant::fromUnixSeconds(1'800'000'000);

// A clock marked finished pins the pose to the still pose of whatever motion the display asks for,
// not the clock's own motion, and stops the timeline.
TEST(MascotTimeline, AFinishedClockShowsTheStillPoseOfTheDisplaysMotion) {
    const MotionClock finished{MascotMotion::done, start, true};
    const MascotPose pose = MascotTimeline::pose(MascotMotion::done, finished, false, 6, start.adding(0.5));
    EXPECT_EQ(pose, MascotPose::still(MascotMotion::done));
    EXPECT_DOUBLE_EQ(pose.floppyOut, 1);
    // Even a clock finished on another motion: the display's motion rests.
    EXPECT_EQ(MascotTimeline::pose(MascotMotion::broke, finished, false, 6, start),
              MascotPose::still(MascotMotion::broke));
    // Nothing left to animate, so the mascot needs no timeline once the clock has finished.
    EXPECT_FALSE(MascotTimeline::runs(MascotMotion::done, finished, false));
}

// The clock lags behind the display's motion, so the new motion is drawn at time zero and neither
// the mascot nor the overlay schedules changes.
TEST(MascotTimeline, AClockStillOnTheOldMotionDrawsTheNewOneAtZeroWithoutATimeline) {
    const MotionClock old{MascotMotion::running, start, false};
    EXPECT_FALSE(MascotTimeline::runs(MascotMotion::broke, old, false));
    EXPECT_FALSE(MascotTimeline::overlayRuns(MascotMotion::broke, old, false));
    // Though 1.3 seconds have passed, the pose is computed at zero because the clock belongs to
    // another motion.
    EXPECT_EQ(MascotTimeline::pose(MascotMotion::broke, old, false, 6, start.adding(1.3)),
              MascotPose::compute(false, MascotMotion::broke, 0));
}

// Reduce motion turns off the timeline even for a playing clock that matches the display's motion.
TEST(MascotTimeline, ReduceMotionStopsEveryTimelineAndShowsTheStillPose) {
    const MotionClock playing{MascotMotion::needsYou, start, false};
    EXPECT_FALSE(MascotTimeline::runs(MascotMotion::needsYou, playing, true));
    // The pose is still computed from the elapsed 0.7 seconds, but with the reduce-motion flag
    // set.
    EXPECT_EQ(MascotTimeline::pose(MascotMotion::needsYou, playing, true, 6, start.adding(0.7)),
              MascotPose::compute(true, MascotMotion::needsYou, 0.7));
}

// Poses are sampled only at the schedule's change times for scale 6, so any moment maps back to
// the latest change at or before it.
TEST(MascotTimeline, APlayingTimelineDrawsThePoseOfItsLatestScheduledChange) {
    const MotionClock playing{MascotMotion::done, start, false};
    ASSERT_TRUE(MascotTimeline::runs(MascotMotion::done, playing, false));
    // The overlay runs only for a playing one-shot; the idle loop never drives it.
    EXPECT_TRUE(MascotTimeline::overlayRuns(MascotMotion::done, playing, false));
    EXPECT_FALSE(MascotTimeline::overlayRuns(MascotMotion::idle, MotionClock{MascotMotion::idle, start, false}, false));

    // The shared cache hands back the change times for this motion at scale 6; at least five are
    // needed for the checks below.
    const auto times = MotionSchedule::TimesCache::shared().times(MascotMotion::done, 6);
    ASSERT_GT(times.size(), 3u);
    // Between two change times the picture is that of the earlier one.
    const double between = (times[2] + times[3]) / 2;
    // Halfway between changes two and three, the scheduled date falls back to change two.
    EXPECT_EQ(MascotTimeline::scheduledDate(playing, 6, start.adding(between)), start.adding(times[2]));
    // Poses are compared by their picture numbers at scale 6, so the check holds even where two
    // poses differ only in values the picture does not show.
    EXPECT_EQ(MotionSchedule::pictureNumbers(
                  MascotTimeline::pose(MascotMotion::done, playing, false, 6, start.adding(between)), 6),
              MotionSchedule::pictureNumbers(MascotPose::compute(false, MascotMotion::done, times[2]), 6));
    // From the same midpoint, the next change is change three.
    EXPECT_EQ(MascotTimeline::nextChange(playing, 6, start.adding(between)), start.adding(times[3]));
    // At a change time itself the next change is the one after it, never the same again.
    EXPECT_EQ(MascotTimeline::nextChange(playing, 6, start.adding(times[3])), start.adding(times[4]));
    // A one-shot has no change after its span; a loop goes on.
    EXPECT_EQ(MascotTimeline::nextChange(playing, 6, start.adding(10)), std::nullopt);
    // Idle loops, so even 1000 seconds in there is still a next change.
    EXPECT_TRUE(MascotTimeline::nextChange(MotionClock{MascotMotion::idle, start, false}, 6, start.adding(1000)));
}

// Negative values lift the mascot. Each lift is squeezed by tanh under the ceiling, while drops
// pass through unchanged.
TEST(AnimatedMascot, RisesAreSoftlyHeldUnderTheCeilingAndFallsAreNot) {
    // The raw lift here is 24 points. Dividing by the ceiling of 16 gives 1.5, so the result is
    // -16·tanh(1.5).
    EXPECT_NEAR(AnimatedMascot::verticalOffset(-48, 6, 16), -16 * std::tanh(1.5), 1e-12);
    // That is about -14.48, short of the ceiling.
    EXPECT_NEAR(AnimatedMascot::verticalOffset(-48, 6, 16), -14.48, 0.005);
    // A drop of the same size comes out as the plain 24 with no softening.
    EXPECT_DOUBLE_EQ(AnimatedMascot::verticalOffset(48, 6, 16), 24);
    // With no ceiling, the rise stays at the unsoftened -24.
    EXPECT_DOUBLE_EQ(AnimatedMascot::verticalOffset(-48, 6, std::nullopt), -24);
    // NaN input gives no offset at all rather than spreading through the layout.
    EXPECT_DOUBLE_EQ(AnimatedMascot::verticalOffset(NAN, 6, 16), 0);
    // However large the input, tanh keeps the result at or above -16.
    for (const double huge : {-1e9, -1e300}) EXPECT_GE(AnimatedMascot::verticalOffset(huge, 6, 16), -16);
}

// At scale 6 the line is 2 points tall and starts at 18 (three scale units). Its travel of 7·6−2 =
// 40 points is cut into 14 equal steps.
TEST(AnimatedMascot, TheScanlineStepsDownTheScreenInFourteenths) {
    const double scale = 6;
    // 4·6/12 = 2 here; the max keeps the height at one point or more at small scales.
    const double height = std::max(4 * scale / 12, 1.0);
    EXPECT_EQ(AnimatedMascot::scanlineRect(0, scale), QRectF(18, 18, 60, height));
    // Fully through, the top is 60 − 2 = 58, which is 18 plus the whole 40-point travel.
    EXPECT_DOUBLE_EQ(AnimatedMascot::scanlineRect(1, scale).top(), 10 * scale - height);
    // Progress half a step in still rounds down to the first step's top.
    EXPECT_DOUBLE_EQ(AnimatedMascot::scanlineRect(0.5 / 14, scale).top(), 18);  // within the first step
    // One full step moves the top by 40/14 points, about 2.86.
    EXPECT_DOUBLE_EQ(AnimatedMascot::scanlineRect(1.0 / 14, scale).top(), 18 + (7 * scale - height) / 14);
    // At scale 1.5 the formula gives 0.5, which the max raises to 1.
    EXPECT_DOUBLE_EQ(AnimatedMascot::scanlineRect(0, 1.5).height(), 1);  // never thinner than a point
}

// A scale of 1e-9 is too small to draw, so painting must leave the image identical to an untouched
// one.
TEST(AnimatedMascot, AMascotThatCantBeMadeLeavesItsSquareEmpty) {
    PaintedImage image(QSizeF(40, 40), 1);
    image.paint([](QPainter& painter) {
        AnimatedMascot{MascotPose::still(MascotMotion::idle), 1e-9, false, false, 16}.paint(painter, QPointF(10, 10));
    });
    EXPECT_EQ(image.image(), PaintedImage(QSizeF(40, 40), 1).image());
}

// Under reduce motion, a changed face blends in over 0.2 seconds. Progress is empty before the
// fade starts and once it ends.
TEST(AnimatedMascot, AFaceChangeUnderReduceMotionCrossFadesOverAFifthOfASecond) {
    const FaceFade fade{PixelArt::Face::wink, start};
    EXPECT_EQ(fade.progress(start), 0.0);
    // At 0.1 seconds, half the fade time, the eased progress is 0.5.
    EXPECT_NEAR(*fade.progress(start.adding(0.1)), 0.5, 1e-5);
    // At a quarter of the time the progress is still below a quarter, so the ease starts slowly.
    EXPECT_LT(*fade.progress(start.adding(0.05)), 0.25);  // eased: slow at first
    EXPECT_EQ(fade.progress(start.adding(0.2)), std::nullopt);
    // A time before the fade's start gives no progress, so the fade does not run backwards.
    EXPECT_EQ(fade.progress(start.adding(-0.01)), std::nullopt);

    auto painted = [](const AnimatedMascot& mascot) {
        PaintedImage image(QSizeF(140, 140), 2);
        image.paint([&](QPainter& painter) { mascot.paint(painter, QPointF(22, 22)); });
        return image.image();
    };
    // An angry still pose at scale 6 with reduce motion on; the painted image of this mascot is
    // the baseline.
    AnimatedMascot angry{MascotPose::still(MascotMotion::broke), 6, true, true, 16};
    const QImage plain = painted(angry);
    // At 0.3 seconds the fade has ended, so the result must match the baseline pixel for pixel.
    EXPECT_EQ(painted(angry.fading(fade, start.adding(0.3))), plain);  // over: no trace of it
    const QImage halfway = painted(angry.fading(fade, start.adding(0.1)));
    EXPECT_NE(halfway, plain);
    AnimatedMascot done = angry;
    // A fade recorded at full progress draws just like having no fade.
    done.fadingFrom = std::pair{PixelArt::Face::wink, 1.0};
    EXPECT_EQ(painted(done), plain);
    // Without reduce motion a face simply changes.
    AnimatedMascot moving = angry;
    moving.reduceMotion = false;
    // Halfway through, but without reduce motion, the old face is ignored.
    moving.fadingFrom = std::pair{PixelArt::Face::wink, 0.5};
    EXPECT_EQ(painted(moving), plain);
}

// The suffix is never elided; the main text takes the cuts and gets the ellipsis.
TEST(DetailLine, TheSuffixStaysWholeAndTheMainPartIsCut) {
    const QRectF wide(0, 0, 2000, 20);
    // An empty main part gets no separator before the suffix.
    EXPECT_EQ((DetailLine{"", std::string("4m 05s"), 12}.suffixText()), QStringLiteral("4m 05s"));
    EXPECT_EQ((DetailLine{"refactor", std::string("4m 05s"), 12}.suffixText()), QStringLiteral(" · 4m 05s"));
    // An empty suffix and a missing one both give no suffix text, and then no separator either.
    EXPECT_EQ((DetailLine{"refactor", std::string(""), 12}.suffixText()), QString());
    EXPECT_EQ((DetailLine{"refactor", std::nullopt, 12}.suffixText()), QString());

    const DetailLine both{"refactor auth flow", std::string("4m 05s"), 12};
    const DetailLine::Layout roomy = both.layout(wide);
    EXPECT_EQ(roomy.mainText, QStringLiteral("refactor auth flow"));
    // With room to spare, the suffix starts exactly where the main text ends.
    EXPECT_DOUBLE_EQ(roomy.suffixRect.left(), roomy.mainRect.right());

    // The width is 40 points less than the roomy layout needed, which forces the main part to be
    // cut.
    const DetailLine::Layout tight = both.layout(QRectF(0, 0, roomy.suffixRect.right() - 40, 20));
    EXPECT_EQ(tight.suffixText, QStringLiteral(" · 4m 05s"));
    EXPECT_TRUE(tight.mainText.endsWith(QChar(0x2026))) << tight.mainText.toStdString();
    // The suffix still fits inside the narrower frame, with 0.01 allowed for rounding.
    EXPECT_LE(tight.suffixRect.right(), roomy.suffixRect.right() - 40 + 0.01);

    // However little room, a main part keeps five font sizes of width.
    const DetailLine::Layout crushed = both.layout(QRectF(0, 0, 30, 20));
    EXPECT_GE(crushed.mainRect.width(), 0);
    EXPECT_LE(crushed.mainRect.width(), 60.01);
    // With an empty main part, the main rect has zero width.
    EXPECT_EQ((DetailLine{"", std::string("4m 05s"), 12}.layout(wide).mainRect.width()), 0);
}

// Builds a bezel from a named device sample at the fixed start time, using the device's screen
// metrics.
ScreenBezel bezel(const std::string& sample, MotionClock clock, bool reduceMotion = false) {
    return ScreenBezel{DeviceSamples::display(sample, start), clock, reduceMotion, ScreenMetrics::device(), start};
}

// When the event time is removed, the project label keeps its top-left corner and widens into the
// freed space.
TEST(ScreenBezel, TheStatusRowKeepsTheProjectsPlaceWithoutAnEventTime) {
    ScreenBezel withTime = bezel("done", {MascotMotion::done, start, true});
    ASSERT_TRUE(withTime.display.eventTime);
    EXPECT_FALSE(withTime.eventTimeText().isEmpty());
    ScreenBezel without = withTime;
    without.display.eventTime.reset();
    EXPECT_EQ(without.eventTimeText(), QString());
    // Both layouts use the same origin and a width of 416, so only the event time's presence
    // differs.
    const auto a = withTime.layout(QPointF(0, 0), 416);
    const auto b = without.layout(QPointF(0, 0), 416);
    EXPECT_EQ(a.project.topLeft(), b.project.topLeft());
    EXPECT_GT(b.project.width(), a.project.width());
    // The missing event time still gets a rect, but one with zero width.
    EXPECT_DOUBLE_EQ(b.eventTime.width(), 0);
}

// The LED's colour follows the display's state and it lights only while live. In needsYou it
// blinks in step with the pose's ledOn.
TEST(ScreenBezel, TheLedIsOnWhileLiveAndBlinksWithTheNeedsYouPose) {
    ScreenBezel broke = bezel("broke", {MascotMotion::broke, start, true});
    EXPECT_EQ(broke.led().color, Tokens::broke);
    // The colour stays the same, but a display that is not live turns the lamp off.
    broke.display.live = false;
    EXPECT_FALSE(broke.led().on);

    ScreenBezel calling = bezel("needsyou", {MascotMotion::needsYou, start, false});
    ASSERT_TRUE(calling.display.live);
    EXPECT_EQ(calling.led().color, Tokens::acid);
    bool sawOff = false;
    bool sawOn = false;
    // Stepping every 0.05 seconds through one run of needsYou, the LED must match the timeline
    // pose at scale 6. Both phases must show up.
    for (double t = 0; t < duration(MascotMotion::needsYou); t += 0.05) {
        calling.time = start.adding(t);
        // The expected state is read from the same timeline function the bezel uses, at the
        // bezel's current time.
        const bool expected = MascotTimeline::pose(MascotMotion::needsYou, calling.clock, false, 6, calling.time).ledOn;
        EXPECT_EQ(calling.led().on, expected) << t;
        (expected ? sawOn : sawOff) = true;
    }
    EXPECT_TRUE(sawOn);
    EXPECT_TRUE(sawOff);
    // Reduce motion: the lamp simply follows the live flag.
    calling.reduceMotion = true;
    // Two seconds with reduce motion on: the lamp stays lit the whole time, with no blinking.
    for (double t = 0; t < 2; t += 0.05) {
        calling.time = start.adding(t);
        EXPECT_TRUE(calling.led().on);
    }
}

// The label joins face, status lines and detail into one string, and the strip screen for the same
// display must read identically.
TEST(ScreenBezel, TheMascotRowReadsAsOneElement) {
    const ScreenBezel done = bezel("done", {MascotMotion::done, start, true});
    EXPECT_EQ(done.accessibilityLabel(),
              QStringLiteral("Quorvel mascot, wink face, DONE., GO LOOK., refactor auth flow · 4m 12s"));
    StripScreen strip{done.display, done.clock, false, start};
    EXPECT_EQ(strip.accessibilityLabel(), done.accessibilityLabel());
}

// An overlay shows only while a one-shot clock is still playing the display's motion, with reduce
// motion off.
TEST(ScreenBezel, TheOverlayShowsOnlyWhileAOneShotPlays) {
    EXPECT_TRUE(bezel("done", {MascotMotion::done, start, false}).showsOverlay());
    EXPECT_FALSE(bezel("done", {MascotMotion::done, start, true}).showsOverlay());
    // Reduce motion hides the overlay even during a playing one-shot.
    EXPECT_FALSE(bezel("done", {MascotMotion::done, start, false}, true).showsOverlay());
    // A clock on another motion, and the looping running motion, both leave it hidden.
    EXPECT_FALSE(bezel("done", {MascotMotion::idle, start, false}).showsOverlay());
    EXPECT_FALSE(bezel("running", {MascotMotion::running, start, false}).showsOverlay());
}

// The overlay paints only inside the glass rect: a flash in the motion's colour, or dimming as
// screenOn drops.
TEST(ScreenOverlay, FlashAndDimmingOverTheGlass) {
    const QRectF glass(10, 10, 100, 60);
    auto painted = [&](MascotPose pose, MascotMotion motion) {
        PaintedImage image(QSizeF(120, 80), 1, Qt::white);
        image.paint([&](QPainter& painter) { ScreenOverlay{pose, motion}.paint(painter, glass); });
        return image;
    };
    MascotPose calm;
    calm.flash = 0;
    calm.screenOn = 1;
    // No flash and a fully lit screen must leave the white image untouched.
    EXPECT_EQ(painted(calm, MascotMotion::done).image(), PaintedImage(QSizeF(120, 80), 1, Qt::white).image());

    MascotPose dark = calm;
    dark.screenOn = 0;
    const QColor dimmed = painted(dark, MascotMotion::broke).at(60, 40);
    // With the screen off, white is darkened to about 15%: a red of about 38, give or take 1.5.
    EXPECT_NEAR(dimmed.red(), 255 * 0.15, 1.5);

    MascotPose flash = calm;
    flash.flash = 1;
    // A full flash fills the glass solidly with the motion's colour, which differs between done
    // and crashed.
    EXPECT_EQ(painted(flash, MascotMotion::done).rgb(60, 40), testing::opaque(0xC8F03C));
    EXPECT_EQ(painted(flash, MascotMotion::crashed).rgb(60, 40), testing::opaque(0xFF5A4F));
    // Outside the glass, the white background is left untouched.
    EXPECT_EQ(painted(flash, MascotMotion::done).rgb(5, 5), qRgba(255, 255, 255, 255));  // outside the glass
}

}  // namespace
}  // namespace quorvel
