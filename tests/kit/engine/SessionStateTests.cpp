/*
 * Tests the JSON form of SessionState and RunningRow and a few derived values. Each state encodes
 * as an object with exactly one key naming its case. Run payloads sit under "_0", while other
 * cases write named fields and leave absent optionals out. Each text is checked in both
 * directions, and the failure cases pin the one-key rule and its message. Session::project and
 * RunningRow::elapsed and isFailure are checked on edge inputs.
 */
#include "kit/engine/SessionState.hpp"

#include <gtest/gtest.h>

#include "kit/engine/RunningRow.hpp"
#include "kit/engine/Session.hpp"

namespace quorvel {
namespace {

// Encodes as the plain number 1000.5 under startedAt, as the expected texts show.
const Run sampleRun{Instant::fromReferenceSeconds(1000.5), "fix the build"};

TEST(SessionStateJson, EachCaseHasItsCaseKeyedForm) {
    const std::vector<std::pair<SessionState, std::string>> cases = {
        {SessionState::idle(), R"({"idle":{}})"},
        {SessionState::running(sampleRun), R"({"running":{"_0":{"startedAt":1000.5,"title":"fix the build"}}})"},
        {SessionState::longRun(sampleRun), R"({"longRun":{"_0":{"startedAt":1000.5,"title":"fix the build"}}})"},
        {SessionState::done(std::nullopt, std::nullopt, std::nullopt), R"({"done":{}})"},
        {SessionState::done("t", 12.5, "n"), R"({"done":{"title":"t","duration":12.5,"note":"n"}})"},
        {SessionState::needsYou("Claude needs you"), R"({"needsYou":{"message":"Claude needs you"}})"},
        {SessionState::broke("make", std::nullopt), R"({"broke":{"command":"make"}})"},
        {SessionState::broke("make", -1), R"({"broke":{"command":"make","exitCode":-1}})"},
        {SessionState::crashed("Server error"), R"({"crashed":{"reason":"Server error"}})"},
    };
    // Both directions per pair, so key order and number format in dump are fixed along with the
    // decoded value.
    for (const auto& [state, text] : cases) {
        EXPECT_EQ(json::dump(state.encode()), text);
        EXPECT_EQ(SessionState::decode(json::parse(text)), state) << text;
    }
}

TEST(SessionStateJson, ReadingIgnoresOtherKeysAndNeedsExactlyOneCase) {
    // Keys beside the case key, fields unknown to idle, and a null exitCode are all accepted; null
    // reads as an absent code.
    EXPECT_EQ(SessionState::decode(
                  json::parse(R"({"running":{"_0":{"startedAt":1000.5,"title":"fix the build"}},"extra":1})")),
              SessionState::running(sampleRun));
    EXPECT_EQ(SessionState::decode(json::parse(R"({"idle":{"anything":true}})")), SessionState::idle());
    EXPECT_EQ(SessionState::decode(json::parse(R"({"broke":{"command":"x","exitCode":null}})")),
              SessionState::broke("x", std::nullopt));

    // No case key, two case keys, or only an unknown key all fail with the same one-key message.
    for (const char* text : {R"({})", R"({"idle":{},"crashed":{"reason":"x"}})", R"({"extra":1})"}) {
        try {
            SessionState::decode(json::parse(text));
            ADD_FAILURE() << text;
        } catch (const json::JsonDecodeError& error) {
            EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.");
        }
    }
    // Each has the right key count but a bad payload or a non-object top level, and must throw.
    for (const char* text : {R"({"idle":5})", R"({"needsYou":{}})", R"({"running":{}})",
                             R"({"broke":{"command":"x","exitCode":1.5}})", R"([])"}) {
        EXPECT_THROW(SessionState::decode(json::parse(text)), json::JsonDecodeError) << text;
    }
}

TEST(SessionState, BusyOnlyWhileRunning) {
    EXPECT_TRUE(SessionState::running(sampleRun).isBusy());
    EXPECT_TRUE(SessionState::longRun(sampleRun).isBusy());
    EXPECT_FALSE(SessionState::idle().isBusy());
    EXPECT_FALSE(SessionState::done(std::nullopt, std::nullopt, std::nullopt).isBusy());
    EXPECT_FALSE(SessionState::needsYou("m").isBusy());
}

TEST(SessionProject, IsTheLastRealPathComponent) {
    // project is the last non-empty path component. Trailing or doubled slashes are skipped, empty
    // or all-slash paths give none, and relative names or names with spaces are kept as they are.
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases = {
        {std::nullopt, std::nullopt},   {"", std::nullopt},        {"/", std::nullopt}, {"//", std::nullopt},
        {"/Users/me/app", "app"},       {"/Users/me/app/", "app"}, {"/a//", "a"},       {"relative", "relative"},
        {"/Users/me/my app", "my app"},
    };
    for (const auto& [cwd, project] : cases) {
        Session session;
        session.cwd = cwd;
        EXPECT_EQ(session.project(), project) << cwd.value_or("(none)");
    }
}

TEST(RunningRow, ElapsedNeverNegativeAndPrefersDuration) {
    // Started at Unix 100: elapsed at 50 clamps to 0 instead of -50, at 130 gives 30, and a set
    // duration (7) wins over the clock.
    RunningRow row{"s",          std::nullopt, "t", SessionState::running(sampleRun), Instant::fromUnixSeconds(100),
                   std::nullopt, false};
    EXPECT_EQ(row.elapsed(Instant::fromUnixSeconds(50)), 0);
    EXPECT_EQ(row.elapsed(Instant::fromUnixSeconds(130)), 30);
    row.duration = 7;
    EXPECT_EQ(row.elapsed(Instant::fromUnixSeconds(130)), 7);
    EXPECT_FALSE(row.isFailure());
    row.state = SessionState::crashed("x");
    EXPECT_TRUE(row.isFailure());
}

TEST(RunningRowJson, RoundTripsAndLeavesOutAbsentFields) {
    RunningRow row{"s", std::nullopt, "", SessionState::idle(), Instant::fromReferenceSeconds(5), std::nullopt, true};
    // Absent project and duration are left out, and startedAt is written as 5.0 even though it is
    // whole.
    EXPECT_EQ(json::dump(row.encode()), R"({"id":"s","title":"","state":{"idle":{}},"startedAt":5.0,"onScreen":true})");
    row.project = "app";
    row.duration = 3;
    // With every optional set, decoding the encoding gives back an equal row.
    EXPECT_EQ(RunningRow::decode(row.encode()), row);
}

}  // namespace
}  // namespace quorvel
