/*
 * Builds, encodes and decodes the snapshot of both lists sent to the phone. build trims and strips
 * the finished runs, while encode and decode write and read the three keys "running", "finished"
 * and "updatedAt". decode fails on a missing or mistyped key and takes the arrays as they come,
 * with no limit applied.
 */
#include "kit/engine/ListMirror.hpp"

#include <algorithm>

namespace quorvel {

ListMirror ListMirror::build(std::vector<RunningRow> running, const std::vector<FinishedRun>& finished,
                             Instant updatedAt) {
    ListMirror mirror{std::move(running), {}, updatedAt};
    // Keeps at most finishedLimit runs from the front: 75 finished runs give the first 60, and 10
    // give all 10.
    const std::size_t kept = std::min(finished.size(), finishedLimit);
    mirror.finished.assign(finished.begin(), finished.begin() + static_cast<std::ptrdiff_t>(kept));
    // Clears log and eventID on the mirror's copies only; the caller's list, taken by const
    // reference, keeps them.
    for (FinishedRun& run : mirror.finished) {
        run.log.reset();
        run.eventID.reset();
    }
    return mirror;
}

ListMirror ListMirror::decode(const json::Json& value) {
    const json::Json& object = json::requireObject(value, "ListMirror");
    ListMirror mirror;
    for (const json::Json& row : json::requireArray(object, "running"))
        mirror.running.push_back(RunningRow::decode(row));
    for (const json::Json& run : json::requireArray(object, "finished"))
        mirror.finished.push_back(FinishedRun::decode(run));
    mirror.updatedAt = json::requireReferenceDate(object, "updatedAt");
    return mirror;
}

json::Json ListMirror::encode() const {
    json::Json object = json::Json::object();
    json::Json rows = json::Json::array();
    for (const RunningRow& row : running) rows.push_back(row.encode());
    json::Json runs = json::Json::array();
    for (const FinishedRun& run : finished) runs.push_back(run.encode());
    object["running"] = std::move(rows);
    object["finished"] = std::move(runs);
    object["updatedAt"] = json::referenceDate(updatedAt);
    return object;
}

}  // namespace quorvel
