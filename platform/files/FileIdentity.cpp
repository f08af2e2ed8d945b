/*
 * Turns a stat record into a FileIdentity and reads a whole file together with the identity it had
 * when it was opened. readWithIdentity opens the file, takes fstat, then reads, and closes the
 * descriptor on every path out.
 */
#include "platform/files/FileIdentity.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include "platform/files/FileDescriptors.hpp"

namespace quorvel::files {

namespace {

// Seconds are scaled to nanoseconds in 64 bits, so 2 s and 500 ns give 2'000'000'500; a signed
// 64-bit count covers about 292 years either side of 1970.
std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(time.tv_nsec);
}

}  // namespace

FileIdentity FileIdentity::of(const struct stat& status) {
    return FileIdentity{status.st_dev, status.st_ino, status.st_size, nanoseconds(status.st_mtim),
                        nanoseconds(status.st_ctim)};
}

std::optional<FileIdentity> identityOf(const std::string& path) {
    struct stat status {};
    // stat follows links, so the identity is the final target's; a missing file and an unreadable
    // one both give absent, with no way to tell them apart.
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return FileIdentity::of(status);
}

Expected<IdentifiedFile, FileError> readWithIdentity(const std::string& path) {
    const int fd = openRetrying(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fileFailure(errno, path);
    IdentifiedFile file;
    struct stat status {};
    // fstat on the descriptor describes the file actually opened, even if the path is renamed or
    // replaced right after the open.
    if (::fstat(fd, &status) != 0) {
        // errno is saved before close, which may overwrite it.
        const int code = errno;
        ::close(fd);
        return fileFailure(code, path);
    }
    // Taken before the first byte: a write during the read leaves a later identity that
    // differs from this one.
    file.identity = FileIdentity::of(status);
    if (!readToEnd(fd, file.bytes)) {
        const int code = errno;
        ::close(fd);
        return fileFailure(code, path);
    }
    ::close(fd);
    return file;
}

}  // namespace quorvel::files
