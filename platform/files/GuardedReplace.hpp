#pragma once
// Replacing a file that another program may be writing at the same moment, without ever
// throwing that program's write away: the temporary file takes the target's place only while
// the target is still the file the caller read. Where the file system swaps two names in one
// step (Linux's exchanging rename), the file taken out is the one checked, so no write can
// slip in between the check and the rename; elsewhere the check comes right before a plain
// rename, which leaves a window of a few system calls.
#include <optional>
#include <string>

#include "platform/Expected.hpp"
#include "platform/files/FileIdentity.hpp"
#include "platform/files/Files.hpp"

namespace quorvel::files {

enum class ReplaceOutcome {
    replaced,  ///< the temporary file is the target now
    changed,   ///< the target wasn't the expected file: it holds the other writer's file, and
               ///< the temporary file is still there for the caller to remove
};

/// Renames `temporary` onto `target` (both in one folder) while the target is the file of
/// identity `expected`, with the contents it had then; `expected` absent: while no file
/// is there. Fails only when the rename itself fails (the temporary file then stays).
Expected<ReplaceOutcome, FileError> replaceIfUnchanged(const std::string& temporary, const std::string& target,
                                                       const std::optional<FileIdentity>& expected);

/// Removes the file at `path` when it is still the file of identity `ours` (the same file
/// with the same contents); true when it was removed.
bool removeIfStill(const std::string& path, const FileIdentity& ours);

}  // namespace quorvel::files
