/*
 * Tracks the event identities whose FINISHED rows no save has marked yet, and trims the list to
 * its cap while sparing rows whose identities it holds.
 */
#include "app/model/sessions/UnmarkedRows.hpp"

namespace quorvel {

void UnmarkedRows::add(const FinishedRun& row) {
    if (row.eventID) ids_.insert(*row.eventID);
}

void UnmarkedRows::addUnmarked(const std::vector<FinishedRun>& rows, const RecentEventIDs& marked) {
    for (const FinishedRun& row : rows) {
        if (row.eventID && !marked.contains(*row.eventID)) ids_.insert(*row.eventID);
    }
}

void UnmarkedRows::saved(const RecentEventIDs& marked, bool everyEventFileRead) {
    if (everyEventFileRead) {
        ids_.clear();
        return;
    }
    std::erase_if(ids_, [&](const std::string& id) { return marked.contains(id); });
}

bool trimToCap(std::vector<FinishedRun>& rows, std::size_t cap, const UnmarkedRows& unmarked) {
    // Example: 53 rows, cap 50, the oldest row held. Excess is 3, so the oldest row is passed over
    // and the three rows before it go, leaving 50.
    std::size_t excess = rows.size() > cap ? rows.size() - cap : 0;
    const std::size_t before = rows.size();
    // From the oldest end, only as many as take the list back to its cap; the order stays.
    for (auto row = rows.end(); row != rows.begin() && excess > 0;) {
        --row;
        if (unmarked.holds(*row)) continue;
        // erase returns the position after the removed row, and the next turn steps back from
        // there.
        row = rows.erase(row);
        --excess;
    }
    return rows.size() != before;
}

}  // namespace quorvel
