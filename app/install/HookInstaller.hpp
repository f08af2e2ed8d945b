#pragma once
// The app's only writer of the agent's settings file. The file is the user's and the agent's
// property, so every edit goes through one careful pipeline: parse strictly and refuse what
// can't be understood, write nothing when nothing changes, keep a dated backup, write a
// temporary file beside it with the same permissions, make sure nobody changed the file in the
// meantime, replace it with one rename, read it back, and put the backup back if the check
// fails. The agent rewrites the file whenever the user changes a setting, so "nobody changed
// it" is the file's identity as read (device, inode, size, times) still holding right before
// the rename and in the rename itself, and the backup goes back only over the app's own
// write: another program's content is never thrown away. A missing file is created 0600, and
// its folder, when that is missing too, 0700; an existing folder or file is never replaced or
// re-moded. Hooks are turned on only for a helper that is installed and whose path the
// agent's UTF-8 file can name. Holds no state between calls.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "kit/engine/QuorvelPaths.hpp"
#include "kit/hooks/HookSettingsEditor.hpp"
#include "kit/hooks/JSONValue.hpp"
#include "platform/Expected.hpp"
#include "platform/files/FileIdentity.hpp"
#include "platform/logging/Logger.hpp"
#include "platform/time/Instant.hpp"

namespace quorvel {

class HookInstaller {
public:
    /// A failure of the installer's own, with its user-facing text.
    struct InstallError {
        std::string errorDescription;
        bool operator==(const InstallError&) const = default;
    };

    /// What an edit fails with: the installer's own error, or the editor's refusal of the
    /// file's shape, passed through as it is.
    struct Failure {
        std::variant<InstallError, HookSettingsEditor::EditError> error;

        /// The text to show the user.
        std::string message() const;
        bool operator==(const Failure&) const = default;
    };

    /// The state of the hooks as the app shows it.
    struct Status {
        enum class Kind { installed, problem, notInstalled };
        Kind kind = Kind::notInstalled;
        bool recording = false;  ///< installed only: entries pass "--capture"
        std::string message;     ///< problem only

        static Status installed(bool recording) { return {Kind::installed, recording, {}}; }
        static Status problem(std::string message) { return {Kind::problem, false, std::move(message)}; }
        static Status notInstalled() { return {}; }

        bool operator==(const Status&) const = default;
    };

    /// The settings as read: the tree (empty object when there is no file) and the file's
    /// bytes (absent when there is no file).
    struct Settings {
        JSONValue tree;
        std::optional<std::string> bytes;
    };

    /// What an edit that worked did.
    enum class EditOutcome {
        unchanged,  ///< the file already was as the transform makes it: nothing written
        written     ///< the file was replaced (or made) and checked
    };

    /// The steps of an edit, in order, each reported once done (see `onStep`).
    enum class EditStep { read, backedUp, temporaryWritten, checked, replaced };

    using Transform = std::function<Expected<JSONValue, HookSettingsEditor::EditError>(const JSONValue&)>;

    /// `clock` dates the backups.
    explicit HookInstaller(QuorvelPaths paths, std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>());

    Expected<Settings, InstallError> readSettings() const;

    /// Turns the hooks on, passing "--capture" to the helper when `recording`, with the events
    /// `agent` knows (as `HookSettingsEditor::hooks`); while the agent isn't known (absent),
    /// with those the entries already there were written for, so turning the hooks on again
    /// drops none of a newer agent's. Refused, with nothing written, when the helper at
    /// `paths.helper()` isn't an executable, non-empty file or its path isn't valid UTF-8.
    /// Logs "Installed hooks" only when the file was written.
    Expected<void, Failure> installHooks(bool recording, const std::optional<AgentVersion>& agent = std::nullopt) const;
    /// Turns the hooks off, leaving every other entry as it was, and logs "Removed hooks".
    Expected<void, Failure> removeHooks() const;
    /// The edit pipeline around one transform of the tree.
    Expected<EditOutcome, Failure> editSettingsFile(const Transform& transform) const;

    /// Installed (and in which mode), not installed, or the reason the file can't be read.
    Status status() const;

    QuorvelPaths paths;
    Logger logger;
    /// Called on the calling thread as each step of an edit is done; where tests have another
    /// program write the file at a chosen moment. Empty in the app.
    std::function<void(EditStep)> onStep;

private:
    struct ReadResult {
        std::string location;  ///< symbolic links resolved
        Settings settings;
        std::optional<files::FileIdentity> identity;  ///< absent when there was no file
    };
    Expected<ReadResult, InstallError> read() const;
    /// The read-back after the rename; `ours` is the file the edit renamed in.
    Expected<void, Failure> checkWritten(const std::string& location, const std::string& newBytes,
                                         const JSONValue& transformed, const files::FileIdentity& ours,
                                         const std::optional<std::string>& backup) const;
    void reach(EditStep step) const {
        if (onStep) onStep(step);
    }

    std::shared_ptr<const Clock> clock_;
};

}  // namespace quorvel
