/*
 * Paints BevelSurface plates and LED lamps into PaintedImage canvases and reads back pixels at
 * point coordinates, checking where fills, depths, edge shading, outlines and halos land. Shape
 * path geometry is checked directly on the returned QPainterPath values. Every plate shares one
 * rectangle, fill and depth token through the plate helper, and painted draws each plate at the
 * same frame over one background colour. Regions outside what a surface draws can therefore be
 * compared with that background exactly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/BevelSurface.hpp"
#include "kit/visuals/views/drawing/LED.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"
#include "tests/kit/visuals/views/PaintedImage.hpp"

namespace quorvel {
namespace {

using testing::opaque;
using testing::PaintedImage;

// Checks compare against this background to show that a region was left unpainted.
constexpr QRgb background = qRgba(0x2B, 0x2C, 0x2F, 255);

PaintedImage painted(const BevelSurface& surface) {
    // This is a 60 by 40 point canvas at device ratio 2. The face covers x 10 to 50 and y 10 to
    // 30, so any depth appears below y 30.
    PaintedImage picture({60, 40}, 2, QColor::fromRgba(background));
    picture.paint([&](QPainter& painter) { surface.paint(painter, QRectF(10, 10, 40, 20)); });
    return picture;
}

BevelSurface plate(Bevel bevel, std::optional<Color> stroke = std::nullopt, double width = 2) {
    // Only the bevel, the optional stroke and its width change between tests; the shape, fill and
    // depth token are fixed.
    return {Shape::rectangle(), Tokens::panel, Tokens::brokeDeep, bevel, stroke, width};
}

// The channel sum, from 0 to 765, is used only for lighter-or-darker comparisons.
int luminance(QColor colour) { return colour.red() + colour.green() + colour.blue(); }

TEST(Shape, ContinuousCornersFillTheFrameEaseInFromTheEdgesAndFallBackWhenTooTight) {
    const QRectF frame(10, 10, 100, 40);
    const QPainterPath smooth = Shape::continuousRoundedRectangle(7).in(frame);
    const QPainterPath round = Shape::roundedRectangle(7).in(frame);
    // The continuous shape still reaches the frame's left and bottom edges.
    EXPECT_NEAR(smooth.boundingRect().left(), 10, 1e-9);
    EXPECT_NEAR(smooth.boundingRect().bottom(), 50, 1e-9);
    // A point half a point inside the corner is cut away by the rounding.
    EXPECT_FALSE(smooth.contains(QPointF(10.5, 10.5)));
    EXPECT_TRUE(smooth.contains(QPointF(60, 30)));
    // Near the end of the straight edge the continuous corner already curves away, where the
    // circular one (x 10.16 at this height) has not.
    EXPECT_TRUE(round.contains(QPointF(10.2, 15.5)));
    // At y 15.5, x 10.2 lies inside the circular corner but outside the continuous one.
    EXPECT_FALSE(smooth.contains(QPointF(10.2, 15.5)));
    EXPECT_TRUE(smooth.contains(QPointF(10.3, 20.5)));
    // In a frame only 12 tall, the continuous corner gives exactly the circular path.
    EXPECT_EQ(Shape::continuousRoundedRectangle(7).in(QRectF(0, 0, 100, 12)),
              Shape::roundedRectangle(7).in(QRectF(0, 0, 100, 12)));
    // A NaN width gives an empty path instead of a malformed one.
    EXPECT_TRUE(Shape::continuousRoundedRectangle(7).in(QRectF(0, 0, std::nan(""), 12)).isEmpty());
    // No radius: the plain rectangle (the phone icon's plate).
    EXPECT_EQ(Shape::continuousRoundedRectangle(0).in(frame), Shape::rectangle().in(frame));
}

TEST(BevelSurface, ARaisedFaceShowsItsDepthBelowAndALightTopLeftEdge) {
    const PaintedImage picture = painted(plate(Bevel::raised(6)));
    EXPECT_EQ(picture.rgb(30, 20), opaque(0x3A3C41)) << "the middle is the plain fill";
    // Three points below the face's bottom at y 30, the pixel shows the depth colour.
    EXPECT_EQ(picture.rgb(30, 33), opaque(0x8F2A22)) << "depth colour below the face";
    // At y 36.5 the pixel is just past the 6-point depth and shows the background.
    EXPECT_EQ(picture.rgb(30, 36.5), background);
    EXPECT_GT(luminance(picture.at(10.5, 20)), luminance(QColor(0x3A3C41))) << "light left edge";
    EXPECT_LT(luminance(picture.at(49.5, 20)), luminance(QColor(0x3A3C41))) << "dark right edge";
    EXPECT_LT(luminance(picture.at(30, 29.5)), luminance(QColor(0x3A3C41))) << "dark bottom edge";
}

TEST(BevelSurface, RaisedByZeroHasNoVisibleDepthButKeepsItsEdges) {
    const PaintedImage picture = painted(plate(Bevel::raised(0)));
    // Half a point below the face, the pixel is already background.
    EXPECT_EQ(picture.rgb(30, 30.5), background);
    EXPECT_GT(luminance(picture.at(10.5, 20)), luminance(QColor(0x3A3C41)));
    // A NaN depth becomes a zero offset.
    EXPECT_DOUBLE_EQ(plate(Bevel::raised(std::nan(""))).depthOffset(), 0);
}

TEST(BevelSurface, APressedFaceTurnsTheLightAroundAndSinksToOnePoint) {
    const PaintedImage picture = painted(plate(Bevel::pressed()));
    EXPECT_LT(luminance(picture.at(10.5, 20)), luminance(QColor(0x3A3C41))) << "dark top-left";
    // The pressed depth is one point: y 30.5 still shows it and y 31.5 is background.
    EXPECT_EQ(picture.rgb(30, 30.5), opaque(0x8F2A22));
    EXPECT_EQ(picture.rgb(30, 31.5), background);
}

TEST(BevelSurface, ARecessedHoleHasAFaintLightLipBelow) {
    const PaintedImage picture = painted(plate(Bevel::recessed()));
    const QColor lip = picture.at(30, 30.5);
    // Below the face, the lip is lighter than the background.
    EXPECT_GT(luminance(lip), luminance(QColor::fromRgba(background)));
    EXPECT_LT(luminance(picture.at(11, 20)), luminance(QColor(0x3A3C41))) << "deep shadow top-left";
}

TEST(BevelSurface, NoStrokeMeansNoOutlineWhateverTheWidth) {
    const PaintedImage bare = painted(plate(Bevel::raised(0), std::nullopt, 8));
    const PaintedImage outlined = painted(plate(Bevel::raised(0), Tokens::ink, 2));
    // With no stroke, even a width of 8 paints nothing outside the face's left edge at x 10.
    EXPECT_EQ(bare.rgb(9.5, 20), background);
    EXPECT_EQ(outlined.rgb(9.5, 20), opaque(0x0E0E0E));
    // The 2-point stroke covers x 9 to 11, one point each side of the edge.
    EXPECT_EQ(outlined.rgb(10.5, 20), opaque(0x0E0E0E)) << "centred on the edge";
    // The bounds grow by half the stroke on every side and by the 6-point depth below: a 10 by 10
    // frame becomes (-1, -1, 12, 18).
    EXPECT_EQ(plate(Bevel::raised(6), Tokens::ink, 2).paintedBounds(QRectF(0, 0, 10, 10)), QRectF(-1, -1, 12, 18));
}

TEST(Led, OnIsLitAndGlowsOffIsSteelWithoutGlowBothOutlined) {
    for (const bool on : {true, false}) {
        PaintedImage picture({30, 30}, 2, Qt::black);
        const LED lamp{on, Tokens::broke, 10};
        // The lamp is drawn in the frame returned for the centre (15, 15), which the end of the
        // loop checks as 10, 10, 10, 10.
        picture.paint([&](QPainter& painter) { lamp.paint(painter, lamp.frame(QPointF(15, 15))); });
        EXPECT_EQ(picture.rgb(15, 15), on ? opaque(0xFF5A4F) : opaque(0x55575C));
        // The point (10, 15) lies on the left edge of the frame, where the outline is drawn.
        EXPECT_EQ(picture.rgb(10, 15), opaque(0x0E0E0E)) << "outline on the edge";
        // The point 2.5 points outside the lamp has red light when the lamp is on and is untouched
        // black when it is off.
        const QColor halo = picture.at(7.5, 15);
        if (on) {
            EXPECT_GT(halo.red(), 10);
        } else {
            EXPECT_EQ(halo.rgba(), opaque(0));
        }
        EXPECT_EQ(lamp.frame(QPointF(15, 15)), QRectF(10, 10, 10, 10));
    }
}

}  // namespace
}  // namespace quorvel
