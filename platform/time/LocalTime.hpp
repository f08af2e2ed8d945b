#pragma once
// The local time the C library keeps (localtime_r and mktime after tzset): whatever form TZ
// takes (a zone's name, a zone file's path, a POSIX rule such as "IST-5:30" or
// "EST5EDT,M3.2.0,M11.1.0"), else /etc/localtime. The user's times, day groups and quiet hours
// are read here, so that they agree with every other local time the process writes, such as
// the names of backups. Any thread; `LocalTime::reload` is the only call that reads TZ anew.
#include <optional>

#include "platform/time/Instant.hpp"

namespace quorvel::LocalTime {

/// A wall-clock reading in local time.
struct Reading {
    int year = 0;
    /// 0-365.
    int dayOfYear = 0;
    /// 0-23.
    int hour = 0;
    /// Seconds east of UTC in force at that instant.
    long utcOffsetSeconds = 0;
};

/// Reads TZ and the zone files again (tzset), for a change of the user's zone.
void reload();

/// `instant` in local time; absent for an instant the C library cannot hold (NaN, infinite,
/// out of range).
std::optional<Reading> at(Instant instant);

/// `instant` moved by whole local days, the wall-clock time kept (where a change of the
/// clocks skips it, the time the C library normalises it to); absent when it cannot compute it.
std::optional<Instant> addingDays(Instant instant, int days);

}  // namespace quorvel::LocalTime
