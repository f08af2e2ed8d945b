// Hook events, ticks and the effects they have.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/stores/FinishedStore.hpp"
#include "app/stores/SessionStore.hpp"
#include "tests/app/model/AppModelTestbed.hpp"
#include "tests/support/QtEventLoop.hpp"

namespace quorvel {
namespace {

using testing::AppModelTestbed;
using testing::settle;

// A thin wrapper that writes one hook event into the testbed's spool folder under the given file
// name.
void writeSpooled(const AppModelTestbed& bed, const HookEvent& event, const std::string& name) {
    bed.spool(event, name);
}

TEST(AppModelEventsTests, ALiveDoneRunIsKeptSavedSoundedShownAndRouted) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    // Counts machineChanged emissions; the single run below is expected to produce two.
    testing::SignalCounter machineChanged(model.sessions(), &SessionsPart::machineChanged);

    bed.finishRun("s1");
    settle();

    EXPECT_EQ(machineChanged.count(), 2);
    ASSERT_EQ(model.sessions().finished().size(), 1u);
    EXPECT_EQ(model.sessions().finished()[0].title, "fix the build");
    // The finished list on disk already equals the one in memory right after the run.
    EXPECT_EQ(FinishedStore(bed.appSupport()).load(), model.sessions().finished());
    ASSERT_EQ(bed.recorded.sounds.size(), 1u);
    EXPECT_EQ(bed.recorded.sounds[0].first, "fanfare");
    // The volume is a floating-point product, so it is compared within a tolerance rather than
    // exactly.
    EXPECT_NEAR(bed.recorded.sounds[0].second, 0.82 * 0.82, 1e-9);
    ASSERT_EQ(bed.recorded.banners.size(), 1u);
    // The banner is grouped under its session ID.
    EXPECT_EQ(bed.recorded.banners[0].threadIdentifier, "s1");
    // At the desk: the router keeps it off the phone and says why.
    EXPECT_TRUE(bed.recorded.pushes.empty());
    // A prefix check; the rest of the report after "(9:41" is not pinned.
    EXPECT_EQ(model.phone().lastPushReport().rfind("No push for done: you're at the computer (9:41", 0), 0u)
        << model.phone().lastPushReport();
}

TEST(AppModelEventsTests, OnlyANeedsYouBannerIsTakenBackAndOnlyOnceItsSessionMovesOn) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    // A Notification whose type is "permission_prompt" is the needs-you kind, the only kind this
    // test shows being taken back.
    HookEvent needsYou = bed.event("Notification", "s1");
    needsYou.notificationType = "permission_prompt";
    model.sessions().handleHookEvent(bed.event("UserPromptSubmit", "s1"), true);
    model.sessions().handleHookEvent(needsYou, true);
    settle();
    ASSERT_EQ(bed.recorded.banners.size(), 1u);
    // A tick changes nothing it says.
    model.sessions().tick();
    settle();
    // A tick alone removes nothing.
    EXPECT_TRUE(bed.recorded.bannersRemoved.empty());
    // The user answered: the agent works on.
    model.sessions().handleHookEvent(bed.event("PostToolUse", "s1"), true);
    // The PostToolUse removes exactly the banner that was shown, matched by its identifier, before
    // any settle: the removal happens inside handleHookEvent.
    EXPECT_EQ(bed.recorded.bannersRemoved, std::vector<std::string>{bed.recorded.banners[0].identifier});

    // Answered before its banner went out: none.
    needsYou.sessionID = "s2";
    // All three events run before settle(), so the banner never goes out and the count stays at 1.
    model.sessions().handleHookEvent(bed.event("UserPromptSubmit", "s2"), true);
    model.sessions().handleHookEvent(needsYou, true);
    model.sessions().handleHookEvent(bed.event("PostToolUse", "s2"), true);
    settle();
    EXPECT_EQ(bed.recorded.banners.size(), 1u);

    // Done and crashed banners stay whatever follows: SEEN IT, the next prompt (before the
    // banner went out, too), the session's end, a Stop after that end.
    bed.finishRun("s3");
    settle();
    // For s3, the event that follows the run is a dismiss.
    model.sessions().dismiss("s3");
    bed.finishRun("s4");
    // s4's next prompt comes before settle(), and so before its banner went out.
    model.sessions().handleHookEvent(bed.event("UserPromptSubmit", "s4"), true);
    settle();
    // s5 starts 30 seconds ago, fails with StopFailure and then ends, so its banner is the crashed
    // kind.
    model.sessions().handleHookEvent(bed.event("UserPromptSubmit", "s5", 30), true);
    model.sessions().handleHookEvent(bed.event("StopFailure", "s5"), true);
    model.sessions().handleHookEvent(bed.event("SessionEnd", "s5"), true);
    // s6 ends and then gets a Stop stamped 1 second ago; the run still counts as done.
    model.sessions().handleHookEvent(bed.event("UserPromptSubmit", "s6", 30), true);
    model.sessions().handleHookEvent(bed.event("SessionEnd", "s6"), true);
    model.sessions().handleHookEvent(bed.event("Stop", "s6", 1), true);
    settle();
    model.sessions().tick();
    settle();
    std::vector<std::string> kept;
    // Index 0 is s1's needs-you banner; from index 1 on, each banner is written as its session
    // plus its title.
    for (std::size_t index = 1; index < bed.recorded.banners.size(); ++index) {
        kept.push_back(bed.recorded.banners[index].threadIdentifier + " " + bed.recorded.banners[index].title);
    }
    EXPECT_EQ(kept, (std::vector<std::string>{"s3 DONE. GO LOOK.", "s4 DONE. GO LOOK.", "s5 CRASHED. NOT YOUR FAULT.",
                                              "s6 DONE. GO LOOK."}));
    // Over the whole test, only s1's banner was ever removed.
    EXPECT_EQ(bed.recorded.bannersRemoved.size(), 1u);
}

TEST(AppModelEventsTests, AQuestionShownBeforeADeathIsTakenBackWhenItsSessionMovesOnAfterIt) {
    AppModelTestbed bed;
    HookEvent needsYou = bed.event("Notification", "s1");
    needsYou.notificationType = "permission_prompt";
    // Starts a prompt and then raises a needs-you question for the given session, reusing one
    // event with its session ID swapped. It reads bed.model, so it must only be called after
    // make().
    const auto ask = [&](const std::string& session) {
        needsYou.sessionID = session;
        bed.model->sessions().handleHookEvent(bed.event("UserPromptSubmit", session), true);
        bed.model->sessions().handleHookEvent(needsYou, true);
    };
    bed.make();
    ask("s1");
    ask("s2");
    bed.finishRun("s3");
    settle();
    // Three banners: two questions and s3's done banner.
    ASSERT_EQ(bed.recorded.banners.size(), 3u);
    // The numbers the service gave (the stand-in numbers banners in order) go to disk soon
    // after its answer, with nothing else to save.
    const auto shownFor = [&](const std::string& session) {
        for (std::size_t index = 0; index < bed.recorded.banners.size(); ++index) {
            if (bed.recorded.banners[index].threadIdentifier == session) {
                return NotificationCenter::Shown{":1.7", static_cast<std::uint32_t>(index + 1)};
            }
        }
        return NotificationCenter::Shown{};
    };
    // Runs the event loop past the saver's interval, so the file holds the banners without any
    // explicit save.
    testing::runEvents(SessionSaver::intervalMilliseconds + 300);
    const auto saved = SessionStore(bed.appSupport()).load(bed.clock->now(), 1800, 100);
    ASSERT_TRUE(saved);
    // Only the two needs-you banners are saved, keyed by session; s3's done banner is not among
    // them.
    EXPECT_EQ(saved->needsYouBanners, (SessionStore::NeedsYouBanners{{"s1", shownFor("s1")}, {"s2", shownFor("s2")}}));

    // Killed: no quit. The next run takes them back as its session moves on, each once.
    bed.model.reset();
    // The new model learns of the old banners only through the saved file.
    AppModel& again = bed.make();
    settle();
    again.sessions().tick();
    settle();
    // A tick alone withdraws nothing: each banner waits for its own session to move on.
    EXPECT_TRUE(bed.recorded.bannersWithdrawn.empty());
    again.sessions().handleHookEvent(bed.event("PostToolUse", "s1"), true);
    // For s2, SessionEnd counts as moving on.
    again.sessions().handleHookEvent(bed.event("SessionEnd", "s2"), true);
    // A second PostToolUse for s1 withdraws nothing more, so each banner is withdrawn once.
    again.sessions().handleHookEvent(bed.event("PostToolUse", "s1"), true);
    settle();
    EXPECT_EQ(bed.recorded.bannersWithdrawn, (std::vector<NotificationCenter::Shown>{shownFor("s1"), shownFor("s2")}));
    // These banners are withdrawn by their saved Shown values, and bannersRemoved stays empty.
    EXPECT_TRUE(bed.recorded.bannersRemoved.empty());
}

TEST(AppModelEventsTests, SpooledEventsCountAsLiveOnlyWhileRecent) {
    struct Case {
        const char* name;
        double secondsAgo;
        bool live;
    };
    // The boundary is 600 seconds: 599 counts as live and 600 does not. A stamp 120 seconds in the
    // future also counts as live.
    const Case cases[] = {
        {"599 seconds old", 599, true},
        {"600 seconds old", 600, false},
        {"an hour old", 3600, false},
        {"stamped in the future", -120, true},
    };
    for (const Case& c : cases) {
        AppModelTestbed bed;
        AppModel& model = bed.make();
        // The floppy is marked as put back first, so each case can show that finishing a run
        // clears it, whatever the run's age.
        model.device().setFloppyPutBack(true);
        bed.finishRun("s1", c.secondsAgo, 30, false);
        settle();
        // soundNames gives only the names: a live run gives one "fanfare", a stale one gives
        // silence.
        EXPECT_EQ(bed.soundNames(), c.live ? std::vector<std::string>{"fanfare"} : std::vector<std::string>{})
            << c.name;
        EXPECT_EQ(bed.recorded.banners.size(), c.live ? 1u : 0u) << c.name;
        // Whatever its age: the run is kept and the floppy comes out.
        EXPECT_EQ(model.sessions().finished().size(), 1u) << c.name;
        EXPECT_FALSE(model.device().floppyPutBack()) << c.name;
    }
}

TEST(AppModelEventsTests, ATypedPromptClearsTheRoutersMemoryOfItsSessionOnly) {
    struct Case {
        const char* name;
        std::optional<bool> isTaskNotification;
        bool forgotten;
    };
    // Only a prompt flagged as a task notification keeps the router's memory; an absent flag and a
    // false flag both count as a typed prompt.
    const Case cases[] = {
        {"flag absent", std::nullopt, true},
        {"flag false", false, true},
        {"task notification", true, false},
    };
    for (const Case& c : cases) {
        AppModelTestbed bed;
        AppModel& model = bed.make();
        // alwaysPushToPhone makes both runs push, so the router remembers both sessions before the
        // prompt arrives.
        AppSettings settings = model.settings();
        settings.alwaysPushToPhone = true;
        model.setSettings(settings);
        bed.finishRun("s1");
        bed.finishRun("s2");
        settle();
        ASSERT_EQ(bed.recorded.pushes.size(), 2u) << c.name;

        HookEvent prompt = bed.event("UserPromptSubmit", "s1");
        prompt.isTaskNotification = c.isTaskNotification;
        model.sessions().handleHookEvent(prompt, true);
        // lastSent is read through the test access. s1 is forgotten exactly when the case says so,
        // and s2 is remembered in every case.
        EXPECT_EQ(!AppModelTestAccess::router(model).lastSent.contains("s1"), c.forgotten) << c.name;
        EXPECT_TRUE(AppModelTestAccess::router(model).lastSent.contains("s2")) << c.name;
    }
}

/// `count` finished runs of an earlier session, newest ("run 0") first.
std::vector<FinishedRun> storedRuns(int count) {
    std::vector<FinishedRun> stored;
    for (int index = 0; index < count; ++index) {
        FinishedRun run;
        run.title = "run " + std::to_string(index);
        run.sessionID = "old";
        // The time drops by one second per index, so the list order matches newest first.
        run.finishedAt = Instant::fromReferenceSeconds(1000.0 - index);
        stored.push_back(run);
    }
    return stored;
}

TEST(AppModelEventsTests, TheFinishedListKeepsTheNewestFiftyAndIsSavedOnEachRun) {
    AppModelTestbed bed;
    // Exactly 50 stored runs fill the list to its cap.
    FinishedStore(bed.appSupport()).save(storedRuns(50));
    AppModel& model = bed.make();
    ASSERT_EQ(model.sessions().finished().size(), 50u);

    // The new run goes to the front and the oldest, "run 49", drops out, leaving "run 48" last.
    // The file matches without a settle, so the save happens inside finishRun.
    bed.finishRun("s1");
    ASSERT_EQ(model.sessions().finished().size(), 50u);
    EXPECT_EQ(model.sessions().finished().front().title, "fix the build");
    EXPECT_EQ(model.sessions().finished()[1].title, "run 0");
    EXPECT_EQ(model.sessions().finished().back().title, "run 48");
    EXPECT_EQ(FinishedStore(bed.appSupport()).load(), model.sessions().finished());
}

TEST(AppModelEventsTests, AStoredListLongerThanTheCapIsCutWhenLoaded) {
    AppModelTestbed bed;
    // Seventy runs are stored and cut to finishedCap on load, keeping the newest: "run 0" through
    // "run 49".
    FinishedStore(bed.appSupport()).save(storedRuns(70));
    AppModel& model = bed.make();
    ASSERT_EQ(model.sessions().finished().size(), SessionsPart::finishedCap);
    EXPECT_EQ(model.sessions().finished().front().title, "run 0");
    EXPECT_EQ(model.sessions().finished().back().title, "run 49");
}

TEST(AppModelEventsTests, WhileMutedThereIsNoSoundBannerOrLiveActivityButThePushDecisionStillRuns) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    model.device().setMuted(true);
    // The screen is locked first, yet the push report still gives muted as the reason.
    bed.recorded.screenEvents(ScreenStateMonitor::Event::screenLocked);
    // Reconciles are counted from here on, so only those caused by the run count.
    const std::size_t reconcilesBefore = bed.recorded.reconciles.size();

    bed.finishRun("s1");
    settle();
    model.sessions().tick();
    settle();

    EXPECT_TRUE(bed.recorded.sounds.empty());
    EXPECT_TRUE(bed.recorded.banners.empty());
    // While muted there is no live-activity reconcile at all, even across a tick.
    EXPECT_EQ(bed.recorded.reconciles.size(), reconcilesBefore);
    EXPECT_TRUE(bed.recorded.pushes.empty());
    EXPECT_EQ(model.phone().lastPushReport().rfind("No push for done: muted (", 0), 0u)
        << model.phone().lastPushReport();
    // The run itself is still kept and saved.
    EXPECT_EQ(model.sessions().finished().size(), 1u);
    EXPECT_EQ(FinishedStore(bed.appSupport()).load().size(), 1u);
}

TEST(AppModelEventsTests, EveryBatchSetsKeepAwakeAndReconcilesLiveActivities) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    // With 600 idle seconds, the tick's reconcile reports away.
    bed.recorded.idleSeconds = 600;

    // A tick with no sessions reconciles once with an empty list and takes no sleep hold.
    model.sessions().tick();
    ASSERT_EQ(bed.recorded.reconciles.size(), 1u);
    EXPECT_TRUE(bed.recorded.reconciles[0].sessionIDs.empty());
    EXPECT_TRUE(bed.recorded.reconciles[0].away);
    EXPECT_EQ(bed.recorded.sleepHolds.kept, 0);

    HookEvent prompt = bed.event("UserPromptSubmit", "s2");
    prompt.promptFirstLine = "go";
    // A run of events is weighed once, after its last event.
    model.sessions().handleHookEvent(prompt, true);
    model.sessions().handleHookEvent(bed.event("UserPromptSubmit", "s1"), true);
    // Still one reconcile before settle(): the two events form one batch.
    EXPECT_EQ(bed.recorded.reconciles.size(), 1u);
    settle();
    // One sleep hold is taken, and it is kept while the two sessions run.
    EXPECT_EQ(bed.recorded.sleepHolds.kept, 1);
    EXPECT_EQ(bed.recorded.sleepHolds.taken, 1);
    ASSERT_EQ(bed.recorded.reconciles.size(), 2u);
    // The sessions are listed s1 then s2, not in the order they were prompted.
    EXPECT_EQ(bed.recorded.reconciles.back().sessionIDs, (std::vector<std::string>{"s1", "s2"}));

    model.sessions().handleHookEvent(bed.event("Stop", "s1"), true);
    model.sessions().handleHookEvent(bed.event("Stop", "s2"), true);
    // The two Stops form one batch: one more reconcile, and the hold is released.
    settle();
    EXPECT_EQ(bed.recorded.sleepHolds.kept, 0);
    EXPECT_EQ(bed.recorded.reconciles.size(), 3u);
}

TEST(AppModelEventsTests, ThePhoneIsSyncedOnThirtySixTicksInARowThenOnEveryThird) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    std::vector<int> syncedOnTick;
    for (int tick = 1; tick <= 45; ++tick) {
        // syncCalls is cleared every tick, so a tick counts only if it made exactly one
        // fetchChanges call.
        bed.recorded.syncCalls.clear();
        model.sessions().tick();
        settle();
        if (std::count(bed.recorded.syncCalls.begin(), bed.recorded.syncCalls.end(), "fetchChanges") == 1) {
            syncedOnTick.push_back(tick);
        }
    }
    std::vector<int> expected;
    for (int tick = 1; tick <= 36; ++tick) expected.push_back(tick);
    for (int tick : {39, 42, 45}) expected.push_back(tick);
    // Ticks 1 to 36 each sync; after that only ticks 39, 42 and 45 do.
    EXPECT_EQ(syncedOnTick, expected);
    // attentiveTicks counts down: it reads 35 after one tick (see the ticker test) and reaches 0
    // once the 36 are spent, which is when syncs drop to every third tick.
    EXPECT_EQ(AppModelTestAccess::attentiveTicks(model), 0);
}

TEST(AppModelEventsTests, SpooledEventsAreDrainedAtStartAndOnEveryTick) {
    AppModelTestbed bed;
    // Written before make(), so startup drains it.
    writeSpooled(bed, bed.event("SessionStart", "early"), "1.json");
    AppModel& model = bed.make();
    EXPECT_TRUE(model.sessions().machine().sessions.contains("early"));

    // Written after startup, so it is drained by the next tick.
    writeSpooled(bed, bed.event("SessionStart", "later"), "2.json");
    model.sessions().tick();
    EXPECT_TRUE(model.sessions().machine().sessions.contains("later"));
    // The files go once the sessions file marks their events applied.
    EXPECT_FALSE(std::filesystem::is_empty(bed.appSupport() + "/spool"));
    // saveNow writes the sessions file; after settle() the spool is empty.
    model.sessions().saveNow();
    settle();
    EXPECT_TRUE(std::filesystem::is_empty(bed.appSupport() + "/spool"));
}

TEST(AppModelEventsTests, TheTickerTicksAgainFiveSecondsAfterATickEnds) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    ASSERT_TRUE(AppModelTestAccess::ticker(model).isActive());
    // Fire it now rather than wait: the tick runs and the timer is armed again.
    QMetaObject::invokeMethod(const_cast<QTimer*>(&AppModelTestAccess::ticker(model)), "timeout", Qt::DirectConnection);
    // After the fired tick, ticksSinceTokenFetch reads 0 and attentiveTicks reads 35.
    EXPECT_EQ(AppModelTestAccess::ticksSinceTokenFetch(model), 0);
    EXPECT_EQ(AppModelTestAccess::attentiveTicks(model), 35);
    EXPECT_TRUE(AppModelTestAccess::ticker(model).isActive());
    // More than 4000 ms remain on the five-second timer, so it was armed again after the tick
    // ended.
    EXPECT_EQ(AppModelTestAccess::ticker(model).remainingTime() > 4000, true);
}

TEST(AppModelEventsTests, SpoolFilesStayUntilWhatTheirEventsProducedIsSavedAndAreHandledOnce) {
    AppModelTestbed bed;
    const std::string spool = bed.appSupport() + "/spool";
    // Three failed Bash commands for s1, stamped 60, 59 and 58 seconds ago.
    for (int index = 0; index < 3; ++index) {
        HookEvent failed = bed.event("PostToolUseFailure", "s1", 60 - index);
        failed.toolName = "Bash";
        failed.command = "make " + std::to_string(index);
        writeSpooled(bed, failed, std::to_string(index) + ".json");
    }
    AppModel& model = bed.make(false);
    // The list can't be saved (as on a full disk): a folder stands where the file goes.
    const std::string blocker = bed.appSupport() + "/finished.json/blocker";
    ASSERT_TRUE(files::createDirectories(blocker));
    settle();
    // The three failures still become three finished rows while the save is blocked.
    ASSERT_EQ(model.sessions().finished().size(), 3u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(spool), {}), 3);

    // Each tick tries the save again; the files stay and their events are not handled again.
    model.sessions().tick();
    model.sessions().tick();
    EXPECT_EQ(model.sessions().finished().size(), 3u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(spool), {}), 3);

    // The sessions file doesn't mark the events applied while their rows aren't saved.
    model.sessions().saveNow();
    settle();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(spool), {}), 3);

    // Room again: the next tick saves, and once the sessions file marks them applied the files go.
    std::filesystem::remove_all(bed.appSupport() + "/finished.json");
    // With the folder gone, the tick's retry saves; saveNow then marks the events applied, and the
    // spool empties.
    model.sessions().tick();
    model.sessions().saveNow();
    settle();
    EXPECT_TRUE(std::filesystem::is_empty(spool));
    EXPECT_EQ(FinishedStore(bed.appSupport()).load(), model.sessions().finished());
    // Still three rows: the retries never duplicated them.
    EXPECT_EQ(model.sessions().finished().size(), 3u);
}

TEST(AppModelEventsTests, UnwritableSpoolLeavesAFileThatIsHandledOnce) {
    // Root ignores directory permissions, so the spool couldn't be kept from changing.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions don't bind root";
    AppModelTestbed bed;
    AppModel& model = bed.make(false);
    settle();
    HookEvent failed = bed.event("PostToolUseFailure", "s1", 30);
    failed.toolName = "Bash";
    failed.command = "make";
    writeSpooled(bed, failed, "0.json");
    const std::filesystem::path spool = bed.appSupport() + "/spool";
    // Without write permission on the spool, its files can't be deleted.
    std::filesystem::permissions(spool, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // Three ticks run while the file can't be deleted; the event is still handled only once.
    model.sessions().tick();
    model.sessions().tick();
    model.sessions().tick();
    // Write permission is restored before the checks.
    std::filesystem::permissions(spool, std::filesystem::perms::owner_all);
    EXPECT_EQ(model.sessions().finished().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(spool / "0.json"));
}

TEST(AppModelEventsTests, ASessionDroppedToKeepTheTableBoundedIsLogged) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    // The <= bound makes maxSessions + 1 sessions, one more than the table holds.
    for (std::size_t index = 0; index <= StateMachine::maxSessions; ++index) {
        // Each one more recent than the one before: s0 is the least recently active.
        const double secondsAgo = double(StateMachine::maxSessions - index);
        model.sessions().handleHookEvent(bed.event("SessionStart", "s" + std::to_string(index), secondsAgo), true);
    }
    EXPECT_EQ(model.sessions().machine().sessions.size(), StateMachine::maxSessions);
    // droppedSessions is empty afterwards; the drop shows only in the log.
    EXPECT_TRUE(model.sessions().machine().droppedSessions.empty());
    const std::vector<std::string> lines = bed.log.lines("App");
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "notice Too many sessions: dropped the least recently active one, s0"),
        lines.end());
}

}  // namespace
}  // namespace quorvel
