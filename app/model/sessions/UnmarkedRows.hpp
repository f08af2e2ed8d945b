#pragma once
// Rows of the FINISHED list whose events no save of the sessions marks applied yet. Until it
// does, such a row is the only sign that its event was applied: had it left the list (the
// cap) before that save, a death would apply the event again from its file and give its alert
// a second time. So the cap passes over these rows, and the list may hold more than its 50
// while the sessions file can't be written; they go once a save marks their events. A row
// without an identity (one of an older build, or of the clock) can't be recognised again
// anyway and counts as marked. Plain value; main thread.
#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/stores/RecentEventIDs.hpp"
#include "kit/engine/FinishedRun.hpp"

namespace quorvel {

class UnmarkedRows {
public:
    /// `row` was just added, for an event no save has marked yet.
    void add(const FinishedRun& row);
    /// The rows of a list loaded at start whose events `marked` (the identities the sessions
    /// file holds) leaves out: a death came between the row's save and its mark.
    void addUnmarked(const std::vector<FinishedRun>& rows, const RecentEventIDs& marked);
    /// A save of the sessions wrote `marked`: the rows of those events may go. With
    /// `everyEventFileRead`, so may the rest: an event whose file was gone by then (one the
    /// disk never took) comes back no more, and its row would otherwise outstay the cap for
    /// good.
    void saved(const RecentEventIDs& marked, bool everyEventFileRead);

    bool holds(const FinishedRun& row) const { return row.eventID && ids_.contains(*row.eventID); }
    std::size_t size() const { return ids_.size(); }

private:
    std::unordered_set<std::string> ids_;
};

/// Drops the oldest rows of `rows` (newest first) that `unmarked` doesn't hold, until at most
/// `cap` rows are left or only held ones remain past it. Whether any went.
bool trimToCap(std::vector<FinishedRun>& rows, std::size_t cap, const UnmarkedRows& unmarked);

}  // namespace quorvel
