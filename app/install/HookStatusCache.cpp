#include "app/install/HookStatusCache.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/files/FileOperations.hpp"

namespace quorvel {

namespace {

/// Changed so lately that a write in the same clock tick could still leave the same times.
bool isRecent(const files::FileIdentity& identity, Instant now) {
    const std::int64_t latest = std::max(identity.modifiedNanoseconds, identity.changedNanoseconds);
    return now.unixSeconds() - static_cast<double>(latest) / 1e9 < 1.0;
}

}  // namespace

HookStatusCache::HookStatusCache(std::shared_ptr<const Clock> clock) : clock_(std::move(clock)) {}

HookInstaller::Status HookStatusCache::status(const HookInstaller& installer) {
    Key key;
    key.location = files::resolvingSymlinks(installer.paths.claudeSettings());
    key.identity = files::identityOf(key.location);
    if (key_ && *key_ == key) return status_;
    status_ = installer.status();
    ++reads_;
    // Taken before the read: a change during it makes the next call read again.
    if (key.identity && isRecent(*key.identity, clock_->now())) {
        key_.reset();
    } else {
        key_ = std::move(key);
    }
    return status_;
}

}  // namespace quorvel
