#include "app/install/HookStatusCache.hpp"

#include <algorithm>
#include <cstdint>
#include <ctime>

#include "platform/files/FileOperations.hpp"

namespace quorvel {

namespace {

/// Changed so lately that a write in the same clock tick could still leave the same times.
bool isRecent(const files::FileIdentity& identity) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t nowNanoseconds = static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    const std::int64_t latest = std::max(identity.modifiedNanoseconds, identity.changedNanoseconds);
    return nowNanoseconds - latest < 1'000'000'000;
}

}  // namespace

HookInstaller::Status HookStatusCache::status(const HookInstaller& installer) {
    Key key;
    key.location = files::resolvingSymlinks(installer.paths.claudeSettings());
    key.identity = files::identityOf(key.location);
    if (key_ && *key_ == key) return status_;
    status_ = installer.status();
    ++reads_;
    // Taken before the read: a change during it makes the next call read again.
    if (key.identity && isRecent(*key.identity)) {
        key_.reset();
    } else {
        key_ = std::move(key);
    }
    return status_;
}

}  // namespace quorvel
