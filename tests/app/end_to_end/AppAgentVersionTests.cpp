// The hook entries the built app writes for the user's agent: turned on from the command line
// with a stand-in agent of each kind on the search path, and later starts after the agent
// changed or with none on the path, in throw-away homes. An agent that is shown an event name it doesn't know warns
// the user at every start, so the app writes the "Interrupt" entry only for an agent that
// says it knows it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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
        const auto bytes = files::readFile(settingsPath());
        if (!bytes) return json::Json::object();
        const json::Json settings = json::parse(*bytes);
        return settings.contains("hooks") ? settings.at("hooks") : json::Json::object();
    }
    std::string settingsPath() const { return home + "/.claude/settings.json"; }
    /// The settings file's bytes; absent when there is none.
    std::optional<std::string> settingsText() const {
        auto bytes = files::readFile(settingsPath());
        if (!bytes) return std::nullopt;
        return std::move(*bytes);
    }
    /// The settings file's backups, by name.
    std::vector<std::string> backups() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(home + "/.claude")) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("settings.json.quorvel-backup-", 0) == 0) names.push_back(name);
        }
        return names;
    }
    /// Starts the app with `arguments`, the stand-in agents' folder first on the search path
    /// (the test's own, which holds no agent), and waits until it has asked the agent `askings`
    /// times (its log says what it found each time: once at the start, and once after the hooks
    /// are turned on) and the hooks are on.
    void startAndFollow(testing::AppProcess& app, const std::vector<std::string>& arguments, const std::string& found,
                        std::size_t askings, std::chrono::milliseconds limit = 30s) {
        app.addEnvironment("PATH", agents + ":" + std::getenv("PATH"));
        ASSERT_TRUE(app.start(arguments));
        ASSERT_TRUE(eventually([&] { return occurrences(app.logText(), found) >= askings; }, limit)) << app.logText();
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

// The app is started from a terminal, from the desktop's launcher and at login, each with a
// search path of its own: one without the agent's folder says nothing about which agent the
// user has.
TEST_F(AppAgentVersionTest, EachStartFollowsTheAgentItFindsAndLeavesTheFileAsItIsWithoutAnAnswer) {
    const std::string agent = agents + "/claude";
    struct Start {
        std::string name;
        std::optional<std::string> answer;  // the agent's script on the path; absent: none there
        std::string found;                  // what the log says of it
        bool interrupt;                     // the entry after the start
        bool written;                       // the settings file rewritten (and backed up)
    };
    const std::vector<Start> starts{
        {"a terminal's agent knows it", testing::agentAnswering("2.1.346"), "Agent " + agent + " 2.1.346", true, true},
        {"the launcher's path finds no agent", std::nullopt, "No agent found", true, false},
        {"the user went back to an older agent", testing::agentAnswering("2.1.332"), "Agent " + agent + " 2.1.332",
         false, true},
        {"an agent that hangs when asked", "sleep 600", "Agent " + agent + " gave no answer in time", false, false},
        {"no agent, the entry gone", std::nullopt, "No agent found", false, false},
        {"newer again", testing::agentAnswering("2.1.346"), "Agent " + agent + " 2.1.346", true, true},
    };
    bool first = true;
    for (const Start& start : starts) {
        SCOPED_TRACE(start.name);
        std::filesystem::remove_all(agents);
        if (start.answer) testing::writeStandInAgent(agent, *start.answer);
        const std::optional<std::string> before = settingsText();
        const std::vector<std::string> backupsBefore = backups();
        {
            testing::AppProcess app(appPath, home, runtime);
            // The first start turns the hooks on; the later ones only ask the agent once.
            startAndFollow(app, first ? std::vector<std::string>{"--hooks-on"} : std::vector<std::string>{},
                           start.found, first ? 2 : 1, 60s);
            // An agent that hangs is given up on at its time limit, and the app goes on.
            EXPECT_TRUE(app.running());
            EXPECT_EQ(hooks().contains("Interrupt"), start.interrupt) << hooks().dump(2);
            EXPECT_TRUE(hooks().contains("SessionEnd"));
            EXPECT_EQ(app.logText().find("Installed hooks") != std::string::npos, start.written) << app.logText();
            app.stop();
        }
        EXPECT_EQ(settingsText() != before, start.written);
        if (!start.written) {
            EXPECT_EQ(backups(), backupsBefore);
        } else if (before) {
            EXPECT_GT(backups().size(), backupsBefore.size()) << "a file there is backed up before it is written";
        }
        first = false;
    }
}

}  // namespace
}  // namespace quorvel
