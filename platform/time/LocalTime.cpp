#include "platform/time/LocalTime.hpp"

#include <cmath>
#include <ctime>
#include <limits>

namespace quorvel::LocalTime {
namespace {

// Whole seconds of `instant`, rounded down; absent when time_t cannot hold it.
std::optional<std::time_t> wholeSeconds(Instant instant) {
    const double seconds = std::floor(instant.unixSeconds());
    // Some 30 million years each way: inside time_t, and inside the int years of struct tm.
    constexpr double limit = 1e15;
    if (!std::isfinite(seconds) || seconds < -limit || seconds > limit) return std::nullopt;
    return static_cast<std::time_t>(seconds);
}

std::optional<std::tm> brokenDown(Instant instant) {
    const auto seconds = wholeSeconds(instant);
    if (!seconds) return std::nullopt;
    std::tm local{};
    if (::localtime_r(&*seconds, &local) == nullptr) return std::nullopt;
    return local;
}

}  // namespace

void reload() { ::tzset(); }

std::optional<Reading> at(Instant instant) {
    const auto local = brokenDown(instant);
    if (!local) return std::nullopt;
    return Reading{local->tm_year + 1900, local->tm_yday, local->tm_hour, local->tm_gmtoff};
}

std::optional<Instant> addingDays(Instant instant, int days) {
    auto local = brokenDown(instant);
    if (!local) return std::nullopt;
    const double fraction = instant.unixSeconds() - std::floor(instant.unixSeconds());
    if (days > 0 ? local->tm_mday > std::numeric_limits<int>::max() - days
                 : local->tm_mday < std::numeric_limits<int>::min() - days) {
        return std::nullopt;
    }
    local->tm_mday += days;
    // The offset of the day moved to, not of the day left: mktime works it out.
    local->tm_isdst = -1;
    // mktime gives -1 both for an error and for the second before 1970; tm_wday set to an
    // impossible value tells the two apart, since mktime fills it in only on success.
    local->tm_wday = -1;
    const std::time_t moved = ::mktime(&*local);
    if (local->tm_wday == -1) return std::nullopt;
    return Instant::fromUnixSeconds(static_cast<double>(moved) + fraction);
}

}  // namespace quorvel::LocalTime
