// SIGKILL at every durable write of a scenario, with the real helper and app as processes: the
// first start takes three runs, a needs-you answered and one left waiting, live; then, as an
// agent keeps firing while the app is down, two more runs and another needs-you are spooled and
// the next start drains them. One run counts the durable writes; then each round starts
// afresh, the app ends itself just before or just after write N, and the next start drains to
// the end. The second sweep kills the next start at each write of its drain instead. Every
// round: each run recorded once with its title, each alert given once (or twice when the kill
// fell after its banner and before the next save landed), never none, and a needs-you banner
// whose session moved on taken back. QUORVEL_SWEEP_SHARD ("i/n") takes every n-th kill point
// from the i-th, so the sweep runs as several entries; each prints a "figure:" line. And a spool
// larger than the event identities the sessions file keeps, killed once most of it is handled.
#include <cstdio>
#include <ctime>
#include <functional>
#include <set>

#include "kit/engine/HookEvent.hpp"
#include "kit/engine/SpoolFileFormat.hpp"
#include "platform/SecureRandom.hpp"
#include "tests/app/end_to_end/AppFaultTestbed.hpp"

namespace quorvel {
namespace {

/// Taken live by the first start.
const std::vector<std::string> liveEvents{
    hookPayload("UserPromptSubmit", "s1", "alpha run"),
    hookPayload("Stop", "s1"),
    hookPayload("UserPromptSubmit", "s2", "beta run"),
    hookPayload("Notification", "s2", "beta asks"),
    hookPayload("PostToolUse", "s2"),
    hookPayload("Stop", "s2"),
    hookPayload("UserPromptSubmit", "s3", "gamma run"),
    hookPayload("Notification", "s3", "gamma asks"),
};
/// Spooled while the app is down.
const std::vector<std::string> spooledEvents{
    hookPayload("UserPromptSubmit", "s1", "delta run"),
    hookPayload("Stop", "s1"),
    hookPayload("UserPromptSubmit", "s4", "epsilon run"),
    hookPayload("Notification", "s4", "epsilon asks"),
    hookPayload("UserPromptSubmit", "s5", "zeta run"),
    hookPayload("PostToolUse", "s5"),
    hookPayload("Stop", "s5"),
};
const std::vector<std::string> liveRuns{"alpha run", "beta run"};
const std::vector<std::string> spooledRuns{"delta run", "zeta run"};
/// Needs-you alerts never answered, so owed whatever the order in which a drain applies them.
const std::vector<std::string> liveAsks{"gamma asks"};
const std::vector<std::string> spooledAsks{"epsilon asks"};
/// Answered in the same start or drain: its banner may rightly never go out, but once out it
/// is taken back.
const std::string answeredAsk = "beta asks";

template <typename T>
std::vector<T> joined(std::vector<T> first, const std::vector<T>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

struct KillPoint {
    long write = 0;
    bool after = false;
};

/// The kill points of this entry's shard, of writes 1 to `writes`, before and after each.
std::vector<KillPoint> shardOf(long writes) {
    int index = 0;
    int shards = 1;
    if (const char* shard = std::getenv("QUORVEL_SWEEP_SHARD")) std::sscanf(shard, "%d/%d", &index, &shards);
    std::vector<KillPoint> points;
    for (long write = 1, at = 0; write <= writes; ++write) {
        for (const bool after : {false, true}) {
            if (at++ % std::max(shards, 1) == index) points.push_back({write, after});
        }
    }
    return points;
}

/// What the rounds came to, for the figure line.
struct Tally {
    int rounds = 0;
    int killed = 0;
    int alertsLost = 0;
    int toldTwiceInTheInstant = 0;
    int toldTwiceOtherwise = 0;
    int rowsWrong = 0;
    int needsYouLeftShown = 0;
};

class AppKillSweepTests : public AppFaultTestbed {
protected:
    void play(const std::vector<std::string>& events) const {
        for (const std::string& event : events) hook(event);
    }

    /// Starts the app (logging its durable writes to `writeLog`), lets it drain to the end and
    /// ends it with SIGTERM; `owed` are the alerts to wait for.
    void drainAndQuit(const std::string& writeLog, const std::vector<std::string>& owed, std::size_t bannersFrom) {
        ASSERT_TRUE(startApp(writeLog)) << logs();
        const std::vector<std::string> runs = joined(liveRuns, spooledRuns);
        waitFor(
            [&] {
                return eventFilesLeft() == 0 && std::all_of(runs.begin(), runs.end(), [&](const std::string& run) {
                           return rowsTitled(run) > 0;
                       });
            },
            15s);
        waitFor(
            [&] {
                const auto banners = bannersSince(bannersFrom);
                return std::all_of(owed.begin(), owed.end(),
                                   [&](const std::string& part) { return given(banners, part); });
            },
            3s);
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(app->terminate(), std::optional<int>(0)) << logs();
    }

    /// Judges a round whose banners start at `bannersFrom`: `owed` given once each (twice only
    /// when no save of the killed start's `writes` landed after the first copy), `told` (given
    /// before the round) not again; every run once; the answered needs-you taken back.
    void judge(const std::string& round, std::size_t bannersFrom, const std::vector<std::string>& owed,
               const std::vector<std::string>& told, const std::vector<DurableWrite>& writes, Tally& tally) {
        ++tally.rounds;
        std::vector<unsigned> closed;
        const auto banners = bannersSince(bannersFrom, &closed);
        std::string faults;
        const auto countAlert = [&](const std::string& part, int once) {
            std::vector<GivenBanner> copies;
            for (const GivenBanner& banner : banners) {
                if (banner.says(part)) copies.push_back(banner);
            }
            const int count = int(copies.size());
            if (count < once) {
                ++tally.alertsLost;
                faults += " '" + part + "' never given;";
            } else if (count == once + 1) {
                const bool saveAfter = std::any_of(writes.begin(), writes.end(), [&](const DurableWrite& write) {
                    return write.isSave() && write.at > copies.front().at;
                });
                if (saveAfter || once == 0) {
                    ++tally.toldTwiceOtherwise;
                    faults += " '" + part + "' given " + std::to_string(count) + " times;";
                } else {
                    ++tally.toldTwiceInTheInstant;
                }
            } else if (count > once + 1) {
                ++tally.toldTwiceOtherwise;
                faults += " '" + part + "' given " + std::to_string(count) + " times;";
            }
        };
        for (const std::string& part : owed) countAlert(part, 1);
        for (const std::string& part : told) countAlert(part, 0);
        for (const GivenBanner& banner : banners) {
            if (banner.says(answeredAsk) && std::find(closed.begin(), closed.end(), banner.id) == closed.end()) {
                ++tally.needsYouLeftShown;
                faults += " '" + answeredAsk + "' still shown after its answer;";
            }
        }
        if (given(banners, answeredAsk) > 2) faults += " '" + answeredAsk + "' given more than twice;";
        const auto rows = app->finished();
        for (const std::string& run : joined(liveRuns, spooledRuns)) {
            if (rowsTitled(run) != 1) faults += " " + std::to_string(rowsTitled(run)) + " rows of '" + run + "';";
        }
        if (rows.size() != liveRuns.size() + spooledRuns.size()) faults += " " + std::to_string(rows.size()) + " rows;";
        if (faults.find("rows") != std::string::npos) ++tally.rowsWrong;
        if (!faults.empty()) ADD_FAILURE() << round << ":" << faults;
    }

    /// The scenario once without a kill, in the home "count": its durable writes while live
    /// and in the next start's drain; leaves the home as the drain found it in "before-drain".
    std::pair<std::vector<DurableWrite>, std::vector<DurableWrite>> countWrites(Tally& tally) {
        freshHome("count");
        const std::size_t from = bannerLogSize();
        const std::string liveLog = base / "count-live.log";
        EXPECT_TRUE(startApp(liveLog)) << logs();
        play(liveEvents);
        waitForStillness(liveLog);
        killApp();
        play(spooledEvents);
        fs::copy(home, base / "before-drain", fs::copy_options::recursive);
        const std::string drainLog = base / "count-drain.log";
        drainAndQuit(drainLog, joined(joined(liveRuns, spooledRuns), joined(liveAsks, spooledAsks)), from);
        judge("without a kill", from, joined(joined(liveRuns, spooledRuns), joined(liveAsks, spooledAsks)), {},
              durableWrites(drainLog), tally);
        return {durableWrites(liveLog), durableWrites(drainLog)};
    }

    static std::string roundName(const char* start, const KillPoint& point, const std::vector<DurableWrite>& writes) {
        std::string name = std::string("killed ") + (point.after ? "after" : "before") + " write " +
                           std::to_string(point.write) + " of " + start;
        if (point.write <= long(writes.size())) {
            const DurableWrite& write = writes[std::size_t(point.write - 1)];
            const std::size_t own = write.path.find("Quorvel");
            name += " (" + write.call + " " + (own == std::string::npos ? write.path : write.path.substr(own)) + ")";
        }
        return name;
    }

    static void print(const char* sweep, long writes, const Tally& tally) {
        std::printf(
            "figure: %s: %ld durable writes, %d rounds, %d killed there; alerts never given %d, given twice in the "
            "kill's instant %d, twice otherwise %d; rounds with rows lost or doubled %d; needs-you banners left "
            "after their answer %d\n",
            sweep, writes, tally.rounds, tally.killed, tally.alertsLost, tally.toldTwiceInTheInstant,
            tally.toldTwiceOtherwise, tally.rowsWrong, tally.needsYouLeftShown);
    }
};

}  // namespace

TEST_F(AppKillSweepTests, KilledAtEachDurableWriteOfTheFirstStartEveryRunIsRecordedAndEveryAlertGivenOnce) {
    Tally tally;
    const auto [liveWrites, drainWrites] = countWrites(tally);
    ASSERT_GT(liveWrites.size(), 10u);
    for (const KillPoint& point : shardOf(long(liveWrites.size()))) {
        freshHome("live-" + std::to_string(point.write) + (point.after ? "-after" : "-before"));
        const std::size_t from = bannerLogSize();
        const std::string killedLog = home + "-writes.log";
        startApp({{"QUORVEL_FAULT_LOG", killedLog},
                  {"QUORVEL_FAULT_KILL_AT", std::to_string(point.write)},
                  {"QUORVEL_FAULT_KILL_WHEN", point.after ? "after" : "before"}});
        play(liveEvents);
        // The saves after the last event come within two seconds; a kill point the round's
        // timing never reached leaves the app to be killed here.
        if (waitFor([&] { return appEnded(); }, 4s)) ++tally.killed;
        killApp();
        play(spooledEvents);
        drainAndQuit(home + "-drain.log", joined(joined(liveRuns, spooledRuns), joined(liveAsks, spooledAsks)), from);
        judge(roundName("the first start", point, liveWrites), from,
              joined(joined(liveRuns, spooledRuns), joined(liveAsks, spooledAsks)), {}, durableWrites(killedLog),
              tally);
    }
    print("killed in the first start", long(liveWrites.size()), tally);
}

TEST_F(AppKillSweepTests, KilledAtEachDurableWriteOfTheNextStartsDrainNothingIsRepeatedOrLost) {
    Tally tally;
    const auto [liveWrites, drainWrites] = countWrites(tally);
    ASSERT_GT(drainWrites.size(), 5u);
    for (const KillPoint& point : shardOf(long(drainWrites.size()))) {
        freshHome("drain-" + std::to_string(point.write) + (point.after ? "-after" : "-before"), base / "before-drain");
        const std::size_t from = bannerLogSize();
        const std::string killedLog = home + "-writes.log";
        startApp({{"QUORVEL_FAULT_LOG", killedLog},
                  {"QUORVEL_FAULT_KILL_AT", std::to_string(point.write)},
                  {"QUORVEL_FAULT_KILL_WHEN", point.after ? "after" : "before"}});
        if (waitFor([&] { return appEnded(); }, 4s)) ++tally.killed;
        killApp();
        drainAndQuit(home + "-drain.log", joined(spooledRuns, spooledAsks), from);
        // The live part was told before the drain began: none of it again.
        judge(roundName("the drain", point, drainWrites), from, joined(spooledRuns, spooledAsks),
              joined(liveRuns, liveAsks), durableWrites(killedLog), tally);
    }
    print("killed in the next start's drain", long(drainWrites.size()), tally);
}

TEST_F(AppKillSweepTests, KilledLateInADrainLargerThanTheIdentitiesKeptNoRunIsRecordedOrToldTwice) {
    freshHome("backlog");
    // 6,000 runs of four events spooled while no app ran, each a millisecond after the one
    // before and all within the last ten minutes: every run's done alert is owed.
    constexpr int runs = 6000;
    const auto title = [](int index) { return "backlog run " + std::to_string(index); };
    ASSERT_TRUE(files::createDirectories(paths().spool(), 0700));
    const double start = double(std::time(nullptr)) - 120;
    for (int index = 0, at = 0; index < runs; ++index) {
        const std::string session = "backlog-" + std::to_string(index % 8);
        for (const char* name : {"UserPromptSubmit", "PostToolUse", "PostToolUse", "Stop"}) {
            HookEvent event = HookEvent::make(name, session, start + 0.001 * at++);
            event.cwd = "/work/site";
            event.eventID = random::makeUuidString();
            if (event.kind() == HookEventKind::userPromptSubmit) event.promptFirstLine = title(index);
            if (event.kind() == HookEventKind::postToolUse) event.toolName = "Read";
            std::ofstream(paths().spool() + "/" + spoolFileName(event, random::makeUuidString()))
                << *spoolFileContents(event);
        }
    }
    const std::size_t from = bannerLogSize();
    // Looked at ten times a second: a look lists thousands of files, and the app has the
    // machine's time to itself in between.
    const auto pollUntil = [](const std::function<bool()>& done, std::chrono::seconds limit) {
        for (const auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
            if (done()) return true;
            std::this_thread::sleep_for(100ms);
        }
        return done();
    };
    const auto bannersGiven = [&] {
        const std::string all = testing::fileText(bannerFile()).substr(from);
        return std::size_t(std::count(all.begin(), all.end(), '\n'));
    };
    ASSERT_TRUE(startApp(std::string())) << logs();
    // Killed once 20,800 events are handled, past the 20,000 identities the sessions file keeps.
    constexpr std::size_t killedAfter = 5200;
    ASSERT_TRUE(pollUntil([&] { return bannersGiven() >= killedAfter; }, 90s)) << bannersGiven() << " banners\n"
                                                                               << logs();
    killApp();
    const std::size_t filesLeft = eventFilesLeft();
    std::set<std::string> listedAtTheKill;
    for (const FinishedRun& run : app->finished()) listedAtTheKill.insert(run.title);
    const std::size_t restartedAt = bannerLogSize();

    ASSERT_TRUE(startApp(std::string())) << logs();
    std::set<std::string> listedAfter;
    pollUntil(
        [&] {
            for (const FinishedRun& run : app->finished()) listedAfter.insert(run.title);
            return eventFilesLeft() == 0;
        },
        90s);
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(app->terminate(), std::optional<int>(0));

    // A done banner's body: the project, the run's title, its length.
    const auto titleOf = [](const GivenBanner& banner) {
        const std::size_t first = banner.body.find(" \u00b7 ");
        const std::size_t second = banner.body.find(" \u00b7 ", first + 1);
        return first == std::string::npos ? std::string() : banner.body.substr(first + 4, second - first - 4);
    };
    std::map<std::string, int> told;
    for (const GivenBanner& banner : bannersSince(from)) ++told[titleOf(banner)];
    std::map<std::string, int> toldAfter;
    for (const GivenBanner& banner : bannersSince(restartedAt)) ++toldAfter[titleOf(banner)];
    // The last banner before the kill may lack its row: the kill fell between the two, and
    // the restart records that run for the first time. Any other run told before the kill and
    // missing from the list then had its row saved and lost.
    const std::vector<GivenBanner> given = bannersSince(from);
    const std::size_t givenBefore = given.size() - bannersSince(restartedAt).size();
    const std::string lastBeforeTheKill = givenBefore > 0 ? titleOf(given[givenBefore - 1]) : std::string();
    int recordedTwice = 0;
    for (const std::string& run : listedAfter) {
        const bool toldBefore = told[run] > toldAfter[run];
        if (toldBefore && !listedAtTheKill.contains(run) && run != lastBeforeTheKill) ++recordedTwice;
    }
    int never = 0;
    int twice = 0;
    for (int index = 0; index < runs; ++index) {
        const int count = told[title(index)];
        never += count == 0;
        twice += count > 1;
    }
    // A repeat only for a death between a banner and the save that marks it: one save's runs.
    EXPECT_LE(twice, 25) << "runs told twice";
    EXPECT_EQ(never, 0) << "runs never told";
    EXPECT_EQ(recordedTwice, 0) << "runs handled before the kill recorded again after it";
    std::printf(
        "figure: %d runs (%d events) spooled, killed after %zu banners with %zu event files left: %d runs told "
        "twice, %d never, %d recorded again\n",
        runs, runs * 4, killedAfter, filesLeft, twice, never, recordedTwice);
}

}  // namespace quorvel
