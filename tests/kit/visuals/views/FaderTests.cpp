/*
 * Checks Fader's geometry and value mapping, its stepping and drag callbacks, and where its knob
 * is painted. The knob's centre travels 94 points, from y = 12 at value 1 down to y = 106 at value
 * 0. valueAt and knobRect map between position and value across that travel, and stray input is
 * clamped to the ends. Each test sets its callbacks on fader.actions before calling press, drag,
 * release, increment or decrement.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>

#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/device/Fader.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"

namespace quorvel {
namespace {

TEST(Fader, PressPositionGivesTheValueUnderTheKnobsCentre) {
    // The mapping is linear between the ends, so 59 gives (106 − 59) / 94 = 0.5. Points above 12
    // give 1 and points past 106 give 0; NaN gives 0 and minus infinity gives 1.
    EXPECT_DOUBLE_EQ(Fader::valueAt(12), 1.0);
    EXPECT_DOUBLE_EQ(Fader::valueAt(106), 0.0);
    EXPECT_DOUBLE_EQ(Fader::valueAt(59), 0.5);
    EXPECT_DOUBLE_EQ(Fader::valueAt(-40), 1.0);
    EXPECT_DOUBLE_EQ(Fader::valueAt(500), 0.0);
    EXPECT_DOUBLE_EQ(Fader::valueAt(std::numeric_limits<double>::quiet_NaN()), 0.0);
    EXPECT_DOUBLE_EQ(Fader::valueAt(-std::numeric_limits<double>::infinity()), 1.0);
}

TEST(Fader, KnobTravelsNinetyFourPointsAndIsDrawnClampedForStrayValues) {
    // The knob's top runs from 0 to 94, so at value 0.5 its centre sits at 47 + 12 = 59. A value
    // of 1.7 is drawn as 1, and NaN as 0.
    EXPECT_DOUBLE_EQ(Fader::knobRect(1).top(), 0);
    EXPECT_DOUBLE_EQ(Fader::knobRect(0).top(), 94);
    EXPECT_DOUBLE_EQ(Fader::knobRect(0.5).center().y(), 59);
    EXPECT_DOUBLE_EQ(Fader::knobRect(1.7).top(), 0);
    EXPECT_DOUBLE_EQ(Fader::knobRect(std::nan("")).top(), 94);
    // Ticks start 6 points down and are 13.3 points apart, which puts tick 8 at 112.4.
    EXPECT_DOUBLE_EQ(Fader::tickRect(8).top(), 6 + 13.3 * 8);
}

TEST(Fader, PercentRoundsHalvesAwayFromZero) {
    // The percent is the value times 100, rounded half away from zero: 0.375 gives 38 and 0.825
    // gives 83. The readout and the accessible value both use this percent.
    EXPECT_EQ(Fader::readout(0.82), "VOL 82");
    EXPECT_EQ(Fader::readout(0.375), "VOL 38");
    EXPECT_EQ(Fader::readout(0.825), "VOL 83");
    EXPECT_EQ(Fader::readout(0.0), "VOL 0");
    EXPECT_EQ(Fader::readout(1.0), "VOL 100");
    EXPECT_EQ(Fader::readout(0.824), "VOL 82");
    EXPECT_EQ(Fader::accessibilityValue(0.824), "82 percent");
    EXPECT_EQ(Fader::accessibilityValue(0.835), "84 percent");
    EXPECT_EQ(Fader::readout(0.835), "VOL 84");
    // Values no edit of the fader makes still never overflow the conversion.
    EXPECT_EQ(Fader::percent(std::numeric_limits<double>::infinity()), 100);
    EXPECT_EQ(Fader::percent(-3), 0);
    EXPECT_EQ(Fader::percent(std::nan("")), 0);
}

TEST(Fader, StepsMoveByFiveHundredthsWithinTheRange) {
    // Steps are 0.05, clamped to 0..1: 0.98 goes to 1, 0.02 goes to 0, and NaN steps up from 0 to
    // 0.05.
    EXPECT_DOUBLE_EQ(Fader::incremented(0.98), 1.0);
    EXPECT_DOUBLE_EQ(Fader::decremented(0.02), 0.0);
    EXPECT_DOUBLE_EQ(Fader::incremented(0.5), 0.55);
    EXPECT_DOUBLE_EQ(Fader::decremented(0.5), 0.45);
    EXPECT_DOUBLE_EQ(Fader::incremented(std::nan("")), 0.05);

    std::vector<double> steps;
    Fader fader;
    fader.value = 0.98;
    fader.actions.onStep = [&](double value) { steps.push_back(value); };
    // increment and decrement hand the clamped result to onStep.
    fader.increment();
    fader.value = 0.02;
    fader.decrement();
    EXPECT_EQ(steps, (std::vector<double>{1.0, 0.0}));
}

TEST(Fader, DragReportsBeganEveryChangeAndOneEnd) {
    std::vector<std::string> calls;
    Fader fader;
    fader.value = 0.3;
    fader.actions.onDragBegan = [&] { calls.push_back("began"); };
    fader.actions.onDragChanged = [&](double value) {
        calls.push_back("changed " + std::to_string(Fader::percent(value)));
    };
    fader.actions.onDragEnded = [&](double value) {
        calls.push_back("ended " + std::to_string(Fader::percent(value)));
    };

    // The press at 59 begins the drag and reports 50 at once. Each drag reports its clamped value,
    // and the release at 106 reports the end with 0 but no further change.
    fader.press({20, 59});
    fader.drag({20, 12});
    fader.drag({20, 300});
    fader.release({20, 106});

    EXPECT_EQ(calls, (std::vector<std::string>{"began", "changed 50", "changed 100", "changed 0", "ended 0"}));
    // The fader's area matches the 44 by 123 image below: (0.5, 122.5) lies inside, while x = 44.5
    // lies outside.
    EXPECT_TRUE(Fader::contains({0.5, 122.5}));
    EXPECT_FALSE(Fader::contains({44.5, 10}));
}

TEST(Fader, PaintsTheKnobWhereTheValuePutsIt) {
    auto knobColourAt = [](double value, double y) {
        QImage image(44, 123, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        Fader fader;
        fader.value = value;
        fader.paint(painter, {0, 0});
        painter.end();
        return image.pixelColor(8, static_cast<int>(y));
    };
    const QColor acid = drawing::toQColor(Tokens::acid);
    // Pixel (8, 6) falls in the knob at value 1, whose top is 0, but not at value 0. At value 0
    // the knob's top is 94, so y = 100 lies within it.
    EXPECT_EQ(knobColourAt(1, 6).rgb(), acid.rgb());
    EXPECT_NE(knobColourAt(0, 6).rgb(), acid.rgb());
    EXPECT_EQ(knobColourAt(0, 100).rgb(), acid.rgb());
}

}  // namespace
}  // namespace quorvel
