/*
 * Writes each accepted event as a file of its own in the keeper's folder, under a hidden name that
 * is renamed into place, and queues the name for a background thread that flushes the queued files
 * and then their folder. `keep` runs on the server's thread and `flushLoop` on the keeper's
 * thread; they share `unflushed_` and `ending_` under `mutex_`. `moveKeptEventsIntoSpool` runs
 * only while no keeper writes: it renames the visible `.json` files into the spool and deletes
 * hidden leftovers.
 */
#include "app/intake/EventKeeper.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <vector>

#include "kit/engine/Quorvel.hpp"
#include "kit/engine/SpoolFileFormat.hpp"
#include "platform/SecureRandom.hpp"
#include "platform/files/FileDescriptors.hpp"
#include "platform/files/Files.hpp"
#include "platform/files/OwnFileRead.hpp"
#include "platform/logging/Logger.hpp"

namespace quorvel {
namespace {

// Built on first use and shared by the keeper and by the move into the spool.
const Logger& keeperLog() {
    static const Logger log(std::string(Quorvel::macBundleID), "Spool");
    return log;
}

std::string errnoText(int code, const std::string& path) { return files::fileErrorFromErrno(code, path).message; }

/// The folder at `path`, made 0700 when missing and opened without following a link; -1 with
/// errno set.
int openMadeFolder(const std::string& path) {
    // The error code is copied into errno, so a caller reads this failure the same way as a
    // failure of `openOwnFolder`.
    if (auto made = files::createDirectories(path, 0700); !made) {
        errno = made.error().code;
        return -1;
    }
    return files::openOwnFolder(path);
}

/// The entry names of the folder open as `folderFd`; the descriptor stays open.
std::vector<std::string> entryNames(int folderFd) {
    std::vector<std::string> names;
    // `fdopendir` takes over the duplicate and `closedir` closes it, so `folderFd` stays open; on
    // failure the duplicate is still ours and is closed by hand.
    const int listing = ::dup(folderFd);
    if (listing < 0) return names;
    std::unique_ptr<DIR, int (*)(DIR*)> directory(::fdopendir(listing), closedir);
    if (!directory) {
        ::close(listing);
        return names;
    }
    while (dirent* entry = ::readdir(directory.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    return names;
}

}  // namespace

std::string keptEventsFolder(const QuorvelPaths& paths) { return files::joinPath(paths.appSupport(), "accepted"); }

// A failed open here is not fatal: `keep` tries again for each event.
EventKeeper::EventKeeper(std::string folder, double flushInterval)
    : folder_(std::move(folder)), flushInterval_(flushInterval) {
    open();
    flusher_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "EventKeeper");
        flushLoop();
    });
}

EventKeeper::~EventKeeper() {
    {
        std::lock_guard lock(mutex_);
        // `ending_` is set under the lock so that both waits in `flushLoop` see it.
        ending_ = true;
    }
    wake_.notify_all();
    flusher_.join();
    if (folderFd_ >= 0) ::close(folderFd_);
}

bool EventKeeper::open() {
    // The descriptor is reused until a failed write clears it.
    if (folderFd_ >= 0) return true;
    folderFd_ = openMadeFolder(folder_);
    return folderFd_ >= 0;
}

Expected<std::string, std::string> EventKeeper::keep(HookEvent& event) {
    std::string uuid;
    try {
        uuid = random::makeUuidString();
    } catch (const std::exception&) {
        return unexpected(std::string("no randomness for a file name"));
    }
    // The UUID is given before encoding, so the written JSON carries the same identity as the file
    // name.
    if (!event.eventID) event.eventID = uuid;
    const auto contents = spoolFileContents(event);
    if (!contents) return unexpected("the event doesn't encode: " + contents.error().message);
    const std::string name = spoolFileName(event, uuid);
    const std::string hidden = "." + name;
    // A folder removed or swapped while the app runs is made and opened again once.
    int code = 0;
    // There are at most two attempts. A second one follows only ENOENT, ENOTDIR or ELOOP, after
    // the descriptor is dropped so that `open()` makes the folder again. For example, a deleted
    // folder gives ENOENT, then the folder is recreated and the write succeeds. Other errors, such
    // as a full disk, end the loop.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!open()) {
            code = errno;
            continue;
        }
        // O_EXCL refuses an existing hidden name and O_NOFOLLOW refuses a link there.
        const int fd = ::openat(folderFd_, hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            code = errno;
        } else {
            // `fchmod` sets 0600 whatever the umask did to the mode given to `openat`.
            code = ::fchmod(fd, 0600) == 0 && files::writeAll(fd, *contents) ? 0 : errno;
            if (::close(fd) != 0 && code == 0) code = errno;
            // The rename happens only after a clean write and close, so a visible name only ever
            // holds a whole file.
            if (code == 0 && ::renameat(folderFd_, hidden.c_str(), folderFd_, name.c_str()) != 0) code = errno;
            if (code != 0) ::unlinkat(folderFd_, hidden.c_str(), 0);
        }
        if (code == 0) break;
        if (code != ENOENT && code != ENOTDIR && code != ELOOP) break;
        ::close(folderFd_);
        folderFd_ = -1;
    }
    if (code != 0) return unexpected(errnoText(code, files::joinPath(folder_, name)));
    {
        std::lock_guard lock(mutex_);
        // The name is queued only once the file is in place.
        unflushed_.push_back(name);
    }
    wake_.notify_one();
    return name;
}

void EventKeeper::flushLoop() {
    using Clock = std::chrono::steady_clock;
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(flushInterval_));
    Clock::time_point flushedAt = Clock::now();
    std::unique_lock lock(mutex_);
    while (true) {
        // The first wait sleeps until something is queued. The second waits until one interval
        // after the last flush, unless ending. For example, with 1 s: a flush at 0, then an event
        // at 0.3, gives a flush at 1.0; an event at 5 after a quiet spell is flushed at once.
        wake_.wait(lock, [this] { return !unflushed_.empty() || ending_; });
        // Spaced out: a stream of events costs one round of flushes a second, not one an event.
        wake_.wait_until(lock, flushedAt + interval, [this] { return ending_; });
        if (unflushed_.empty()) return;
        lock.unlock();
        flushKept();
        flushedAt = Clock::now();
        lock.lock();
        // If ending and more names arrived during the flush, the loop runs again to flush them.
        if (ending_ && unflushed_.empty()) return;
    }
}

EventKeeper::Flush EventKeeper::flushKept() {
    Flush flush;
    {
        std::lock_guard lock(mutex_);
        // Swapping takes the whole batch, so `keep` can keep queuing while the flush runs.
        flush.files.swap(unflushed_);
    }
    if (flush.files.empty()) return flush;
    // A folder of its own for the round: the writer may open the keeper's again meanwhile.
    const int fd = files::openOwnFolder(folder_);
    if (fd < 0) {
        flush.failure = errnoText(errno, folder_);
    } else {
        for (const std::string& name : flush.files) {
            // Only the first failure is recorded, but every file is still flushed.
            if (auto flushed = files::flushFileIn(fd, folder_, name); !flushed && !flush.failure) {
                flush.failure = flushed.error().message;
            }
        }
        // Flushing the folder makes the renames durable.
        if (::fsync(fd) != 0 && !flush.failure) flush.failure = errnoText(errno, folder_);
        ::close(fd);
    }
    std::lock_guard lock(mutex_);
    if (flush.failure && !flushFailureSaid_) {
        keeperLog().error("Couldn't flush the kept events to disk (a power cut may lose them): " + *flush.failure);
    }
    // A success clears the flag, so the next failure is logged again.
    flushFailureSaid_ = flush.failure.has_value();
    return flush;
}

std::size_t moveKeptEventsIntoSpool(const std::string& keptFolder, const std::string& spoolFolder) {
    const int keptFd = files::openOwnFolder(keptFolder);
    if (keptFd < 0) {
        // A missing folder means nothing was kept, so it is not logged.
        if (errno != ENOENT) keeperLog().error("Couldn't read the kept events: " + errnoText(errno, keptFolder));
        return 0;
    }
    std::size_t moved = 0;
    std::size_t failed = 0;
    std::string failure;
    const int spoolFd = openMadeFolder(spoolFolder);
    if (spoolFd < 0) {
        failure = errnoText(errno, spoolFolder);
    } else {
        for (const std::string& name : entryNames(keptFd)) {
            // A hidden file is a write the death cut short; its event was never answered 202.
            if (name.starts_with(".")) {
                ::unlinkat(keptFd, name.c_str(), 0);
                continue;
            }
            if (!name.ends_with(".json")) continue;
            if (::renameat(keptFd, name.c_str(), spoolFd, name.c_str()) == 0) {
                ++moved;
            } else if (failed++ == 0) {
                failure = errnoText(errno, files::joinPath(keptFolder, name));
            }
        }
        ::close(spoolFd);
    }
    ::close(keptFd);
    if (!failure.empty()) {
        keeperLog().error("Couldn't move " +
                          (failed > 0 ? std::to_string(failed) + " kept events" : "the kept events") +
                          " into the spool: " + failure);
    }
    if (moved > 0) keeperLog().notice("Moved " + std::to_string(moved) + " accepted events into the spool");
    return moved;
}

}  // namespace quorvel
