// What the views read from the table (the featured session, the RUNNING list's rows) and the
// user's dismiss.
#include <algorithm>
#include <cmath>

#include "kit/engine/StateMachine.hpp"

namespace quorvel {
namespace {

// Instants ordered with NaN below everything, so a bad receive time cannot break the sort.
bool isLater(Instant first, Instant second) {
    const double a = first.unixSeconds();
    const double b = second.unixSeconds();
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a > b;
}

}  // namespace

// Ranks a state for the featured session and for row order, higher first: a session that needs the
// user (5) beats a broken or crashed one (4), which beats done (3), then running or long runs (2),
// then idle (1).
int StateMachine::tier(const SessionState& state) {
    switch (state.kind()) {
        case SessionState::Kind::needsYou: return 5;
        case SessionState::Kind::broke:
        case SessionState::Kind::crashed: return 4;
        case SessionState::Kind::done: return 3;
        case SessionState::Kind::running:
        case SessionState::Kind::longRun: return 2;
        case SessionState::Kind::idle: return 1;
    }
    // Reached only for a kind outside the listed enumerators, which then ranks with idle.
    return 1;
}

bool StateMachine::hasBusySession() const {
    return std::any_of(sessions.begin(), sessions.end(), [](const auto& entry) { return entry.second.state.isBusy(); });
}

// An unknown id does nothing, and so does a session that is busy or already idle; any other state
// is reset to idle.
void StateMachine::dismiss(std::string_view id) {
    auto found = sessions.find(std::string(id));
    if (found == sessions.end()) return;
    Session& session = found->second;
    if (session.state.isBusy() || session.state.is(SessionState::Kind::idle)) return;
    // The activity key is taken before the state changes, so reorder gets the key as it was
    // together with the updated session.
    const ActivityKey before = activityKeyOf(session);
    session.state = SessionState::idle();
    reorder(before, session);
}

// One pass over the table. The highest tier wins, and a tie goes to the later last event. Equal
// tiers and times keep whichever came first in table order, because the candidate must be strictly
// later. For example, a done session beats a running one whose event is newer, since tier 3 > 2.
// An empty table gives nothing, and the result is a copy of the winner.
std::optional<Session> StateMachine::focusSession() const {
    const Session* best = nullptr;
    for (const auto& entry : sessions) {
        const Session& candidate = entry.second;
        if (best == nullptr) {
            best = &candidate;
            continue;
        }
        const int candidateTier = tier(candidate.state);
        const int bestTier = tier(best->state);
        if (candidateTier > bestTier ||
            (candidateTier == bestTier && isLater(candidate.lastEventAt, best->lastEventAt))) {
            best = &candidate;
        }
    }
    if (best == nullptr) return std::nullopt;
    return *best;
}

namespace {

/// Whether `session` has a row in the RUNNING list at `now`.
bool hasRunningRow(const Session& session, Instant now, double doneLingers) {
    // Idle sessions never get a row. A done session keeps its row only while fewer than
    // doneLingers seconds have passed since its last event; with 30, one done 20 s ago shows and
    // one done 40 s ago doesn't. Every other state always has a row.
    if (session.state.is(SessionState::Kind::idle)) return false;
    return !session.state.is(SessionState::Kind::done) || now.secondsSince(session.lastEventAt) < doneLingers;
}

}  // namespace

std::size_t StateMachine::runningRowCount(Instant now) const {
    std::size_t count = 0;
    for (const auto& entry : sessions) count += hasRunningRow(entry.second, now, settings.doneLingers) ? 1 : 0;
    return count;
}

std::vector<RunningRow> StateMachine::runningRows(Instant now, std::size_t limit) const {
    // The featured session is chosen from the whole table, not only from rows, so the first row
    // and onScreen agree with what focusSession reports.
    const std::optional<Session> featured = focusSession();
    const std::optional<std::string> featuredID = featured ? std::optional<std::string>(featured->id) : std::nullopt;

    // Each kept session with its place in the table, which breaks the remaining ties as a
    // stable sort would.
    std::vector<std::pair<const Session*, std::size_t>> kept;
    for (const auto& entry : sessions) {
        if (hasRunningRow(entry.second, now, settings.doneLingers)) kept.emplace_back(&entry.second, kept.size());
    }

    // Order: the featured session first, then higher tier, then later last event, then table
    // place. The final place comparison makes no two entries equal, so the unstable partial_sort
    // and sort still give one fixed order.
    const auto before = [&](const std::pair<const Session*, std::size_t>& left,
                            const std::pair<const Session*, std::size_t>& right) {
        const Session* a = left.first;
        const Session* b = right.first;
        const bool aFeatured = featuredID && a->id == *featuredID;
        const bool bFeatured = featuredID && b->id == *featuredID;
        if (aFeatured != bFeatured) return aFeatured;
        const int aTier = tier(a->state);
        const int bTier = tier(b->state);
        if (aTier != bTier) return aTier > bTier;
        if (isLater(a->lastEventAt, b->lastEventAt)) return true;
        if (isLater(b->lastEventAt, a->lastEventAt)) return false;
        return left.second < right.second;
    };
    // With more rows than the limit, only the first `limit` are sorted and the rest are cut off.
    // With 5 kept and a limit of 3, three rows come back; a limit of 0 gives none.
    if (kept.size() > limit) {
        std::partial_sort(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(limit), kept.end(), before);
        kept.resize(limit);
    } else {
        std::sort(kept.begin(), kept.end(), before);
    }

    std::vector<RunningRow> rows;
    rows.reserve(kept.size());
    for (const auto& [session, place] : kept) {
        RunningRow row;
        row.id = session->id;
        row.project = session->project();
        row.title = runTitleOf(*session);
        row.state = session->state;
        // Without a run, the last event time stands in as the start.
        row.startedAt = session->run ? session->run->startedAt : session->lastEventAt;
        // Only a done state carries a duration; other rows leave it as the default.
        if (const auto* done = session->state.as<SessionState::Done>()) row.duration = done->duration;
        row.onScreen = featuredID && session->id == *featuredID;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace quorvel
