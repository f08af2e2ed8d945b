#pragma once
// What the app loses when it is ended: SIGTERM with a backlog of accepted events or in the
// middle of a spool drain, SIGKILL in the middle of a drain. Each starts the app in a
// throw-away home and runtime folder of its own.
#include <optional>
#include <string>

namespace quorvel::bench {

struct TermResult {
    int accepted = 0;
    int lost = 0;
    std::optional<int> exitStatus;
    double exitMilliseconds = 0;
};

/// SIGTERM once `events` failed commands were posted, then a restart that drains what was
/// spooled.
TermResult terminateWithBacklog(const std::string& program, int events);

struct DrainTermResult {
    int left = 0;
    std::optional<int> exitStatus;
    double exitMilliseconds = 0;
    int lostAfterRestart = 0;
};

/// SIGTERM once the drain of `files` spool files is under way, then a restart that drains the
/// rest: every event handled once, in order, leaves the newest fifty in the list.
DrainTermResult terminateDuringDrain(const std::string& program, int files);

struct KillResult {
    int handled = 0;
    int left = 0;
    int lost = 0;
};

/// SIGKILL once the drain of `files` spool files is under way: what was handled, what is
/// still spooled, and what is neither.
KillResult killDuringDrain(const std::string& program, int files);

}  // namespace quorvel::bench
