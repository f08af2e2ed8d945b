/*
 * POSIX helpers for file descriptors that retry calls interrupted by a signal (EINTR) and turn
 * failures into a FileError naming the path. `createExclusively` makes a new file, fills it
 * through a callback and syncs it, deleting it again on any failure. `flushFolder` and
 * `flushFileIn` sync a folder or one entry in it to disk.
 */
#include "platform/files/FileDescriptors.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace quorvel::files {

Unexpected<FileError> fileFailure(int code, std::string path) {
    return unexpected(fileErrorFromErrno(code, std::move(path)));
}

int openRetrying(const char* path, int flags, mode_t mode) {
    int fd = -1;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool readToEnd(int fd, std::string& into) {
    // On a read error whatever was already read stays appended to `into`.
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (count == 0) return true;
        into.append(buffer, static_cast<std::size_t>(count));
    }
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

Expected<void, FileError> createExclusively(const std::string& path, mode_t mode,
                                            const std::function<int(int fd)>& fill, bool umaskApplies) {
    // O_EXCL makes this fail when the path exists, so an existing file is never touched; only the
    // permission bits of `mode` are passed.
    const int fd = openRetrying(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode & 07777);
    if (fd < 0) return fileFailure(errno, path);
    // Any failure after creation closes and deletes the file, leaving the path absent rather than
    // partly written.
    const auto abandon = [&](int code) {
        ::close(fd);
        ::unlink(path.c_str());
        return fileFailure(code, path);
    };
    // open applied the umask; the file gets exactly `mode` before it holds anything.
    if (!umaskApplies && ::fchmod(fd, mode & 07777) != 0) return abandon(errno);
    // `fill` answers 0 on success or an errno-style code, which becomes the error.
    if (const int code = fill(fd); code != 0) return abandon(code);
    if (::fsync(fd) != 0) return abandon(errno);
    // An interrupted close counts as success.
    if (::close(fd) != 0 && errno != EINTR) {
        const int code = errno;
        ::unlink(path.c_str());
        return fileFailure(code, path);
    }
    return {};
}

Expected<void, FileError> flushFolder(const std::string& path) {
    // O_DIRECTORY and O_NOFOLLOW make this fail unless the path itself is a folder, not a link to
    // one.
    const int fd = openRetrying(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return fileFailure(errno, path);
    const int code = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (code != 0) return fileFailure(code, path);
    return {};
}

Expected<void, FileError> flushFileIn(int folderFd, const std::string& folder, const std::string& name) {
    const std::string path = folder + "/" + name;
    // O_NONBLOCK keeps the open from waiting on a FIFO; a symbolic link fails instead of being
    // followed, and a name already gone counts as flushed.
    const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return {};
        return fileFailure(errno, path);
    }
    const int code = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (code != 0) return fileFailure(code, path);
    return {};
}

}  // namespace quorvel::files
