#include "platform/files/GuardedReplace.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

#include "platform/files/FileDescriptors.hpp"

namespace quorvel::files {

namespace {

/// The file system (or the kernel) doesn't know the flag.
bool isUnsupported(int code) { return code == EINVAL || code == ENOSYS || code == ENOTSUP || code == EOPNOTSUPP; }

bool nothingAt(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) != 0 && errno == ENOENT;
}

Expected<ReplaceOutcome, FileError> renamePlainly(const std::string& temporary, const std::string& target) {
    if (::rename(temporary.c_str(), target.c_str()) != 0) return fileFailure(errno, target);
    return ReplaceOutcome::replaced;
}

}  // namespace

Expected<ReplaceOutcome, FileError> replaceIfUnchanged(const std::string& temporary, const std::string& target,
                                                       const std::optional<FileIdentity>& expected) {
    if (!expected) {
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            return ReplaceOutcome::replaced;
        }
        const int code = errno;
        if (code == EEXIST) return ReplaceOutcome::changed;
        if (!isUnsupported(code)) return fileFailure(code, target);
        if (!nothingAt(target)) return ReplaceOutcome::changed;
        return renamePlainly(temporary, target);
    }

    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
        const int code = errno;
        if (code == ENOENT) return ReplaceOutcome::changed;  // the target was taken away
        if (!isUnsupported(code)) return fileFailure(code, target);
        const auto current = identityOf(target);
        if (!current || !current->isSameContents(*expected)) return ReplaceOutcome::changed;
        return renamePlainly(temporary, target);
    }
    // The temporary name now holds the file that was the target an instant ago.
    const auto displaced = identityOf(temporary);
    if (displaced && displaced->isSameContents(*expected)) {
        ::unlink(temporary.c_str());  // the old file; the backup keeps its bytes
        return ReplaceOutcome::replaced;
    }
    // Another program's file: it goes back, and ours back to the temporary name.
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
        (void)::rename(temporary.c_str(), target.c_str());
    }
    return ReplaceOutcome::changed;
}

bool removeIfStill(const std::string& path, const FileIdentity& ours) {
    // Taken aside first, so that the file removed is the one looked at.
    std::string aside = path + ".quorvel-removing";
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) != 0) {
        const auto current = identityOf(path);
        return current && current->isSameContents(ours) && ::unlink(path.c_str()) == 0;
    }
    const auto taken = identityOf(aside);
    if (taken && taken->isSameContents(ours)) return ::unlink(aside.c_str()) == 0;
    // Another program's file after all: back where it was, unless yet another took its place.
    (void)::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
    return false;
}

}  // namespace quorvel::files
