/*
 * Tests AgentVersion::parse against what an agent prints about itself, and AgentVersion's
 * ordering. Three dot-separated numbers are found after a "v", surrounding whitespace, a leading
 * word or earlier lines; fewer or more parts, non-digit parts, letters glued on either side or a
 * part too large give no version. A pre-release suffix gives a version built with false as its
 * fourth argument, which orders below the plain release.
 */
#include "kit/engine/AgentVersion.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

TEST(AgentVersion, ReadsTheVersionFromWhatTheAgentSaysOfItself) {
    const std::vector<std::pair<std::string, std::optional<AgentVersion>>> answers{
        {"2.1.346 (Claude Code)\n", AgentVersion(2, 1, 346)},
        {"2.1.337", AgentVersion(2, 1, 337)},
        {"  v2.1.332\r\n", AgentVersion(2, 1, 332)},
        {"claude 10.20.300", AgentVersion(10, 20, 300)},
        {"2.1.337-beta.1 (Claude Code)", AgentVersion(2, 1, 337, false)},
        {"Node 18 warning: ...\n2.1.340 (Claude Code)", AgentVersion(2, 1, 340)},
        {"", std::nullopt},
        {"Claude Code", std::nullopt},
        {"2.1", std::nullopt},
        {"2.1.x", std::nullopt},
        {"1.2.3.4", std::nullopt},
        {"x2.1.346", std::nullopt},
        {"2.1.346abc", std::nullopt},
        {"99999999999999999999.1.1", std::nullopt},
    };
    for (const auto& [text, expected] : answers) {
        EXPECT_EQ(AgentVersion::parse(text), expected) << text;
    }
}

TEST(AgentVersion, ComparesPartByPartAsNumbers) {
    const AgentVersion interrupt(2, 1, 337);
    EXPECT_LT(AgentVersion(2, 1, 336), interrupt);
    EXPECT_LT(AgentVersion(2, 1, 337, false), interrupt);
    EXPECT_LT(AgentVersion(1, 99, 999), interrupt);
    // Parts compare as numbers: 1000 is above 337, though "1000" sorts below "337" as text.
    EXPECT_GT(AgentVersion(2, 1, 1000), interrupt);
    EXPECT_GT(AgentVersion(2, 2, 0), interrupt);
    EXPECT_GT(AgentVersion(3, 0, 0), interrupt);
    EXPECT_EQ(AgentVersion(2, 1, 337).text(), "2.1.337");
}

}  // namespace
}  // namespace quorvel
