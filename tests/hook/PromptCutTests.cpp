/*
 * Checks that the helper process and the app's HookEvent::fromPayload cut a long prompt's first
 * line after the same grapheme cluster. For each row of the grapheme table, 'x' padding places the
 * cut after a chosen number of the row's clusters. The app side parses the payload directly; the
 * helper side runs the built helper in a throw-away home and decodes the one event it spools. Both
 * must equal the padding plus exactly the kept clusters.
 */
#include <gtest/gtest.h>

#include "kit/engine/HookEvent.hpp"
#include "kit/engine/QuorvelPaths.hpp"
#include "tests/hook/HelperProcess.hpp"
#include "tests/support/GraphemeTable.hpp"

namespace quorvel {
namespace {

using testing::TempFolder;

// A prompt whose 200-character cut falls right after the row's `kept`-th cluster.
std::string promptCutAfter(const testing::GraphemeRow& row, std::size_t kept) {
    // With kept = 3, shortTextLimit − 3 'x's come before the row, so the limit is reached at the
    // end of its third cluster.
    return std::string(HookEvent::shortTextLimit - kept, 'x') + row.text();
}

std::string payloadWithPrompt(const std::string& prompt) {
    json::Json payload = {{"hook_event_name", "UserPromptSubmit"}, {"session_id", "cut"}, {"prompt", prompt}};
    return json::dump(payload);
}

// The built helper's first prompt line for `payload`, read from the event it spools (no app
// runs in the throw-away home).
std::optional<std::string> helperFirstLine(const std::string& payload) {
    TempFolder home;
    const QuorvelPaths paths(home.path());
    const auto run = testing::runHelper(
        {}, {{"HOME", home.path()}, {"PATH", "/usr/bin:/bin"}, {"QUORVEL_APP_EXECUTABLE", "/bin/true"}}, payload);
    EXPECT_EQ(run.exitStatus, 0);
    const auto names = TempFolder::names(paths.spool());
    // Any count of spooled events other than one yields nullopt, which fails the comparison.
    if (names.size() != 1) return std::nullopt;
    return HookEvent::decode(json::parse(TempFolder::read(paths.spool() + "/" + names[0]))).promptFirstLine;
}

TEST(PromptCut, TheHelperAndTheAppCutAPromptLineAtTheSameCharacter) {
    for (const testing::GraphemeRow& row : testing::graphemeTable()) {
        std::string kept;
        for (std::size_t count = 1; count <= row.clusters.size(); ++count) {
            SCOPED_TRACE(std::string(row.name) + ", " + std::to_string(count) + " kept");
            kept += row.clusters[count - 1];
            const std::string prompt = promptCutAfter(row, count);
            // The padding plus the first `count` clusters, built up one cluster per pass.
            const std::string expected = std::string(HookEvent::shortTextLimit - count, 'x') + kept;

            const auto inApp = HookEvent::fromPayload(json::parse(payloadWithPrompt(prompt)), Instant::now(), {});
            ASSERT_TRUE(inApp);
            EXPECT_EQ(inApp->promptFirstLine, expected);
            EXPECT_EQ(helperFirstLine(payloadWithPrompt(prompt)), expected);
        }
    }
}

TEST(PromptCut, TheHelperAndTheAppKeepAnIndicConjunctWholeAtTheCut) {
    const std::string conjunct = "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7";  // KA VIRAMA SSA
    // One character short of the limit, so the multi-code-point conjunct must count as one
    // character and be kept whole.
    const std::string kept = std::string(HookEvent::shortTextLimit - 1, 'x') + conjunct;
    // A further consonant follows the conjunct; it lies past the cut.
    const std::string payload = payloadWithPrompt(kept + "\xE0\xA4\x95 and more");
    const auto inApp = HookEvent::fromPayload(json::parse(payload), Instant::now(), {});
    ASSERT_TRUE(inApp);
    EXPECT_EQ(inApp->promptFirstLine, kept);
    EXPECT_EQ(helperFirstLine(payload), kept);
}

}  // namespace
}  // namespace quorvel
