// The order in which events from the two roads (live and spooled) are applied, events that
// came both ways, and the sessions in progress across a restart.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <thread>

#include "app/stores/SessionStore.hpp"
#include "platform/files/FileDescriptors.hpp"
#include "tests/app/model/AppModelTestbed.hpp"

namespace quorvel {
namespace {

using testing::AppModelTestbed;
using testing::settle;

// Builds a prompt event for `session`, stamped `secondsAgo` before the testbed clock, whose first
// line becomes the title the tests later read back from the finished list.
HookEvent prompt(const AppModelTestbed& bed, const std::string& session, double secondsAgo, std::string title) {
    HookEvent made = bed.event("UserPromptSubmit", session, secondsAgo);
    made.promptFirstLine = std::move(title);
    return made;
}

// Builds a failed `make` run in session s1 whose finished entry the tests count; a null `id`
// stands for an event that carries no identity, so it can't be matched with another copy of
// itself.
HookEvent failedCommand(const AppModelTestbed& bed, double secondsAgo, std::optional<std::string> id) {
    HookEvent made = bed.event("PostToolUseFailure", "s1", secondsAgo);
    made.toolName = "Bash";
    made.command = "make";
    made.eventID = std::move(id);
    return made;
}

TEST(AppModelIntakeTests, ASpooledStopIsAppliedBeforeTheLaterLiveEndOfItsSession) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    model.sessions().receiveLiveEvent(prompt(bed, "s1", 90, "fix the build"));
    // The Stop was answered 503 and spooled; the SessionEnd after it went straight in.
    bed.spool(bed.event("Stop", "s1", 30), "1.json");
    // The SessionEnd is stamped one second after the spooled Stop, so the two arrive out of order
    // by road but not by time.
    model.sessions().receiveLiveEvent(bed.event("SessionEnd", "s1", 29));

    // No tick or drain ran, yet the session is finished, so receiving the live SessionEnd took in
    // the waiting spooled Stop ahead of it.
    ASSERT_EQ(model.sessions().finished().size(), 1u);
    EXPECT_EQ(model.sessions().finished()[0].title, "fix the build");
    // 60 is the prompt at 90 seconds ago to the spooled Stop at 30 seconds ago, so the session
    // ended at the Stop, not at the SessionEnd a second later.
    EXPECT_EQ(model.sessions().finished()[0].duration, std::optional<double>(60));
    model.sessions().saveNow();
    settle();
    // The spool file goes only once a save has recorded its event, which is why the check waits
    // for saveNow and settle.
    EXPECT_TRUE(std::filesystem::is_empty(bed.appSupport() + "/spool"));

    // Nothing is made again afterwards: no session, no long-run alert, no hold.
    for (int tick = 0; tick < 3; ++tick) {
        // Three steps of 700 seconds move the clock 2100 seconds on, well past the 720 seconds at
        // which a busy session becomes a long run elsewhere in this file.
        bed.clock->current = Instant::fromUnixSeconds(bed.clock->current.unixSeconds() + 700);
        model.sessions().tick();
    }
    settle();
    EXPECT_FALSE(model.sessions().machine().sessions.contains("s1"));
    EXPECT_EQ(model.sessions().finished().size(), 1u);
    // The single fanfare is the one the finish played; a second sound would mean a long-run alert
    // fired for a session that no longer exists.
    EXPECT_EQ(bed.soundNames(), std::vector<std::string>{"fanfare"});
    EXPECT_EQ(bed.recorded.sleepHolds.kept, 0);
}

TEST(AppModelIntakeTests, AnEventThatCameBothWaysIsAppliedOnce) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    // Posted and read, then spooled too when the post timed out.
    const std::string a = "0E1A7C52-9D2B-4F31-8A6E-1B2C3D4E5F60";
    // The two identities differ only in their last character, so each pair is matched on the exact
    // identity.
    const std::string b = "0E1A7C52-9D2B-4F31-8A6E-1B2C3D4E5F61";
    model.sessions().receiveLiveEvent(failedCommand(bed, 20, a));
    bed.spool(failedCommand(bed, 20, a), "1.json");
    // The tick drains the spooled copy of `a`, which must be skipped because the live copy was
    // already applied.
    model.sessions().tick();
    // Spooled first, then the post that was read after all.
    bed.spool(failedCommand(bed, 10, b), "2.json");
    // Here the spooled copy of `b` is still waiting when the live copy comes in; the two finished
    // entries show that each identity counted once.
    model.sessions().receiveLiveEvent(failedCommand(bed, 10, b));
    EXPECT_EQ(model.sessions().finished().size(), 2u);
    model.sessions().saveNow();
    settle();
    EXPECT_TRUE(std::filesystem::is_empty(bed.appSupport() + "/spool"));

    // From an older helper, without identities: each copy counts, as before.
    model.sessions().receiveLiveEvent(failedCommand(bed, 5, std::nullopt));
    bed.spool(failedCommand(bed, 5, std::nullopt), "3.json");
    model.sessions().tick();
    // 2 + 2 = 4: without an identity, neither copy can be recognised as the other, so both are
    // applied.
    EXPECT_EQ(model.sessions().finished().size(), 4u);
}

TEST(AppModelIntakeTests, LiveEventsWaitBehindAnOlderBacklogAndKeepTheirOrder) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    // Rows no alert waits for are saved once a slice: a slice handles many.
    constexpr int runs = 2000;
    for (int index = 0; index < runs; ++index) {
        // Index 0 is stamped 25000 seconds ago and index 1999 is stamped 5010 seconds ago, so the
        // spooled runs are in time order. Each Stop comes 5 seconds after its prompt, and the runs
        // are spread over sessions s0 to s6.
        const double secondsAgo = 25000 - 10.0 * index;
        bed.spool(prompt(bed, "s" + std::to_string(index % 7), secondsAgo, "run " + std::to_string(index)),
                  std::to_string(index) + "a.json");
        bed.spool(bed.event("Stop", "s" + std::to_string(index % 7), secondsAgo - 5), std::to_string(index) + "b.json");
    }
    // The first slice runs; the rest waits for the main thread's next turn.
    testing::SignalCounter handled(model.sessions(), &SessionsPart::machineChanged);
    model.sessions().drainSpool();
    const std::string spool = bed.appSupport() + "/spool";
    // 2000 prompts plus 2000 Stops make 4000 spooled events; fewer machine changes than that prove
    // part of the backlog is still waiting.
    ASSERT_LT(handled.count(), 2 * runs) << "the backlog must outlast one slice for this test";

    // The live prompt at 1 second ago and the Stop at 0 are both newer than any spooled event, so
    // they must be applied after the whole backlog.
    model.sessions().receiveLiveEvent(prompt(bed, "s1", 1, "live"));
    model.sessions().receiveLiveEvent(bed.event("Stop", "s1", 0));
    // Behind the backlog: nothing of it is handled yet.
    EXPECT_TRUE(model.sessions().finished().empty() || model.sessions().finished().front().title != "live");
    // Slices run on the event loop and files go only after a save, so settling and saving
    // alternate until the spool is empty. The 1000 rounds only bound the loop.
    for (int round = 0; round < 1000 && !std::filesystem::is_empty(spool); ++round) {
        settle();
        model.sessions().saveNow();
    }
    settle();
    EXPECT_TRUE(std::filesystem::is_empty(spool));
    // The finished list is capped, so only the newest runs survive. Newest first, the live run is
    // at row 0.
    ASSERT_EQ(model.sessions().finished().size(), SessionsPart::finishedCap);
    EXPECT_EQ(model.sessions().finished()[0].title, "live");
    EXPECT_EQ(model.sessions().finished()[0].duration, std::optional<double>(1));
    for (std::size_t row = 1; row < model.sessions().finished().size(); ++row) {
        // Row 1 is run 1999, the last spooled run, and row r is run 2000 − r, so the backlog kept
        // its own order behind the live run.
        EXPECT_EQ(model.sessions().finished()[row].title, "run " + std::to_string(runs - int(row)));
        EXPECT_EQ(model.sessions().finished()[row].duration, std::optional<double>(5));
    }
}

/// The identity the helper gives the event numbered `number`.
std::string identity(int number) {
    char text[40];
    // The number is padded to 12 digits after a 24-character prefix, giving a 36-character
    // identity that fits the 40-byte buffer with its terminator; for example, 7 ends in
    // 000000000007.
    std::snprintf(text, sizeof text, "6F9619FF-8B86-4011-B42D-%012d", number);
    return text;
}

TEST(AppModelIntakeTests, TheFilesOfABacklogGoOnlyOnceItsEventsAreHandled) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    constexpr int events = 200;
    for (int index = 0; index < events; ++index) {
        // All 200 prompts go to s1, one second apart, each with its own identity.
        HookEvent made = prompt(bed, "s1", 5000 - index, "run " + std::to_string(index));
        made.eventID = identity(index);
        bed.spool(made, std::to_string(10000 + index) + ".json");
    }
    // Removing a file may wait on the disk: no event of the backlog waits for it.
    const std::string spool = bed.appSupport() + "/spool";
    // Each machine change counts the files in the spool. The smallest count seen stays at 200 only
    // if no file was removed while events were still being handled.
    std::size_t fewestFilesWhileHandling = events;
    int handled = 0;
    QObject::connect(&model.sessions(), &SessionsPart::machineChanged, [&] {
        ++handled;
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(spool)) ++files;
        fewestFilesWhileHandling = std::min(fewestFilesWhileHandling, files);
    });
    model.sessions().drainSpool();
    // The files go with the sessions save that marks their events applied, a second or so on.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!std::filesystem::is_empty(spool) && std::chrono::steady_clock::now() < giveUp) {
        settle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Exactly 200 machine changes means no file was read and applied a second time while its
    // removal was pending.
    EXPECT_EQ(handled, events);
    EXPECT_EQ(fewestFilesWhileHandling, std::size_t(events));
    // Then they go, each once: nothing is read again meanwhile.
    EXPECT_TRUE(std::filesystem::is_empty(spool));
    EXPECT_EQ(model.sessions().machine().sessions.size(), 1u);
}

/// The identities `sessions.json` marks applied.
std::set<std::string> savedIdentities(const AppModelTestbed& bed) {
    const auto text = files::readFile(bed.appSupport() + "/sessions.json");
    std::set<std::string> ids;
    if (!text) return ids;
    // Returns an empty set when sessions.json can't be read, so every file left in the spool then
    // counts as unmarked.
    for (const json::Json& id : json::parse(*text).at("handledEventIDs")) ids.insert(id.get<std::string>());
    return ids;
}

TEST(AppModelIntakeTests, ABacklogKeepsTheFilesOfHandledEventsBoundedAndAQuitLeavesNoneItsSaveDoesntMark) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    // Three times the removal bound makes the backlog large enough that pending removals could
    // pile up past the bound if they fell behind.
    constexpr int events = 3 * int(SessionsPart::filesToRemoveBound);
    for (int index = 0; index < events; ++index) {
        // Cheap events: a prompt now and then, tools between.
        HookEvent made = bed.event(index % 50 == 0 ? "UserPromptSubmit" : "PreToolUse", "s" + std::to_string(index % 5),
                                   9000 - index * 0.01);
        made.eventID = identity(index);
        char name[32];
        // Zero-padded names make the directory order follow the spool order.
        std::snprintf(name, sizeof name, "%06d.json", index);
        bed.spool(made, name);
    }
    // Were their removals to fall behind, the oldest files would outlive their identities in a
    // backlog larger than the sessions file keeps: a death would apply them again.
    const std::string spool = bed.appSupport() + "/spool";
    int handled = 0;
    std::size_t mostHandledFilesLeft = 0;
    QObject::connect(&model.sessions(), &SessionsPart::machineChanged, [&] {
        // Checking only every 250th change keeps the directory scans from slowing the backlog.
        if (++handled % 250 != 0) return;
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(spool)) ++files;
        // Files on disk minus events not yet handled gives the files of handled events still
        // waiting for removal; for example, 900 files with 700 events left means 200 are pending.
        mostHandledFilesLeft = std::max(mostHandledFilesLeft, files - std::size_t(events - handled));
    });
    model.sessions().drainSpool();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (handled < events * 2 / 3 && std::chrono::steady_clock::now() < giveUp) QCoreApplication::sendPostedEvents();
    // A quit whose removals run out of time leaves only files whose events it marks applied.
    model.shutDown();
    ASSERT_LT(handled, events) << "the backlog must outlast the quit for this test";
    EXPECT_LE(mostHandledFilesLeft, SessionsPart::filesToRemoveBound);
    const std::set<std::string> marked = savedIdentities(bed);
    int unmarked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(spool)) {
        const auto event = json::decodeJson<HookEvent>(*files::readFile(entry.path().string()));
        ASSERT_TRUE(event && event->eventID);
        unmarked += marked.contains(*event->eventID) ? 0 : 1;
    }
    // Every file left for an unhandled event must be unmarked, and every file left for a handled
    // event must be marked, so a restart applies each event once.
    EXPECT_EQ(unmarked, events - handled);
}

TEST(AppModelIntakeTests, AFolderThatCantBeFlushedKeepsTheFilesItsSaveCoversAndSaysSoOnce) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    auto& flushFolder = SessionsPartTestAccess::flushFolder(model.sessions());
    // Every flush of the spool folder now fails with EIO, standing for a disk that can't confirm
    // the removals will last.
    flushFolder = [](const std::string& path) -> Expected<void, files::FileError> {
        return files::fileFailure(EIO, path);
    };
    for (int index = 0; index < 3; ++index) {
        HookEvent failed = failedCommand(bed, 30 - index, identity(index));
        failed.command = "make " + std::to_string(index);
        bed.spool(failed, std::to_string(index) + ".json");
    }
    model.sessions().drainSpool();
    // A power cut after the save could lose its rename: the files stay, however many saves.
    for (int save = 0; save < 3; ++save) {
        model.sessions().saveNow();
        settle();
    }
    EXPECT_EQ(bed.model->sessions().finished().size(), 3u);
    // The three files stay after three saves because removing them before the folder is flushed
    // could lose the rename across a power cut.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(bed.appSupport() + "/spool"), {}), 3);
    int said = 0;
    for (const std::string& line : bed.log.lines("App")) said += line.find("Couldn't flush") != std::string::npos;
    // The flush failure is logged once, not once per save.
    EXPECT_EQ(said, 1);
    // The first flush that works lets them go.
    flushFolder = files::flushFolder;
    model.sessions().saveNow();
    settle();
    EXPECT_TRUE(std::filesystem::is_empty(bed.appSupport() + "/spool"));
}

TEST(AppModelIntakeTests, ASpoolFileThatOutlivedItsRunIsNotAppliedAgainAndSaysSoOnce) {
    AppModelTestbed bed;
    bed.make();
    for (int index = 0; index < 3; ++index) {
        HookEvent failed = failedCommand(bed, 30 - index, identity(index));
        failed.command = "make " + std::to_string(index);
        bed.spool(failed, std::to_string(index) + ".json");
    }
    bed.model->sessions().drainSpool();
    ASSERT_EQ(bed.model->sessions().finished().size(), 3u);
    bed.model->shutDown();
    // Resetting the model ends the run, so the files spooled next are read by a new model at
    // start.
    bed.model.reset();
    // The files are back, as when the run ended before it could remove them.
    for (int index = 0; index < 3; ++index) {
        // The same three events come back with the same identities, standing for files the earlier
        // run never removed.
        HookEvent failed = failedCommand(bed, 30 - index, identity(index));
        failed.command = "make " + std::to_string(index);
        bed.spool(failed, std::to_string(index) + ".json");
    }
    AppModel& again = bed.make();
    settle();
    // The three finished entries are the saved ones; the spooled copies are skipped because
    // sessions.json marks their identities handled.
    EXPECT_EQ(again.sessions().finished().size(), 3u);
    EXPECT_TRUE(std::filesystem::is_empty(bed.appSupport() + "/spool"));
    std::vector<std::string> said;
    for (const std::string& line : bed.log.lines("App")) {
        // Matching either phrase catches any other wording of a skip message, so the single
        // expected line also proves no message was repeated.
        if (line.find("handled already") != std::string::npos || line.find("once though") != std::string::npos) {
            said.push_back(line);
        }
    }
    EXPECT_EQ(said, std::vector<std::string>{
                        "notice Skipped 3 spooled events handled already (posted too, or left in the spool by an "
                        "earlier run)"});
}

TEST(AppModelIntakeTests, AStampFarAheadOfTheClockCountsAsTheTimeTheAppReadIt) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    // A negative `secondsAgo` stamps the event in the future; this one is a year ahead of the
    // clock.
    constexpr double aYearAhead = -365 * 86400.0;
    // One helper's clock runs a year fast: its prompt comes live, its neighbour's spooled.
    model.sessions().receiveLiveEvent(prompt(bed, "s1", aYearAhead, "fix the build"));
    // Call the first read time T. The clock moves to T+30 before s2's prompt is spooled.
    bed.clock->current = Instant::fromUnixSeconds(bed.clock->current.unixSeconds() + 30);
    bed.spool(prompt(bed, "s2", aYearAhead, "write the docs"), "1.json");
    // Within a minute ahead a stamp is believed.
    bed.spool(prompt(bed, "s3", -50, "tidy up"), "2.json");
    // This Stop at T+30 takes in the spool first, so s2's prompt is read at T+30.
    model.sessions().receiveLiveEvent(bed.event("Stop", "s1", 0));
    bed.clock->current = Instant::fromUnixSeconds(bed.clock->current.unixSeconds() + 60);
    model.sessions().receiveLiveEvent(bed.event("Stop", "s2", 0));
    model.sessions().receiveLiveEvent(bed.event("Stop", "s3", 0));
    settle();

    ASSERT_EQ(model.sessions().finished().size(), 3u);
    EXPECT_EQ(model.sessions().finished()[2].title, "fix the build");
    // s1 runs from its read time T to its Stop at T+30, or 30 seconds.
    EXPECT_EQ(model.sessions().finished()[2].duration, std::optional<double>(30));
    EXPECT_EQ(model.sessions().finished()[1].title, "write the docs");
    // s2 runs from its read time T+30 to its Stop at T+90, or 60 seconds.
    EXPECT_EQ(model.sessions().finished()[1].duration, std::optional<double>(60));
    EXPECT_EQ(model.sessions().finished()[0].title, "tidy up");
    // s3's believed stamp is T+30+50 = T+80 and its Stop is at T+90, or 10 seconds.
    EXPECT_EQ(model.sessions().finished()[0].duration, std::optional<double>(10));
    EXPECT_FALSE(model.sessions().machine().hasBusySession());
    EXPECT_EQ(bed.recorded.sleepHolds.kept, 0);
}

TEST(AppModelIntakeTests, LiveEventsStillWaitingAtQuitGoBackToTheSpool) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    constexpr int events = 4000;
    for (int index = 0; index < events; ++index) {
        HookEvent failed = failedCommand(bed, 5000 - index, std::nullopt);
        failed.command = "make " + std::to_string(index);
        bed.spool(failed, std::to_string(index) + ".json");
    }
    testing::SignalCounter handled(model.sessions(), &SessionsPart::machineChanged);
    model.sessions().drainSpool();
    // Fewer than 4000 changes proves the backlog outlasts one slice, so the live event below must
    // wait behind it.
    ASSERT_LT(handled.count(), events) << "the backlog must outlast one slice for this test";
    const std::string lateID = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    model.sessions().receiveLiveEvent(failedCommand(bed, 0, lateID));
    // The quit comes while the live event is still waiting, and the event must be written back
    // into the spool, not dropped.
    model.shutDown();
    bool kept = false;
    for (const auto& entry : std::filesystem::directory_iterator(bed.appSupport() + "/spool")) {
        const auto event = json::decodeJson<HookEvent>(*files::readFile(entry.path().string()));
        if (event && event->eventID == std::optional<std::string>(lateID)) kept = true;
    }
    EXPECT_TRUE(kept);
}

TEST(AppModelIntakeTests, ARunSpanningARestartEndsWithItsTitleAndDurationAndHoldsTheMachineAwake) {
    AppModelTestbed bed;
    bed.make();
    bed.model->sessions().receiveLiveEvent(prompt(bed, "s1", 0, "fix the build"));
    bed.model->shutDown();
    bed.model.reset();
    struct stat info {};
    ASSERT_EQ(::stat((bed.appSupport() + "/sessions.json").c_str(), &info), 0);
    // The saved sessions file may be read and written only by its owner.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The restart comes 120 seconds after the prompt.
    bed.clock->current = Instant::fromUnixSeconds(bed.clock->current.unixSeconds() + 120);
    AppModel& again = bed.make();
    settle();
    ASSERT_TRUE(again.sessions().machine().sessions.contains("s1"));
    EXPECT_TRUE(again.sessions().machine().sessions.at("s1").state.isBusy());
    // A session restored as busy takes the sleep hold again, just as a live one would.
    EXPECT_EQ(bed.recorded.sleepHolds.kept, 1);

    // The long-run alert still comes at its time.
    bed.clock->current = Instant::fromUnixSeconds(bed.clock->current.unixSeconds() + 600);
    again.sessions().tick();
    settle();
    EXPECT_EQ(again.sessions().machine().sessions.at("s1").state.kind(), SessionState::Kind::longRun);

    again.sessions().receiveLiveEvent(bed.event("Stop", "s1", 0));
    ASSERT_EQ(again.sessions().finished().size(), 1u);
    EXPECT_EQ(again.sessions().finished()[0].title, "fix the build");
    // 720 = 120 before the restart + 600 after it, measured from the prompt of the earlier run.
    EXPECT_EQ(again.sessions().finished()[0].duration, std::optional<double>(720));
    // A session that is new now still gets a number of its own.
    again.sessions().receiveLiveEvent(prompt(bed, "s2", 0, "next"));
    // The saved numbering carries over, so a session started now never reuses a restored session's
    // number.
    EXPECT_GT(again.sessions().machine().sessions.at("s2").number, again.sessions().machine().sessions.at("s1").number);
}

TEST(AppModelIntakeTests, AnOldOrUnreadableSessionsFileIsIgnoredWithOneLogLine) {
    struct Case {
        const char* name;
        double restartAfter;
        std::optional<std::string> contents;
        const char* logged;
    };
    const Case cases[] = {
        {"stale", 1800, std::nullopt,
         "notice Ignoring the sessions in progress saved 30 minutes ago: they have gone stale"},
        {"damaged", 60, std::string("{\"savedAt\":"), "error Ignoring the saved sessions in progress: "},
        {"wrong type", 60, std::string("{\"savedAt\":1,\"nextNumber\":1,\"sessions\":{}}"),
         "error Ignoring the saved sessions in progress: "},
    };
    for (const Case& c : cases) {
        AppModelTestbed bed;
        bed.make();
        bed.model->sessions().receiveLiveEvent(prompt(bed, "s1", 0, "fix the build"));
        bed.model->shutDown();
        bed.model.reset();
        if (c.contents) {
            ASSERT_TRUE(files::writeFileAtomically(bed.appSupport() + "/sessions.json", *c.contents));
        }
        // The advance is made after the file is written, so only the stale case is old enough to
        // be refused for age.
        bed.clock->current = Instant::fromUnixSeconds(bed.clock->current.unixSeconds() + c.restartAfter);
        AppModel& again = bed.make();
        EXPECT_TRUE(again.sessions().machine().sessions.empty()) << c.name;
        std::size_t logged = 0;
        // `rfind(prefix, 0) == 0` tests for a prefix, since the error lines go on with a detail
        // that differs from case to case.
        for (const std::string& line : bed.log.lines("Sessions")) logged += line.rfind(c.logged, 0) == 0;
        EXPECT_EQ(logged, 1u) << c.name;
        // The ignore line must be the only line from Sessions, so a refused file adds no further
        // noise to the log.
        EXPECT_EQ(bed.log.lines("Sessions").size(), 1u) << c.name;
        // The app works as usual.
        again.sessions().receiveLiveEvent(prompt(bed, "s1", 0, "again"));
        again.sessions().receiveLiveEvent(bed.event("Stop", "s1", 0));
        EXPECT_EQ(again.sessions().finished().size(), 1u) << c.name;
    }
}

}  // namespace
}  // namespace quorvel
