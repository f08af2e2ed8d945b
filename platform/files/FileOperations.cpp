/*
 * Resolves paths through symbolic links one component at a time, creates and copies files through
 * createExclusively so that a failed step leaves nothing behind, reads and sets permission bits,
 * and compares two regular files byte for byte. resolvingSymlinks keeps a queue of pending
 * components and pushes each link target's parts onto its front. copyFile gives its read loop to
 * createExclusively as the fill callback and carries a read error out through a captured variable.
 * haveSameContents keeps both descriptors in OpenFile holders, so they close on any return.
 */
#include "platform/files/FileOperations.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/files/FileDescriptors.hpp"

namespace quorvel::files {
namespace {

// Once more than 40 links have been followed in one resolution, the link is kept as written, and
// so is everything after it.
constexpr int maximumLinkHops = 40;  // as the kernel's own limit before ELOOP

// Splits on '/' and drops empty parts, so "a//b/" yields "a" and "b", and "/" yields nothing.
// atFront inserts the parts, in order, ahead of those already queued; this is how a link's target
// takes the link's place.
void splitComponents(std::string_view path, std::deque<std::string>& into, bool atFront) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    if (atFront) {
        into.insert(into.begin(), parts.begin(), parts.end());
    } else {
        into.insert(into.end(), parts.begin(), parts.end());
    }
}

std::string currentDirectory() {
    std::vector<char> buffer(PATH_MAX);
    // getcwd fails with ERANGE while the buffer is too small, so the buffer doubles from PATH_MAX
    // until the path fits. Any other failure, such as a removed working folder, gives "/".
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return "/";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

}  // namespace

std::string resolvingSymlinks(std::string_view path) {
    std::deque<std::string> pending;
    // A relative path is resolved against the working folder, whose parts are queued ahead of the
    // path's own.
    if (path.empty() || path.front() != '/') splitComponents(currentDirectory(), pending, false);
    splitComponents(path, pending, false);

    std::string resolved;  // "" stands for the root
    bool missing = false;  // past a part that does not exist: the rest is kept as written
    int hops = 0;
    while (!pending.empty()) {
        const std::string part = std::move(pending.front());
        pending.pop_front();
        if (part == ".") continue;
        if (part == "..") {
            if (!missing) {
                const std::size_t slash = resolved.rfind('/');
                // ".." drops the last resolved component. At the root, "" gives npos and "/a"
                // gives 0, and both leave "", so ".." never climbs above the root. Past a missing
                // part, ".." is instead kept as written.
                resolved.erase(slash == std::string::npos ? 0 : slash);
                continue;
            }
        }
        const std::string candidate = resolved + "/" + part;
        if (missing) {
            resolved = candidate;
            continue;
        }
        struct stat status {};
        // lstat, so that a link is seen as a link and not as its target.
        if (::lstat(candidate.c_str(), &status) != 0) {
            missing = true;
            resolved = candidate;
            continue;
        }
        if (!S_ISLNK(status.st_mode)) {
            resolved = candidate;
            continue;
        }
        std::vector<char> target(PATH_MAX);
        ssize_t length = 0;
        // readlink neither terminates nor reports truncation. A length equal to the buffer size
        // may be cut short, so the buffer doubles and the link is read again.
        while ((length = ::readlink(candidate.c_str(), target.data(), target.size())) >= 0 &&
               static_cast<std::size_t>(length) == target.size()) {
            target.resize(target.size() * 2);
        }
        if (length < 0 || ++hops > maximumLinkHops) {
            // Unreadable or looping: keep the link itself; opening it reports the problem.
            missing = true;
            resolved = candidate;
            continue;
        }
        const std::string_view link(target.data(), static_cast<std::size_t>(length));
        // An absolute target restarts at the root. A relative one is resolved from the link's
        // folder, which is what resolved still holds, because the link's own name was never
        // appended.
        if (!link.empty() && link.front() == '/') resolved.clear();
        // For example, /x/l pointing to ../y leaves resolved as "/x" and queues "..", "y" first,
        // which ends at "/y".
        splitComponents(link, pending, true);
    }
    // Resolution ending at the root leaves "", returned as "/".
    return resolved.empty() ? "/" : resolved;
}

bool isNoSuchFile(int code) { return code == ENOENT || code == ENOTDIR; }

Expected<void, FileError> createFile(const std::string& path, std::string_view bytes, mode_t mode) {
    // The fill returns 0 on success, or the errno value that writeAll left.
    return createExclusively(path, mode, [&](int fd) { return writeAll(fd, bytes) ? 0 : errno; });
}

Expected<void, FileError> copyFile(const std::string& source, const std::string& destination,
                                   std::optional<mode_t> mode) {
    const int input = openRetrying(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (input < 0) return fileFailure(errno, source);
    struct stat status {};
    if (::fstat(input, &status) != 0) {
        const int code = errno;
        ::close(input);
        return fileFailure(code, source);
    }
    int readError = 0;
    // Without a mode, the copy takes the source's permission bits, setuid, setgid and sticky
    // included.
    auto copied = createExclusively(destination, mode.value_or(status.st_mode & 07777), [&](int output) {
        std::vector<char> buffer(1 << 16);
        for (;;) {
            const ssize_t count = ::read(input, buffer.data(), buffer.size());
            if (count < 0) {
                if (errno == EINTR) continue;
                // The read error is kept aside, because createExclusively's failure names the
                // destination, and a read failure belongs to the source.
                readError = errno;
                return readError;
            }
            if (count == 0) return 0;
            if (!writeAll(output, std::string_view(buffer.data(), static_cast<std::size_t>(count)))) return errno;
        }
    });
    ::close(input);
    // A failure caused by reading is reported against the source; any other failure keeps the
    // destination's name.
    if (!copied && readError != 0) return fileFailure(readError, source);
    return copied;
}

std::optional<mode_t> permissions(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    // The mask drops the file-type bits from st_mode.
    return status.st_mode & 07777;
}

Expected<void, FileError> setPermissions(const std::string& path, mode_t mode) {
    // chmod follows links, so a link's target gets the bits.
    if (::chmod(path.c_str(), mode & 07777) != 0) return fileFailure(errno, path);
    return {};
}

namespace {

// A descriptor closed when it goes out of scope.
struct OpenFile {
    int fd = -1;
    explicit OpenFile(const std::string& path)
        // Never blocks: a named pipe or a device opens at once and is turned away below.
        : fd(openRetrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)) {}
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
};

// Reads up to `buffer.size()` bytes, going on after short reads; the count read, or -1.
ssize_t readFully(int fd, std::vector<char>& buffer) {
    // Loops until the buffer is full or the file ends, so both files advance in equal pieces and
    // their counts can be compared directly.
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const ssize_t count = ::read(fd, buffer.data() + filled, buffer.size() - filled);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return -1;
        if (count == 0) break;
        filled += static_cast<std::size_t>(count);
    }
    return static_cast<ssize_t>(filled);
}

}  // namespace

bool haveSameContents(const std::string& first, const std::string& second) {
    const OpenFile one(first);
    const OpenFile other(second);
    // A file that can't be opened counts as different.
    if (one.fd < 0 || other.fd < 0) return false;
    struct stat oneStatus {};
    struct stat otherStatus {};
    if (::fstat(one.fd, &oneStatus) != 0 || ::fstat(other.fd, &otherStatus) != 0) return false;
    if (!S_ISREG(oneStatus.st_mode) || !S_ISREG(otherStatus.st_mode)) return false;
    if (oneStatus.st_size != otherStatus.st_size) return false;
    // The same device and inode mean one file, equal without reading.
    if (oneStatus.st_dev == otherStatus.st_dev && oneStatus.st_ino == otherStatus.st_ino) return true;
    // Piece by piece, so neither file is ever held whole, and no further than the first difference.
    constexpr std::size_t pieceSize = 1 << 16;
    std::vector<char> onePiece(pieceSize);
    std::vector<char> otherPiece(pieceSize);
    for (;;) {
        const ssize_t oneCount = readFully(one.fd, onePiece);
        const ssize_t otherCount = readFully(other.fd, otherPiece);
        // A file that changed size under us, or a read error, counts as different.
        if (oneCount < 0 || oneCount != otherCount) return false;
        // Both files ended together with every piece equal.
        if (oneCount == 0) return true;
        if (std::memcmp(onePiece.data(), otherPiece.data(), static_cast<std::size_t>(oneCount)) != 0) return false;
    }
}

}  // namespace quorvel::files
