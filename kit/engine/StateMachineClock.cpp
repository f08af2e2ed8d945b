// The passing of time: what the clock step does to each session, and how time the computer
// spent asleep is kept out of it.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "kit/engine/CopyBook.hpp"
#include "kit/engine/StateMachine.hpp"

namespace quorvel {

// The two starts an event can change, compared before and after the event so that only restarted
// clocks are marked.
StateMachine::ClockStarts StateMachine::ClockStarts::of(const Session& session) {
    return {session.run ? std::optional(session.run->startedAt) : std::nullopt, session.waitingOnBackgroundSince};
}

void StateMachine::markClocks(const Session& session, const ClockStarts& before) {
    // Creates zeroed marks for a session that has none. atLastEvent always moves; the run and wait
    // marks move only when their start changed.
    AsleepMarks& marks = asleepMarks_[session.id];
    marks.atLastEvent = asleepSeconds_;
    const ClockStarts after = ClockStarts::of(session);
    if (after.run != before.run) marks.atRunStart = asleepSeconds_;
    if (after.wait != before.wait) marks.atWaitStart = asleepSeconds_;
}

void StateMachine::countTimeAsleep(double seconds) {
    // Zero, negative, NaN and infinite values are ignored.
    if (std::isfinite(seconds) && seconds > 0) asleepSeconds_ += seconds;
}

double StateMachine::awakeSeconds(Instant now, Instant since, double asleepMark) const {
    // 600 s of wall time since the start, with 500 s of sleep counted after the mark, gives 100 s
    // awake.
    return now.secondsSince(since) - (asleepSeconds_ - asleepMark);
}

void StateMachine::forgetEndedSessions(Instant now) {
    // Dropped when exactly the grace has passed, matching handle, which routes only events stamped
    // before the end.
    std::erase_if(endedSessions,
                  [now](const auto& entry) { return now.secondsSince(entry.second.endedAt) >= endedSessionGrace; });
}

std::vector<Effect> StateMachine::tick(Instant now, bool* changedSessions) {
    forgetEndedSessions(now);
    std::vector<std::string> ids;
    ids.reserve(sessions.size());
    for (const auto& entry : sessions) ids.push_back(entry.first);
    // Sorted so that the order of effects is repeatable whatever the map's order.
    std::sort(ids.begin(), ids.end());

    std::vector<Effect> effects;
    bool changed = false;
    for (const std::string& id : ids) {
        Session& session = sessions.at(id);
        const ActivityKey before = activityKeyOf(session);
        // step comes first, so it runs for every session even after changed is true.
        changed = step(session, now, effects) || changed;
        reorder(before, session);
    }
    if (changedSessions) *changedSessions = changed;
    return effects;
}

bool StateMachine::step(Session& session, Instant now, std::vector<Effect>& effects) const {
    const auto found = asleepMarks_.find(session.id);
    // A session without marks uses zeros, so all sleep counted so far is subtracted.
    const AsleepMarks marks = found == asleepMarks_.end() ? AsleepMarks{} : found->second;
    if (session.waitingOnBackgroundSince) {
        if (awakeSeconds(now, *session.waitingOnBackgroundSince, marks.atWaitStart) >=
            settings.backgroundSafetyNetAfter) {
            // The wait is cleared before finish. A session already done still counts as changed,
            // because its wait ended.
            session.waitingOnBackgroundSince.reset();
            auto finished = finish(session, now, std::string(CopyBook::backgroundNote));
            effects.insert(effects.end(), std::make_move_iterator(finished.begin()),
                           std::make_move_iterator(finished.end()));
            return true;
        }
        return false;  // a younger wait blocks the stale and long-run rules
    }
    // Covers running and long runs; a stale session goes idle with no alert.
    if (session.state.isBusy() && awakeSeconds(now, session.lastEventAt, marks.atLastEvent) >= settings.staleAfter) {
        session.state = SessionState::idle();
        return true;
    }
    // Only Running moves to LongRun, so each run alerts for length at most once until it is
    // running again.
    if (const auto* running = session.state.as<SessionState::Running>();
        running && awakeSeconds(now, running->run.startedAt, marks.atRunStart) >= settings.longRunAfter) {
        session.state = SessionState::longRun(running->run);
        effects.push_back(Effect::alert(alertFor(session, Alert::Kind::longRun, now)));
        return true;
    }
    return false;
}

}  // namespace quorvel
