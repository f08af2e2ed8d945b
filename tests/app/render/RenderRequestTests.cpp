// Reading `--render <target> <path>` from the raw command line, and a device target's sample
// name and frozen time.
#include <gtest/gtest.h>

#include "app/render/RenderRequest.hpp"

namespace quorvel {
namespace {

// find looks for the first argument equal to "--render" exactly and takes the next two as they
// stand. For example, {"-x", "--render", "a", "b", "--render", "c", "d"} gives target "a" and path
// "b", and the second option is never read.
TEST(RenderRequest, TakesTheTwoArgumentsAfterTheFirstExactRenderOption) {
    EXPECT_EQ(RenderRequest::find({"--render", "device-done", "out.png"}), (RenderRequest{"device-done", "out.png"}));
    EXPECT_EQ(RenderRequest::find({"-x", "--render", "a", "b", "--render", "c", "d"}), (RenderRequest{"a", "b"}));
    // What follows is taken as it is, even when it looks like an option.
    EXPECT_EQ(RenderRequest::find({"--render", "--render", "-reverse"}), (RenderRequest{"--render", "-reverse"}));
    // Empty strings still count as the two arguments, because their content is not checked.
    EXPECT_EQ(RenderRequest::find({"--render", "", ""}), (RenderRequest{"", ""}));

    EXPECT_EQ(RenderRequest::find({}), std::nullopt);
    // When fewer than two arguments follow the option, there is no request at all, not a partial
    // one.
    EXPECT_EQ(RenderRequest::find({"--render"}), std::nullopt);
    EXPECT_EQ(RenderRequest::find({"--render", "device-done"}), std::nullopt);
    // "--render=device-done" and "--render-sounds" are not the exact option, so they match nothing
    // even with enough arguments after them.
    EXPECT_EQ(RenderRequest::find({"--render=device-done", "out.png", "x"}), std::nullopt);
    EXPECT_EQ(RenderRequest::find({"--render-sounds", "folder", "0.5"}), std::nullopt);

    const char* argv[] = {"--render", "--render", "t", "p", nullptr};
    // The program's own name is never an argument.
    EXPECT_EQ(RenderRequest::find(4, argv), (RenderRequest{"t", "p"}));
    // The count form skips argv[0]. With 4, the scan starts at the second "--render" and takes "t"
    // and "p". With 3, only "t" follows that option, so there is no request.
    EXPECT_EQ(RenderRequest::find(3, argv), std::nullopt);
}

// parse splits at each '@', drops empty pieces, and takes the first piece as the name and the
// second as the frozen time, ignoring later pieces. "broke@@1.0@7" gives broke at 1.0, and "@5"
// leaves only "5", so that becomes the name with the default time. No pieces give no target.
TEST(DeviceSampleTarget, SplitsAtAtSignsDroppingEmptyPieces) {
    EXPECT_EQ(DeviceSampleTarget::parse("done"), (DeviceSampleTarget{"done", 60}));
    EXPECT_EQ(DeviceSampleTarget::parse("done@0.5"), (DeviceSampleTarget{"done", 0.5}));
    EXPECT_EQ(DeviceSampleTarget::parse("broke@@1.0@7"), (DeviceSampleTarget{"broke", 1.0}));
    EXPECT_EQ(DeviceSampleTarget::parse("@5"), (DeviceSampleTarget{"5", 60}));
    EXPECT_EQ(DeviceSampleTarget::parse("@done@2"), (DeviceSampleTarget{"done", 2}));
    EXPECT_EQ(DeviceSampleTarget::parse(""), std::nullopt);
    EXPECT_EQ(DeviceSampleTarget::parse("@"), std::nullopt);
    EXPECT_EQ(DeviceSampleTarget::parse("@@@"), std::nullopt);
}

TEST(DeviceSampleTarget, AFrozenTimeIsAWholeFiniteDecimalNumberOrSixtySeconds) {
    struct Case {
        const char* text;
        double seconds;
    } cases[] = {
        {"0.5", 0.5}, {".25", 0.25}, {"3", 3},     {"+2", 2},     {"-1", -1},       {"1e1", 10},
        {"soon", 60}, {"1,5", 60},   {" 1", 60},   {"1 ", 60},    {"0x10", 60},     {"+-1", 60},
        {"nan", 60},  {"inf", 60},   {"-inf", 60}, {"1e999", 60}, {"infinity", 60},
    };
    // Only text that reads whole as a finite decimal is taken, negatives included. Spaces, commas,
    // hex, nan, the infinities and an overflowing 1e999 all give 60.
    for (const Case& c : cases) {
        EXPECT_EQ(DeviceSampleTarget::parse(std::string("done@") + c.text)->frozenAt, c.seconds) << c.text;
    }
}

}  // namespace
}  // namespace quorvel
