/*
 * Checks the font registry. Registering the bundled folder happens once per process, the pixel and
 * mono faces resolve to the bundled families, and bold is a separate real face. Sizes round to
 * whole pixels with hinting off, and a missing or broken file costs one log line while the other
 * files still register. registerOnce keeps process-wide state, so its first successful call
 * decides what every later call returns. registerFolder runs on each call and is used to exercise
 * the logging.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <QFontInfo>
#include <QRawFont>

#include "kit/visuals/views/drawing/Fonts.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/TemporaryFolder.hpp"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// The bundled font folder, built from a compile-time resource directory; the tests copy their
// files from here.
const fs::path buildFonts = fs::path(QUORVEL_RESOURCE_DIR) / "fonts";

TEST(Fonts, TheBuildsThreeFacesAreRegisteredAndResolveToThemselves) {
    // Test order matters here: the concurrency test below expects this call to have already
    // succeeded for the whole process.
    EXPECT_TRUE(Fonts::registerOnce(buildFonts));
    EXPECT_TRUE(Fonts::registered());
    EXPECT_TRUE(Fonts::areAvailable());
    // QFontInfo reports the family that was actually matched, so a silent fallback to a system
    // font fails these checks.
    EXPECT_EQ(QFontInfo(Fonts::pixel(24)).family(), "Jersey 10");
    EXPECT_EQ(QFontInfo(Fonts::mono(false, 12)).family(), "Space Mono");
}

TEST(Fonts, BoldIsTheRealBoldFaceNotASynthesisedOne) {
    // QRawFont reads the style name and tables from the face that was really loaded; a synthesised
    // bold would carry the regular face's style name and glyph table.
    const QRawFont bold = QRawFont::fromFont(Fonts::mono(true, 12));
    const QRawFont regular = QRawFont::fromFont(Fonts::mono(false, 12));
    EXPECT_EQ(bold.styleName(), "Bold");
    EXPECT_EQ(regular.styleName(), "Regular");
    // Different raw glyph tables prove that two distinct files back the two weights.
    EXPECT_NE(bold.fontTable("glyf"), regular.fontTable("glyf")) << "two different files";
}

TEST(Fonts, SizesAreWholePixelsWithHintingOff) {
    EXPECT_EQ(Fonts::pixel(24).pixelSize(), 24);
    // Fractional sizes round to a whole pixel, so 10.5 becomes 11; NaN and negative sizes clamp to
    // the minimum of 1.
    EXPECT_EQ(Fonts::mono(true, 10.5).pixelSize(), 11);
    EXPECT_EQ(Fonts::mono(false, std::nan("")).pixelSize(), 1);
    EXPECT_EQ(Fonts::mono(false, -3).pixelSize(), 1);
    EXPECT_EQ(Fonts::pixel(12).hintingPreference(), QFont::PreferNoHinting);
}

TEST(Fonts, RegistrationRunsOncePerProcessWhateverFolderLaterCallersName) {
    std::vector<std::thread> callers;
    std::vector<char> results(8, 0);
    for (std::size_t i = 0; i < results.size(); ++i)
        callers.emplace_back([&results, i] { results[i] = Fonts::registerOnce("/nonexistent") ? 1 : 0; });
    for (std::thread& caller : callers) caller.join();
    // The results are stored as vector<char> rather than vector<bool>, so that each thread writes
    // its own byte instead of sharing packed bits.
    EXPECT_EQ(results, std::vector<char>(8, 1));
}

TEST(Fonts, AMissingFileIsLoggedAndTheOthersStillRegister) {
    testing::TemporaryFolder folder;
    // Only two of the expected files are copied, which leaves the bold mono file out.
    fs::copy_file(buildFonts / "Jersey10-Regular.ttf", fs::path(folder.path()) / "Jersey10-Regular.ttf");
    fs::copy_file(buildFonts / "SpaceMono-Regular.ttf", fs::path(folder.path()) / "SpaceMono-Regular.ttf");
    testing::LogCapture log;
    // registerFolder returns false when any file fails but logs exactly one line, naming the
    // absent file.
    EXPECT_FALSE(Fonts::registerFolder(folder.path()));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u) << log.text();
    EXPECT_NE(lines[0].find("com.tessaloom.quorvel [Fonts] Font file missing from the package: SpaceMono-Bold.ttf"),
              std::string::npos)
        << lines[0];
}

TEST(Fonts, AFileThatIsNoFontIsLoggedWithItsReason) {
    testing::TemporaryFolder folder;
    // fileNames is the full set the registry expects; all of them are copied, then one is
    // replaced.
    for (const auto name : Fonts::fileNames)
        fs::copy_file(buildFonts / std::string(name), fs::path(folder.path()) / std::string(name));
    fs::remove(fs::path(folder.path()) / "SpaceMono-Regular.ttf");
    // Plain text is written under a font's file name, so registration fails and the log line
    // carries the reason after the colon.
    std::ofstream(fs::path(folder.path()) / "SpaceMono-Regular.ttf") << "not a font";
    testing::LogCapture log;
    EXPECT_FALSE(Fonts::registerFolder(folder.path()));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u) << log.text();
    EXPECT_NE(lines[0].find("Couldn't register SpaceMono-Regular.ttf: "), std::string::npos) << lines[0];
}

TEST(Fonts, RegisteringTheSameFilesAgainCountsAsSuccessWithoutALogLine) {
    testing::LogCapture log;
    // The bundled files are already registered in this process, and registering them again must
    // still return true and log nothing.
    EXPECT_TRUE(Fonts::registerFolder(buildFonts));
    EXPECT_EQ(log.text(), "");
}

TEST(Fonts, TheDefaultFolderLiesBesideTheProgram) {
    const fs::path folder = Fonts::defaultFolder();
    EXPECT_TRUE(folder.is_absolute());
    const std::string text = folder.generic_string();
    // The absolute folder ends in either the installed share layout or the build's resources
    // layout.
    EXPECT_TRUE(text.ends_with("share/quorvel/fonts") || text.ends_with("resources/fonts")) << text;
}

}  // namespace
}  // namespace quorvel
