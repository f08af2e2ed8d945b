#pragma once
// Which file a path names, and in what state: enough to tell, without reading it again,
// that a file was replaced (another inode), written in place (size or times), or had its
// owner or mode changed (change time). Another program's edit always moves at least one of
// them, whatever the size of the file.
#include <sys/stat.h>
#include <sys/types.h>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Expected.hpp"
#include "platform/files/Files.hpp"

namespace quorvel::files {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedNanoseconds = 0;  ///< since 1970
    std::int64_t changedNanoseconds = 0;   ///< since 1970; moves on every rename, chmod, write

    static FileIdentity of(const struct stat& status);

    /// The same file (device and inode), whatever its state.
    bool isSameFile(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
    /// The same file with the same contents, as far as its size and modification time tell;
    /// the change time is left out, since a rename of the file moves it.
    bool isSameContents(const FileIdentity& other) const {
        return isSameFile(other) && size == other.size && modifiedNanoseconds == other.modifiedNanoseconds;
    }
    bool operator==(const FileIdentity&) const = default;
};

/// The identity of the file at `path`, following links; absent when nothing is there or it
/// can't be looked at.
std::optional<FileIdentity> identityOf(const std::string& path);

/// A whole file and the identity it had when it was opened. A writer that changes it while
/// it is read changes its identity too, so a later check of the identity catches that.
struct IdentifiedFile {
    std::string bytes;
    FileIdentity identity;
};

/// Reads the whole file at `path` (following links) with its identity.
Expected<IdentifiedFile, FileError> readWithIdentity(const std::string& path);

}  // namespace quorvel::files
