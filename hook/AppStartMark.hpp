#pragma once
// On a busy machine a copy of the app takes seconds to load far enough to take its lock, and
// a helper that found nothing answering meanwhile would start yet another copy, which could
// only find the first and end. So a helper that starts a copy leaves a mark beside the lock
// naming the process it started, with the boot clock when it did; a later helper on its way to
// a start leaves its event in the spool for that copy instead, which drains it once it runs.
// The mark holds only while it is younger than `appStartMarkSeconds` and the very process it
// names still runs (its start moment is in the mark, so a later process given the same number
// is not taken for it): a copy that died never keeps the app from starting, and one that hangs
// only for that long. Two helpers on the way at once agree through an flock on the mark's
// file, held only while a copy is being started: the one that can't have it leaves the start
// to the one that has it. A mark that can't be opened, read or trusted (a link, another
// user's file, a linked folder) is no mark: the helper starts the app as it would without one.
// Touched only on the way to a start, never while the app answers.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/processes/ProcessStatus.hpp"
#include "platform/time/BootClock.hpp"

namespace quorvel {

/// How long a started copy is given to take its lock before a later helper starts another:
/// far more than a copy takes on a quiet machine (a tenth of a second), time enough on one
/// loaded many times over.
inline constexpr double appStartMarkSeconds = 10;

/// The copy a helper started: which process, and when.
struct AppStartMark {
    pid_t process = 0;
    /// The process's start, in clock ticks after boot (as the kernel tells it).
    std::uint64_t processStart = 0;
    /// The boot clock when the helper started it.
    BootStamp started;

    /// {"pid":N,"processStart":N,"bootSeconds":S,"bootID":"…"}
    std::string encoded() const;
    /// Absent for anything but what `encoded` writes.
    static std::optional<AppStartMark> decode(std::string_view text);

    /// Whether the copy is still on its way at `now`: the same boot, less than
    /// `appStartMarkSeconds` since (never a time ahead of now), and `running` (the marked
    /// process as it is now, absent when gone) is that very process, not ended.
    bool onItsWay(const BootStamp& now, const std::optional<ProcessStatus>& running) const;
};

/// The mark file held for one helper's way to a start. Not copyable; one thread.
class AppStartClaim {
public:
    /// Opens the mark at `path` (created 0600 when missing, never through a link, nor when its
    /// folder `folder` is one) and takes its lock without waiting.
    AppStartClaim(const std::string& folder, const std::string& path);
    /// Lets the lock go.
    ~AppStartClaim();
    AppStartClaim(const AppStartClaim&) = delete;
    AppStartClaim& operator=(const AppStartClaim&) = delete;

    /// What this helper's start would wait on, as the end of a log line ("the copy another
    /// helper is starting", "the copy started 0.4 s ago (pid 123)"); absent when it is to
    /// start the app. `now` absent: no mark can be judged, so none holds.
    std::optional<std::string> startUnderWay(const std::optional<BootStamp>& now) const;

    /// Marks `process` as started at `now` (nothing when the mark couldn't be had).
    void markStarted(pid_t process, const std::optional<BootStamp>& now) const;

private:
    int descriptor_ = -1;
    /// Another helper holds the lock: it is starting a copy at this moment.
    bool heldByAnother_ = false;
};

}  // namespace quorvel
