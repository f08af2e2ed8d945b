#pragma once
// Every event the server accepts is on disk before its 202 goes out: a file of the spool's
// form ("<receivedAt in whole ms>-<uuid>.json", the event's JSON, 0600) in a folder of its own
// beside the spool, so a process killed at any moment has lost nothing it acknowledged. The
// file stays until what its event produced is saved (the sessions file that names the event
// as applied); then its owner retires it (`removeSpoolFile`, app/intake/SpoolDrain.hpp). Kept
// files are moved into the spool at a quit and, those a dead process left behind, at the next
// start (`moveKeptEventsIntoSpool`), where the drain applies those not applied yet, in the
// order the helper received them, each once.
//
// A file is written whole under a hidden name and renamed into place, but not flushed: a
// process death needs no flush. A power cut loses at most the last second: a thread of the
// keeper's own flushes the files kept since its last flush, and then their folder, at most
// once a second after a file was kept, off the path of the events. Only those: what other
// programs write to the same disk (a build's gigabytes) is theirs to flush.
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kit/engine/HookEvent.hpp"
#include "kit/engine/QuorvelPaths.hpp"
#include "platform/Expected.hpp"

namespace quorvel {

/// appSupport/accepted: where the app keeps the events it accepted until they are applied
/// and saved.
std::string keptEventsFolder(const QuorvelPaths& paths);

class EventKeeper {
public:
    /// The longest a kept file waits to be flushed to the disk, in seconds.
    static constexpr double flushIntervalSeconds = 1;

    /// Keeps events in `folder` (0700, made when missing; never through a link), flushed at
    /// most once in `flushInterval` seconds, the first time that long after the start.
    explicit EventKeeper(std::string folder, double flushInterval = flushIntervalSeconds);
    /// Flushes what was kept since the last flush, and ends the flushing thread.
    ~EventKeeper();
    EventKeeper(const EventKeeper&) = delete;
    EventKeeper& operator=(const EventKeeper&) = delete;

    /// Writes `event` as a file of its own and returns its name; the text that says why not
    /// otherwise (a full disk, the folder gone or replaced by a link). An event without an
    /// identity is given the file's UUID as one, so that it too is applied once however often
    /// its file is read. One caller at a time (the server's thread).
    Expected<std::string, std::string> keep(HookEvent& event);

    const std::string& folder() const { return folder_; }

    /// What one flush covered.
    struct Flush {
        /// The files kept since the flush before, each flushed (a file moved or removed since
        /// needs none), one open at a time; then their folder.
        std::vector<std::string> files;
        /// Why some of it may not be on the disk; logged once until a flush works again.
        std::optional<std::string> failure;
    };
    /// Flushes what was kept since the last flush. The keeper's thread calls it; any thread
    /// may, one at a time.
    Flush flushKept();

private:
    /// The folder, opened (again) when it isn't; false when it can't be.
    bool open();
    void flushLoop();

    std::string folder_;
    double flushInterval_;
    int folderFd_ = -1;

    std::mutex mutex_;
    std::condition_variable wake_;
    /// Names kept since the last flush, oldest first.
    std::vector<std::string> unflushed_;
    /// The last flush failed and said so: the next failure is not said again.
    bool flushFailureSaid_ = false;
    bool ending_ = false;
    std::thread flusher_;
};

/// Moves every kept file of `keptFolder` into `spoolFolder` (made 0700 when missing; neither
/// through a link) under its own name, and removes the hidden files of writes a death cut
/// short. Only while no keeper writes there (before the server starts, after it stopped). How
/// many were moved; failures are logged.
std::size_t moveKeptEventsIntoSpool(const std::string& keptFolder, const std::string& spoolFolder);

}  // namespace quorvel
