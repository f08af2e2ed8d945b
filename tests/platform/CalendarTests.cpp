/*
 * Checks that a Calendar built from a calendar identifier, a zone name and a locale answers hour,
 * same-day, day-adding and formatting questions in its own zone. The cases cover a daylight saving
 * jump, instants it cannot hold, several calendars used in turn, and the user's zone read from TZ
 * in each form the C library accepts.
 */
#include "platform/time/Calendar.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "tests/support/ScopedEnvironmentVariable.hpp"

namespace quorvel {
namespace {

// 2024-03-31 00:30 in Berlin (CET, UTC+1); clocks jump from 02:00 to 03:00 that night.
const Instant beforeSpringForward = Instant::fromUnixSeconds(1711841400);
const Calendar berlin{"gregorian", "Europe/Berlin", "en_GB"};

// The same instant is hour 0 in Berlin but hour 23 of the day before in UTC. From 00:30 CET, 22
// real hours later is 23:30 CEST, still 31 March. 23.5 hours later is 01:00 on 1 April, because
// that night is an hour short.
TEST(Calendar, DaysAndHoursAreTakenInTheGivenZone) {
    EXPECT_EQ(berlin.hourOfDay(beforeSpringForward), 0);
    EXPECT_EQ((Calendar{"gregorian", "UTC", "en_GB"}.hourOfDay(beforeSpringForward)), 23);
    EXPECT_TRUE(berlin.isSameDay(beforeSpringForward, beforeSpringForward.adding(22 * 3600.0)));
    EXPECT_FALSE(berlin.isSameDay(beforeSpringForward, beforeSpringForward.adding(23.5 * 3600.0)));
}

// One calendar day after 00:30 on the night of the jump is 00:30 the next day, only 23 real hours
// later. Adding days keeps the wall clock rather than adding a fixed count of seconds.
TEST(Calendar, AddingDaysKeepsTheWallClockAcrossDaylightSaving) {
    const auto next = berlin.addingDays(beforeSpringForward, 1);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->secondsSince(beforeSpringForward), 23 * 3600.0);
    EXPECT_EQ(berlin.hourOfDay(*next), 0);
}

// NaN and infinite instants give false or an empty result from each query, and an empty string
// from format. The last check shows the same skeleton works for an ordinary instant.
TEST(Calendar, InstantsItCannotHoldGiveNothing) {
    const Instant nan = Instant::fromUnixSeconds(std::numeric_limits<double>::quiet_NaN());
    const Instant infinite = Instant::fromUnixSeconds(std::numeric_limits<double>::infinity());
    EXPECT_FALSE(berlin.isSameDay(nan, nan));
    EXPECT_FALSE(berlin.hourOfDay(infinite));
    EXPECT_FALSE(berlin.addingDays(nan, 1));
    EXPECT_EQ(berlin.format(infinite, "EEEdMMM"), "");
    EXPECT_EQ(berlin.format(beforeSpringForward, "EEEdMMM"), "Sun, 31 Mar");
}

TEST(Calendar, CalendarsOfOtherZonesAndLocalesAskedInTurnKeepTheirOwnAnswers) {
    // Each calendar value has its own kept ICU objects: asking one must never answer for another.
    const Calendar tokyo{"gregorian", "Asia/Tokyo", "en_US"};
    const Calendar german{"gregorian", "Europe/Berlin", "de_DE"};
    // Two rounds, so each answer is asked again after the other calendars were used. Tokyo has no
    // daylight saving, so its day is 24 hours where Berlin's is 23.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(berlin.hourOfDay(beforeSpringForward), 0);
        EXPECT_EQ(tokyo.hourOfDay(beforeSpringForward), 8);
        EXPECT_EQ(berlin.format(beforeSpringForward, "EEEdMMM"), "Sun, 31 Mar");
        EXPECT_EQ(german.format(beforeSpringForward, "EEEdMMM"), "So., 31. M\u00e4rz");
        EXPECT_EQ(tokyo.format(beforeSpringForward, "HHmm"), "08:30");
        EXPECT_EQ(berlin.format(beforeSpringForward, "HHmm"), "00:30");
        EXPECT_EQ(berlin.addingDays(beforeSpringForward, 1)->secondsSince(beforeSpringForward), 23 * 3600.0);
        EXPECT_EQ(tokyo.addingDays(beforeSpringForward, 1)->secondsSince(beforeSpringForward), 24 * 3600.0);
    }
}

// The forms are a plain zone name, POSIX offsets with a name or a quoted name (a minus there means
// east of UTC), an absolute zone file path, a leading colon, and a POSIX daylight saving rule. In
// New York, one day before 01:30 is 24 hours back, and one day after is only 23 hours on.
TEST(Calendar, TheUsersCalendarReadsTheZoneInEveryFormTheCLibraryTakesAndFollowsAChange) {
    // 2024-03-10 06:30 UTC: 01:30 in New York, an hour before its clocks spring forward; 12:00 in
    // Kolkata. Each form of TZ must give the same hours, days and texts as the zone's name.
    const Instant morning = Instant::fromUnixSeconds(1710052200);
    struct Form {
        const char* zone;
        const char* named;
    };
    testing::ScopedEnvironmentVariable zone("TZ", "UTC");
    for (const Form& form :
         {Form{"Asia/Kolkata", "Asia/Kolkata"}, Form{"IST-5:30", "Asia/Kolkata"}, Form{"<+0530>-5:30", "Asia/Kolkata"},
          Form{"/usr/share/zoneinfo/Asia/Kolkata", "Asia/Kolkata"}, Form{":Asia/Tokyo", "Asia/Tokyo"},
          Form{"JST-9", "Asia/Tokyo"}, Form{"EST5EDT,M3.2.0,M11.1.0", "America/New_York"}}) {
        zone.set(form.zone);
        // Built after each TZ change, so the test also shows current() reads the new value.
        const Calendar user = Calendar::current();
        const Calendar named{user.identifier, form.named, user.locale};
        EXPECT_EQ(user.hourOfDay(morning), named.hourOfDay(morning)) << form.zone;
        EXPECT_EQ(user.format(morning, "EEEdMMMHHmm"), named.format(morning, "EEEdMMMHHmm")) << form.zone;
        for (const double later : {9.0, 17.0, 22.0}) {
            const Instant then = morning.adding(later * 3600);
            EXPECT_EQ(user.isSameDay(morning, then), named.isSameDay(morning, then)) << form.zone << " +" << later;
            EXPECT_EQ(user.format(then, "HHmm"), named.format(then, "HHmm")) << form.zone << " +" << later;
        }
        EXPECT_EQ(user.addingDays(morning, -1), named.addingDays(morning, -1)) << form.zone;
        EXPECT_EQ(user.addingDays(morning, 1), named.addingDays(morning, 1)) << form.zone;
    }
    EXPECT_FALSE(Calendar::current().hourOfDay(Instant::fromUnixSeconds(std::numeric_limits<double>::infinity())));
}

}  // namespace
}  // namespace quorvel
