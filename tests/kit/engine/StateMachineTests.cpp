/*
 * Tests StateMachine::handle, which takes one hook event at a time, updates the session it names
 * and returns effects: an Alert, a FinishedRun row, or the alert followed by the row. Each test
 * starts a fresh machine and feeds events in time order, except where a late event is the point.
 * The cases cover how prompts start or resume runs, how Stop becomes done or broke or is held for
 * background tasks, and crashes and needs-you alerts with their once-only rules. They also cover
 * quiet interrupts, session numbering and ending with its grace, odd run lengths, and the bound on
 * the session table.
 */
#include "kit/engine/StateMachine.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/kit/engine/StateMachineEvents.hpp"

namespace quorvel::testing {
namespace {

TEST(StateMachineEvents, PromptThenStopFinishesOnceAsDone) {
    StateMachine machine;
    // A prompt alone emits nothing; the 100-character first line is cut to 40 for the run title.
    EXPECT_TRUE(machine.handle(prompt(t0, std::string(100, 'p'))).empty());
    EXPECT_EQ(session(machine).state, SessionState::running(quorvel::Run{at(t0), std::string(40, 'p')}));

    // 65 s later, Stop gives the done alert then the finished row; the detail writes 65 s as 1m
    // 05s.
    const auto effects = machine.handle(stop(t0 + 65));
    ASSERT_EQ(effects.size(), 2u);
    const Alert* alert = effects[0].asAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->kind, Alert::Kind::done);
    EXPECT_EQ(alert->headline, (CopyBook::Headline{"DONE.", "GO LOOK."}));
    EXPECT_EQ(alert->detail, "app \u00B7 " + std::string(40, 'p') + " \u00B7 1m 05s");
    EXPECT_EQ(alert->project, "app");
    EXPECT_EQ(alert->runTitle, std::string(40, 'p'));
    EXPECT_EQ(alert->duration, 65);
    const FinishedRun* finished = effects[1].asFinished();
    ASSERT_TRUE(finished);
    EXPECT_EQ(*finished, (FinishedRun{FinishedRun::Chip::claude, std::string(40, 'p'), 65.0, true, "app", "s1",
                                      at(t0 + 65), std::nullopt}));

    // A second Stop while already done emits nothing.
    EXPECT_TRUE(machine.handle(stop(t0 + 70)).empty());
}

TEST(StateMachineEvents, StopWithoutRunFinishesWithoutTitleOrDuration) {
    StateMachine machine;
    // Stop with no prompt still finishes: the alert has no run title, and the row has an empty
    // title and no duration.
    const auto effects = machine.handle(stop(t0));
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(session(machine).state, SessionState::done(std::nullopt, std::nullopt, std::nullopt));
    EXPECT_EQ(effects[0].asAlert()->runTitle, std::nullopt);
    EXPECT_EQ(effects[1].asFinished()->title, "");
    EXPECT_EQ(effects[1].asFinished()->duration, std::nullopt);
}

TEST(StateMachineEvents, DismissedDoneFinishesKeptRunAgain) {
    StateMachine machine;
    machine.handle(prompt(t0, "title"));
    machine.handle(stop(t0 + 10));
    // dismiss makes done idle but keeps the run, so the next Stop finishes it again, 50 s from the
    // original prompt.
    machine.dismiss("s1");
    EXPECT_EQ(session(machine).state, SessionState::idle());
    const auto effects = machine.handle(stop(t0 + 50));
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(session(machine).state, SessionState::done("title", 50.0, std::nullopt));
}

TEST(StateMachineEvents, BackgroundTasksHoldTheStop) {
    StateMachine machine;
    machine.handle(prompt(t0));
    // A count of 0 does not hold the Stop.
    EXPECT_EQ(machine.handle(stop(t0 + 5, 0)).size(), 2u);

    machine.handle(prompt(t0 + 10, "next"));
    // Two tasks: no effects, the wait start is recorded, and the session stays busy.
    EXPECT_TRUE(machine.handle(stop(t0 + 20, 2)).empty());
    EXPECT_EQ(session(machine).waitingOnBackgroundSince, at(t0 + 20));
    EXPECT_TRUE(session(machine).state.isBusy());
}

TEST(StateMachineEvents, RecentShellFailureTurnsStopIntoBroke) {
    struct Case {
        double failureAge;
        bool otherEventBetween;
        SessionState::Kind expected;
    };
    // A failure 120 s before Stop still counts and 130 s does not; any other event between the
    // failure and Stop clears it, so the Stop is done.
    const std::vector<Case> cases = {
        {100, false, SessionState::Kind::broke},
        {120, false, SessionState::Kind::broke},
        {130, false, SessionState::Kind::done},
        {100, true, SessionState::Kind::done},
    };
    for (const auto& testCase : cases) {
        StateMachine machine;
        machine.handle(prompt(t0));
        const double stopAt = t0 + 500;
        // The failure alone emits a shell row: 1500 ms shown as 1.5 s, with the last line of the
        // output as its error.
        const auto failureEffects = machine.handle(bashFailure(stopAt - testCase.failureAge));
        ASSERT_EQ(failureEffects.size(), 1u);
        EXPECT_EQ(*failureEffects[0].asFinished(),
                  (FinishedRun{FinishedRun::Chip::shell, "make", 1.5, false, "app", "s1",
                               at(stopAt - testCase.failureAge), "make: *** [all] Error 2"}));
        if (testCase.otherEventBetween) machine.handle(bash("PostToolUse", stopAt - 1, 10));
        const auto effects = machine.handle(stop(stopAt));
        ASSERT_EQ(effects.size(), 2u);
        EXPECT_EQ(session(machine).state.kind(), testCase.expected) << testCase.failureAge;
        // Whichever way the Stop goes, it consumes the failure.
        EXPECT_FALSE(session(machine).unrecoveredFailure);
        if (testCase.expected == SessionState::Kind::broke) {
            // Exit code 2 from the error text shows in the state and the detail; a broke row is
            // not ok and has no duration.
            EXPECT_EQ(session(machine).state, SessionState::broke("make", 2));
            EXPECT_EQ(effects[0].asAlert()->kind, Alert::Kind::broke);
            EXPECT_EQ(effects[0].asAlert()->detail, "app \u00B7 make \u00B7 exit 2");
            EXPECT_EQ(effects[1].asFinished()->ok, false);
            EXPECT_EQ(effects[1].asFinished()->duration, std::nullopt);
        }
    }
}

TEST(StateMachineEvents, InterruptedShellFailureRecordsNothingAndClearsFailure) {
    StateMachine machine;
    machine.handle(prompt(t0));
    machine.handle(bashFailure(t0 + 1));
    HookEvent interrupt = bashFailure(t0 + 2);
    interrupt.isInterrupt = true;
    // No row for the interrupted failure, and the earlier failure is cleared too, so a later Stop
    // would not be broke.
    EXPECT_TRUE(machine.handle(interrupt).empty());
    EXPECT_FALSE(session(machine).unrecoveredFailure);
}

TEST(StateMachineEvents, ShellCommandsListedFromTheMinimumUp) {
    // Listed only when the length is known and at least 10000 ms, the run is not in the
    // background, and the tool name is exactly Bash.
    const std::vector<std::pair<HookEvent, bool>> cases = {
        {bash("PostToolUse", t0, 10000), true},
        {bash("PostToolUse", t0, 9999), false},
        {bash("PostToolUse", t0, std::nullopt), false},
        {[] {
             auto e = bash("PostToolUse", t0, 60000);
             e.runInBackground = true;
             return e;
         }(),
         false},
        {[] {
             auto e = bash("PostToolUse", t0, 60000);
             e.toolName = "bash";
             return e;
         }(),
         false},
    };
    for (const auto& [hook, listed] : cases) {
        StateMachine machine;
        const auto effects = machine.handle(hook);
        EXPECT_EQ(effects.size(), listed ? 1u : 0u) << hook.durationMs.value_or(-1);
        if (listed) {
            EXPECT_EQ(*effects[0].asFinished(),
                      (FinishedRun{FinishedRun::Chip::shell, "make", 10.0, true, "app", "s1", at(t0), std::nullopt}));
        }
    }
}

TEST(StateMachineEvents, StopFailureCrashesOnceUntilTheReasonChanges) {
    StateMachine machine;
    machine.handle(prompt(t0, "title"));
    HookEvent failure = event("StopFailure", t0 + 5);
    failure.error = "overloaded";
    // The error overloaded becomes the reason text of the crash.
    auto effects = machine.handle(failure);
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(session(machine).state, SessionState::crashed("Claude is overloaded"));
    EXPECT_EQ(effects[0].asAlert()->kind, Alert::Kind::crashed);
    EXPECT_EQ(effects[0].asAlert()->headline.oneLine(), "CRASHED. NOT YOUR FAULT.");
    // The crash row is not ok and has no duration.
    EXPECT_EQ(*effects[1].asFinished(), (FinishedRun{FinishedRun::Chip::claude, "title", std::nullopt, false, "app",
                                                     "s1", at(t0 + 5), std::nullopt}));
    // Repeating the same error emits nothing; a different error crashes again with fresh effects.
    EXPECT_TRUE(machine.handle(failure).empty());
    failure.error = "rate_limit";
    EXPECT_EQ(machine.handle(failure).size(), 2u);
}

TEST(StateMachineEvents, NeedsYouAlertsOnceAndToolUseResumes) {
    StateMachine machine;
    machine.handle(prompt(t0, "title"));
    // A permission prompt alerts once with the default message; a repeat is silent, but an
    // elicitation with its own message alerts again.
    auto effects = machine.handle(notification(t0 + 1, "permission_prompt"));
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(session(machine).state, SessionState::needsYou("Claude needs you"));
    EXPECT_EQ(effects[0].asAlert()->detail, "app \u00B7 Claude needs you");
    EXPECT_TRUE(machine.handle(notification(t0 + 2, "permission_prompt")).empty());
    EXPECT_EQ(machine.handle(notification(t0 + 3, "elicitation_dialog", "Pick one")).size(), 1u);

    // idle_prompt changes no state or message, yet still moves lastEventAt.
    EXPECT_TRUE(machine.handle(notification(t0 + 4, "idle_prompt")).empty());
    EXPECT_EQ(session(machine).state, SessionState::needsYou("Pick one"));
    EXPECT_EQ(session(machine).lastEventAt, at(t0 + 4));

    // A tool use returns the session to running with the original run.
    machine.handle(bash("PostToolUse", t0 + 5, 10));
    EXPECT_EQ(session(machine).state, SessionState::running(quorvel::Run{at(t0), "title"}));
}

// The user stops the run at the terminal (Escape, or a dialog denied): the agent then waits at
// its prompt and sends nothing else, so the interrupt alone must end the run, quietly.
TEST(StateMachineEvents, AnInterruptEndsWhateverRunsQuietlyAndLeavesAnythingElseAlone) {
    struct Case {
        std::string name;
        std::function<void(StateMachine&)> before;  // from t0 to t0 + 50 at most
        std::optional<SessionState> after;          // absent: left exactly as it was
    };
    // Every case starts a run titled "old title", so there is a run to end.
    const auto started = [](StateMachine& machine) { machine.handle(prompt(t0, "old title")); };
    const std::vector<Case> cases{
        {"running", started, SessionState::idle()},
        {"long run",
         [&](StateMachine& machine) {
             started(machine);
             // Set directly, since reaching longRun otherwise needs a tick.
             machine.sessions.at("s1").state = SessionState::longRun(*session(machine).run);
         },
         SessionState::idle()},
        {"needs you",
         [&](StateMachine& machine) {
             started(machine);
             machine.handle(notification(t0 + 5, "permission_prompt"));
         },
         SessionState::idle()},
        {"waiting on background tasks",
         [&](StateMachine& machine) {
             started(machine);
             machine.handle(stop(t0 + 5, 2));
         },
         SessionState::idle()},
        {"done",
         [&](StateMachine& machine) {
             started(machine);
             machine.handle(stop(t0 + 5));
         },
         std::nullopt},
        {"broke",
         [&](StateMachine& machine) {
             started(machine);
             machine.handle(bashFailure(t0 + 4));
             machine.handle(stop(t0 + 5));
         },
         std::nullopt},
        {"crashed",
         [&](StateMachine& machine) {
             started(machine);
             machine.handle(event("StopFailure", t0 + 5));
         },
         std::nullopt},
        {"idle",
         [&](StateMachine& machine) {
             started(machine);
             machine.handle(stop(t0 + 5));
             machine.dismiss("s1");
         },
         std::nullopt},
        {"unknown session", [](StateMachine&) {}, std::nullopt},
    };
    // Both reasons must behave alike.
    for (const std::string reason : {"stop", "permission_denied"}) {
        for (const Case& test : cases) {
            SCOPED_TRACE(test.name + ", " + reason);
            StateMachine machine;
            test.before(machine);
            // Snapshot before the interrupt, to check untouched sessions field by field.
            const std::optional<Session> kept =
                machine.sessions.contains("s1") ? std::optional(session(machine)) : std::nullopt;
            const std::int64_t nextNumber = machine.nextNumber;
            // From the user, at t0 + 60, after every case's setup.
            HookEvent interrupt = event("Interrupt", t0 + 60);
            interrupt.source = "user";
            interrupt.reason = reason;

            EXPECT_TRUE(machine.handle(interrupt).empty()) << "no alert, no finished row";
            if (test.after) {
                // Ending quietly means idle with any background wait cleared.
                EXPECT_EQ(session(machine).state, *test.after);
                EXPECT_EQ(session(machine).waitingOnBackgroundSince, std::nullopt);
            } else if (kept) {
                // done, broke, crashed and idle sessions must equal the snapshot.
                EXPECT_EQ(session(machine), *kept);
            } else {
                EXPECT_TRUE(machine.sessions.empty()) << "no session made for it";
            }
            EXPECT_EQ(machine.nextNumber, nextNumber) << "no display number used up";
            // Nothing runs on: no long-run alert, no background safety net, no stale change.
            EXPECT_TRUE(machine.tick(at(t0 + 60 + 24 * 3600)).empty());

            // A much later prompt starts a fresh run with its own time and title, so nothing of
            // the old run is reused.
            machine.handle(prompt(t0 + 100000, "new title"));
            EXPECT_EQ(session(machine).state, SessionState::running(quorvel::Run{at(t0 + 100000), "new title"}));
        }
    }
}

TEST(StateMachineEvents, PromptsStartOrResumeRuns) {
    StateMachine machine;
    machine.handle(prompt(t0, "first"));
    machine.sessions.at("s1").state = SessionState::longRun(*session(machine).run);
    // A prompt during longRun resumes running with the first run's start and title.
    machine.handle(prompt(t0 + 5, "second"));
    EXPECT_EQ(session(machine).state, SessionState::running(quorvel::Run{at(t0), "first"}));

    machine.handle(stop(t0 + 10));
    HookEvent task = event("UserPromptSubmit", t0 + 20);
    task.isTaskNotification = true;
    // After Stop, a task notification starts a run at its own time but keeps the previous title.
    machine.handle(task);
    EXPECT_EQ(session(machine).state, SessionState::running(quorvel::Run{at(t0 + 20), "first"}));

    HookEvent untitled = event("UserPromptSubmit", t0 + 30);
    // untitled was built before this Stop but is handled after it, so it arrives while done and
    // starts a run with an empty title.
    machine.handle(stop(t0 + 25));
    machine.handle(untitled);
    EXPECT_EQ(session(machine).state, SessionState::running(quorvel::Run{at(t0 + 30), ""}));
}

TEST(StateMachineEvents, SessionsAreNumberedAndRemovedOnEnd) {
    StateMachine machine;
    HookEvent first = prompt(t0);
    first.termProgram = "iTerm.app";
    machine.handle(first);
    HookEvent later = event("PreToolUse", t0 + 1);
    later.termProgram = "Apple_Terminal";
    later.cwd = "/elsewhere";
    machine.handle(later);
    // termProgram keeps its first value, while cwd follows the latest event.
    EXPECT_EQ(session(machine).termProgram, "iTerm.app");
    EXPECT_EQ(session(machine).cwd, "/elsewhere");
    EXPECT_EQ(session(machine).number, 1);

    // SessionEnd for an unknown id creates nothing.
    EXPECT_TRUE(machine.handle(event("SessionEnd", t0 + 2, "unknown")).empty());
    EXPECT_FALSE(machine.sessions.contains("unknown"));
    machine.handle(event("SessionEnd", t0 + 3));
    EXPECT_TRUE(machine.sessions.empty());
    machine.handle(event("SessionStart", t0 + 4));
    // A new session after the end takes the next number, 2.
    EXPECT_EQ(session(machine).number, 2);

    machine.handle(prompt(t0 + 5));
    HookEvent clear = event("SessionStart", t0 + 6);
    clear.source = "clear";
    // SessionStart with source clear resets to idle and drops the run.
    machine.handle(clear);
    EXPECT_EQ(session(machine).state, SessionState::idle());
    EXPECT_FALSE(session(machine).run);
}

TEST(StateMachineEvents, AStopFailureFiredBeforeSessionEndButArrivingAfterItCrashesTheEndedRun) {
    StateMachine machine;
    machine.handle(prompt(t0, "run the tests"));
    machine.handle(bashFailure(t0 + 12));
    machine.handle(event("SessionEnd", t0 + 20.2));
    EXPECT_TRUE(machine.sessions.empty());

    // Stamped 0.1 s before the end but handled after it, so it applies to the ended session's run,
    // with its title.
    HookEvent failure = event("StopFailure", t0 + 20.1);
    failure.error = "server_error";
    const auto effects = machine.handle(failure);
    ASSERT_EQ(effects.size(), 2u);
    ASSERT_TRUE(effects[0].asAlert());
    EXPECT_EQ(effects[0].asAlert()->kind, Alert::Kind::crashed);
    EXPECT_EQ(effects[0].asAlert()->runTitle, "run the tests");
    ASSERT_TRUE(effects[1].asFinished());
    EXPECT_EQ(effects[1].asFinished()->title, "run the tests");
    EXPECT_FALSE(effects[1].asFinished()->ok);
    // The session stays ended: no fresh session, no number used up.
    EXPECT_TRUE(machine.sessions.empty());
    // Still 2: only the first session was numbered.
    EXPECT_EQ(machine.nextNumber, 2);
    EXPECT_FALSE(machine.hasBusySession());

    // An event stamped after the end is a new session's, as before.
    machine.handle(event("SessionStart", t0 + 20.5));
    EXPECT_EQ(session(machine).number, 2);
    EXPECT_EQ(session(machine).state, SessionState::idle());
}

TEST(StateMachineEvents, TheEndedSessionIsKeptOnlyForTheGrace) {
    StateMachine machine;
    machine.handle(prompt(t0));
    machine.handle(event("SessionEnd", t0 + 5));
    // 1.9 s after the end the ended record is still kept.
    EXPECT_TRUE(machine.tick(at(t0 + 6.9)).empty());
    EXPECT_EQ(machine.endedSessions.size(), 1u);
    machine.tick(at(t0 + 5 + StateMachine::endedSessionGrace));
    EXPECT_TRUE(machine.endedSessions.empty());

    // Once forgotten, a late event makes a fresh session with no run, as without the grace.
    const auto effects = machine.handle(stop(t0 + 4));
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[0].asAlert()->runTitle, std::nullopt);
    EXPECT_EQ(session(machine).number, 2);

    // An event well after an end forgets it too.
    StateMachine other;
    other.handle(prompt(t0, "a", "x"));
    other.handle(event("SessionEnd", t0 + 1, "x"));
    // An event for another session 2.5 s after the end also clears the ended record.
    other.handle(prompt(t0 + 3.5, "b", "y"));
    EXPECT_TRUE(other.endedSessions.empty());
}

TEST(StateMachineEvents, RunLengthThatIsNotANumberIsUnknown) {
    StateMachine machine;
    // Both times are finite (JSON can carry them) but their difference is not.
    machine.handle(prompt(-1.7e308, "title"));
    const auto effects = machine.handle(stop(1.7e308));
    ASSERT_EQ(effects.size(), 2u);
    // The difference overflows to infinity, so the length is left absent in the state and the row,
    // and the row still encodes.
    EXPECT_EQ(session(machine).state, SessionState::done("title", std::nullopt, std::nullopt));
    EXPECT_EQ(effects[1].asFinished()->duration, std::nullopt);
    EXPECT_NO_THROW(effects[1].asFinished()->encode());
}

TEST(StateMachineEvents, AClockSetBackGivesLengthZeroNeverNegative) {
    StateMachine machine;
    machine.handle(prompt(t0, "title"));
    // The clock stepped back two days between the prompt and its Stop.
    const auto effects = machine.handle(stop(t0 - 172800));
    ASSERT_EQ(effects.size(), 2u);
    // A Stop stamped two days before its prompt gives a length of 0.0.
    EXPECT_EQ(session(machine).state, SessionState::done("title", 0.0, std::nullopt));
    EXPECT_EQ(effects[1].asFinished()->duration, std::optional<double>(0.0));

    // A shell command that reports a negative length is listed as taking none.
    const auto failed = machine.handle(bash("PostToolUseFailure", t0, -5000));
    ASSERT_EQ(failed.size(), 1u);
    // -5000 ms becomes 0.0.
    EXPECT_EQ(failed[0].asFinished()->duration, std::optional<double>(0.0));
}

TEST(StateMachineEvents, TheTableKeepsAtMostItsBoundDroppingTheQuietestIdleSession) {
    StateMachine machine;
    // The oldest session is busy: it stays, and the oldest idle one makes room instead.
    machine.handle(prompt(t0, "busy", "busy"));
    for (std::size_t index = 1; index < StateMachine::maxSessions; ++index) {
        machine.handle(event("SessionStart", t0 + double(index), "idle" + std::to_string(index)));
    }
    ASSERT_EQ(machine.sessions.size(), StateMachine::maxSessions);
    EXPECT_TRUE(machine.droppedSessions.empty());

    // A known id adds nothing, but its last event moves to t0 + 5000.
    machine.handle(event("SessionStart", t0 + 5000, "idle2"));  // known: nothing dropped
    machine.handle(event("SessionStart", t0 + 5001, "new"));
    EXPECT_EQ(machine.sessions.size(), StateMachine::maxSessions);
    // idle1 was the idle session with the oldest last event, so it makes room for new.
    EXPECT_EQ(machine.droppedSessions, std::vector<std::string>{"idle1"});
    EXPECT_TRUE(machine.sessions.contains("busy"));
    EXPECT_TRUE(machine.sessions.contains("new"));
    EXPECT_TRUE(machine.sessions.contains("idle2"));
}

}  // namespace
}  // namespace quorvel::testing
