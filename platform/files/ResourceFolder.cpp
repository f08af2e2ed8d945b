/*
 * Finds the resource folder from where the running executable lies: the folder that `parentPath`
 * gives for the executable is joined with each relative candidate in turn, normalized, and the
 * first that `stat` reports as a folder is returned. `runningInstalled` makes the same check for
 * the installed candidate alone.
 */
#include "platform/files/ResourceFolder.hpp"

#include <sys/stat.h>
#include <array>
#include <filesystem>

#include "platform/files/Files.hpp"
#include "platform/processes/ExecutablePath.hpp"

namespace quorvel::files {

namespace {

constexpr const char* installedFolder = "../share/quorvel";

// `stat` follows links, so a link to a folder counts as a folder; any failure of `stat` gives
// false.
bool isFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

std::optional<std::string> resourceFolderFor(const std::string& executable) {
    if (executable.empty()) return std::nullopt;
    const std::string folder = parentPath(executable);
    // Tried in this order, so an installed layout wins over a build tree; for an executable in
    // `/opt/q/bin`, the first candidate becomes `/opt/q/share/quorvel`.
    constexpr std::array<const char*, 3> candidates{installedFolder, "../resources", "../../resources"};
    for (const char* candidate : candidates) {
        const std::string path = std::filesystem::path(joinPath(folder, candidate)).lexically_normal().string();
        if (isFolder(path)) return path;
    }
    return std::nullopt;
}

std::optional<std::string> resourceFolder() { return resourceFolderFor(executablePath()); }

bool runningInstalled() {
    const std::string executable = executablePath();
    return !executable.empty() && isFolder(joinPath(parentPath(executable), installedFolder));
}

}  // namespace quorvel::files
