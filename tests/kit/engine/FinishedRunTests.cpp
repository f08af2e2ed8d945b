/*
 * Tests how finished runs are grouped into day sections, how they are encoded as JSON, and how
 * ListMirror trims them for the phone's record. groupedByDay takes the runs, the current instant
 * and a calendar with time zone and locale. It returns labelled groups, newest day first and
 * newest run first inside each. berlinTime builds instants from Berlin wall-clock times with
 * explicit UTC offsets, so every expected label can be checked by hand.
 */
#include "kit/engine/FinishedRun.hpp"

#include <gtest/gtest.h>

#include "kit/engine/ListMirror.hpp"

namespace quorvel {
namespace {

// Gregorian calendar, Berlin time zone and US English labels; the locale test swaps in others.
const Calendar berlin{"gregorian", "Europe/Berlin", "en_US"};

// Wall-clock time in Berlin as an instant (offsets given by the test, so they stay explicit).
Instant berlinTime(int year, int month, int day, int hour, int minute, int utcOffsetHours) {
    // Days from civil (proleptic Gregorian), enough for test dates.
    const int y = month <= 2 ? year - 1 : year;
    // The year, counted from March so the leap day falls at its end, is split into 400-year eras
    // of 146097 days. Integer division truncates, which is right for the positive years used here.
    const int era = y / 400;
    const int yearOfEra = y - era * 400;
    // Day of the year counted from 1 March: for 16 November, month index 8 gives (153*8+2)/5 =
    // 245, and adding 16 - 1 gives 260.
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 shifts the count from 1 March of year 0 to 1 January 1970. For 1970-01-01, y is 1969,
    // era 4, yearOfEra 369, dayOfYear 306 and dayOfEra 135080, so 4*146097 + 135080 - 719468 = 0.
    const long days = era * 146097L + dayOfEra - 719468L;
    // Subtracting the offset turns wall-clock hours into UTC: 10:00 at offset 1 is 09:00 UTC.
    return Instant::fromUnixSeconds(days * 86400.0 + (hour - utcOffsetHours) * 3600.0 + minute * 60.0);
}

// Fills only what grouping needs: the claude chip, the given title, a successful result, session
// "s" and the given finish instant. Duration, project and log stay empty.
FinishedRun runAt(Instant at, std::string title) {
    return FinishedRun{
        FinishedRun::Chip::claude, std::move(title), std::nullopt, true, std::nullopt, "s", at, std::nullopt};
}

// Collects the group labels in order so a whole grouping can be compared at once.
std::vector<std::string> labels(const std::vector<FinishedRun::DayGroup>& groups) {
    std::vector<std::string> result;
    for (const auto& group : groups) result.push_back(group.label);
    return result;
}

TEST(FinishedRunGrouping, TodayYesterdayThenDatesNewestFirst) {
    const Instant now = berlinTime(2023, 11, 16, 10, 0, 1);
    // The runs are given out of order, so the test shows that groupedByDay sorts by instant
    // itself.
    const std::vector<FinishedRun> runs = {
        runAt(berlinTime(2023, 11, 14, 22, 0, 1), "older"),
        runAt(berlinTime(2023, 11, 16, 0, 5, 1), "today early"),
        runAt(berlinTime(2023, 11, 15, 23, 59, 1), "yesterday late"),
        runAt(berlinTime(2023, 11, 16, 9, 0, 1), "today"),
        runAt(berlinTime(2023, 11, 15, 0, 0, 1), "yesterday early"),
        runAt(berlinTime(2023, 11, 10, 12, 0, 1), "oldest"),
    };
    const auto groups = FinishedRun::groupedByDay(runs, now, berlin);
    // 23:59 on the 15th is still YESTERDAY and 00:05 on the 16th is TODAY, so days split at Berlin
    // midnight, not at UTC midnight.
    EXPECT_EQ(labels(groups), (std::vector<std::string>{"TODAY", "YESTERDAY", "TUE NOV 14", "FRI NOV 10"}));
    ASSERT_EQ(groups[0].runs.size(), 2u);
    // Within TODAY, 09:00 comes before 00:05: newest first.
    EXPECT_EQ(groups[0].runs[0].title, "today");
    EXPECT_EQ(groups[1].runs[0].title, "yesterday late");
    EXPECT_EQ(groups[1].runs[1].title, "yesterday early");
    // No runs give no groups at all, not empty TODAY or YESTERDAY groups.
    EXPECT_TRUE(FinishedRun::groupedByDay({}, now, berlin).empty());
}

TEST(FinishedRunGrouping, SortIsStableAndEqualLabelsFromOtherYearsShareAGroup) {
    const Instant now = berlinTime(2024, 1, 20, 12, 0, 1);
    const Instant same = berlinTime(2023, 11, 14, 12, 0, 1);
    const auto groups = FinishedRun::groupedByDay(
        {runAt(same, "first"), runAt(berlinTime(2017, 11, 14, 8, 0, 1), "2017"), runAt(same, "second")}, now, berlin);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].label, "TUE NOV 14");
    ASSERT_EQ(groups[0].runs.size(), 3u);
    // first and second have equal instants and stay in input order, so the sort is stable. The
    // older 2017 run comes last.
    EXPECT_EQ(groups[0].runs[0].title, "first");
    EXPECT_EQ(groups[0].runs[1].title, "second");
    EXPECT_EQ(groups[0].runs[2].title, "2017");
}

TEST(FinishedRunGrouping, YesterdayIsOneCalendarDayBackAcrossDaylightSaving) {
    // 31 March 2024 has 23 hours in Berlin: 24 hours before 00:30 on 1 April is still 30 March.
    const Instant now = berlinTime(2024, 4, 1, 0, 30, 2);
    const auto groups = FinishedRun::groupedByDay({runAt(berlinTime(2024, 3, 31, 12, 0, 2), "x")}, now, berlin);
    // A run at noon on 31 March is YESTERDAY, so the code steps back one calendar day rather than
    // 24 hours.
    EXPECT_EQ(labels(groups), std::vector<std::string>{"YESTERDAY"});
}

TEST(FinishedRunGrouping, DateLabelFollowsLocaleWithoutCommasUpperCased) {
    const Instant now = berlinTime(2023, 11, 20, 12, 0, 1);
    const Instant then = berlinTime(2023, 11, 14, 12, 0, 1);
    const Calendar german{"gregorian", "Europe/Berlin", "de_DE"};
    const Calendar turkish{"gregorian", "Europe/Istanbul", "tr_TR"};
    // German keeps its periods and its day-first order; only commas are removed and the text is
    // upper-cased.
    EXPECT_EQ(FinishedRun::groupedByDay({runAt(then, "x")}, now, german)[0].label, "DI. 14. NOV.");
    // Turkish, in its own time zone, gives day, month and weekday in the locale's order,
    // upper-cased.
    EXPECT_EQ(FinishedRun::groupedByDay({runAt(then, "x")}, now, turkish)[0].label, "14 KASIM SAL");
}

TEST(FinishedRunJson, RoundTripsWithReferenceDatesAndRefusesUnknownChips) {
    FinishedRun run{FinishedRun::Chip::shell,           "make", 4.5, false, "app", "s1",
                    Instant::fromReferenceSeconds(100), "boom"};
    // finishedAt is written as the reference seconds the instant was built from, and the keys
    // follow this fixed order.
    EXPECT_EQ(
        json::dump(run.encode()),
        R"({"chip":"shell","title":"make","duration":4.5,"ok":false,"project":"app","sessionID":"s1","finishedAt":100.0,"log":"boom"})");
    EXPECT_EQ(FinishedRun::decode(run.encode()), run);
    // Chip names must match exactly, so "Shell" is refused. The next case lacks the required ok
    // key.
    EXPECT_THROW(
        FinishedRun::decode(json::parse(R"({"chip":"Shell","title":"","ok":true,"sessionID":"s","finishedAt":1})")),
        json::JsonDecodeError);
    EXPECT_THROW(FinishedRun::decode(json::parse(R"({"chip":"shell","title":"","sessionID":"s","finishedAt":1})")),
                 json::JsonDecodeError);
    // label gives the short display names, while chipFromRawValue accepts only the stored raw
    // names, not the labels.
    EXPECT_EQ(label(FinishedRun::Chip::claude), "CC");
    EXPECT_EQ(label(FinishedRun::Chip::shell), "SH");
    EXPECT_EQ(chipFromRawValue("claude"), FinishedRun::Chip::claude);
    EXPECT_FALSE(chipFromRawValue("CC"));
}

TEST(ListMirror, KeepsSixtyFinishedRunsWithoutLogsOrEventIdentities) {
    std::vector<FinishedRun> finished;
    // Seventy-five runs, each with a log and an event identity, to go past the mirror's cap.
    for (int index = 0; index < 75; ++index) {
        FinishedRun run = runAt(Instant::fromReferenceSeconds(index), std::to_string(index));
        run.log = "output";
        run.eventID = "event-" + std::to_string(index);
        finished.push_back(run);
    }
    // The finished-runs file keeps the identity; the phone's record never names it.
    EXPECT_EQ(FinishedRun::decode(finished.front().encode()).eventID, "event-0");
    const ListMirror mirror = ListMirror::build({}, finished, Instant::fromReferenceSeconds(9));
    // The mirror keeps the first sixty runs as given, "0" to "59", and drops the rest.
    ASSERT_EQ(mirror.finished.size(), 60u);
    EXPECT_EQ(mirror.finished.front().title, "0");
    EXPECT_EQ(mirror.finished.back().title, "59");
    // Logs and event identities are stripped both in the built mirror and in its JSON form.
    for (const auto& run : mirror.finished) EXPECT_FALSE(run.log || run.eventID);
    for (const json::Json& run : mirror.encode()["finished"])
        EXPECT_FALSE(run.contains("eventID") || run.contains("log"));
    EXPECT_TRUE(ListMirror::build({}, {}, Instant()).finished.empty());
}

TEST(ListMirrorJson, RoundTripsAndNeedsAllThreeKeys) {
    // A running row in a done state, so the mirror carries both running and finished entries.
    RunningRow row{"s", "app", "t", SessionState::done("t", 3, std::nullopt), Instant::fromReferenceSeconds(1),
                   3,   true};
    const ListMirror mirror =
        ListMirror::build({row}, {runAt(Instant::fromReferenceSeconds(2), "x")}, Instant::fromReferenceSeconds(3));
    EXPECT_EQ(ListMirror::decode(json::parse(json::dump(mirror.encode()))), mirror);
    // A record missing any one of its three keys is refused with a decode error rather than filled
    // in.
    EXPECT_THROW(ListMirror::decode(json::parse(R"({"running":[],"finished":[]})")), json::JsonDecodeError);
}

}  // namespace
}  // namespace quorvel
