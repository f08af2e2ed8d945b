/*
 * Checks the grain noise tile byte for byte against an independent copy of its generator, then
 * checks the tile as an image and the overlay that repeats it across a rectangle.
 * whitePixelsByTheGenerator rebuilds the expected set of white pixels. fnv1a64 fingerprints byte
 * buffers, so the image's bits can be compared with tileBytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "kit/visuals/views/drawing/Grain.hpp"
#include "tests/kit/visuals/views/PaintedImage.hpp"

namespace quorvel {
namespace {

using testing::PaintedImage;

// 64-bit FNV-1a: start from the offset basis, then for each byte xor it in and multiply by the
// prime, with overflow wrapping modulo 2^64.
std::uint64_t fnv1a64(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (std::size_t i = 0; i < count; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ULL;
    }
    return hash;
}

// The generator written out again, apart from the code under test.
std::vector<int> whitePixelsByTheGenerator() {
    std::vector<int> white;
    // A xorshift state stepped once per pixel with shifts 13, 7 and 17; a pixel is white when the
    // new state is divisible by 6.
    unsigned long long s = 0x9C4A00ULL;
    for (int pixel = 0; pixel < 128 * 128; ++pixel) {
        s = s ^ (s << 13);
        s = s ^ (s >> 7);
        s = s ^ (s << 17);
        if (s % 6 == 0) white.push_back(pixel);
    }
    return white;
}

TEST(GrainTile, HoldsTheFixedSeedsNoise) {
    const std::vector<std::uint8_t> bytes = Grain::tileBytes();
    // 128 by 128 pixels at 4 bytes each gives 65536 bytes.
    ASSERT_EQ(bytes.size(), 65536u);
    const std::vector<int> white = whitePixelsByTheGenerator();
    EXPECT_EQ(white.size(), 2760u);
    EXPECT_EQ(std::vector<int>(white.begin(), white.begin() + 8), (std::vector<int>{4, 21, 26, 32, 43, 46, 49, 56}));

    std::vector<std::uint8_t> expected(65536, 0);
    for (const int pixel : white)
        for (int channel = 0; channel < 4; ++channel) expected[static_cast<std::size_t>(pixel * 4 + channel)] = 255;
    EXPECT_EQ(bytes, expected);
    // Pins the whole buffer to one fingerprint, so any change in seed, shifts or threshold shows
    // up.
    EXPECT_EQ(fnv1a64(bytes.data(), bytes.size()), 0xe6848953a0768d85ULL);
}

TEST(GrainTile, IsAnImageOf64PointsWhosePixelsAreTheBytes) {
    const QImage& tile = Grain::tile();
    ASSERT_FALSE(tile.isNull());
    EXPECT_EQ(tile.size(), QSize(128, 128));
    // 128 pixels at a device pixel ratio of 2 make a 64-point tile.
    EXPECT_DOUBLE_EQ(tile.devicePixelRatio(), 2.0);
    // tile() hands back a reference to one shared image, so both calls must give the same address.
    EXPECT_EQ(&Grain::tile(), &tile) << "built once";
    // Pixel 4 of row 0 is the first white pixel in the generator's list above; pixel 5 is not in
    // the list.
    EXPECT_EQ(tile.pixel(4, 0), qRgba(255, 255, 255, 255));
    EXPECT_EQ(tile.pixel(5, 0), qRgba(0, 0, 0, 0));
    const std::vector<std::uint8_t> bytes = Grain::tileBytes();
    // Rows are 128 × 4 = 512 bytes, so the image has no row padding and its raw bits line up with
    // tileBytes.
    EXPECT_EQ(fnv1a64(tile.constBits(), 65536), fnv1a64(bytes.data(), bytes.size()));
}

TEST(GrainOverlay, TilesFromItsTopLeftAtItsOpacityAndNothingAtZero) {
    // The frame starts at point (4, 3) on a black image at scale 2.
    PaintedImage picture({140, 70}, 2, Qt::black);
    picture.paint([](QPainter& painter) { Grain{1}.paint(painter, QRectF(4, 3, 130, 64)); });
    // Pixel 4 of the tile's first row is white, pixel 5 is not; the tile repeats every 64 points.
    EXPECT_EQ(picture.rgb(4 + 2, 3), qRgba(255, 255, 255, 255));
    // Tile pixels are half points: 2 points in is tile pixel 4 (white), and 2.5 points in is pixel
    // 5 (transparent, so black shows through).
    EXPECT_EQ(picture.rgb(4 + 2.5, 3), qRgba(0, 0, 0, 255));
    EXPECT_EQ(picture.rgb(4 + 64 + 2, 3), qRgba(255, 255, 255, 255));
    // Point (2, 1) lies left of and above the frame's corner at (4, 3), so the grain must not
    // reach it.
    EXPECT_EQ(picture.rgb(2, 1), qRgba(0, 0, 0, 255)) << "nothing outside the frame";

    PaintedImage faint({20, 20}, 2, Qt::black);
    faint.paint([](QPainter& painter) { Grain{0.5}.paint(painter, QRectF(0, 0, 20, 20)); });
    // White at opacity 0.5 over black gives a red channel of about 128 at tile pixel 4.
    EXPECT_NEAR(faint.at(2, 0).red(), 128, 1);

    PaintedImage clear({20, 20}, 2, Qt::black);
    const QImage before = clear.image();
    clear.paint([](QPainter& painter) { Grain{0}.paint(painter, QRectF(0, 0, 20, 20)); });
    clear.paint([](QPainter& painter) { Grain{std::nan("")}.paint(painter, QRectF(0, 0, 20, 20)); });
    // Opacity 0 and NaN must each paint nothing, so the image stays identical to the snapshot
    // taken before.
    EXPECT_EQ(clear.image(), before);
}

}  // namespace
}  // namespace quorvel
