// The hook entries the built app writes for the user's agent: turned on from the command line
// with a stand-in agent of each kind on the search path, and a later start after the agent
// changed, in throw-away homes. An agent that is shown an event name it doesn't know warns
// the user at every start, so the app writes the "Interrupt" entry only for an agent that
// says it knows it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "platform/files/Files.hpp"
#include "platform/json/JsonCoding.hpp"
#include "tests/support/AppProcess.hpp"
#include "tests/support/StandInAgent.hpp"
#include "tests/support/TemporaryFolder.hpp"
#include "tests/support/WaitFor.hpp"

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using testing::TemporaryFolder;

const std::string appPath = QUORVEL_APP;

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 30s) {
    return testing::waitFor(condition, limit);
}

class AppAgentVersionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::mkdir(runtime.c_str(), 0700);
        ::mkdir(home.c_str(), 0700);
        ASSERT_TRUE(files::createDirectories(home + "/.claude").hasValue());
    }

    /// The agent's events the settings file registers the helper for, as the agent reads them.
    json::Json hooks() const {
        const auto bytes = files::readFile(home + "/.claude/settings.json");
        if (!bytes) return json::Json::object();
        const json::Json settings = json::parse(*bytes);
        return settings.contains("hooks") ? settings.at("hooks") : json::Json::object();
    }
    /// Starts the app with `arguments`, the stand-in agents' folder first on the search path,
    /// and waits until it has asked the agent `askings` times (its log says what it found each
    /// time: once at the start, and once after the hooks are turned on) and the hooks are on.
    void startAndFollow(testing::AppProcess& app, const std::vector<std::string>& arguments, const std::string& found,
                        std::size_t askings) {
        app.addEnvironment("PATH", agents + ":" + std::getenv("PATH"));
        ASSERT_TRUE(app.start(arguments));
        ASSERT_TRUE(eventually([&] { return occurrences(app.logText(), found) >= askings; })) << app.logText();
        ASSERT_TRUE(eventually([&] { return hooks().contains("Stop"); })) << app.logText();
        // The file is written right after the line; a moment later it is as the answer made it.
        std::this_thread::sleep_for(300ms);
    }
    static std::size_t occurrences(const std::string& text, const std::string& part) {
        std::size_t count = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
        return count;
    }

    TemporaryFolder folder;
    std::string runtime = folder / "runtime";
    std::string home = folder / "home";
    std::string agents = folder / "agents";
};

TEST_F(AppAgentVersionTest, TurningHooksOnWritesTheInterruptEntryOnlyForAnAgentThatKnowsIt) {
    struct Case {
        std::optional<std::string> version;  // absent: no agent anywhere
        bool knowsInterrupt;
    };
    for (const Case& test : {Case{"2.1.346", true}, Case{"2.1.332", false}, Case{std::nullopt, false}}) {
        SCOPED_TRACE(test.version.value_or("no agent"));
        TearDown();
        std::filesystem::remove_all(folder.path());
        SetUp();
        std::string found = "No agent found";
        if (test.version) {
            const std::string agent =
                testing::writeStandInAgent(agents + "/claude", testing::agentAnswering(*test.version));
            found = "Agent " + agent + " " + *test.version;
        }
        testing::AppProcess app(appPath, home, runtime);
        startAndFollow(app, {"--hooks-on"}, found, 2);
        const json::Json events = hooks();
        EXPECT_EQ(events.contains("Interrupt"), test.knowsInterrupt) << events.dump(2);
        if (test.knowsInterrupt) {
            EXPECT_EQ(events.at("Interrupt")[0].at("hooks")[0].at("async"), true);
        }
        // A dialog approved for any tool is answered by that tool's PostToolUse.
        EXPECT_EQ(events.at("PostToolUse")[0].at("matcher"), "*");
        EXPECT_EQ(events.at("PostToolUseFailure")[0].at("matcher"), "Bash");
        app.stop();
    }
}

TEST_F(AppAgentVersionTest, ALaterStartFollowsTheAgentTheUserNowHas) {
    const std::string agent = agents + "/claude";
    testing::writeStandInAgent(agent, testing::agentAnswering("2.1.346"));
    {
        testing::AppProcess app(appPath, home, runtime);
        startAndFollow(app, {"--hooks-on"}, "Agent " + agent + " 2.1.346", 2);
        ASSERT_TRUE(eventually([&] { return hooks().contains("Interrupt"); })) << app.logText();
        app.stop();
    }
    // The user went back to an older agent: the next start takes the entry out.
    testing::writeStandInAgent(agent, testing::agentAnswering("2.1.332"));
    {
        testing::AppProcess app(appPath, home, runtime);
        startAndFollow(app, {}, "Agent " + agent + " 2.1.332", 1);
        EXPECT_TRUE(eventually([&] { return !hooks().contains("Interrupt"); })) << hooks().dump(2);
        EXPECT_TRUE(hooks().contains("SessionEnd"));
        app.stop();
    }
    // An agent that hangs when asked: the file stays as it is, and the app goes on serving.
    testing::writeStandInAgent(agent, "sleep 600");
    const std::string before = *files::readFile(home + "/.claude/settings.json");
    {
        testing::AppProcess app(appPath, home, runtime);
        app.addEnvironment("PATH", agents + ":" + std::getenv("PATH"));
        ASSERT_TRUE(app.startServing()) << app.logText();
        // Given up on at its time limit, and killed then, while the app went on.
        EXPECT_TRUE(eventually(
            [&] { return app.logText().find("Agent " + agent + " gave no answer in time") != std::string::npos; }, 60s))
            << app.logText();
        EXPECT_TRUE(app.running());
        app.stop();
    }
    EXPECT_EQ(*files::readFile(home + "/.claude/settings.json"), before);
    // And newer again: the next start puts it back.
    testing::writeStandInAgent(agent, testing::agentAnswering("2.1.346"));
    {
        testing::AppProcess app(appPath, home, runtime);
        startAndFollow(app, {}, "Agent " + agent + " 2.1.346", 1);
        EXPECT_TRUE(eventually([&] { return hooks().contains("Interrupt"); })) << hooks().dump(2);
        app.stop();
    }
}

}  // namespace
}  // namespace quorvel
