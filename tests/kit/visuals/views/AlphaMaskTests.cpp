// The alpha-only blur behind every soft shadow: it must stay a true Gaussian (edges extended),
// leave flat areas exactly flat, and tint to exact premultiplied colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include <QImage>

#include "kit/visuals/views/drawing/AlphaMask.hpp"
#include "kit/visuals/views/drawing/Shadow.hpp"

namespace quorvel {
namespace {

// The blur written out plainly in double precision: sigma = radius / 2, three sigmas, clamped edges.
std::vector<double> referenceBlur(const std::vector<std::uint8_t>& plane, int width, int height, double radius) {
    // Sigma is half the radius, so radius 3.0 gives sigma 1.5. The spread comes from the
    // blurSpread function being tested, so the reference sums over the same taps as the real blur.
    const double sigma = radius / 2;
    const int spread = drawing::blurSpread(radius);
    std::vector<double> kernel;
    double sum = 0;
    // This builds 2 * spread + 1 Gaussian weights before normalising. emplace_back returns a
    // reference to the new element, so sum gathers each weight as it is added.
    for (int i = -spread; i <= spread; ++i) sum += kernel.emplace_back(std::exp(-(i * i) / (2 * sigma * sigma)));
    // Normalised weights add up to one, which is why a flat plane has to come out exactly flat.
    for (double& weight : kernel) weight /= sum;
    // Both coordinates are clamped into the plane, so a tap past any edge repeats the edge sample.
    // These are the extended edges the real blur must match.
    const auto at = [&](const std::vector<double>& samples, int x, int y) {
        return samples[static_cast<std::size_t>(std::clamp(y, 0, height - 1) * width + std::clamp(x, 0, width - 1))];
    };
    // The whole reference works in doubles and never rounds. The test's one-level tolerance covers
    // the real blur's rounding to bytes.
    const std::vector<double> input(plane.begin(), plane.end());
    // Both buffers start at zero because every output sample is built up with +=.
    std::vector<double> across(input.size()), down(input.size());
    // The horizontal pass reads the input bytes.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int k = -spread; k <= spread; ++k)
                across[static_cast<std::size_t>(y * width + x)] +=
                    kernel[static_cast<std::size_t>(k + spread)] * at(input, x + k, y);
    // The vertical pass reads the horizontal result, which gives the full separable
    // two-dimensional Gaussian.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int k = -spread; k <= spread; ++k)
                down[static_cast<std::size_t>(y * width + x)] +=
                    kernel[static_cast<std::size_t>(k + spread)] * at(across, x, y + k);
    // The result is left unrounded, one double per sample, in the same row-major order as the
    // input.
    return down;
}

TEST(AlphaMaskBlur, MatchesAPlainGaussianWithinOneLevelUpToTheEdges) {
    // 37 columns: not a whole number of vector lanes; the shape touches two edges.
    const int width = 37;
    const int height = 23;
    // Samples set to 230 form a rectangle at the top right (x > 20, y < 9), which touches the top
    // and right edges, and a disc of squared radius under 20 around (8, 15).
    std::vector<std::uint8_t> plane(static_cast<std::size_t>(width * height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x > 20 && y < 9) || (x - 8) * (x - 8) + (y - 15) * (y - 15) < 20)
                plane[static_cast<std::size_t>(y * width + x)] = 230;
    // The three radii range from below one pixel to several pixels, so kernels of different
    // lengths are exercised.
    for (const double radius : {0.7, 3.0, 8.5}) {
        std::vector<std::uint8_t> blurred = plane;
        // The arguments after the size are the row stride and the step between samples. Here the
        // plane is packed: one byte per sample and width bytes per row.
        drawing::blurPlane(blurred.data(), width, height, width, 1, radius);
        const std::vector<double> expected = referenceBlur(plane, width, height, radius);
        // Every sample must be within one level of the double-precision reference, including those
        // next to the edges.
        for (std::size_t i = 0; i < blurred.size(); ++i)
            ASSERT_NEAR(blurred[i], expected[i], 1.0) << "radius " << radius << " at " << i % width << "," << i / width;
    }
}

TEST(AlphaMaskBlur, FlatAreasStayExactlyFlatAndOtherBytesOfAPixelAreUntouched) {
    for (const std::uint8_t level : {std::uint8_t{0}, std::uint8_t{128}, std::uint8_t{255}}) {
        // One channel of 32-bit pixels: the other three bytes must come through as they were.
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(19 * 11 * 4));
        // In each 4-byte pixel, bytes 0 to 2 hold 1, 2 and 3, and byte 3 holds the level. Only
        // byte 3 belongs to the plane being blurred.
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = i % 4 == 3 ? level : static_cast<std::uint8_t>(i % 4 + 1);
        // The data starts at offset 3 with a sample step of 4 and a row stride of 19 * 4 bytes, so
        // the blur reads and writes only the fourth byte of each pixel.
        drawing::blurPlane(pixels.data() + 3, 19, 11, 19 * 4, 4, 6);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            ASSERT_EQ(pixels[i], i % 4 == 3 ? level : i % 4 + 1) << "level " << int(level) << " byte " << i;
    }
    // The three values differ, so any blurring at all would change them.
    std::vector<std::uint8_t> untouched{10, 200, 30};
    // A zero, negative, NaN or infinite radius must each leave the row as it was. The same vector
    // is reused, so a change made by one radius would also fail the checks for the later ones.
    for (const double radius : {0.0, -2.0, std::nan(""), HUGE_VAL}) {
        drawing::blurPlane(untouched.data(), 3, 1, 3, 1, radius);
        EXPECT_EQ(untouched, (std::vector<std::uint8_t>{10, 200, 30})) << radius;
    }
}

TEST(AlphaMaskBlur, EmptyStretchesChangeNothingOfWhatIsBlurredBesideThem) {
    // Two islands far apart in a wide, empty plane (as an inner shadow's band around a large
    // face) blur to exactly what each gives alone in a plane just big enough for it.
    const double radius = 4;
    // The margin is the blur's reach plus two. An island blurred in its small plane therefore
    // never feels that plane's clamped edges, which repeat only zeros.
    const int margin = drawing::blurSpread(radius) + 2;
    const int island = 7;
    // The small plane is the 7-pixel island with a margin on every side.
    const int small = island + 2 * margin;
    std::vector<std::uint8_t> alone(static_cast<std::size_t>(small * small), 0);
    for (int y = 0; y < island; ++y)
        for (int x = 0; x < island; ++x)
            alone[static_cast<std::size_t>((y + margin) * small + x + margin)] =
                static_cast<std::uint8_t>(40 + 25 * ((x + y) % 9));
    std::vector<std::uint8_t> blurredAlone = alone;
    drawing::blurPlane(blurredAlone.data(), small, small, small, 1, radius);

    const int width = 301;  // not a whole number of column blocks
    const int height = 97;
    // One copy sits in the top-left corner, one in the bottom-right corner (both touching two
    // edges of the wide plane), and one in the interior.
    const std::vector<std::pair<int, int>> corners{{0, 0}, {width - small, height - small}, {140, 40}};
    std::vector<std::uint8_t> wide(static_cast<std::size_t>(width * height), 0);
    // Each copy is the unblurred small plane, margins included. The rest of the wide plane stays
    // zero.
    for (const auto& [left, top] : corners)
        for (int y = 0; y < small; ++y)
            for (int x = 0; x < small; ++x)
                wide[static_cast<std::size_t>((top + y) * width + left + x)] =
                    alone[static_cast<std::size_t>(y * small + x)];
    drawing::blurPlane(wide.data(), width, height, width, 1, radius);
    std::size_t nonZero = 0;
    // The count of non-zero samples must equal three times the island's own count. Together with
    // the square-by-square match below, this shows that nothing outside the three squares picked
    // up any value.
    for (const std::uint8_t sample : wide) nonZero += sample != 0;
    std::size_t islandNonZero = 0;
    for (const std::uint8_t sample : blurredAlone) islandNonZero += sample != 0;
    EXPECT_EQ(nonZero, corners.size() * islandNonZero);
    for (const auto& [left, top] : corners)
        for (int y = 0; y < small; ++y)
            for (int x = 0; x < small; ++x)
                ASSERT_EQ(wide[static_cast<std::size_t>((top + y) * width + left + x)],
                          blurredAlone[static_cast<std::size_t>(y * small + x)])
                    << "island at " << left << "," << top << ", pixel " << x << "," << y;
}

TEST(AlphaMaskTint, CoverageBecomesTheColourPremultipliedAtTheCoverageTimesItsAlpha) {
    QImage mask(3, 1, QImage::Format_ARGB32_Premultiplied);
    // The mask's colour channels are zero; only its alpha, read as coverage, decides the result.
    mask.setPixel(0, 0, qRgba(0, 0, 0, 255));
    mask.setPixel(1, 0, qRgba(0, 0, 0, 0));
    mask.setPixel(2, 0, qRgba(0, 0, 0, 102));
    // A device pixel ratio of 2 is set so the test can check that tinting keeps it (checked after
    // tinting).
    mask.setDevicePixelRatio(2);
    drawing::tintMask(mask, QColor(200, 100, 50, 255));
    EXPECT_EQ(mask.pixel(0, 0), qRgba(200, 100, 50, 255));
    // No coverage gives the fully transparent pixel, 0.
    EXPECT_EQ(mask.pixel(1, 0), 0u);
    // 102 / 255 = 0.4: 80, 40, 20 at alpha 102.
    EXPECT_EQ(mask.pixel(2, 0), qRgba(80, 40, 20, 102));
    EXPECT_DOUBLE_EQ(mask.devicePixelRatio(), 2);

    QImage half(1, 1, QImage::Format_ARGB32_Premultiplied);
    half.setPixel(0, 0, qRgba(0, 0, 0, 255));
    // At full coverage, white at alpha 128 premultiplies to 255 * 128 / 255 = 128 in every
    // channel.
    drawing::tintMask(half, QColor(255, 255, 255, 128));
    EXPECT_EQ(half.pixel(0, 0), qRgba(128, 128, 128, 128));
}

TEST(AlphaMaskShadow, AGlowIsOneColourAroundTheSourcesSilhouetteAndStaysPremultiplied) {
    // A two-colour source: the glow takes only its silhouette.
    QImage source(12, 12, QImage::Format_ARGB32_Premultiplied);
    source.fill(Qt::transparent);
    for (int y = 4; y < 8; ++y)
        for (int x = 4; x < 8; ++x) source.setPixel(x, y, x < 6 ? qRgba(255, 0, 0, 255) : qRgba(0, 0, 255, 255));
    const QImage glow = drawing::shadowImage(source, QColor(0, 255, 0, 255), 4, 6);
    // With these arguments, the 12 by 12 source gives a 24 by 24 glow.
    ASSERT_EQ(glow.size(), QSize(24, 24));
    int lit = 0;
    for (int y = 0; y < glow.height(); ++y) {
        for (int x = 0; x < glow.width(); ++x) {
            const QRgb pixel = glow.pixel(x, y);
            ASSERT_EQ(qRed(pixel), 0);
            ASSERT_EQ(qBlue(pixel), 0);
            // Green equal to alpha, with zero red and blue, means every pixel is full-alpha pure
            // green scaled by its coverage. The source's red and blue never show through.
            ASSERT_EQ(qGreen(pixel), qAlpha(pixel)) << x << "," << y;
            lit += qAlpha(pixel) > 0;
        }
    }
    // More than 64 pixels must be lit.
    EXPECT_GT(lit, 16 * 4) << "the glow spreads past the silhouette";
    // Alpha at (12, 12) must be greater than alpha six pixels further down at (12, 18).
    EXPECT_GT(qAlpha(glow.pixel(12, 12)), qAlpha(glow.pixel(12, 18)));
}

TEST(AlphaMaskBlur, AManyColouredImageKeepsEveryPixelValidlyPremultiplied) {
    QImage image(16, 9, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 16; ++x) image.setPixel(x, y, x % 3 == 0 ? qRgba(255, 255, 255, 255) : qRgba(0, 90, 0, 90));
    drawing::blurAlpha(image, 3);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 16; ++x) {
            const QRgb pixel = image.pixel(x, y);
            // In a valid premultiplied pixel, no colour channel is greater than its alpha.
            ASSERT_LE(std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}), qAlpha(pixel)) << x << "," << y;
        }
    }
    // Column 1 lies next to the white column 0. Red appearing there shows that the colour channels
    // are blurred along with alpha.
    EXPECT_GT(qRed(image.pixel(1, 4)), 0) << "white spreads into its neighbours";
}

}  // namespace
}  // namespace quorvel
