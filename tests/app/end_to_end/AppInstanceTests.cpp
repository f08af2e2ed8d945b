// One copy of the app per user and home, whatever happens: the built app and the built helper
// as processes, with a throw-away home on a private session bus (see the CTest entry). The
// helper starts the app as the agent's hooks would; the copies it starts are counted from
// /proc by their executable and their home.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kit/engine/Endpoint.hpp"
#include "kit/engine/HookEvent.hpp"
#include "kit/engine/InstanceName.hpp"
#include "platform/SecureRandom.hpp"
#include "platform/files/Files.hpp"
#include "platform/json/JsonCoding.hpp"
#include "platform/network/AbstractSocketProbe.hpp"
#include "tests/support/AgentPayloads.hpp"
#include "tests/support/AppCopies.hpp"
#include "tests/support/FileText.hpp"
#include "tests/support/HelperAndAppTest.hpp"
#include "tests/support/ProgramLaunch.hpp"
#include "tests/support/WaitFor.hpp"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using testing::CopyCounter;
using testing::failedCommandPayload;
using testing::fileText;
using testing::waitFor;

/// An event that changes a session but leaves no finished run.
std::string promptPayload(const std::string& session) {
    return json::dump(json::Json{
        {"session_id", session}, {"hook_event_name", "UserPromptSubmit"}, {"prompt", "go on"}, {"cwd", "/work/site"}});
}

bool refusesConnections(std::uint16_t port) {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool refused =
        ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno == ECONNREFUSED;
    ::close(probe);
    return refused;
}

class InstanceTest : public testing::HelperAndAppTest {
protected:
    /// The stored "deviceVisible", as its JSON text ("null" while none is stored).
    std::string storedDeviceVisible() const {
        try {
            const json::Json defaults = json::parse(fileText(home / ".config/quorvel/defaults.json"));
            return defaults.contains("deviceVisible") ? defaults["deviceVisible"].dump() : "null";
        } catch (const std::exception&) {
            return "null";
        }
    }

    std::optional<Endpoint> servingEndpoint() const { return app.waitUntilServing(); }

    /// Ends every copy left for this home, so none outlives the test.
    void TearDown() override { appCopies.killAll(); }
};

TEST_F(InstanceTest, APausedAppWithHelpersFiringLeavesNoPileOfCopiesAndLosesNothing) {
    // The user hid the device.
    ASSERT_TRUE(files::createDirectories(home / ".config/quorvel", 0700));
    ASSERT_TRUE(files::writeFileAtomically(home / ".config/quorvel/defaults.json",
                                           R"({"deviceVisible":{"type":"bool","value":false}})"));
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(servingEndpoint()) << app.logText();
    const std::string deviceVisibleBefore = storedDeviceVisible();
    ASSERT_EQ(deviceVisibleBefore, R"({"type":"bool","value":false})");

    CopyCounter counter([&] { return copies().size(); });
    ASSERT_TRUE(app.pause());
    // Ten helpers a second for ten seconds: every fourth one a failed command (a finished run
    // of its number), the others prompts of another session. A post the paused app's system
    // took before the helper gave up is read after the pause, beside its spooled copy: the
    // two are one event, applied once. The list keeps fifty, room for each run twice, so a
    // run applied twice shows.
    std::vector<std::thread> helpers;
    std::atomic<int> failedRuns = 0;
    const auto started = Clock::now();
    for (int index = 0; index < 100; ++index) {
        std::this_thread::sleep_until(started + index * 100ms);
        const std::string payload = index % 4 == 0 ? failedCommandPayload(index) : promptPayload("other");
        helpers.emplace_back([this, payload, &failedRuns] {
            if (runHelper(payload) != 0) ++failedRuns;
        });
    }
    for (std::thread& helper : helpers) helper.join();
    const std::size_t mostWhilePaused = counter.finish();
    ASSERT_TRUE(app.resume());

    EXPECT_EQ(failedRuns, 0);
    std::printf("paused for 10 s with 100 helpers: at most %zu copies\n", mostWhilePaused);
    EXPECT_LE(mostWhilePaused, 2u);
    EXPECT_TRUE(waitFor([&] { return copies().size() == 1; }, 10s)) << copies().size() << " copies";
    EXPECT_TRUE(app.running());

    std::vector<int> expected;
    for (int index = 0; index < 100; index += 4) expected.push_back(index);
    const auto sortedNumbers = [&] {
        std::vector<int> numbers = finishedNumbers();
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    };
    // Nothing lost: every run is there once the spool is drained.
    ASSERT_TRUE(waitFor(
        [&] {
            const std::vector<int> numbers = sortedNumbers();
            return std::includes(numbers.begin(), numbers.end(), expected.begin(), expected.end()) &&
                   app.spoolEntries() == 0;
        },
        60s))
        << ::testing::PrintToString(finishedNumbers()) << "\n"
        << app.logText();
    // Nothing twice: the list stays as it is, each run in it once. A second copy of an event
    // comes with the posts read after the pause, handled by now or within moments.
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(sortedNumbers(), expected) << app.logText();
    // Nothing shown: no window came up, and the stored choice stands.
    EXPECT_EQ(storedDeviceVisible(), deviceVisibleBefore);
    EXPECT_EQ(app.logText().find("A later launch asked for reopen"), std::string::npos) << app.logText();
    ::kill(app.pid(), SIGTERM);
    EXPECT_EQ(app.waitForExit(5s), std::optional<int>(0));
}

TEST_F(InstanceTest, AnEventDuringAQuitWithABacklogIsHandledByANewCopyAtOnce) {
    int stillQuitting = 0;
    Clock::duration slowest{};
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // A backlog of 2,000 events of a run the app has to go through. On an idle machine the
        // new copy handles the event within about 0.1 s of the helper's run (see the README);
        // it is to be handled within 5 s.
        ASSERT_TRUE(files::createDirectories(paths().spool(), 0700));
        const double anHourAgo = static_cast<double>(std::time(nullptr)) - 3600;
        for (int index = 0; index < 2000; ++index) {
            HookEvent event = HookEvent::make("UserPromptSubmit", "backlog", anHourAgo + index * 0.001);
            // Each with its identity, as the helper spools them.
            event.eventID = random::makeUuidString();
            char name[64];
            std::snprintf(name, sizeof name, "/%013.0f-B%d.json", event.receivedAt * 1000, index);
            ASSERT_TRUE(files::writeFileAtomically(paths().spool() + name, json::dump(event.encode()), 0600));
        }
        ASSERT_TRUE(app.start());
        const std::optional<Endpoint> endpoint = servingEndpoint();
        ASSERT_TRUE(endpoint) << app.logText();
        ::kill(app.pid(), SIGTERM);
        // Once it no longer takes events, the helper falls back: the spool and a new copy,
        // which finds the quitting one still holding the lock.
        ASSERT_TRUE(waitFor([&] { return refusesConnections(endpoint->port); }, 5s));
        const int marker = 100000 + round;
        const auto fired = Clock::now();
        ASSERT_EQ(runHelper(failedCommandPayload(marker, "round")), 0);
        if (app.running()) ++stillQuitting;
        // Waited for longer than the bound, so a slow round says how slow it was.
        EXPECT_TRUE(waitFor(
            [&] {
                const std::vector<int> numbers = finishedNumbers();
                return !numbers.empty() && numbers.front() == marker;
            },
            30s))
            << "not handled within 30 s of the helper's run\n"
            << fileText(home / "started-copies.log");
        const Clock::duration took = Clock::now() - fired;
        EXPECT_LT(took, 5s) << "handled " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                            << " ms after the helper's run\n"
                            << fileText(home / "started-copies.log");
        slowest = std::max(slowest, took);
        app.waitForExit(5s);
        for (const pid_t pid : copies()) ::kill(pid, SIGTERM);
        ASSERT_TRUE(waitFor([&] { return copies().empty(); }, 10s));
    }
    // How often the race was met: the old copy still there when the helper had run. Without
    // it the rounds only show a start from cold (about half of them meet it; none in ten is
    // one chance in a thousand).
    std::printf("the quitting copy still ran after the helper in %d of 10 rounds; handled at most %lld ms after\n",
                stillQuitting,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count()));
    EXPECT_GT(stillQuitting, 0) << "the quitting copy was gone before the helper ran, in every round";
}

TEST_F(InstanceTest, WithTheApplicationSupportFolderALinkHookEventsLeaveOneCopy) {
    const std::string elsewhere = home / "elsewhere";
    ASSERT_TRUE(files::createDirectories(elsewhere, 0700));
    ASSERT_TRUE(files::createDirectories(files::parentPath(paths().appSupport()), 0700));
    ASSERT_EQ(::symlink(elsewhere.c_str(), paths().appSupport().c_str()), 0);

    // Until the first copy holds the lock name, each helper may start a copy (they race for
    // the name, and all but one end); once it holds it, no helper starts one. How long that
    // takes is the machine's: it is measured, as the helpers that ran before it.
    const std::string lockName = instanceSocketName(paths(), "lock");
    std::atomic<bool> nameHeld = false;
    CopyCounter counter([&] {
        if (!nameHeld && thisUserListensOn(lockName)) nameHeld = true;
        return copies().size();
    });
    std::size_t helpersBeforeTheName = 0;
    for (int index = 0; index < 20; ++index) {
        if (!nameHeld) ++helpersBeforeTheName;
        ASSERT_EQ(runHelper(failedCommandPayload(index)), 0);
        std::this_thread::sleep_for(100ms);
    }
    const std::size_t most = counter.finish();
    std::printf("20 hook events with a linked folder: at most %zu copies, %zu helpers before the first held its name\n",
                most, helpersBeforeTheName);
    EXPECT_LE(most, std::max<std::size_t>(2, helpersBeforeTheName));
    EXPECT_TRUE(waitFor([&] { return copies().size() == 1; }, 10s)) << copies().size() << " copies";
    // The one copy says what is wrong and how to mend it.
    const std::string log = fileText(home / "started-copies.log");
    EXPECT_NE(log.find("is a link to another folder"), std::string::npos) << log;
    EXPECT_NE(log.find("put a real folder of yours in its place"), std::string::npos) << log;
}

// Run from its build tree (as scripts/run.sh runs it), the app installs a helper that lies
// nowhere near it: with the app down, the helper still starts that copy, which handles the
// event, though no quorvel is on PATH and nothing names the app in the environment.
TEST_F(InstanceTest, TheHelperItInstalledStartsTheAppFromItsBuildTreeOnceItIsDown) {
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(servingEndpoint()) << app.logText();
    const std::string installedHelper = paths().helper();
    ASSERT_TRUE(waitFor([&] { return fs::exists(installedHelper); })) << app.logText();
    app.stop();
    ASSERT_TRUE(waitFor([&] { return copies().empty(); }));

    auto environment = helperEnvironment();
    environment["QUORVEL_APP_EXECUTABLE"] = std::nullopt;
    environment["PATH"] = "/usr/bin:/bin";
    EXPECT_EQ(testing::runHelperForEvent(installedHelper, failedCommandPayload(7), home.path(), environment), 0);
    EXPECT_TRUE(waitFor([&] { return finishedNumbers() == std::vector<int>{7}; }, 30s))
        << fileText(paths().hookLog()) << fileText(startedLog());
    EXPECT_EQ(copies().size(), 1u);
    EXPECT_EQ(fileText(paths().hookLog()).find("couldn't start the app"), std::string::npos)
        << fileText(paths().hookLog());
}

TEST_F(InstanceTest, HelpVersionAndAnUnknownOptionAnswerAndStartNothing) {
    struct Run {
        int status;
        std::string output;
        std::string errors;
    };
    auto run = [&](const std::string& option) {
        const std::string out = home / "out.txt", err = home / "err.txt";
        const testing::ProgramEnd end = testing::ProgramLaunch(QUORVEL_APP)
                                            .arguments({option})
                                            .environment(helperEnvironment())
                                            .outputToFile(out)
                                            .errorToFile(err)
                                            .run();
        if (!end.started) return Run{-1, {}, {}};
        return Run{end.exitedNormally ? end.exitStatus : -1, fileText(out), fileText(err)};
    };
    const Run help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.rfind("Usage: quorvel", 0), 0u) << help.output;
    EXPECT_EQ(help.errors, "");
    const Run version = run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output.rfind("quorvel ", 0), 0u) << version.output;
    const Run unknown = run("--hooks-of");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.output, "");
    EXPECT_EQ(unknown.errors.substr(0, unknown.errors.find('\n')), "quorvel: unknown option '--hooks-of'");
    EXPECT_NE(unknown.errors.find("Usage: quorvel"), std::string::npos);
    // None of them started anything or made a folder of the app's.
    EXPECT_FALSE(fs::exists(paths().appSupport()));
    EXPECT_TRUE(copies().empty());
}

}  // namespace
}  // namespace quorvel
