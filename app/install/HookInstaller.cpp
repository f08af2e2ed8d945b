#include "app/install/HookInstaller.hpp"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <exception>

#include "app/install/SettingsBackup.hpp"
#include "kit/engine/Quorvel.hpp"
#include "platform/files/FileOperations.hpp"
#include "platform/files/Files.hpp"
#include "platform/files/GuardedReplace.hpp"
#include "platform/text/UnicodeText.hpp"

namespace quorvel {

namespace {

constexpr mode_t privateFileMode = 0600;
constexpr mode_t privateFolderMode = 0700;

HookInstaller::Failure installFailure(std::string text) {
    return HookInstaller::Failure{HookInstaller::InstallError{std::move(text)}};
}

/// The system's text for an error number, without a path.
std::string systemDescription(int code) { return files::fileErrorFromErrno(code, "").message; }

/// The file's bytes, or absent when it is missing or can't be read.
std::optional<std::string> currentBytes(const std::string& location) {
    auto bytes = files::readFile(location);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

HookInstaller::Failure changedMeanwhile() {
    return installFailure("settings.json changed while Quorvel was editing it, so nothing was changed. Try again.");
}

/// `path` with each byte that isn't part of valid UTF-8 written as \xNN.
std::string showingInvalidBytes(std::string_view path) {
    std::string shown;
    std::size_t at = 0;
    while (at < path.size()) {
        const auto lead = static_cast<unsigned char>(path[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        const std::string_view piece = path.substr(at, length);
        if (piece.size() == length && text::isValidUtf8(piece)) {
            shown += piece;
            at += length;
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", lead);
        shown += escaped;
        ++at;
    }
    return shown;
}

/// Why the agent couldn't run the helper at `helper`; absent when it can.
std::optional<std::string> helperProblem(const std::string& helper) {
    struct stat status {};
    if (::stat(helper.c_str(), &status) != 0) return systemDescription(errno);
    if (!S_ISREG(status.st_mode)) return "it isn't a file";
    if (status.st_size == 0) return "it is empty";
    if (::access(helper.c_str(), X_OK) != 0) return "it can't be run: " + systemDescription(errno);
    return std::nullopt;
}

}  // namespace

std::string HookInstaller::Failure::message() const {
    if (const auto* own = std::get_if<InstallError>(&error)) return own->errorDescription;
    return std::get<HookSettingsEditor::EditError>(error).message();
}

HookInstaller::HookInstaller(QuorvelPaths paths, std::shared_ptr<const Clock> clock)
    : paths(std::move(paths)), logger(Quorvel::macBundleID, "HookInstaller"), clock_(std::move(clock)) {}

Expected<HookInstaller::ReadResult, HookInstaller::InstallError> HookInstaller::read() const {
    // A linked settings file is edited at its target, and the link itself stays.
    ReadResult result{files::resolvingSymlinks(paths.claudeSettings()), Settings{JSONValue::object(), std::nullopt},
                      std::nullopt};
    auto file = files::readWithIdentity(result.location);
    if (!file) {
        if (files::isNoSuchFile(file.error().code)) return result;
        return unexpected(
            InstallError{"Couldn't read " + result.location + ": " + systemDescription(file.error().code)});
    }
    auto tree = JSONValue::parse(file->bytes);
    if (!tree) {
        return unexpected(InstallError{"Claude Code's settings file isn't valid JSON, so Quorvel won't change it. " +
                                       tree.error().description()});
    }
    result.settings = Settings{std::move(*tree), std::move(file->bytes)};
    result.identity = file->identity;
    return result;
}

Expected<HookInstaller::Settings, HookInstaller::InstallError> HookInstaller::readSettings() const {
    auto result = read();
    if (!result) return unexpected(result.error());
    return std::move(result->settings);
}

Expected<void, HookInstaller::Failure> HookInstaller::installHooks(bool recording,
                                                                   const std::optional<AgentVersion>& agent) const {
    const std::string helperPath = paths.helper();
    const std::vector<std::string> arguments =
        recording ? std::vector<std::string>{"--capture"} : std::vector<std::string>{};
    // The agent reads its settings as UTF-8: a path with another byte can't be named there,
    // and a repaired one would name a program that doesn't exist.
    if (!text::isValidUtf8(helperPath)) {
        return unexpected(
            installFailure("The hook helper's path " + showingInvalidBytes(helperPath) +
                           " isn't valid UTF-8 (the home folder's name has a byte that isn't), and Claude "
                           "Code reads its settings as UTF-8, so Quorvel didn't turn on the hooks."));
    }
    if (const auto problem = helperProblem(helperPath)) {
        return unexpected(installFailure("The hook helper isn't installed at " + helperPath + " (" + *problem +
                                         "), so Quorvel didn't turn on the hooks."));
    }
    auto result = editSettingsFile([&](const JSONValue& tree) {
        return HookSettingsEditor::install(tree, helperPath, arguments,
                                           agent ? agent : HookSettingsEditor::installedFor(tree));
    });
    if (!result) return unexpected(result.error());
    if (*result == EditOutcome::written) {
        logger.info(std::string("Installed hooks (recording: ") + (recording ? "true" : "false") + ")");
    }
    return {};
}

Expected<void, HookInstaller::Failure> HookInstaller::removeHooks() const {
    auto result = editSettingsFile([](const JSONValue& tree) { return HookSettingsEditor::uninstall(tree); });
    if (!result) return unexpected(result.error());
    logger.info("Removed hooks");
    return {};
}

Expected<HookInstaller::EditOutcome, HookInstaller::Failure> HookInstaller::editSettingsFile(
    const Transform& transform) const {
    auto read = this->read();
    if (!read) return unexpected(Failure{read.error()});
    reach(EditStep::read);
    const std::string& location = read->location;
    const std::optional<std::string>& oldBytes = read->settings.bytes;
    const bool existed = oldBytes.has_value();

    auto transformed = transform(read->settings.tree);
    if (!transformed) return unexpected(Failure{transformed.error()});

    // A file without a final line break stays without one; a new file gets one.
    std::string newBytes = transformed->formatted("  ");
    if (!existed || (!oldBytes->empty() && oldBytes->back() == '\n')) newBytes += '\n';
    if (existed && newBytes == *oldBytes) return EditOutcome::unchanged;

    const mode_t mode = existed ? files::permissions(location).value_or(privateFileMode) : privateFileMode;
    const std::string folder = files::parentPath(location);
    const std::string name = files::fileName(location);

    std::optional<std::string> backup;
    if (existed) {
        backup = files::joinPath(folder, SettingsBackup::fileName(name, clock_->now()));
        // The backup keeps the file's permissions: a private file stays private in its copy.
        if (auto copied = files::copyFile(location, *backup, mode); !copied) {
            return unexpected(installFailure("Couldn't back up settings.json, so nothing was changed. " +
                                             systemDescription(copied.error().code)));
        }
        logger.info("Backed up settings to " + *backup);
        reach(EditStep::backedUp);
    }

    // Someone who has never run the agent has no folder for its settings yet. It is made
    // private, as the agent makes it; a folder that is there is left exactly as it is.
    if (!existed) {
        if (::mkdir(folder.c_str(), privateFolderMode) == 0) {
            // mkdir applied the umask, which only ever removes bits.
            (void)::chmod(folder.c_str(), privateFolderMode);
            logger.info("Created " + folder);
        } else if (const int code = errno; code != EEXIST) {
            return unexpected(installFailure("Couldn't create the folder " + folder + " (" + systemDescription(code) +
                                             "), so nothing was changed."));
        }
    }

    std::string temporary;
    bool created = false;
    try {
        temporary = files::joinPath(folder, SettingsBackup::temporaryFileName(name));
        created = files::createFile(temporary, newBytes, mode).hasValue();
    } catch (const std::exception&) {
        created = false;  // no random identifier for the name
    }
    const auto ours = created ? files::identityOf(temporary) : std::nullopt;
    if (!ours) {
        if (created) ::unlink(temporary.c_str());
        return unexpected(
            installFailure("Couldn't write a temporary file next to settings.json, so nothing was changed."));
    }
    reach(EditStep::temporaryWritten);

    // The agent or the user may have written the file while we worked. A file replaced or
    // written since the read has another identity, however big it is and however quick the
    // writer; the bytes are compared too, for a file system that keeps coarse times.
    if (files::identityOf(location) != read->identity || currentBytes(location) != oldBytes) {
        ::unlink(temporary.c_str());
        return unexpected(changedMeanwhile());
    }
    reach(EditStep::checked);

    const auto replaced = files::replaceIfUnchanged(temporary, location, read->identity);
    if (!replaced) {
        ::unlink(temporary.c_str());
        return unexpected(installFailure("Couldn't replace settings.json (" + systemDescription(replaced.error().code) +
                                         "), so nothing was changed."));
    }
    if (*replaced == files::ReplaceOutcome::changed) {
        ::unlink(temporary.c_str());
        return unexpected(changedMeanwhile());
    }
    reach(EditStep::replaced);

    if (auto checked = checkWritten(location, newBytes, *transformed, *ours, backup); !checked) {
        return unexpected(checked.error());
    }
    return EditOutcome::written;
}

Expected<void, HookInstaller::Failure> HookInstaller::checkWritten(const std::string& location,
                                                                   const std::string& newBytes,
                                                                   const JSONValue& transformed,
                                                                   const files::FileIdentity& ours,
                                                                   const std::optional<std::string>& backup) const {
    auto written = files::readWithIdentity(location);
    bool checksOut = written && written->bytes == newBytes;
    if (checksOut) {
        const auto reparsed = JSONValue::parse(written->bytes);
        checksOut = reparsed && *reparsed == transformed;
    }
    if (checksOut) return {};

    // Only our own file is put right: a file another program wrote after ours (in its place,
    // or into it) is theirs.
    if (!written || !written->identity.isSameContents(ours)) return unexpected(changedMeanwhile());

    logger.error("Validation failed after writing settings; restoring backup");
    if (!backup) {
        const bool removed = files::removeIfStill(location, ours);
        return unexpected(
            installFailure(removed ? "The settings file didn't check out after writing, so Quorvel removed it again."
                                   : "The settings file didn't check out after writing."));
    }
    const auto restored = SettingsBackup::restore(*backup, location, ours);
    if (!restored) {
        return unexpected(
            installFailure("The settings file didn't check out after writing, and Quorvel couldn't put "
                           "the backup back (" +
                           restored.error().message + "). The backup is " + *backup + "."));
    }
    if (*restored == files::ReplaceOutcome::changed) return unexpected(changedMeanwhile());
    return unexpected(
        installFailure("The settings file didn't check out after writing, so Quorvel put the backup back."));
}

HookInstaller::Status HookInstaller::status() const {
    const auto settings = readSettings();
    if (!settings) return Status::problem(settings.error().errorDescription);
    if (!HookSettingsEditor::isInstalled(settings->tree)) return Status::notInstalled();
    bool recording = false;
    for (const auto& argument : HookSettingsEditor::installedArguments(settings->tree)) {
        if (argument == "--capture") recording = true;
    }
    return Status::installed(recording);
}

}  // namespace quorvel
