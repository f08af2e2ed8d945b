// The sessions in progress on disk against what the app knows, with the real helper and app as
// processes in a throw-away home (see the CTest entry): after kill -9 just after a run ends,
// just after the server answered a prompt or a stop, between a run's row and the mark that its
// events were applied, during a drain of hundreds of spool files, under a stream of events
// killed again and again (QUORVEL_KILL_ROUNDS rounds, 12 unless set), for a session gone
// stale, a stop on an idle session, a save refused by a full disk once writing works again,
// and a stop the full disk won't take, spooled by the helper or not. Runs lost, recorded
// twice or filed under another run are counted from the finished list, alerts from a
// notification service of the test's own. The kill loop prints its figure as a line starting
// with "figure:". Each alert is given at least once whatever the kill's instant.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kit/engine/FinishedRun.hpp"
#include "kit/engine/Session.hpp"
#include "platform/files/Files.hpp"
#include "platform/json/JsonCoding.hpp"
#include "tests/support/FileText.hpp"
#include "tests/support/HelperAndAppTest.hpp"
#include "tests/support/ProgramLaunch.hpp"
#include "tests/support/ProgramRun.hpp"
#include "tests/support/WaitFor.hpp"

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;
using testing::waitFor;

std::string payload(const std::string& event, const std::string& session, const std::string& prompt = "") {
    json::Json made{{"hook_event_name", event}, {"session_id", session}, {"cwd", "/work/site"}};
    if (!prompt.empty()) made["prompt"] = prompt;
    if (event == "PostToolUse") made["tool_name"] = "Read";
    return json::dump(made);
}

/// The library that fakes the time of the process it is preloaded into; empty when not installed.
std::string libfaketime() {
    for (const char* path :
         {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1", "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
          "/usr/lib/faketime/libfaketime.so.1"}) {
        if (::access(path, R_OK) == 0) return path;
    }
    return {};
}

/// Seconds since 1970 on the wall clock, as the helper stamps an event.
double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

class AppSavedSessionsTests : public testing::HelperAndAppTest {
protected:
    void TearDown() override {
        appCopies.killAll();
        if (standIn_.started()) standIn_.terminate();
    }

    /// Puts the notification service of the test's own on its bus, before the app starts.
    void startNotificationService() {
        standIn_ = testing::ProgramLaunch(QUORVEL_NOTIFICATION_STAND_IN).arguments({bannerFile()}).start();
        ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(bannerFile()); }, 10s));
    }
    std::string bannerFile() const { return home / "banners.txt"; }
    /// How many banners the app gave whose text names `title` as one of its parts (a done
    /// banner's text is the project, the run's title and its length).
    int bannersSaying(const std::string& title) const {
        const std::string all = testing::fileText(bannerFile());
        const std::string separator = " \u00b7 ";
        int count = 0;
        for (std::size_t at = 0, end; at < all.size(); at = end + 1) {
            end = all.find('\n', at);
            if (end == std::string::npos) end = all.size();
            const std::string line = all.substr(at, end - at);
            const std::size_t body = line.find('\t');
            if (body == std::string::npos) continue;
            const std::string text = separator + line.substr(body + 1) + separator;
            if (text.find(separator + title + separator) != std::string::npos) ++count;
        }
        return count;
    }
    /// How many banners the app gave in all.
    int banners() const {
        const std::string all = testing::fileText(bannerFile());
        return int(std::count(all.begin(), all.end(), '\n'));
    }

    /// Runs the helper for one event with `extra` in its environment; the app it would start
    /// when none serves is /bin/true, so a test alone starts the app.
    void hook(const std::string& input, std::map<std::string, std::optional<std::string>> extra = {}) const {
        auto environment = testing::hookEnvironment(home.path(), runtime.path(), "/bin/true", startedLog());
        for (auto& [name, value] : extra) environment[name] = std::move(value);
        EXPECT_EQ(testing::runHelperForEvent(QUORVEL_HOOK, input, home.path(), environment), 0);
    }

    /// What the app, the helper and the copies it started logged, for a failure's message.
    std::string logs() const {
        return app.logText() + testing::fileText(startedLog()) + testing::fileText(paths().hookLog()) +
               "\nsessions.json: " + testing::fileText(paths().appSupport() + "/sessions.json");
    }

    bool startServing() { return app.startServing(30s).has_value(); }

    /// A prompt titled `title` and its stop, through the helper: the wall-clock span the run's
    /// length can't exceed.
    std::pair<double, double> promptAndStop(const std::string& session, const std::string& title) {
        const double promptedAt = wallSeconds();
        hook(payload("UserPromptSubmit", session, title));
        hook(payload("Stop", session));
        return {promptedAt, wallSeconds()};
    }

    void killHard() {
        ::kill(app.pid(), SIGKILL);
        app.waitForExit(10s);
    }

    /// The saved session `id`, once the sessions file holds it.
    std::optional<Session> savedSession(const std::string& id) const {
        const auto text = files::readFile(paths().appSupport() + "/sessions.json");
        if (!text) return std::nullopt;
        try {
            const json::Json saved = json::parse(*text);
            for (const json::Json& element : saved.at("sessions")) {
                if (element.at("id") == id) return Session::decode(element);
            }
        } catch (const std::exception&) {
        }
        return std::nullopt;
    }

    bool savedIn(const std::string& id, SessionState::Kind kind) const {
        const auto session = savedSession(id);
        return session && session->state.is(kind);
    }

    /// Files of events the app took and hasn't marked applied yet: in the spool, or kept.
    std::size_t eventFilesLeft() const {
        std::size_t count = app.spoolEntries();
        std::error_code error;
        for (std::filesystem::directory_iterator entry(paths().appSupport() + "/accepted", error), end;
             !error && entry != end; entry.increment(error)) {
            ++count;
        }
        return count;
    }

    std::vector<FinishedRun> rowsOf(const std::string& session) const {
        std::vector<FinishedRun> rows;
        for (const FinishedRun& run : app.finished()) {
            if (run.sessionID == session) rows.push_back(run);
        }
        return rows;
    }

private:
    testing::RunningProgram standIn_;
};

}  // namespace

TEST_F(AppSavedSessionsTests, KillNineJustAfterAStopRecordsEachRunOnceWithItsOwnTitleAndLength) {
    int rounds = 0;
    // A round counts when the kill came before the sessions file knew of the stop: on a
    // loaded machine the stop may come late enough to be saved at once.
    for (int attempt = 1; rounds < 3 && attempt <= 8; ++attempt) {
        const std::string session = "round-" + std::to_string(attempt);
        const std::string first = "first run " + std::to_string(attempt);
        const std::string second = "second run " + std::to_string(attempt);
        ASSERT_TRUE(startServing()) << logs();
        hook(payload("UserPromptSubmit", session, first));
        // Saves are a second apart: the stop's comes a second after the prompt's.
        ASSERT_TRUE(waitFor([&] { return savedIn(session, SessionState::Kind::running); }, 10s)) << logs();
        hook(payload("Stop", session));
        std::this_thread::sleep_for(300ms);
        killHard();
        ASSERT_EQ(rowsOf(session).size(), 1u);
        if (savedIn(session, SessionState::Kind::running)) ++rounds;

        ASSERT_TRUE(startServing()) << logs();
        const auto [promptedAt, stoppedAt] = promptAndStop(session, second);
        ASSERT_TRUE(waitFor([&] { return rowsOf(session).size() >= 2; }, 10s)) << logs();
        std::this_thread::sleep_for(200ms);
        const auto rows = rowsOf(session);
        ASSERT_EQ(rows.size(), 2u) << "round " << attempt;
        EXPECT_EQ(rows[0].title, second) << "round " << attempt;
        EXPECT_EQ(rows[1].title, first) << "round " << attempt;
        ASSERT_TRUE(rows[0].duration);
        EXPECT_LE(*rows[0].duration, stoppedAt - promptedAt + 0.05) << "round " << attempt;
        EXPECT_TRUE(waitFor([&] { return savedIn(session, SessionState::Kind::done); }, 10s));
        EXPECT_EQ(app.terminate(), std::optional<int>(0));
    }
    EXPECT_EQ(rounds, 3) << "the kill never came before the sessions file knew of the stop";
}

TEST_F(AppSavedSessionsTests, AKillJustAfterThePromptOrTheStopWasAnsweredLosesNeitherNorRepeatsIt) {
    startNotificationService();
    // The kill comes long before the next save of the sessions (a second apart): all the app
    // has of the event is what it put on disk before its answer.
    for (const bool afterStop : {false, true}) {
        for (int round = 1; round <= 3; ++round) {
            const std::string session = std::string(afterStop ? "stop-" : "prompt-") + std::to_string(round);
            SCOPED_TRACE(session);
            const std::string first = session + " first run";
            const std::string second = session + " second run";
            ASSERT_TRUE(startServing()) << logs();
            const double promptedAt = wallSeconds();
            hook(payload("UserPromptSubmit", session, first));
            if (afterStop) hook(payload("Stop", session));
            std::this_thread::sleep_for(50ms);
            killHard();
            // On a busy machine the kill may fall between the stop's banner and its row: the
            // one instant after which the restart tells it again. (A moment for the service to
            // record what reached it before the kill.)
            std::this_thread::sleep_for(100ms);
            const bool betweenBannerAndRow = bannersSaying(first) == 1 && rowsOf(session).empty();

            ASSERT_TRUE(startServing()) << logs();
            if (!afterStop) hook(payload("Stop", session));
            const double stoppedAt = wallSeconds();
            ASSERT_TRUE(waitFor([&] { return rowsOf(session).size() == 1; }, 10s)) << logs();
            const auto [againAt, endedAt] = promptAndStop(session, second);
            ASSERT_TRUE(waitFor([&] { return rowsOf(session).size() >= 2; }, 10s)) << logs();
            std::this_thread::sleep_for(300ms);
            const auto rows = rowsOf(session);
            ASSERT_EQ(rows.size(), 2u);
            EXPECT_EQ(rows[1].title, first);
            EXPECT_EQ(rows[0].title, second);
            ASSERT_TRUE(rows[0].duration && rows[1].duration);
            EXPECT_LE(*rows[1].duration, stoppedAt - promptedAt + 0.05);
            EXPECT_LE(*rows[0].duration, endedAt - againAt + 0.05);
            // Told once whichever start handled the stop: never lost to the kill, and twice only
            // for a kill between its banner and its row.
            EXPECT_EQ(bannersSaying(first), betweenBannerAndRow ? 2 : 1);
            EXPECT_EQ(bannersSaying(second), 1);
            EXPECT_EQ(app.terminate(), std::optional<int>(0));
        }
    }
}

TEST_F(AppSavedSessionsTests, AKillDuringALargeDrainRepeatsNoRunAndNoAlert) {
    startNotificationService();
    // 200 runs of four sessions spooled while no app runs: 600 files.
    constexpr int runs = 200;
    for (int index = 0; index < runs; ++index) {
        const std::string session = "drained-" + std::to_string(index % 4);
        hook(payload("UserPromptSubmit", session, "drained run " + std::to_string(index)));
        hook(payload("PostToolUse", session));
        hook(payload("Stop", session));
    }
    std::map<std::string, std::set<double>> endsByTitle;
    const auto look = [&] {
        for (const FinishedRun& run : app.finished()) endsByTitle[run.title].insert(run.finishedAt.unixSeconds());
    };
    std::mt19937 random(59);
    std::uniform_int_distribution<int> upFor(20, 500);
    int kills = 0;
    for (; kills < 8 && eventFilesLeft() > 0; ++kills) {
        ASSERT_TRUE(startServing()) << logs();
        std::this_thread::sleep_for(std::chrono::milliseconds(upFor(random)));
        look();
        killHard();
        look();
    }
    ASSERT_TRUE(startServing()) << logs();
    ASSERT_TRUE(waitFor([&] { return eventFilesLeft() == 0; }, 60s)) << logs();
    look();
    EXPECT_EQ(app.terminate(), std::optional<int>(0));

    int unheard = 0;
    int twice = 0;
    for (int index = 0; index < runs; ++index) {
        const std::string title = "drained run " + std::to_string(index);
        const int given = bannersSaying(title);
        // Given again only by a death in the instant between the banner and the row's save;
        // never lost to one.
        if (given == 0) ++unheard;
        if (given > 1) ++twice;
        EXPECT_LE(given, 2) << title;
    }
    EXPECT_LE(twice, kills) << "runs told more than once after " << kills << " kills";
    for (const auto& [title, ends] : endsByTitle) EXPECT_EQ(ends.size(), 1u) << title << " recorded more than once";
    // The list ends with the last 50 runs, each once, in order.
    const std::vector<FinishedRun> last = app.finished();
    ASSERT_EQ(last.size(), 50u);
    for (std::size_t row = 0; row < last.size(); ++row) {
        EXPECT_EQ(last[row].title, "drained run " + std::to_string(runs - 1 - int(row)));
    }
    EXPECT_EQ(unheard, 0) << "runs never told after " << kills << " kills";
    std::printf("figure: %d kills during a drain of %d runs: %d told twice, %d never told\n", kills, runs, twice,
                unheard);
}

TEST_F(AppSavedSessionsTests, KilledAgainAndAgainUnderAStreamOfEventsNoRunIsRecordedTwice) {
    const char* setting = std::getenv("QUORVEL_KILL_ROUNDS");
    const int rounds = setting ? std::max(1, std::atoi(setting)) : 12;
    constexpr int sessions = 4;
    // Each session a run after another, an event every 100 ms: about 40 events a second.
    std::atomic<bool> streaming = true;
    std::mutex spansLock;
    std::map<std::string, std::pair<double, double>> spans;  // title → prompted, stopped
    std::vector<std::thread> streams;
    for (int index = 0; index < sessions; ++index) {
        streams.emplace_back([&, index] {
            const std::string session = "stream-" + std::to_string(index);
            for (int run = 1; streaming; ++run) {
                const std::string title = session + " run " + std::to_string(run);
                const double promptedAt = wallSeconds();
                for (const std::string& event :
                     {payload("UserPromptSubmit", session, title), payload("PostToolUse", session),
                      payload("PostToolUse", session), payload("Stop", session)}) {
                    const auto next = Steady::now() + 100ms;
                    hook(event);
                    std::this_thread::sleep_until(next);
                }
                std::lock_guard lock(spansLock);
                spans[title] = {promptedAt, wallSeconds()};
            }
        });
    }

    // Every row seen in any read of the list: a run recorded twice shows as two rows of one
    // title, whether in one read or in two.
    std::map<std::string, std::set<double>> endsByTitle;
    std::set<std::string> twiceInOneRead;
    const auto look = [&] {
        std::map<std::string, int> inThisRead;
        for (const FinishedRun& run : app.finished()) {
            endsByTitle[run.title].insert(run.finishedAt.unixSeconds());
            if (++inThisRead[run.title] == 2) twiceInOneRead.insert(run.title);
        }
    };
    std::mt19937 random(49);
    std::uniform_int_distribution<int> upFor(200, 900);
    for (int round = 0; round < rounds; ++round) {
        ASSERT_TRUE(startServing()) << logs();
        std::this_thread::sleep_for(std::chrono::milliseconds(upFor(random)));
        look();
        killHard();
        look();
    }
    ASSERT_TRUE(startServing()) << logs();
    streaming = false;
    for (std::thread& stream : streams) stream.join();
    EXPECT_TRUE(waitFor([&] { return app.spoolEntries() == 0; }, 20s));
    std::this_thread::sleep_for(1s);
    look();

    std::set<std::string> twice = twiceInOneRead;
    for (const auto& [title, ends] : endsByTitle) {
        if (ends.size() > 1) twice.insert(title);
    }
    for (const std::string& title : twice) ADD_FAILURE() << title << " recorded more than once";
    // Every run whose events the helper delivered has its row, of its own length: a stop taken
    // in the moment of a kill is on disk, so no run ends at the next one's stop.
    std::size_t lost = 0;
    std::size_t underAnother = 0;
    for (const auto& [title, span] : spans) {
        if (!endsByTitle.contains(title)) {
            ++lost;
            ADD_FAILURE() << title << " never recorded";
        }
    }
    const std::vector<FinishedRun> last = app.finished();
    for (const FinishedRun& run : last) {
        const auto span = spans.find(run.title);
        if (span == spans.end() || !run.duration || *run.duration <= span->second.second - span->second.first + 0.05) {
            continue;
        }
        ++underAnother;
        ADD_FAILURE() << run.title << " lasted " << *run.duration << " s: longer than its own run";
    }
    std::printf(
        "figure: %d kills under about 40 events a second: %zu runs recorded, %zu twice, %zu lost; "
        "%zu of the last %zu rows longer than their own run\n",
        rounds, endsByTitle.size(), twice.size(), lost, underAnother, last.size());
    EXPECT_EQ(app.terminate(), std::optional<int>(0));
}

TEST_F(AppSavedSessionsTests, ARunSpooledAndAppliedAgainAfterAKillIsRecordedOnce) {
    startNotificationService();
    // Both events spooled while no app runs; their files kept, as a kill leaves them between
    // the save of the run's row and the files' removal.
    hook(payload("UserPromptSubmit", "spooled", "spooled run"));
    hook(payload("Stop", "spooled"));
    const std::string kept = home / "kept-spool";
    std::filesystem::copy(paths().spool(), kept);
    ASSERT_TRUE(startServing()) << logs();
    ASSERT_TRUE(waitFor([&] { return rowsOf("spooled").size() == 1 && app.spoolEntries() == 0; }, 10s)) << logs();
    // Killed before the sessions file knew of either event.
    killHard();
    std::filesystem::remove(paths().appSupport() + "/sessions.json");
    std::filesystem::copy(kept, paths().spool());

    ASSERT_TRUE(startServing()) << logs();
    ASSERT_TRUE(waitFor([&] { return app.spoolEntries() == 0; }, 10s)) << logs();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(rowsOf("spooled").size(), 1u);
    // The row on disk says its alert was given: the second start tells nothing again.
    EXPECT_EQ(bannersSaying("spooled run"), 1);
    EXPECT_EQ(app.terminate(), std::optional<int>(0));
}

TEST_F(AppSavedSessionsTests, ASessionGoneStaleIsSavedIdle) {
    const std::string faketime = libfaketime();
    if (faketime.empty()) GTEST_SKIP() << "needs libfaketime (scripts/setup.sh installs it)";
    ASSERT_TRUE(startServing()) << logs();
    // The prompt stamped 31 minutes ago: past the stale-session time at the next tick.
    hook(payload("UserPromptSubmit", "silent", "went quiet"),
         {{"LD_PRELOAD", faketime}, {"FAKETIME", "-31m"}, {"FAKETIME_DONT_FAKE_MONOTONIC", "1"}});
    ASSERT_TRUE(waitFor([&] { return savedSession("silent").has_value(); }, 10s)) << logs();
    EXPECT_TRUE(waitFor([&] { return savedIn("silent", SessionState::Kind::idle); }, 15s))
        << "the sessions file still holds the stale session as running";
}

TEST_F(AppSavedSessionsTests, AStopOnAnIdleSessionIsSavedDone) {
    ASSERT_TRUE(startServing()) << logs();
    hook(payload("SessionStart", "idle-one"));
    ASSERT_TRUE(waitFor([&] { return savedIn("idle-one", SessionState::Kind::idle); }, 10s)) << logs();
    hook(payload("Stop", "idle-one"));
    ASSERT_TRUE(waitFor([&] { return rowsOf("idle-one").size() == 1; }, 10s)) << logs();
    EXPECT_TRUE(waitFor([&] { return savedIn("idle-one", SessionState::Kind::done); }, 5s))
        << "the sessions file still holds the stopped session as idle";
}

TEST_F(AppSavedSessionsTests, ASaveRefusedByAFullDiskIsMadeOnceWritingWorksAgain) {
    // A file size limit of 0 stands for the full disk, as root and as anyone else; with the
    // signal it raises ignored (the app inherits that), a write fails as on a full disk.
    ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_TRUE(startServing()) << logs();
    hook(payload("UserPromptSubmit", "full-disk", "filling up"));
    ASSERT_TRUE(waitFor([&] { return savedIn("full-disk", SessionState::Kind::running); }, 10s)) << logs();

    struct rlimit unlimited {};
    ASSERT_EQ(::prlimit(app.pid(), RLIMIT_FSIZE, nullptr, &unlimited), 0);
    struct rlimit full = unlimited;
    full.rlim_cur = 0;
    ASSERT_EQ(::prlimit(app.pid(), RLIMIT_FSIZE, &full, nullptr), 0);
    hook(payload("Stop", "full-disk"));
    // Past the spacing of saves: every save of this time refused.
    std::this_thread::sleep_for(2500ms);
    ASSERT_TRUE(savedIn("full-disk", SessionState::Kind::running));
    ASSERT_TRUE(rowsOf("full-disk").empty());

    ASSERT_EQ(::prlimit(app.pid(), RLIMIT_FSIZE, &unlimited, nullptr), 0);
    EXPECT_TRUE(waitFor([&] { return rowsOf("full-disk").size() == 1; }, 15s)) << logs();
    EXPECT_TRUE(waitFor([&] { return savedIn("full-disk", SessionState::Kind::done); }, 15s))
        << "the sessions file still holds the stopped session as running";
    EXPECT_EQ(app.terminate(), std::optional<int>(0));
}

TEST_F(AppSavedSessionsTests, AStopTheDiskWontTakeStillEndsItsRunWithOneBannerWhetherOrNotTheHelperCanSpoolIt) {
    // A file size limit of 0 stands for the full disk, as in the test above: the app can't
    // keep the event, nor save its row or its sessions.
    ::signal(SIGXFSZ, SIG_IGN);
    startNotificationService();
    ASSERT_TRUE(startServing()) << logs();
    struct rlimit unlimited {};
    ASSERT_EQ(::prlimit(app.pid(), RLIMIT_FSIZE, nullptr, &unlimited), 0);
    struct rlimit full = unlimited;
    full.rlim_cur = 0;
    for (const bool helperSpools : {true, false}) {
        const std::string session = helperSpools ? "spooled" : "unspooled";
        SCOPED_TRACE(session);
        const std::string title = session + " run";
        hook(payload("UserPromptSubmit", session, title));
        ASSERT_TRUE(waitFor([&] { return savedIn(session, SessionState::Kind::running); }, 10s)) << logs();

        ASSERT_EQ(::prlimit(app.pid(), RLIMIT_FSIZE, &full, nullptr), 0);
        if (helperSpools) {
            hook(payload("Stop", session));
        } else {
            // The helper on the same full disk: its spool file and its log line fail too, and
            // still it ends the agent's hook with 0.
            const std::string input = home / "stop-payload.json";
            ASSERT_TRUE(files::writeFileAtomically(input, payload("Stop", session)));
            auto environment = testing::hookEnvironment(home.path(), runtime.path(), "/bin/true", startedLog());
            EXPECT_EQ(testing::runToEnd("/bin/sh", {"-c", "trap '' XFSZ; ulimit -f 0; exec \"$0\"", QUORVEL_HOOK},
                                        environment, input),
                      0);
        }
        EXPECT_EQ(app.spoolEntries(), helperSpools ? 1u : 0u);
        // Handled from memory all the same: the banner now, whatever the disk does.
        EXPECT_TRUE(waitFor([&] { return bannersSaying(title) == 1; }, 10s)) << logs();

        ASSERT_EQ(::prlimit(app.pid(), RLIMIT_FSIZE, &unlimited, nullptr), 0);
        EXPECT_TRUE(
            waitFor([&] { return rowsOf(session).size() == 1 && savedIn(session, SessionState::Kind::done); }, 15s))
            << logs();
        // The spooled copy is known by its identity: applied once, then its file goes.
        EXPECT_TRUE(waitFor([&] { return app.spoolEntries() == 0; }, 10s)) << logs();
        EXPECT_EQ(rowsOf(session).size(), 1u);
        EXPECT_EQ(bannersSaying(title), 1);
    }
    EXPECT_EQ(app.terminate(), std::optional<int>(0));
}

}  // namespace quorvel
