/*
 * Reads whole files, creates chains of folders with an exact mode, and writes files atomically
 * through an exclusively created temporary file in the same folder, renamed over the target. Also
 * splits and joins path strings and finds the home folder. writeFileAtomically builds the
 * temporary file's name from fileName, parentPath and joinPath, and relies on rename to replace
 * the target in one step.
 */
#include "platform/files/Files.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/SecureRandom.hpp"
#include "platform/files/FileDescriptors.hpp"

namespace quorvel::files {
namespace {

// Stops at one character, so the root "/" stays "/".
std::string_view withoutTrailingSeparators(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

}  // namespace

Expected<std::string, FileError> readFile(const std::string& path) {
    const int fd = openRetrying(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fileFailure(errno, path);
    std::string contents;
    if (!readToEnd(fd, contents)) {
        const int code = errno;
        ::close(fd);
        return fileFailure(code, path);
    }
    ::close(fd);
    return contents;
}

Expected<void, FileError> createDirectories(const std::string& path, mode_t mode) {
    const std::string_view full = withoutTrailingSeparators(path);
    // Only an empty path gets here: "///" trims to "/", which is not empty.
    if (full.empty()) return fileFailure(ENOENT, path);
    // Every prefix that ends before a separator, then the whole path.
    std::vector<std::string> prefixes;
    // The search starts at index 1, so a leading root slash makes no empty prefix. A slash right
    // after another slash is skipped, so "/a//b" gives "/a", then "/a//b".
    for (std::size_t at = full.find('/', 1); at != std::string_view::npos; at = full.find('/', at + 1)) {
        if (full[at - 1] != '/') prefixes.emplace_back(full.substr(0, at));
    }
    prefixes.emplace_back(full);
    for (const std::string& prefix : prefixes) {
        // Parents come before children, so each mkdir finds its parent in place.
        if (::mkdir(prefix.c_str(), mode) == 0) {
            // mkdir applied the umask; a new folder gets exactly `mode`. The umask only ever
            // removes bits, so the folder was never more open than asked for.
            if (::chmod(prefix.c_str(), mode) != 0) return fileFailure(errno, prefix);
            continue;
        }
        const int code = errno;
        // Only EEXIST is accepted. stat follows links, so a link to a folder counts as a folder,
        // and anything else there gives ENOTDIR.
        if (code != EEXIST) return fileFailure(code, prefix);
        struct stat status {};
        if (::stat(prefix.c_str(), &status) != 0) return fileFailure(errno, prefix);
        if (!S_ISDIR(status.st_mode)) return fileFailure(ENOTDIR, prefix);
    }
    return {};
}

Expected<void, FileError> writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode,
                                              UmaskRule umask) {
    const std::string name = fileName(path);
    // The root gives an empty name, so there is nothing to write.
    if (name.empty() || name == "." || name == "..") return fileFailure(EISDIR, path);
    std::string temporary;
    try {
        temporary = joinPath(parentPath(path), "." + name + "." + random::makeUuidString());
    } catch (const std::exception&) {
        // Any exception while building the name is reported as EIO for the target.
        return fileFailure(EIO, path);
    }

    auto created = createExclusively(
        temporary, mode, [&](int fd) { return writeAll(fd, bytes) ? 0 : errno; }, umask == UmaskRule::applied);
    if (!created) return created;
    // If the rename fails, the temporary file is removed, and the failure names the target.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return fileFailure(code, path);
    }
    return {};
}

std::string parentPath(std::string_view path) {
    path = withoutTrailingSeparators(path);
    const std::size_t slash = path.rfind('/');
    // A bare name has the current folder as its parent; "/a" leaves "", which becomes "/", and
    // "a//b" gives "a".
    if (slash == std::string_view::npos) return ".";
    std::string_view parent = path.substr(0, slash);
    while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
    if (parent.empty()) return "/";
    return std::string(parent);
}

std::string fileName(std::string_view path) {
    path = withoutTrailingSeparators(path);
    if (path == "/") return "";
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string joinPath(std::string_view base, std::string_view relative) {
    // With an empty base, relative is returned unchanged, leading slashes included.
    if (base.empty()) return std::string(relative);
    while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
    while (base.size() > 1 && base.back() == '/') base.remove_suffix(1);
    // A relative part made only of slashes leaves base alone.
    if (relative.empty()) return std::string(base);
    std::string joined(base);
    // A base of "/" already ends in a separator.
    if (joined.back() != '/') joined += '/';
    joined += relative;
    return joined;
}

std::string homeDirectory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf can return -1, meaning no limit is set; 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // ERANGE means the buffer was too small, so it doubles and the lookup is tried again.
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    // With no entry for the user, or an error, the result is "/".
    if (found != nullptr && found->pw_dir != nullptr) return found->pw_dir;
    return "/";
}

}  // namespace quorvel::files
