/*
 * Drives sessions from hook events. handle first drops expired ended sessions, then ends,
 * redirects, finds or creates the event's session. It hands the session to apply, which changes
 * its state and run by event kind and returns alerts and finished-run rows. finish settles a run
 * as done or broke, and is also used by the clock step. After apply, handle calls reorder and
 * markClocks to keep the activity order and asleep marks in step with the changed session.
 */
#include "kit/engine/StateMachine.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "kit/engine/CopyBook.hpp"
#include "kit/engine/ShellFailureText.hpp"
#include "platform/text/UnicodeText.hpp"

namespace quorvel {
namespace {

// Used when a needs-you notification carries no message.
constexpr std::string_view defaultNeedsYouMessage = "Claude needs you";

// Copies the session's project and id into the row, and the caller supplies the chip, title, ok
// flag and log. A duration of -3.2 becomes 0, while an absent duration stays absent.
FinishedRun finishedFor(const Session& session, Instant now, FinishedRun::Chip chip, std::string title,
                        std::optional<double> duration, bool ok, std::optional<std::string> log = std::nullopt) {
    FinishedRun run;
    run.chip = chip;
    run.title = std::move(title);
    // A clock set back between the start and the end must not make a negative length.
    if (duration && *duration < 0) duration = 0.0;
    run.duration = duration;
    run.ok = ok;
    run.project = session.project();
    run.sessionID = session.id;
    run.finishedAt = now;
    run.log = std::move(log);
    return run;
}

}  // namespace

// Reused as the title of a run started by a task notification, and of finished rows.
std::string runTitleOf(const Session& session) { return session.run ? session.run->title : std::string(); }

// Headline and detail are read from session.state, so callers set the new state before calling.
// Only a done state adds a duration.
Alert StateMachine::alertFor(const Session& session, Alert::Kind kind, Instant now) {
    Alert alert;
    alert.kind = kind;
    alert.sessionID = session.id;
    alert.headline = CopyBook::headline(session.state);
    alert.detail = CopyBook::detail(session.state, now, session.project());
    alert.project = session.project();
    if (session.run) alert.runTitle = session.run->title;
    if (const auto* done = session.state.as<SessionState::Done>()) alert.duration = done->duration;
    return alert;
}

// An exact, case-sensitive match against the four types; any other notification type makes apply
// ignore the event.
bool isNeedsYouNotificationType(std::string_view type) {
    static const std::array<std::string_view, 4> types{"permission_prompt", "elicitation_dialog",
                                                       "elicitation_url_dialog", "agent_needs_input"};
    return std::find(types.begin(), types.end(), type) != types.end();
}

// A needs-you session without a run stays needs-you, since there is no run to resume.
void resumeAfterNeedsYou(Session& session) {
    if (session.state.is(SessionState::Kind::needsYou) && session.run) {
        session.state = SessionState::running(*session.run);
    }
}

std::vector<Effect> StateMachine::handle(const HookEvent& event) {
    const Instant now = event.receivedInstant();

    // Done before the lookup, so an event at or after the end plus the grace misses the ended
    // session and starts a new session with a new number.
    forgetEndedSessions(now);

    // A SessionEnd for an unknown id does nothing. For a known one, its activity key and marks are
    // erased, so activity_ keeps matching the table.
    if (event.kind() == HookEventKind::sessionEnd) {
        if (auto ending = sessions.find(event.sessionID); ending != sessions.end()) {
            activity_.erase(activityKeyOf(ending->second));
            asleepMarks_.erase(event.sessionID);
            // Replaces any earlier ended entry of the same id.
            endedSessions.insert_or_assign(event.sessionID, EndedSession{std::move(ending->second), now});
            sessions.erase(ending);
        }
        return {};
    }

    // A hook the agent fired before the session's end, delivered after it (an asynchronous
    // Stop or StopFailure racing the synchronous SessionEnd): it belongs to the ended session.
    if (auto ended = endedSessions.find(event.sessionID); ended != endedSessions.end() && now < ended->second.endedAt) {
        // The kept session is outside the table, so neither reorder nor markClocks runs for it.
        return apply(ended->second.session, event, now);
    }

    auto found = sessions.find(event.sessionID);
    if (found == sessions.end()) {
        // An interrupt only stops what runs, and a session never seen runs nothing: made for
        // it, an idle session would show up and take a display number.
        if (event.kind() == HookEventKind::interrupt) return {};
        // Called before inserting, so the table stays within its limits; a dropped id goes to
        // droppedSessions.
        makeRoom();
        Session fresh;
        fresh.id = event.sessionID;
        // Numbers start at 1 and only grow: the third new session gets 3, and nextNumber becomes
        // 4.
        fresh.number = nextNumber++;
        fresh.termProgram = event.termProgram;
        fresh.cwd = event.cwd;
        fresh.lastEventAt = now;
        found = sessions.emplace(event.sessionID, std::move(fresh)).first;
        activity_.insert(activityKeyOf(found->second));
        // All marks start at the current sleep total. A session made when 120 s of sleep had been
        // counted subtracts only sleep counted after that.
        asleepMarks_.insert_or_assign(event.sessionID, AsleepMarks{asleepSeconds_, asleepSeconds_, asleepSeconds_});
    }
    // Taken before apply, so reorder can find the old entry in activity_ and markClocks can tell
    // which clocks the event restarted.
    const ActivityKey before = activityKeyOf(found->second);
    const ClockStarts startsBefore = ClockStarts::of(found->second);
    std::vector<Effect> effects = apply(found->second, event, now);
    reorder(before, found->second);
    markClocks(found->second, startsBefore);
    return effects;
}

std::vector<Effect> StateMachine::apply(Session& session, const HookEvent& event, Instant now) const {
    const HookEventKind kind = event.kind();
    // An agent that reports every Escape, also at an idle prompt: with nothing to stop, the
    // session is left exactly as it was (a done row keeps its time on the list).
    const bool inProgress = session.state.isBusy() || session.state.is(SessionState::Kind::needsYou) ||
                            session.waitingOnBackgroundSince.has_value();
    if (kind == HookEventKind::interrupt && !inProgress) return {};
    session.lastEventAt = now;
    // The terminal is kept from the first event that names one; cwd follows the latest event that
    // carries it.
    if (!session.termProgram) session.termProgram = event.termProgram;
    if (event.cwd) session.cwd = event.cwd;
    // A shell failure is kept only until an event other than a stop or a failure arrives, so
    // finish turns a run into broke only when the run ends right after the failure.
    if (kind != HookEventKind::stop && kind != HookEventKind::stopFailure &&
        kind != HookEventKind::postToolUseFailure) {
        session.unrecoveredFailure.reset();
    }

    const bool isBash = event.toolName == std::optional<std::string>("Bash");

    if (kind == HookEventKind::sessionStart) {
        // Only a "clear" start resets the session; other starts change nothing beyond the fields
        // above.
        if (event.source == std::optional<std::string>("clear")) {
            session.state = SessionState::idle();
            session.run.reset();
            session.waitingOnBackgroundSince.reset();
        }
        return {};
    }

    if (kind == HookEventKind::userPromptSubmit) {
        if (event.isTaskNotification != true) {
            // A prompt during a busy run keeps that run's start and title, and turns a long run
            // back into running.
            if (session.state.isBusy() && session.run) {
                session.state = SessionState::running(*session.run);
            } else {
                // An absent line gives an empty title; a 55-character first line keeps its first
                // 40.
                Run run{now, text::prefixCharacters(event.promptFirstLine.value_or(""), runTitleLimit)};
                session.run = run;
                session.state = SessionState::running(std::move(run));
                session.waitingOnBackgroundSince.reset();
            }
        } else {
            // A task notification always ends a background wait. It starts a run, reusing the last
            // title, only when nothing is busy.
            session.waitingOnBackgroundSince.reset();
            if (!session.state.isBusy()) {
                Run run{now, runTitleOf(session)};
                session.run = run;
                session.state = SessionState::running(std::move(run));
            }
        }
        return {};
    }

    if (kind == HookEventKind::stop) {
        // With background tasks left, the run isn't finished. The wait restarts at now on each
        // such stop, and the clock step's safety net finishes the run later.
        if (event.backgroundTaskCount && *event.backgroundTaskCount >= 1) {
            session.waitingOnBackgroundSince = now;
            if (!session.state.isBusy() && session.run) session.state = SessionState::running(*session.run);
            return {};
        }
        session.waitingOnBackgroundSince.reset();
        return finish(session, now, std::nullopt);
    }

    if (kind == HookEventKind::stopFailure) {
        session.waitingOnBackgroundSince.reset();
        // The same reason twice leaves the state equal, so the repeat gives no second alert or
        // row.
        SessionState crashed = SessionState::crashed(CopyBook::crashReason(event.error));
        if (crashed == session.state) return {};
        session.state = std::move(crashed);
        return {Effect::alert(alertFor(session, Alert::Kind::crashed, now)),
                Effect::finished(
                    finishedFor(session, now, FinishedRun::Chip::claude, runTitleOf(session), std::nullopt, false))};
    }

    if (kind == HookEventKind::notification) {
        if (!event.notificationType || !isNeedsYouNotificationType(*event.notificationType)) return {};
        SessionState needsYou = SessionState::needsYou(event.message.value_or(std::string(defaultNeedsYouMessage)));
        // A repeated identical message gives no second alert.
        if (needsYou == session.state) return {};
        session.state = std::move(needsYou);
        return {Effect::alert(alertFor(session, Alert::Kind::needsYou, now))};
    }

    if (kind == HookEventKind::postToolUse) {
        // Any tool completion ends a needs-you wait.
        resumeAfterNeedsYou(session);
        // Only foreground Bash with a known duration is reported. A durationMs of 4500 is 4.5 s
        // and gives a row when shellCommandMinimum is at most 4.5.
        if (isBash && event.runInBackground != true && event.durationMs) {
            const double seconds = static_cast<double>(*event.durationMs) / 1000.0;
            if (settings.shellCommandMinimum <= seconds) {
                return {Effect::finished(
                    finishedFor(session, now, FinishedRun::Chip::shell, event.command.value_or(""), seconds, true))};
            }
        }
        return {};
    }

    if (kind == HookEventKind::postToolUseFailure) {
        if (isBash && event.isInterrupt != true) {
            const std::string command = event.command.value_or("");
            // Stored for finish to choose broke. The failed shell row below is returned regardless
            // of the minimum length.
            session.unrecoveredFailure = Session::ShellFailure{command, parseExitCode(event.error), now};
            std::optional<double> duration;
            if (event.durationMs) duration = static_cast<double>(*event.durationMs) / 1000.0;
            return {Effect::finished(finishedFor(session, now, FinishedRun::Chip::shell, command, duration, false,
                                                 summariseFailureLog(event.error)))};
        }
        // Non-Bash failures and interrupted commands clear any pending failure, since the reset
        // above skips this kind.
        session.unrecoveredFailure.reset();
        resumeAfterNeedsYou(session);
        return {};
    }

    // Reached only when inProgress was true.
    if (kind == HookEventKind::interrupt) {
        // The user stopped the run at the terminal (Escape, or a dialog denied): the agent waits
        // at its prompt with neither Stop nor failure to follow. The user saw it end, so no
        // alert and no finished row; the run's title stays as the last run's, and the next
        // prompt starts a run of its own.
        session.state = SessionState::idle();
        session.waitingOnBackgroundSince.reset();
        return {};
    }

    // Other event kinds give no effects, but the last event time and cwd were still updated above.
    return {};
}

std::vector<Effect> StateMachine::finish(Session& session, Instant now, const std::optional<std::string>& note) const {
    // A second Stop after done repeats neither the alert nor the row.
    if (session.state.is(SessionState::Kind::done)) return {};

    // With a 10 s window, a failure 3 s ago gives broke and one 12 s ago gives done.
    if (session.unrecoveredFailure && now.secondsSince(session.unrecoveredFailure->at) <= settings.brokeWindow) {
        // Moved out and cleared, so one failure breaks at most one run.
        Session::ShellFailure failure = std::move(*session.unrecoveredFailure);
        session.unrecoveredFailure.reset();
        session.state = SessionState::broke(std::move(failure.command), failure.exitCode);
        return {Effect::alert(alertFor(session, Alert::Kind::broke, now)),
                Effect::finished(
                    finishedFor(session, now, FinishedRun::Chip::claude, runTitleOf(session), std::nullopt, false))};
    }

    // A failure older than the window is dropped here.
    session.unrecoveredFailure.reset();
    std::optional<std::string> title;
    std::optional<double> duration;
    // Without a run, done carries neither a title nor a duration.
    if (session.run) {
        title = session.run->title;
        const double length = now.secondsSince(session.run->startedAt);
        // A length that is not a number (a corrupt receive time) is unknown, not stored; a
        // clock set back since the start makes it 0, never negative.
        if (std::isfinite(length)) duration = std::max(length, 0.0);
    }
    // Set before alertFor, which reads done's duration from the state.
    session.state = SessionState::done(title, duration, note);
    return {
        Effect::alert(alertFor(session, Alert::Kind::done, now)),
        Effect::finished(finishedFor(session, now, FinishedRun::Chip::claude, runTitleOf(session), duration, true))};
}

}  // namespace quorvel
