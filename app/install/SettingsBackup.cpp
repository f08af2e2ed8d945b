/*
 * Names the dated backups and hidden temporary files kept beside the settings file, and puts a
 * backup back by copying it to a temporary sibling and renaming that over the target. With an
 * identity to guard, the swap is left to files::replaceIfUnchanged, which also reports whether the
 * target had been changed. When the guarded replace or the rename does not take place, the
 * temporary is unlinked.
 */
#include "app/install/SettingsBackup.hpp"

#include <unistd.h>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <exception>

#include "platform/SecureRandom.hpp"
#include "platform/files/FileOperations.hpp"

namespace quorvel {

std::string SettingsBackup::fileName(std::string_view settingsName, Instant at) {
    double seconds = at.unixSeconds();
    if (!std::isfinite(seconds) || seconds < 0 || seconds > 253402300799.0) seconds = 0;  // up to 9999-12-31
    // Whole milliseconds, with a microsecond of slack so that 0.251 stored as 0.25099999...
    // still reads as 251.
    const auto totalMilliseconds = static_cast<long long>(std::floor(seconds * 1000.0 + 1e-3));
    const int milliseconds = static_cast<int>(totalMilliseconds % 1000);
    const auto time = static_cast<std::time_t>(totalMilliseconds / 1000);
    std::tm local{};
    // localtime_r fills this call's own std::tm rather than shared static storage, and the stamp
    // is the local, not the UTC, time.
    localtime_r(&time, &local);
    char stamp[96];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d-%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, milliseconds);
    return std::string(settingsName) + ".quorvel-backup-" + stamp;
}

std::string SettingsBackup::temporaryFileName(std::string_view settingsName) {
    // The leading dot keeps the file out of ordinary listings, and the UUID keeps two restores of
    // the same file from choosing one name.
    return "." + std::string(settingsName) + ".quorvel-" + random::makeUuidString();
}

Expected<files::ReplaceOutcome, files::FileError> SettingsBackup::restore(
    const std::string& backup, const std::string& target, const std::optional<files::FileIdentity>& onlyOver) {
    std::string temporary;
    try {
        // Any exception from building the path is reported as EIO on the target, so callers handle
        // one error type.
        temporary = files::joinPath(files::parentPath(target), temporaryFileName(files::fileName(target)));
    } catch (const std::exception&) {
        return unexpected(files::fileErrorFromErrno(EIO, target));
    }
    if (auto copied = files::copyFile(backup, temporary); !copied) return unexpected(copied.error());
    if (onlyOver) {
        const auto replaced = files::replaceIfUnchanged(temporary, target, onlyOver);
        // On `replaced` the temporary has become the target; otherwise it would be left behind.
        if (!replaced || *replaced == files::ReplaceOutcome::changed) ::unlink(temporary.c_str());
        return replaced;
    }
    // Unguarded: the temporary lies in the target's own folder, so one rename replaces the target
    // atomically.
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return unexpected(files::fileErrorFromErrno(code, target));
    }
    return files::ReplaceOutcome::replaced;
}

}  // namespace quorvel
