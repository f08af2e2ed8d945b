/*
 * Checks the mascot bitmap renderer and the two views built on its cells. A Key holds a face, two
 * flags, a face shift, a cell size, a pixel scale and a glow flag; side and margin derive the
 * bitmap's size from these. render draws a fresh image on each call, while image caches by key in
 * shared state, which must hold one entry per key across threads and never store keys that can't
 * be drawn. MascotView and PixelMapView snap their scale to whole cells, and MascotView must match
 * the renderer pixel for pixel.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "kit/visuals/views/drawing/PixelMapView.hpp"
#include "kit/visuals/views/mascot/MascotRenderer.hpp"
#include "kit/visuals/views/mascot/MascotView.hpp"
#include "tests/kit/visuals/views/PaintedImage.hpp"

namespace quorvel {
namespace {

using Face = PixelArt::Face;
using Key = MascotRenderer::Key;
using testing::opaque;

// The colour of body cell (column, row) in a bitmap rendered at one pixel per point.
QRgb cellColour(const QImage& image, const Key& key, int column, int row) {
    // The glow margin is 12 points with glow on and 0 without.
    const double inset = MascotRenderer::margin(key.glow);
    // The cell's centre in points times the pixel scale gives the device pixel; for cell 4, column
    // 4 and no glow: 4 × 4.5 = 18.
    const double x = (inset + key.cell * (column + 0.5)) * key.pixelScale;
    const double y = (inset + key.cell * (row + 0.5)) * key.pixelScale;
    return image.pixel(static_cast<int>(x), static_cast<int>(y));
}

TEST(MascotRenderer, TheBitmapsSideFollowsCellScaleAndGlow) {
    // The body is 16 cells, so sides are (16 × 4 + 2 × 12) × 2 = 176, 64 × 2 = 128, 16 × 6 = 96,
    // and (48 + 24) × 1.5 = 108.
    EXPECT_EQ(MascotRenderer::side({Face::happy, false, false, 0, 4, 2, true}), 176);
    EXPECT_EQ(MascotRenderer::side({Face::happy, false, false, 0, 4, 2, false}), 128);
    EXPECT_EQ(MascotRenderer::side({Face::happy, false, false, 0, 6, 1, false}), 96);
    EXPECT_EQ(MascotRenderer::side({Face::happy, false, false, 0, 3, 1.5, true}), 108);
    const auto image = MascotRenderer::render({Face::happy, false, false, 0, 4, 2, true});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(176, 176));
    EXPECT_DOUBLE_EQ(image->devicePixelRatio(), 2);
    EXPECT_DOUBLE_EQ(MascotRenderer::margin(true), 12);
    EXPECT_DOUBLE_EQ(MascotRenderer::margin(false), 0);
}

TEST(MascotRenderer, KeysThatCannotBeDrawnGiveNothingAndNeverGrowTheCache) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const std::size_t before = MascotRenderer::cacheSize();
    for (const Key& key :
         {Key{Face::happy, false, false, 0, 0, 2, false}, Key{Face::happy, false, false, 0, nan, 2, false},
          Key{Face::happy, false, false, 0, 4, nan, true}, Key{Face::happy, false, false, 0, infinity, 1, false},
          Key{Face::happy, false, false, 0, -4, -2, false}, Key{Face::happy, false, false, 0, 600, 1, false},
          Key{Face::happy, false, false, 0, 0.01, 1, false}}) {
        // Zero, NaN, infinite, negative, too large (600 × 16) and too small cells give nothing;
        // each is asked twice so a failure is never cached.
        EXPECT_FALSE(MascotRenderer::image(key)) << key.cell << " " << key.pixelScale;
        EXPECT_FALSE(MascotRenderer::image(key));
    }
    EXPECT_EQ(MascotRenderer::cacheSize(), before);
    // 512 × 16 = 8192 is the largest side still accepted.
    EXPECT_EQ(MascotRenderer::side({Face::happy, false, false, 0, 512, 1, false}), 8192) << "the largest side";
}

TEST(MascotRenderer, TheSameKeyGivesTheSameImageFromTheCache) {
    const Key key{Face::wink, true, false, 1, 5, 2, false};
    const std::size_t before = MascotRenderer::cacheSize();
    const auto first = MascotRenderer::image(key);
    const auto second = MascotRenderer::image(key);
    ASSERT_TRUE(first && second);
    // An equal cacheKey means both results share one cached QImage.
    EXPECT_EQ(first->cacheKey(), second->cacheKey());
    EXPECT_EQ(MascotRenderer::cacheSize(), before + 1);
    // render always draws anew, so it gets its own cacheKey but the same pixels.
    EXPECT_NE(MascotRenderer::render(key)->cacheKey(), first->cacheKey()) << "render bypasses the cache";
    EXPECT_EQ(*MascotRenderer::render(key), *first);
}

TEST(MascotRenderer, ManyThreadsAskingForOneKeyGetEqualImagesAndOneEntry) {
    const Key key{Face::zero, false, true, 0, 3, 3, true};
    const std::size_t before = MascotRenderer::cacheSize();
    std::vector<QImage> images(6);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < images.size(); ++i)
        threads.emplace_back([&images, &key, i] { images[i] = *MascotRenderer::image(key); });
    for (std::thread& thread : threads) thread.join();
    for (const QImage& image : images) EXPECT_EQ(image, images[0]);
    EXPECT_EQ(MascotRenderer::cacheSize(), before + 1);
}

TEST(MascotRenderer, CellsWearTheBodyAndFacePalettes) {
    const Key happy{Face::happy, false, false, 0, 4, 1, false};
    const QImage image = *MascotRenderer::render(happy);
    // The corner cell is outside the body, so it stays fully transparent.
    EXPECT_EQ(cellColour(image, happy, 0, 0), 0u) << "empty corner";
    EXPECT_EQ(cellColour(image, happy, 2, 0), opaque(0x0E0E0E));
    EXPECT_EQ(cellColour(image, happy, 2, 1), opaque(0xF4F3EE));
    EXPECT_EQ(cellColour(image, happy, 3, 3), opaque(0x0F130F));
    EXPECT_EQ(cellColour(image, happy, 4, 4), opaque(0xC8F03C)) << "left eye, face cell (1, 1)";
    EXPECT_EQ(cellColour(image, happy, 13, 12), opaque(0xC8F03C)) << "the LED cell";

    // Setting both flags swaps the palettes: each sampled cell changes colour, and the face cell
    // takes the light colour the body had.
    const Key broke{Face::happy, true, true, 0, 4, 1, false};
    const QImage red = *MascotRenderer::render(broke);
    EXPECT_EQ(cellColour(red, broke, 2, 0), opaque(0x000000));
    EXPECT_EQ(cellColour(red, broke, 2, 1), opaque(0xFF5A4F));
    EXPECT_EQ(cellColour(red, broke, 3, 3), opaque(0x050605));
    EXPECT_EQ(cellColour(red, broke, 4, 4), opaque(0xF4F3EE));
}

TEST(MascotRenderer, AShiftedFaceIsCutAtTheScreensEdge) {
    const Key shifted{Face::happy, false, false, 2, 4, 1, false};
    const QImage image = *MascotRenderer::render(shifted);
    EXPECT_EQ(cellColour(image, shifted, 12, 4), opaque(0xC8F03C)) << "right eye's first column";
    // A shift of 2 puts the right eye's first column at 12; its second column at 13 falls outside
    // the screen and shows the body's edge colour.
    EXPECT_EQ(cellColour(image, shifted, 13, 4), opaque(0x0E0E0E)) << "its second column is outside the screen";
    EXPECT_EQ(cellColour(image, shifted, 4, 4), opaque(0x0F130F));
    // Extreme shifts, INT_MAX and INT_MIN among them, must push the face fully off screen, so
    // cells 3–12 by 3–9 all show the screen colour.
    for (const int shift : {INT_MAX, INT_MIN, 10, -11}) {
        const Key far{Face::happy, false, false, shift, 4, 1, false};
        const QImage blank = *MascotRenderer::render(far);
        for (int column = 3; column <= 12; ++column)
            for (int row = 3; row <= 9; ++row)
                ASSERT_EQ(cellColour(blank, far, column, row), opaque(0x0F130F)) << shift;
    }
}

TEST(MascotRenderer, TheGlowIsASoftAcidHaloInTheMargin) {
    const Key glowing{Face::happy, false, false, 0, 4, 1, true};
    const QImage image = *MascotRenderer::render(glowing);
    // The body starts at the 12-point margin, so y = 9 is three points above it, and x = 44 is
    // within its width.
    const QColor halo = image.pixelColor(12 + 32, 12 - 3);  // three points above the body's top edge
    EXPECT_GT(halo.alpha(), 0);
    EXPECT_LT(halo.alpha(), 60);
    EXPECT_GT(halo.green(), halo.blue());
    // The margin's corner gets no glow at all.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(cellColour(image, glowing, 4, 4), opaque(0xC8F03C)) << "the face never glows";
}

TEST(MascotView, DrawsWithWholeCellsTheSameCellsAsTheRenderer) {
    const MascotView view{Face::shocked, 3.4, true, -1, false};
    // 3.4 snaps down to whole 3-point cells, making 16 × 3 = 48 points.
    EXPECT_DOUBLE_EQ(view.cellSize(), 3);
    EXPECT_EQ(view.size(), QSizeF(48, 48));
    EXPECT_EQ((MascotView{Face::wink, 4, false, 0, false}).accessibilityLabel(), "Quorvel mascot, wink face");

    testing::PaintedImage picture({48, 48}, 1);
    picture.paint([&](QPainter& painter) { view.paint(painter, QPointF(0, 0)); });
    // The renderer key matches the view's face, flag and shift at scale 1, so every pixel must be
    // equal.
    const QImage rendered = *MascotRenderer::render({Face::shocked, true, false, -1, 3, 1, false});
    ASSERT_EQ(picture.image().size(), rendered.size());
    int differing = 0;
    for (int y = 0; y < rendered.height(); ++y)
        for (int x = 0; x < rendered.width(); ++x)
            differing += picture.image().pixel(x, y) != rendered.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);

    testing::PaintedImage shiftedFar({48, 48}, 1);
    shiftedFar.paint([](QPainter& painter) {
        MascotView{Face::happy, 3, false, INT_MIN, false}.paint(painter, QPointF(0, 0));
    });
    // 4.5 cells is the centre of cell (4, 4), which shows the plain screen colour once the face is
    // shifted by INT_MIN.
    EXPECT_EQ(shiftedFar.rgb(4.5 * 3, 4.5 * 3), opaque(0x0F130F));
}

TEST(PixelMapView, AnOriginAddsEmptyCellsBeforeTheMap) {
    const PixelMapView view(PixelArt::faces().at(Face::zero), PixelArt::facePalette(false), 2.6, {3, 3});
    // Scale 2.6 snaps to whole cells of 3.
    EXPECT_DOUBLE_EQ(view.scale, 3);
    EXPECT_EQ(view.widthInCells(), 10);
    EXPECT_EQ(view.heightInCells(), 7);
    EXPECT_EQ(view.size(), QSizeF(39, 30));
    // The {3, 3} origin adds three empty cells on each axis: the first map cell sits at 3 × 3 = 9,
    // and the size is (3 + 10) × 3 by (3 + 7) × 3 = 39 by 30.
    EXPECT_EQ(view.cellRect(0, 0), QRectF(9, 9, 3, 3));
    testing::PaintedImage picture({39, 30}, 2);
    picture.paint([&](QPainter& painter) { view.paint(painter, QRectF(0, 0, 39, 30)); });
    // 9 + 3 × 3 = 18 points is the map's column 3, where the zero face's first lit cell is.
    EXPECT_EQ(picture.rgb(9 + 3 * 3, 9), opaque(0xC8F03C)) << "zero's first cell, column 3";
    EXPECT_EQ(picture.rgb(9, 9), 0u);

    // An empty map has size 0, and a NaN scale gives 0.
    EXPECT_EQ(PixelMapView({}, {}, 4).size(), QSizeF(0, 0));
    EXPECT_DOUBLE_EQ(PixelMapView(PixelArt::floppy(), PixelArt::floppyPalette(), std::nan("")).scale, 0);
    // wholeCellScale rounds 2.5 up to 3 and clamps −1 to 0.
    EXPECT_DOUBLE_EQ(wholeCellScale(2.5), 3);
    EXPECT_DOUBLE_EQ(wholeCellScale(-1), 0);
}

}  // namespace
}  // namespace quorvel
