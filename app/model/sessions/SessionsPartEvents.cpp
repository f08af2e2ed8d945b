// The engine room of the sessions: hook events (from the event server and the spool) and
// the passing of time reach the state machine here, and the machine's effects turn into what
// the user notices.
#include <algorithm>
#include <cmath>

#include "app/model/sessions/SessionsPart.hpp"

namespace quorvel {
namespace {

/// Whether `row`, saved without an identity by an older build, is the row that `again` (its
/// event applied again) would add. Only what the event alone decides can be compared: its
/// session, its kind of row and its end (the event's receive time). Title, length and outcome
/// come from the session, which that build may have died before saving: applied to a session
/// begun afresh, the event gives an empty title.
bool endsAlike(const FinishedRun& row, const FinishedRun& again) {
    // The end went through the file's seconds since 2001: a microsecond covers the rounding.
    constexpr double sameEndSeconds = 1e-6;
    return row.sessionID == again.sessionID && row.chip == again.chip &&
           std::abs(row.finishedAt.secondsSince(again.finishedAt)) < sameEndSeconds;
}

}  // namespace

void SessionsPart::handleHookEvent(const HookEvent& event, bool live) {
    if (event.eventID && !handledEventIDs_.insert(*event.eventID)) {
        // A spooled one may also be a file that outlived the run that handled it: counted,
        // and said once when the backlog is through, so a restart doesn't log a line a file.
        if (!live) {
            ++spooledHandledAlready_;
            return;
        }
        // After a pause every event the helpers gave up on arrives so: said once, then counted.
        copiesHandledAlready_.failed("posted and spooled",
                                     "Handled " + event.event.text() + " for " + event.sessionID +
                                         " once though it arrived both posted and spooled",
                                     services_.clock->now());
        return;
    }
    // A prompt the user typed lets the next alert of an already pushed kind through again.
    // Only a prompt known to be a task notification is not the user's: an absent flag counts
    // as typed, as the state machine counts it.
    if (event.kind() == HookEventKind::userPromptSubmit && event.isTaskNotification != true) {
        neighbours_.forgetPushes(event.sessionID);
    }

    const bool heldBefore = machine_.sessions.contains(event.sessionID);
    std::vector<Effect> effects;
    mutateMachine([&](StateMachine& machine) {
        machine.countTimeAsleep(sleepMeter_.asleepSinceLastReading());
        effects = machine.handle(event);
    });
    // Every event changes what the sessions file holds, but an end of a session it doesn't
    // hold: the session's last event at least, and the event's identity, so that should a spool
    // file outlive the app (one it can't remove) the next start knows the event was applied.
    if ((heldBefore || machine_.sessions.contains(event.sessionID) || event.eventID) && !shutDown_) {
        sessionSaver_.saveSoon();
    }
    // A row keeps the identity of the event that ended its run. A spooled event whose row the
    // list holds already is the same event applied again: the app died after saving the row
    // and before the sessions file marked the event applied. Its row and alert were given;
    // nothing of it is recorded or told twice. (A row of an older build has no identity: one
    // with the same end counts too.)
    bool appliedAgain = false;
    for (Effect& effect : effects) {
        auto* run = std::get_if<FinishedRun>(&effect.value);
        if (!run) continue;
        run->eventID = event.eventID;
        if (live || !event.eventID) continue;
        appliedAgain |= std::any_of(finished_.begin(), finished_.end(), [run](const FinishedRun& row) {
            return row.eventID ? row.eventID == run->eventID : endsAlike(row, *run);
        });
    }
    if (appliedAgain) effects.clear();
    for (const std::string& dropped : machine_.droppedSessions) {
        logger_.notice("Too many sessions: dropped the least recently active one, " + dropped);
    }
    machine_.droppedSessions.clear();
    noteTableSize();

    // A spooled event still counts as live while it is recent; one stamped in the future too.
    if (!live) live = services_.clock->now().secondsSince(event.receivedInstant()) < liveWindowSeconds;
    applyEffects(effects, live);
}

void SessionsPart::tick() {
    // A save that failed (a full disk) is tried again: the spool files it holds back go with it.
    if (!finishedSaved_) saveFinished();
    drainSpool();

    neighbours_.beforeTick();

    const Instant now = services_.clock->now();
    copiesHandledAlready_.sayDueRepeats(now);
    spoolRemovalFailures_.sayDueRepeats(now);
    std::vector<Effect> effects;
    bool changedSessions = false;
    mutateMachine([&](StateMachine& machine) {
        // A suspend since the last event or tick is no time the sessions were quiet or running.
        machine.countTimeAsleep(sleepMeter_.asleepSinceLastReading());
        effects = machine.tick(now, &changedSessions);
    });
    // A session gone stale changes without an effect; a save that failed is still owed.
    if (changedSessions) sessionSaver_.saveSoon();
    sessionSaver_.retryIfOwed();
    applyEffects(effects, true);
    settle();

    neighbours_.afterTick();
}

void SessionsPart::applyEffects(const std::vector<Effect>& effects, bool live) {
    // Every alert is handed off (its sound started, its banner on its way, its push queued)
    // before any row is written: a row marks its event applied, and a death after the mark
    // must find the alert given. The machine puts a run's alert before its row; a tick may end
    // several runs at once.
    bool alerted = false;
    for (const Effect& effect : effects) {
        const Alert* alert = effect.asAlert();
        if (!alert) continue;
        if (alert->kind == Alert::Kind::done) neighbours_.takeFloppyOut();
        if (!live) continue;
        alerted = true;
        // A sound or banner begun while the process ends would never be heard or seen.
        if (!neighbours_.muted() && !shutDown_) {
            neighbours_.playSound(soundFor(alert->kind));
            // What a done or crashed banner says stays true whatever comes next: it goes out
            // now, before the writes that follow it. A question waits for the work in hand,
            // which may answer it, but never for a save that marks it given.
            if (alert->kind == Alert::Kind::needsYou) {
                postBannerLater(*alert);
            } else {
                services_.notifier.post(*alert);
            }
        }
        neighbours_.routePush(*alert);
    }

    bool recorded = false;
    for (const Effect& effect : effects) {
        const FinishedRun* run = effect.asFinished();
        if (!run) continue;
        // Kept whether or not the event was live: nothing reported is lost.
        std::vector<FinishedRun> runs = finished_;
        runs.insert(runs.begin(), *run);
        unmarkedRows_.add(*run);
        trimToCap(runs, finishedCap, unmarkedRows_);
        setFinished(std::move(runs));
        // While shutting down, the list is saved once at the end instead. The row follows its
        // alert at once: a death between the two is the only one that tells it twice. A row
        // nobody is told of (a backlog's) waits for the slice's one save.
        if (!shutDown_) alerted ? saveFinished() : saveFinishedLater();
        ++rowsSinceCheckpoint_;
        recorded = true;
    }
    if (recorded) checkpointIfDue();
    // An alert with no row to show it was given is marked by the sessions file, saved right
    // after the banner: a restart after that doesn't give it again.
    if (alerted && !recorded && !shutDown_) {
        alertSinceCheckpoint_ = true;
        hops_.later([this] { checkpointIfDue(); });
    }

    settleLater();
}

void SessionsPart::postBannerLater(const Alert& alert) {
    bannersOwed_.push_back(alert);
    if (bannersQueued_) return;
    bannersQueued_ = true;
    hops_.later([this] { giveOwedBanners(); });
}

void SessionsPart::giveOwedBanners() {
    bannersQueued_ = false;
    std::vector<Alert> owed;
    owed.swap(bannersOwed_);
    for (const Alert& alert : owed) {
        // A question answered before its banner went out would be taken back at once.
        const auto session = machine_.sessions.find(alert.sessionID);
        const bool waits =
            session != machine_.sessions.end() && session->second.state.kind() == SessionState::Kind::needsYou;
        if (waits) services_.notifier.post(alert);
    }
}

void SessionsPart::settleLater() {
    // Weighing the whole table after every event would make an event's cost grow with the
    // table: a run of events is weighed once, after the last of it.
    if (settleQueued_) return;
    settleQueued_ = true;
    hops_.later([this] {
        if (settleQueued_) settle();
    });
}

void SessionsPart::settle() {
    settleQueued_ = false;
    // The hold was let go at the end; nothing takes it again.
    if (shutDown_) return;
    services_.keepAwake.set(machine_.hasBusySession());

    if (neighbours_.muted()) return;
    std::vector<Session> sessions;
    sessions.reserve(machine_.sessions.size());
    for (const auto& [id, session] : machine_.sessions) sessions.push_back(session);
    // The machine keeps its sessions in no particular order; hand them over in a stable one.
    std::sort(sessions.begin(), sessions.end(), [](const Session& a, const Session& b) { return a.id < b.id; });
    neighbours_.reconcileLiveActivities(sessions, services_.clock->now());
}

void SessionsPart::noteTableSize() {
    const std::size_t held = machine_.sessions.size();
    if (held > StateMachine::maxSessions && !tableGrowthLogged_) {
        tableGrowthLogged_ = true;
        logger_.notice("More than " + std::to_string(StateMachine::maxSessions) +
                       " sessions have a run in progress or need you: keeping them all, up to " +
                       std::to_string(StateMachine::hardMaxSessions));
    } else if (held <= StateMachine::maxSessions) {
        tableGrowthLogged_ = false;
    }
    if (held >= StateMachine::hardMaxSessions && !tableFullLogged_) {
        tableFullLogged_ = true;
        logger_.error("The session table is full (" + std::to_string(StateMachine::hardMaxSessions) +
                      " sessions): the least recently active ones make room, even with a run in progress");
    } else if (held < StateMachine::hardMaxSessions) {
        tableFullLogged_ = false;
    }
}

}  // namespace quorvel
