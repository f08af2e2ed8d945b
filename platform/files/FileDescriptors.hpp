#pragma once
// The steps on file descriptors that the file layers share: opening and writing that survive
// interruptions, and creating a new file that is whole or not there at all.
#include <sys/types.h>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Expected.hpp"
#include "platform/files/FileError.hpp"

namespace quorvel::files {

/// The failure for errno `code` at `path`, ready to return.
Unexpected<FileError> fileFailure(int code, std::string path);

/// open(2), tried again while a signal interrupts it; -1 with errno set on failure.
int openRetrying(const char* path, int flags, mode_t mode = 0);

/// Reads from `fd` to its end, appending to `into`, going on after interruptions; false with
/// errno set on failure.
bool readToEnd(int fd, std::string& into);

/// Writes all of `bytes`, going on after short writes and interruptions; false with errno set
/// on failure.
bool writeAll(int fd, std::string_view bytes);

/// Creates a new file at `path` (never replacing one) with `mode` exactly, whatever the umask
/// (or, with `umaskApplies`, `mode` less the process's umask, as open(2) makes any file), lets
/// `fill` write it (returning 0, or the errno value of its failure) and flushes it to disk.
/// When any step fails the file is removed again and the failure names `path`.
Expected<void, FileError> createExclusively(const std::string& path, mode_t mode,
                                            const std::function<int(int fd)>& fill, bool umaskApplies = false);

/// Flushes the folder at `path` itself (its entries: names made, renamed or removed) to disk,
/// never through a link. The failure names `path`: it can't be opened, or the flush failed.
Expected<void, FileError> flushFolder(const std::string& path);

/// Flushes the file `name` of the folder open as `folderFd` to disk, never through a link.
/// A file moved or removed since it was written needs no flush: that counts as done.
Expected<void, FileError> flushFileIn(int folderFd, const std::string& folder, const std::string& name);

}  // namespace quorvel::files
