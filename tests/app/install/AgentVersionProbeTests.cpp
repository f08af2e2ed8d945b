/*
 * Checks how AgentVersionProbe finds the agent's executable and asks it for its version. Each test
 * makes a temporary home and writes small shell scripts at the places a probe looks. It then
 * builds probes from that home, an optional search path string and, in the second test, a time
 * limit. findAgent is checked for the order in which those places win as scripts appear. ask is
 * checked for the Answer it builds: kind, agent path, parsed version and detail text, which
 * describe turns into one line.
 */
#include "app/install/AgentVersionProbe.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "tests/support/StandInAgent.hpp"
#include "tests/support/TemporaryFolder.hpp"

namespace quorvel {
namespace {

using namespace quorvel::testing;
using Kind = AgentVersionProbe::Answer::Kind;

TEST(AgentVersionProbe, FindsTheAgentOnTheSearchPathBeforeWhereItsInstallersPutIt) {
    TemporaryFolder home;
    const std::string firstOnPath = home / "bin1/claude";
    const std::string laterOnPath = home / "bin2/claude";
    const std::string localBin = home / ".local/bin/claude";
    const std::string claudeLocal = home / ".claude/local/claude";
    // Besides the two folders, the path holds a relative entry and an empty one. None of the
    // expectations below ever finds the agent through them.
    const std::string path = "relative:" + home / "bin1" + "::" + home / "bin2";
    const AgentVersionProbe probe(home.path(), path);

    // With no executable anywhere yet, ask gives back a default-built Answer.
    EXPECT_EQ(probe.ask(), AgentVersionProbe::Answer{});
    // Each script added below sits at a place searched ahead of the last one, so findAgent moves
    // to it: first .claude/local, then .local/bin, then the later path folder.
    writeStandInAgent(claudeLocal, agentAnswering("2.1.197"));
    EXPECT_EQ(probe.findAgent(), claudeLocal);
    writeStandInAgent(localBin, agentAnswering("2.1.332"));
    EXPECT_EQ(probe.findAgent(), localBin);
    writeStandInAgent(laterOnPath, agentAnswering("2.1.337"));
    EXPECT_EQ(probe.findAgent(), laterOnPath);
    // A file there that can't run, or a folder of that name, is not the agent.
    std::filesystem::create_directories(home / "bin1");
    { std::ofstream(firstOnPath) << "#!/bin/sh\necho 9.9.9\n"; }
    // bin1/claude now exists but was written by a plain stream without the execute bit, so the
    // later path folder still wins.
    EXPECT_EQ(probe.findAgent(), laterOnPath);
    writeStandInAgent(firstOnPath, agentAnswering("2.1.346"));
    EXPECT_EQ(probe.findAgent(), firstOnPath);
    // Without a search path, only the installers' places.
    EXPECT_EQ(AgentVersionProbe(home.path(), std::nullopt).findAgent(), localBin);
    std::filesystem::create_directories(home / "relative/claude");
    // A folder named claude on the search path is passed over. The lookup falls through to
    // .local/bin, which ranks above .claude/local.
    EXPECT_EQ(AgentVersionProbe(home.path(), home / "relative").findAgent(), localBin);
}

TEST(AgentVersionProbe, AnAgentThatFailsHangsOrNamesNoVersionGivesNone) {
    TemporaryFolder home;
    const std::string agent = home / ".local/bin/claude";
    // Each call rewrites the script and builds a fresh probe with no search path and a 1.5 second
    // limit, so .local/bin is the only place that can match.
    const auto answerOf = [&](const std::string& body) {
        writeStandInAgent(agent, body);
        return AgentVersionProbe(home.path(), std::nullopt, std::chrono::milliseconds(1500)).ask();
    };

    const auto newest = answerOf(agentAnswering("2.1.346"));
    EXPECT_EQ(newest.kind, Kind::version);
    EXPECT_EQ(newest.agent, agent);
    EXPECT_EQ(newest.version, AgentVersion(2, 1, 346));
    // describe joins the word Agent, the path and the version text with spaces.
    EXPECT_EQ(AgentVersionProbe::describe(newest), "Agent " + agent + " 2.1.346");

    // The three cases are output with no version, a nonzero exit after printing a valid version,
    // and a version sent only to standard error once standard output is closed. The exit status,
    // not the printed version, decides the second case.
    const std::vector<std::pair<std::string, std::string>> failing{
        {"echo 'Claude Code'", "named no version"},
        {"echo 2.1.346; exit 3", "ended with status 3"},
        {"exec 1>&-; echo 2.1.346 >&2", "named no version"},
    };
    for (const auto& [body, detail] : failing) {
        const auto answer = answerOf(body);
        EXPECT_EQ(answer.kind, Kind::noVersion) << body;
        EXPECT_EQ(answer.version, std::nullopt) << body;
        EXPECT_EQ(answer.detail, detail) << body;
    }

    // Hung, itself or through a child that holds its output: given up on at the time limit,
    // long before either would end, and killed with everything it started.
    for (const std::string body : {"sleep 60", "sleep 60 & echo 2.1.346"}) {
        // The second script exits at once but leaves a background sleep that holds its output
        // open. Both must come back near the 1.5 second limit, far under the 30 second bound that
        // a 60 second sleep would pass.
        const auto started = std::chrono::steady_clock::now();
        const auto answer = answerOf(body);
        const auto waited = std::chrono::steady_clock::now() - started;
        EXPECT_EQ(answer.kind, Kind::noVersion) << body;
        EXPECT_EQ(answer.detail, "gave no answer in time") << body;
        EXPECT_LT(waited, std::chrono::seconds(30)) << body;
    }
}

}  // namespace
}  // namespace quorvel
