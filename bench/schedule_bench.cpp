// The Schedule page over a year of sessions (daily and weekly series, personal and team): one
// page build, the month calendar's 42 cells and saving a 120-date series, each next to a plain
// floor: one pass that compares every session's date with the shown days, and one sort of the
// list. Prints each ratio. Usage: schedule_bench [SESSIONS] (default 5000).

#include <QCoreApplication>
#include <QDate>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "schedule/schedule_layout.h"
#include "schedule/schedule_month_calendar.h"
#include "schedule/schedule_rules.h"
#include "schedule/schedule_screen_state.h"
#include "state/app_state.h"
#include "support/state_seed.h"

namespace {

// The best of several runs, in microseconds.
double timed(const std::function<void()>& work, int runs = 30) {
    // Starts above any real duration, so the first run replaces it. The minimum is kept because
    // interruptions by other programs can only make a run longer.
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::micro>(end - start).count());
    }
    return best;
}

// Adds whole series until the list is full: series 0, 3, 6 and so on are daily, the others weekly,
// and series s starts s % 30 days after 5 January. Nothing is random, so the same count gives the
// same sessions.
QList<ScheduleBlock> yearOfSessions(int count) {
    QList<ScheduleBlock> list;
    const RecordTime first = RecordTime::fromLocal(2026, 1, 5);
    int series = 0;
    while (list.size() < count) {
        const bool daily = series % 3 == 0;
        const auto dates = repeatingScheduleDates(first + std::chrono::hours(24 * (series % 30)),
                                                  daily ? RepeatRule::daily : RepeatRule::weekly,
                                                  RecordTime::fromLocal(2026, 12, 31));
        // The second condition cuts the last series short, so the list ends at exactly the count
        // asked for.
        for (int i = 0; i < dates.size() && list.size() < count; ++i) {
            ScheduleBlock b;
            b.id = seriesEntryId(QStringLiteral("series-%1").arg(series), i);
            b.title = QStringLiteral("Series %1").arg(series);
            b.date = dates[i];
            b.startMinutes = 420 + (series % 24) * 30;
            b.durationMinutes = 45 + (series % 4) * 15;
            b.type = series % 2 ? QStringLiteral("Meeting") : QStringLiteral("Planning");
            // Every fourth series belongs to a team, and the audience alternates among those:
            // series 0 is team-0 with "all", series 4 is team-4 with "none", series 8 is team-3
            // with "all".
            if (series % 4 == 0) {
                b.teamId = QStringLiteral("team-%1").arg(series % 5);
                b.teamName = QStringLiteral("Team");
                b.visibility = QStringLiteral("team");
                b.personalAudience = series % 8 == 0 ? QStringLiteral("all") : QStringLiteral("none");
            }
            list << b;
        }
        ++series;
    }
    // Orders by moment, then by start minute. The stable sort keeps sessions that tie on both in
    // series order, so the seeded list has one fixed order.
    std::stable_sort(list.begin(), list.end(), [](const ScheduleBlock& a, const ScheduleBlock& b) {
        if (!a.date.isAtSameMomentAs(b.date)) return a.date.isBefore(b.date);
        return a.startMinutes < b.startMinutes;
    });
    return list;
}

// The floor: one pass that compares each session's calendar date with the shown days.
int plainPass(const QList<ScheduleBlock>& sessions, const QList<RecordTime>& days) {
    // The shown days are converted once, before the pass, so the loop converts only the sessions'
    // dates and otherwise just compares.
    QList<QDate> shown;
    for (const RecordTime& d : days) shown << calendarDate(d);
    int hits = 0;
    for (const ScheduleBlock& s : sessions) {
        const QDate d = calendarDate(s.date);
        for (const QDate& day : shown)
            if (day == d) {
                ++hits;
                break;
            }
    }
    return hits;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Text that is not a number becomes 0 and is raised to 1. At least one session must exist,
    // since the new series below is copied from sessions.first().
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
    const QList<ScheduleBlock> sessions = yearOfSessions(count);
    // The clock is fixed inside the seeded year before the page and the calendar are made, so that
    // what they show does not depend on the day of the run.
    setScheduleClock([] { return RecordTime::fromLocal(2026, 6, 17, 10, 0); });

    // Not initialised: the writes that the operations start have no file to go to, so the
    // figures are the operations' own.
    PellivaneState state;
    QList<TeamSpace> teams;
    for (int t = 0; t < 5; ++t) {
        TeamSpace team;
        team.id = QStringLiteral("team-%1").arg(t);
        team.name = QStringLiteral("Team %1").arg(t);
        teams << team;
    }
    StateSeed::load(state, {{"sessions", seedRecords(sessions)}, {"teams", seedRecords(teams)}});

    ScheduleScreenState page;
    page.setState(&state);
    const QList<RecordTime> week = page.shownDays();
    const auto shownWeek = page.weekSessions().size();
    // Writing each result to a volatile keeps the compiler from dropping a pass whose result
    // nothing else uses.
    volatile int sink = 0;
    const double build = timed([&] { page.rebuild(); });
    const double floorWeek = timed([&] { sink = sink + plainPass(state.sessions(), week); });

    ScheduleMonthCalendarState calendar;
    calendar.setState(&state);
    calendar.start(QDateTime(QDate(2026, 6, 17), QTime(10, 0)));
    const QList<RecordTime> month = monthGridDays(calendar.month());
    const double cells = timed([&] { sink = sink + static_cast<int>(calendar.cells().size()); });
    const double floorMonth = timed([&] { sink = sink + plainPass(state.sessions(), month); });

    const QList<RecordTime> dates = repeatingScheduleDates(
        RecordTime::fromLocal(2026, 2, 2), RepeatRule::daily, RecordTime::fromLocal(2026, 12, 31));
    QList<ScheduleBlock> series;
    for (int i = 0; i < dates.size(); ++i) {
        // A copy of an existing session with a new id and date, so the other fields hold ordinary
        // values while the ids are new to the state.
        ScheduleBlock b = sessions.first();
        b.id = seriesEntryId(QStringLiteral("series-new"), i);
        b.date = dates[i];
        series << b;
    }
    // Nothing follows the state while the save is timed: the page would rebuild on it.
    page.setState(nullptr);
    calendar.setState(nullptr);
    double saveOnly = 1e300;
    for (int i = 0; i < 10; ++i) {
        // A save changes the state, so the original sessions are loaded again before each one.
        // timed() is told to run once and the best of ten is kept here, which leaves the loading
        // out of the figure.
        StateSeed::load(state, {{"sessions", seedRecords(sessions)}}, Change::None);
        saveOnly = std::min(saveOnly, timed([&] { state.scheduleState().saveSessions(series); }, 1));
    }
    // The copy shares its data until begin() detaches it, so the floor includes copying the list
    // as well as sorting it. The list is already in this order.
    const double floorSort = timed([&] {
        QList<ScheduleBlock> copy = sessions;
        std::sort(copy.begin(), copy.end(), [](const ScheduleBlock& a, const ScheduleBlock& b) {
            if (!a.date.isAtSameMomentAs(b.date)) return a.date.isBefore(b.date);
            return a.startMinutes < b.startMinutes;
        });
    });

    std::printf("%d sessions, %lld in the shown week\n", count, static_cast<long long>(shownWeek));
    std::printf("page build          %9.1f us   plain pass %9.1f us   ratio %.2f\n", build, floorWeek,
                build / floorWeek);
    std::printf("month calendar      %9.1f us   plain pass %9.1f us   ratio %.2f\n", cells, floorMonth,
                cells / floorMonth);
    std::printf("save 120-date series %8.1f us   one sort   %9.1f us   ratio %.2f\n", saveOnly, floorSort,
                saveOnly / floorSort);
    setScheduleClock({});
    return 0;
}
