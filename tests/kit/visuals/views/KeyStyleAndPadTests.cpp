/*
 * Checks key and pad drawing. It covers the metrics of the four key sizes, the colour tokens of
 * the three looks, key geometry at rest and pressed, the pixels painted for a compact key, legend
 * fitting, and the Pad's toggle, paint and hit area. The painting tests draw into a PaintedImage
 * at scale 2 over a fixed background, then read colours back at point coordinates.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/device/Pad.hpp"
#include "kit/visuals/views/drawing/KeyStyle.hpp"
#include "kit/visuals/views/drawing/TextLine.hpp"
#include "tests/kit/visuals/views/PaintedImage.hpp"

namespace quorvel {
namespace {

using testing::opaque;
using testing::PaintedImage;

// Fill colour for the painted images; a pixel that still equals it shows nothing was drawn there.
constexpr QRgb background = qRgba(0x2B, 0x2C, 0x2F, 255);

TEST(KeyStyle, SizesSelectLegendPaddingCornerAndDepth) {
    const auto mac = KeyStyle::dimensions(KeyStyle::Size::mac);
    const auto compact = KeyStyle::dimensions(KeyStyle::Size::compact);
    const auto phone = KeyStyle::dimensions(KeyStyle::Size::phone);
    const auto tall = KeyStyle::dimensions(KeyStyle::Size::tall);
    EXPECT_EQ((std::array{mac.legendSize, mac.verticalPadding, mac.cornerRadius, mac.depth}),
              (std::array{24.0, 8.0, 7.0, 6.0}));
    EXPECT_EQ((std::array{compact.legendSize, compact.verticalPadding, compact.cornerRadius, compact.depth}),
              (std::array{24.0, 3.0, 6.0, 5.0}));
    EXPECT_EQ((std::array{phone.legendSize, phone.verticalPadding, phone.cornerRadius, phone.depth}),
              (std::array{26.0, 9.0, 7.0, 6.0}));
    EXPECT_EQ((std::array{tall.legendSize, tall.verticalPadding, tall.cornerRadius, tall.depth}),
              (std::array{26.0, 11.0, 7.0, 6.0}));
    // legendFont takes its pixel size from the size's legendSize: 26 for phone, 24 for compact.
    EXPECT_EQ(KeyStyle(KeyStyle::Look::panel, KeyStyle::Size::phone).legendFont().pixelSize(), 26);
    EXPECT_EQ(KeyStyle(KeyStyle::Look::panel, KeyStyle::Size::compact).legendFont().pixelSize(), 24);
}

TEST(KeyStyle, LooksNameTheirColourTriples) {
    const KeyStyle panel(KeyStyle::Look::panel, KeyStyle::Size::mac);
    const KeyStyle acid(KeyStyle::Look::acid, KeyStyle::Size::mac);
    const KeyStyle broke(KeyStyle::Look::broke, KeyStyle::Size::mac);
    EXPECT_EQ(panel.fill, Tokens::panel);
    EXPECT_EQ(panel.depth, Tokens::keyDepth);
    EXPECT_EQ(panel.text, Tokens::mascotWhite);
    EXPECT_EQ(acid.fill, Tokens::acid);
    EXPECT_EQ(acid.depth, Tokens::acidDeep);
    EXPECT_EQ(acid.text, Tokens::ink);
    EXPECT_EQ(broke.fill, Tokens::broke);
    EXPECT_EQ(broke.depth, Tokens::brokeDeep);
    EXPECT_EQ(broke.text, Tokens::ink);
}

TEST(KeyStyle, AMacKeyIsLaidOutSixPointsTallerThanItsFaceAndOnePointWhilePressed) {
    const KeyStyle key(KeyStyle::Look::panel, KeyStyle::Size::mac);
    // At rest the key is its face plus 6 points of depth; pressed it keeps 1 point of depth.
    EXPECT_DOUBLE_EQ(key.height(false) - key.faceHeight(), 6);
    EXPECT_DOUBLE_EQ(key.height(true) - key.faceHeight(), 1);
    // The face is at least the 24-point legend plus twice the 8-point vertical padding, which is
    // 40.
    EXPECT_GE(key.faceHeight(), 24 + 16);
    const QRectF frame(0, 0, 100, key.height(false));
    EXPECT_DOUBLE_EQ(key.faceRect(frame, false).top(), 0);
    // Pressing sinks the face by the depth given up: 6 − 1 = 5 points.
    EXPECT_DOUBLE_EQ(key.faceRect(frame, true).top(), 5);
    // Trace: at rest the bottom is faceHeight + 6, and pressed it is 5 + faceHeight + 1, so both
    // drawn bottoms match.
    EXPECT_DOUBLE_EQ(key.faceRect(frame, true).bottom() + 1, key.faceRect(frame, false).bottom() + 6)
        << "the drawn bottom edge stays put";
    // A point one above the frame's bottom lies in the depth area, yet it still counts as a hit.
    EXPECT_TRUE(key.contains(frame, QPointF(1, key.height(false) - 1))) << "padding is part of the hit area";
}

TEST(KeyStyle, ACompactKeyShowsFivePointsOfDepthAtRestAndOneWhenPressed) {
    const KeyStyle key(KeyStyle::Look::acid, KeyStyle::Size::compact);
    const QRectF frame(4, 4, 120, key.height(false));
    // The frame starts at y = 4, so the face's bottom in image points is 4 + faceHeight.
    const double faceBottom = 4 + key.faceHeight();
    PaintedImage rest({128, 60}, 2, QColor::fromRgba(background));
    rest.paint([&](QPainter& painter) { key.paint(painter, frame, "EJECT", false); });
    PaintedImage pressed({128, 60}, 2, QColor::fromRgba(background));
    pressed.paint([&](QPainter& painter) { key.paint(painter, frame, "EJECT", true); });

    // 3 points below the face falls inside the 5-point depth band of a resting compact key.
    EXPECT_EQ(rest.rgb(60, faceBottom + 3), opaque(0x6F8A12)) << "acid depth below the face at rest";
    // 5.5 points below the face is past the 5-point depth, so only background shows.
    EXPECT_EQ(rest.rgb(60, faceBottom + 5.5), background);
    // Pressing sinks the face 5 − 1 = 4 points, so faceBottom − 1 now lies inside the face.
    EXPECT_EQ(pressed.rgb(60, faceBottom + 3 - 4), opaque(0xC8F03C)) << "the pressed face moved down 4 points";
    // The outline's outer half covers the one point of depth that is left.
    EXPECT_EQ(pressed.rgb(60, faceBottom + 4.5), opaque(0x0E0E0E));
    EXPECT_EQ(pressed.rgb(60, faceBottom + 5.5), background) << "the drawn bottom edge stayed";
    EXPECT_EQ(rest.rgb(60, faceBottom + 5.5), background);
    EXPECT_EQ(pressed.rgb(60, 4.5), background) << "nothing above the sunk face";
    // The same point, half a point under the frame's top, is outline at rest and empty once
    // pressed.
    EXPECT_EQ(rest.rgb(60, 4.5), opaque(0x0E0E0E)) << "the outline at the face's top";
}

TEST(KeyStyle, ALongLegendShrinksToSeventyPercentThenIsCutOnOneLine) {
    const KeyStyle key(KeyStyle::Look::panel, KeyStyle::Size::mac);
    // The TextStyle carries the key's minimumScale, which is the lowest factor fitLine may shrink
    // to.
    const drawing::TextStyle legend{key.legendFont(), 0, Qt::white, Qt::AlignCenter, KeyStyle::minimumScale};
    // At 80 points wide the legend shrinks to the 0.7 floor and is still too wide, so it is cut
    // and ends with an ellipsis (U+2026).
    const drawing::FittedLine fitted = drawing::fitLine("A LEGEND FAR TOO LONG FOR THE KEY", legend, 80);
    EXPECT_DOUBLE_EQ(fitted.scale, 0.7);
    EXPECT_TRUE(fitted.text.endsWith(QChar(0x2026)));
}

TEST(Pad, TogglingWritesTheFlippedStateThroughTheBinding) {
    std::optional<bool> written;
    // The binding records every value toggle writes; the starting state is on.
    Pad pad{"CLAUDE", true, [&](bool value) { written = value; }};
    pad.toggle();
    EXPECT_EQ(written, false);
    // The test sets on itself before toggling again, so the second write is computed from false.
    pad.on = false;
    pad.toggle();
    EXPECT_EQ(written, true);
    // A pad with an empty binding must toggle without writing anything and without failing.
    Pad{"SHELL", false, {}}.toggle();  // no binding: nothing happens
    // With on now set to false, isSelected reports false.
    EXPECT_TRUE(pad.isSelected() == false);
}

TEST(Pad, OnShowsALitLedAndThePressedFaceOffTheSteelLedAndThePanelFace) {
    const QRectF frame(0, 0, 80, Pad::height());
    // The face is the pad's height less 5 points of depth.
    EXPECT_DOUBLE_EQ(Pad::faceRect(frame).height(), Pad::height() - 5);
    for (const bool on : {true, false}) {
        PaintedImage picture({80, Pad::height() + 2}, 2, QColor::fromRgba(background));
        picture.paint([&](QPainter& painter) { Pad{"SHELL", on, {}}.paint(painter, frame); });
        EXPECT_EQ(picture.rgb(40, 15), on ? opaque(0xC8F03C) : opaque(0x55575C)) << "LED centre";
        EXPECT_EQ(picture.rgb(10, Pad::faceRect(frame).center().y()), on ? opaque(0x33352F) : opaque(0x3A3C41))
            << "face";
        // 2.5 points above the bottom lies in the depth band: an off pad shows the depth colour
        // there, an on pad shows background.
        EXPECT_EQ(picture.rgb(40, Pad::height() - 2.5), on ? background : opaque(0x1C1D1F))
            << "raised depth only when off";
    }
    EXPECT_TRUE(Pad::contains(frame, QPointF(40, 20)));
    // Unlike a key, the pad's depth band is outside its hit area.
    EXPECT_FALSE(Pad::contains(frame, QPointF(40, Pad::height() - 1)));
}

}  // namespace
}  // namespace quorvel
