#pragma once
// The hooks' status as the app shows it, read every few seconds: the settings file is read and
// parsed again only when it is another file or has changed since the last read (its
// identity), so a large file costs nothing at idle. A file changed within the last second is
// read again on the next call too: file times are only as fine as the system's clock tick,
// and a write within the same tick leaves them as they were. One owner, one thread.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "app/install/HookInstaller.hpp"
#include "platform/files/FileIdentity.hpp"
#include "platform/time/Instant.hpp"

namespace quorvel {

class HookStatusCache {
public:
    /// `clock` tells how lately the file changed.
    explicit HookStatusCache(std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>());

    /// `installer.status()`, or the status last read when the file is as it was then.
    HookInstaller::Status status(const HookInstaller& installer);

    /// How many times the file has been read; for the tests.
    std::size_t reads() const { return reads_; }

private:
    struct Key {
        std::string location;  ///< symbolic links resolved
        std::optional<files::FileIdentity> identity;
        bool operator==(const Key&) const = default;
    };
    std::shared_ptr<const Clock> clock_;
    std::optional<Key> key_;
    HookInstaller::Status status_;
    std::size_t reads_ = 0;
};

}  // namespace quorvel
