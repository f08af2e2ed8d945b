/*
 * Keeps the start mark in a file beside the app's lock. A helper opens the file and takes its
 * flock without waiting, then reads any mark to judge whether a copy started earlier is still on
 * its way. After starting a copy, it overwrites the file with that process's number, start ticks
 * and boot stamp. The lock lasts as long as the AppStartClaim, so a second helper that can't take
 * it leaves the start to the holder. A file that can't be opened or trusted leaves the claim
 * without a descriptor, so no mark is read or written.
 */
#include "hook/AppStartMark.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "platform/files/SymbolicLink.hpp"
#include "platform/json/JsonCoding.hpp"

namespace quorvel {
namespace {

// No mark of ours comes near this.
constexpr std::size_t markMaxBytes = 512;

}  // namespace

std::string AppStartMark::encoded() const {
    json::Json object = json::Json::object();
    object["pid"] = static_cast<std::int64_t>(process);
    object["processStart"] = static_cast<std::int64_t>(processStart);
    object["bootSeconds"] = started.seconds;
    object["bootID"] = started.bootID;
    return json::dump(object);
}

std::optional<AppStartMark> AppStartMark::decode(std::string_view text) {
    try {
        const json::Json object = json::requireObject(json::parse(text));
        const std::int64_t process = json::requireInt(object, "pid");
        const std::int64_t processStart = json::requireInt(object, "processStart");
        // Rejects a zero or negative pid, a pid beyond pid_t's range and negative start ticks, so
        // the casts below can't wrap.
        if (process <= 0 || process > INT32_MAX || processStart < 0) return std::nullopt;
        return AppStartMark{
            static_cast<pid_t>(process), static_cast<std::uint64_t>(processStart),
            BootStamp{json::requireDouble(object, "bootSeconds"), json::requireString(object, "bootID")}};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool AppStartMark::onItsWay(const BootStamp& now, const std::optional<ProcessStatus>& running) const {
    if (now.bootID != started.bootID) return false;
    const double age = now.seconds - started.seconds;
    // The negated form also rejects a NaN age. For example, a mark at 12.0 s read at 15.5 s gives
    // 3.5 and holds, while a mark ahead of now fails.
    if (!(age >= 0 && age < appStartMarkSeconds)) return false;
    // Matching start ticks tell the marked process from a later one given the same pid.
    return running && !running->ended() && running->startTicks == processStart;
}

AppStartClaim::AppStartClaim(const std::string& folder, const std::string& path) {
    // Whoever put a link there chooses where the mark would go: there is none then.
    if (files::isSymbolicLink(folder)) return;
    // O_NOFOLLOW refuses a link at the path itself, and the fstat check below rejects anything but
    // a regular file owned by this user.
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (descriptor < 0) return;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
        ::close(descriptor);
        return;
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        // Only EWOULDBLOCK means another helper holds the lock. Any other failure leaves the claim
        // empty and lets the start go ahead.
        heldByAnother_ = errno == EWOULDBLOCK;
        ::close(descriptor);
        return;
    }
    descriptor_ = descriptor;
}

AppStartClaim::~AppStartClaim() {
    // Closing lets the lock go.
    if (descriptor_ >= 0) ::close(descriptor_);
}

std::optional<std::string> AppStartClaim::startUnderWay(const std::optional<BootStamp>& now) const {
    if (heldByAnother_) return "the copy another helper is starting";
    if (descriptor_ < 0 || !now) return std::nullopt;
    std::array<char, markMaxBytes> buffer{};
    // A mark longer than the buffer is cut short and then fails to decode, so it counts as no
    // mark.
    const ssize_t count = ::pread(descriptor_, buffer.data(), buffer.size(), 0);
    if (count <= 0) return std::nullopt;
    const std::optional<AppStartMark> mark =
        AppStartMark::decode(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
    if (!mark || !mark->onItsWay(*now, readProcessStatus(mark->process))) return std::nullopt;
    char text[96];
    std::snprintf(text, sizeof text, "the copy started %.1f s ago (pid %d)", now->seconds - mark->started.seconds,
                  static_cast<int>(mark->process));
    return std::string(text);
}

void AppStartClaim::markStarted(pid_t process, const std::optional<BootStamp>& now) const {
    if (descriptor_ < 0 || !now) return;
    // Its start moment tells it from a later process given the same number; without it there
    // is no mark to trust.
    const std::optional<ProcessStatus> status = readProcessStatus(process);
    if (!status || !status->startTicks) return;
    const std::string text = AppStartMark{process, *status->startTicks, *now}.encoded();
    // Truncating first drops a longer old mark, so none of its tail follows the new text.
    if (::ftruncate(descriptor_, 0) != 0) return;
    (void)::pwrite(descriptor_, text.data(), text.size(), 0);
}

}  // namespace quorvel
