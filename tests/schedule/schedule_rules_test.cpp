// The repeat rules of a new series, the repeat text read back from a series, the week's range
// label and a session's status.

#include <gtest/gtest.h>

#include "schedule/schedule_rules.h"
#include "schedule_fixtures.h"

using namespace schedule_test;

namespace {

// Checks the calendar rules of the schedule as plain functions: dates go in, and dates, labels, a
// status or a colour come out. Lists of dates are compared as text, where a "!" after a day marks
// a time that is not local midnight. Some tests join two halves of the rules: they build a series
// with repeatingScheduleDates, give its entries ids with seriesEntryId, and expect repeatLabel to
// read the rule back from the entries alone. The status test replaces the schedule clock and has
// to clear it afterwards.
struct RepeatCase {
    const char* name;
    RecordTime start;
    QString rule;
    RecordTime until;
    QString expected;
};

// Monthly and quarterly dates are counted from the start, not from the date before. From 31
// January the series passes 28 February and returns to 31 March; stepping from the clamped date
// would stay on the 28th. The until day is included, and an until before the start gives an empty
// list.
TEST(RepeatDates, EachRuleGivesItsCalendarDates) {
    const RepeatCase cases[] = {
        {"monthly from the 31st clamps to each month's end", day(2027, 1, 31), RepeatRule::monthly,
         day(2027, 5, 31), "2027-01-31 2027-02-28 2027-03-31 2027-04-30 2027-05-31"},
        {"quarterly from 30 November meets a leap February", day(2027, 11, 30), RepeatRule::quarterly,
         day(2028, 8, 30), "2027-11-30 2028-02-29 2028-05-30 2028-08-30"},
        {"monthly from 29 February keeps the 29th", day(2028, 2, 29), RepeatRule::monthly, day(2028, 4, 29),
         "2028-02-29 2028-03-29 2028-04-29"},
        {"quarterly from 29 February", day(2028, 2, 29), RepeatRule::quarterly, day(2029, 5, 29),
         "2028-02-29 2028-05-29 2028-08-29 2028-11-29 2029-02-28 2029-05-29"},
        {"until before the start gives nothing", day(2026, 3, 10), RepeatRule::weekly, day(2026, 3, 9), ""},
        {"until on the start day gives that day", day(2026, 3, 10), RepeatRule::daily, day(2026, 3, 10),
         "2026-03-10"},
        {"a start with a time of day begins at its midnight", RecordTime::fromLocal(2026, 3, 10, 14, 30),
         RepeatRule::fortnightly, day(2026, 4, 7), "2026-03-10 2026-03-24 2026-04-07"},
        {"an unknown rule stops after the first date", day(2026, 3, 10), "hourly", day(2026, 9, 1),
         "2026-03-10"},
        {"none keeps the start exactly, until ignored", RecordTime::fromLocal(2026, 3, 10, 14, 30),
         RepeatRule::none, day(2020, 1, 1), "2026-03-10!"},
    };
    for (const RepeatCase& c : cases)
        EXPECT_EQ(dayList(repeatingScheduleDates(c.start, c.rule, c.until)), c.expected) << c.name;
}

TEST(RepeatDates, ADailySeriesStopsAt120Dates) {
    // The range to 1 July holds 182 days, so the limit ends the series, not the until date.
    // January to April has 31 + 28 + 31 + 30 = 120 days, which makes 30 April the last.
    const auto dates = repeatingScheduleDates(day(2026, 1, 1), RepeatRule::daily, day(2026, 7, 1));
    ASSERT_EQ(dates.size(), 120);
    EXPECT_EQ(dayList({dates.last()}), "2026-04-30");
}

TEST(RepeatDates, SameDayInMonthClampsAndCarriesTheYear) {
    EXPECT_EQ(dayList({sameDayInMonth(day(2027, 1, 31), 1)}), "2027-02-28");
    EXPECT_EQ(dayList({sameDayInMonth(day(2028, 1, 31), 1)}), "2028-02-29");
    EXPECT_EQ(dayList({sameDayInMonth(day(2027, 1, 31), 3)}), "2027-04-30");
    // The second argument counts months onward: August plus 6 is February of the next year, where
    // the 31st becomes the 28th.
    EXPECT_EQ(dayList({sameDayInMonth(day(2026, 8, 31), 6)}), "2027-02-28");
    // Fourteen months from November 2026 cross two year ends. The 18:00 is dropped, as the missing
    // "!" shows.
    EXPECT_EQ(dayList({sameDayInMonth(RecordTime::fromLocal(2026, 11, 15, 18), 14)}), "2028-01-15");
}

// Across the autumn change every date is still a local midnight on the same weekday, in zones
// whose changes fall on different weekends.
TEST(RepeatDates, SeriesKeepTheirMidnightsAcrossADaylightSavingChange) {
    // In 2026 the clocks go back on 25 October in London and on 1 November in New York, so the two
    // zones put the 25-hour day in different weeks of the series.
    for (const char* zone : {"Europe/London", "America/New_York"}) {
        // Must come before the dates are built, because day() gives a midnight of the zone in
        // force.
        ZoneScope scope(zone);
        const auto saturdays =
            repeatingScheduleDates(day(2026, 10, 17), RepeatRule::weekly, day(2026, 11, 21));
        EXPECT_EQ(dayList(saturdays), "2026-10-17 2026-10-24 2026-10-31 2026-11-07 2026-11-14 2026-11-21")
            << zone;
        // Weekday 6 is Saturday.
        for (const RecordTime& d : saturdays) EXPECT_EQ(d.fields().weekday, 6) << zone;

        QList<ScheduleBlock> series;
        for (int i = 0; i < saturdays.size(); ++i)
            series << entry(seriesEntryId("series-1", i), "Walkround", saturdays[i]);
        // The entry of 31 October has neighbours on 24 October and 7 November, and in either zone
        // one of those weeks is an hour longer than 168 hours. The label must therefore count
        // calendar days.
        EXPECT_EQ(repeatLabel(series, series[2]), "Every week") << zone;

        // From 20 October to 5 November is 17 days and takes in both changes.
        const auto daily = repeatingScheduleDates(day(2026, 10, 20), RepeatRule::daily, day(2026, 11, 5));
        EXPECT_EQ(daily.size(), 17) << zone;
        EXPECT_FALSE(dayList(daily).contains('!')) << zone;
        const QString changeDay = QString(zone) == "Europe/London" ? "2026-10-25" : "2026-11-01";
        // Adding 24 hours to the midnight of the long day gives 23:00 on the same day, which would
        // list it twice.
        EXPECT_EQ(dayList(daily).count(changeDay), 1) << zone;
    }
}

// A sibling has the same title, in the same case, and the same start minute but another id. The
// distance in days picks the label: 7, 14, or a month from 28 days up; 1, 27 and 92 days get only
// the general text. Distance counts both ways, as 16 and 2 March are each seven days from the 9th.
TEST(RepeatLabel, InfersTheRuleFromTheNearestSibling) {
    const ScheduleBlock e = entry("a", "Audit", day(2026, 3, 9));
    struct Case {
        const char* name;
        QList<ScheduleBlock> others;
        QString expected;
    } cases[] = {
        {"no siblings", {}, "Does not repeat"},
        {"7 and 14 days away",
         {entry("b", "Audit", day(2026, 3, 16)), entry("c", "Audit", day(2026, 3, 2))},
         "Every week"},
        {"14 days", {entry("b", "Audit", day(2026, 3, 23))}, "Every 2 weeks"},
        {"a month", {entry("b", "Audit", day(2026, 4, 9))}, "Every month"},
        {"28 days", {entry("b", "Audit", day(2026, 4, 6))}, "Every month"},
        {"27 days", {entry("b", "Audit", day(2026, 4, 5))}, "Repeating session"},
        {"a day", {entry("b", "Audit", day(2026, 3, 10))}, "Repeating session"},
        {"only the same day",
         {entry("b", "Audit", RecordTime::fromLocal(2026, 3, 9, 20))},
         "Repeating session"},
        {"quarterly", {entry("b", "Audit", day(2026, 6, 9))}, "Repeating session"},
        {"title differs in case", {entry("b", "audit", day(2026, 3, 16))}, "Does not repeat"},
        {"start differs", {entry("b", "Audit", day(2026, 3, 16), 600)}, "Does not repeat"},
        {"itself only", {entry("a", "Audit", day(2026, 3, 16))}, "Does not repeat"},
    };
    for (const Case& c : cases) EXPECT_EQ(repeatLabel(c.others, e), c.expected) << c.name;
}

// The nearest sibling of 28 February is 31 January, 28 days away, while other months lie 30 or 31
// apart. This is why 28 days must already read as a month.
TEST(RepeatLabel, MonthlySeriesReadAsMonthly) {
    const auto dates = repeatingScheduleDates(day(2027, 1, 31), RepeatRule::monthly, day(2027, 12, 31));
    QList<ScheduleBlock> series;
    for (int i = 0; i < dates.size(); ++i) series << entry(seriesEntryId("s", i), "Review", dates[i]);
    for (const ScheduleBlock& e : series) EXPECT_EQ(repeatLabel(series, e), "Every month") << e.id;
}

TEST(SeriesIds, EntriesShareTheSeriesIdAndCountFromZero) {
    const QString series = newSeriesId();
    EXPECT_TRUE(series.startsWith("series-"));
    EXPECT_EQ(seriesEntryId(series, 0), series + "-0");
    EXPECT_EQ(seriesEntryId(series, 2), series + "-2");
    // Each call makes a new id, so the entries of two series cannot be taken for one another.
    EXPECT_NE(newSeriesId(), series);
}

TEST(RangeLabel, NamesTheFirstAndLastDay) {
    const auto week = [](int y, int m, int d, int n) {
        QList<RecordTime> days;
        // Adds days to the QDate and then takes the midnight, which carries the list over month
        // and year ends.
        for (int i = 0; i < n; ++i) days << localMidnight(QDate(y, m, d).addDays(i));
        return days;
    };
    EXPECT_EQ(scheduleRangeLabel(week(2026, 3, 9, 7)), "9–15 March 2026");
    // The month is named once when both ends share it and twice otherwise. The year comes from the
    // last day only, so 28 December is shown without its own.
    EXPECT_EQ(scheduleRangeLabel(week(2026, 3, 30, 7)), "30 March – 5 April 2026");
    EXPECT_EQ(scheduleRangeLabel(week(2026, 12, 28, 7)), "28 December – 3 January 2027");
    EXPECT_EQ(scheduleRangeLabel(week(2026, 3, 9, 5)), "9–13 March 2026");
    EXPECT_EQ(scheduleRangeLabel({}), "");
}

TEST(SessionStatus, FollowsTheClockAroundTheSession) {
    // Starts at 540 minutes, 09:00, and lasts 60, so it ends at 10:00. The start minute counts as
    // in progress and the end minute as completed.
    const ScheduleBlock s = entry("a", "Briefing", day(2026, 3, 9), 540, 60);
    const struct {
        int hour, minute;
        const char* expected;
    } cases[] = {{8, 59, "Scheduled"},
                 {9, 0, "In progress"},
                 {9, 59, "In progress"},
                 {10, 0, "Completed"},
                 {10, 1, "Completed"}};
    for (const auto& c : cases) {
        // The lambda refers to the loop's own case, so this clock may be asked only within the
        // same pass.
        setScheduleClock([&] { return RecordTime::fromLocal(2026, 3, 9, c.hour, c.minute); });
        EXPECT_EQ(sessionStatus(s), c.expected) << c.hour << ":" << c.minute;
    }
    setScheduleClock({});
}

TEST(SessionTypeColor, KnownTypesAndTheRest) {
    EXPECT_EQ(sessionTypeColor("Meeting"), 0xFF6F8FD4u);
    EXPECT_EQ(sessionTypeColor("Focus"), 0xFF9D75CB);
    EXPECT_EQ(sessionTypeColor("Personal"), 0xFFD48668);
    EXPECT_EQ(sessionTypeColor("Planning"), 0xFF62B99C);
    // The match is by exact case: "meeting" gets the colour of Planning, which also serves as the
    // default.
    EXPECT_EQ(sessionTypeColor("meeting"), 0xFF62B99C);
}

}  // namespace
