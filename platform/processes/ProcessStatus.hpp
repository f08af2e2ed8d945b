#pragma once
// What the kernel says of a process in /proc/<pid>/stat: its command name, state, parent and
// the moment it started. The start moment tells one process from a later one that was given
// the same number. Plain reads of one short file, no lock; any thread.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace quorvel {

struct ProcessStatus {
    /// The command name as the kernel keeps it: at most 15 bytes, so cut short.
    std::string command;
    /// One letter: R running, S sleeping, D waiting on a device, T stopped, Z a zombie, X dead…
    char state = '?';
    pid_t parent = 0;
    /// When it started, in clock ticks after the machine booted; absent from a stat file
    /// written short (not the kernel's).
    std::optional<std::uint64_t> startTicks;

    /// It has ended and only waits to be reaped (or is being removed): it runs nothing.
    bool ended() const { return state == 'Z' || state == 'X'; }
};

/// `process` as `<procFolder>/<pid>/stat` tells it; absent when there is no such process or
/// the file can't be read or parsed.
std::optional<ProcessStatus> readProcessStatus(pid_t process, const std::string& procFolder = "/proc");

}  // namespace quorvel
