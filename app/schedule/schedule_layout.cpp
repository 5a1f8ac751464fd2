/*
 * Works out which days a week or month view shows and where sessions are drawn among them.
 * Placement takes two steps: placeWeekSessions settles column, vertical extent and lane, and
 * gridBlockBox turns column and lane into a left edge and width, so a new column width needs no
 * new placement. Vertical positions count from startHour at kHourHeight per hour, for blocks and
 * the current-time line alike.
 */
#include "schedule/schedule_layout.h"

#include "schedule/schedule_rules.h"
#include "shell/kit/label_helpers.h"

#include <algorithm>

using namespace schedule_grid;

QList<RecordTime> scheduleWeekDays(const RecordTime& selected, bool showWeekends,
                                   const QString& weekStartsOn) {
    const bool sundayStart = weekStartsOn == QLatin1String("Sunday") && showWeekends;
    const QDate day = calendarDate(selected);
    const int weekday = day.dayOfWeek();
    // Qt numbers Monday 1 to Sunday 7. For a Wednesday (3) this goes back 3 days to Sunday or 2 to
    // Monday; for a Sunday it goes back 0 or 6.
    const QDate first = day.addDays(-(sundayStart ? weekday % 7 : weekday - 1));
    QList<RecordTime> days;
    for (int i = 0; i < (showWeekends ? 7 : 5); ++i) days << localMidnight(first.addDays(i));
    return days;
}

// A team session depends on its team alone, and myCalendar governs sessions without one. An empty
// teams set lets no team session through, while an empty types set lets through every type.
bool ScheduleFilters::passes(const ScheduleBlock& session) const {
    if (session.teamId ? !teams.contains(*session.teamId) : !myCalendar) return false;
    return types.isEmpty() || types.contains(session.type);
}

double scheduleBodyHeight(int startHour, int endHour) { return (endHour - startHour) * kHourHeight + kFoot; }

QList<GridPlacement> placeWeekSessions(const QList<RecordTime>& days, const QList<ScheduleBlock>& sessions,
                                       int startHour, int endHour) {
    const qint64 S = qint64(startHour) * 60, E = qint64(endHour) * 60;
    QList<QDate> dates;
    for (const RecordTime& d : days) dates << calendarDate(d);
    QList<GridPlacement> placed;
    for (int i = 0; i < sessions.size(); ++i) {
        const ScheduleBlock& s = sessions[i];
        // A negative duration counts as zero. Sessions that end at the first hour or start at the
        // last are left out, and those reaching past either edge are cut to it below.
        const qint64 start = s.startMinutes, end = s.startMinutes + std::max<qint64>(0, s.durationMinutes);
        if (end <= S || start >= E) continue;
        const int column = static_cast<int>(dates.indexOf(calendarDate(s.date)));
        if (column < 0) continue;
        const qint64 a = std::clamp(start, S, E), b = std::clamp(end, S, E);
        GridPlacement p;
        p.index = i;
        p.column = column;
        // With startHour 8, a session from 9:30 to 10:30 gets top 90 / 60 * 66 + 2 = 101 and
        // height 66 - 4 = 62. A half hour would give 29 and is raised to 44.
        p.top = double(a - S) / 60 * kHourHeight + 2;
        p.height = std::max(kMinBlockHeight, double(b - a) / 60 * kHourHeight - 4);
        placed << p;
    }
    // Side by side: within each day, blocks whose drawn extents overlap form a cluster; each
    // block takes the first lane free at its top, and the cluster's blocks share its lane count.
    for (int column = 0; column < days.size(); ++column) {
        // The pointers stay valid because placed no longer grows from here on.
        QList<GridPlacement*> col;
        for (GridPlacement& p : placed)
            if (p.column == column) col << &p;
        // The sweep below relies on ascending tops; equal tops keep the order of the sessions.
        std::stable_sort(col.begin(), col.end(),
                         [](const GridPlacement* x, const GridPlacement* y) { return x->top < y->top; });
        QList<double> laneEnds;
        QList<GridPlacement*> cluster;
        double clusterEnd = -1;
        const auto closeCluster = [&] {
            for (GridPlacement* p : cluster) p->lanes = static_cast<int>(laneEnds.size());
            cluster.clear();
            laneEnds.clear();
        };
        for (GridPlacement* p : col) {
            // Drawn extents decide, not times: half-hour sessions at 9:00 and 9:30 have tops 33
            // apart but are 44 high, so they share the column.
            if (!cluster.isEmpty() && p->top >= clusterEnd) closeCluster();
            clusterEnd = cluster.isEmpty() ? p->top + p->height : std::max(clusterEnd, p->top + p->height);
            // Extents 0-100, 10-50 and 60-90 take lanes 0, 1 and 1, and all three get lanes = 2.
            int lane = 0;
            while (lane < laneEnds.size() && laneEnds[lane] > p->top) ++lane;
            if (lane == laneEnds.size())
                laneEnds << p->top + p->height;
            else
                laneEnds[lane] = p->top + p->height;
            p->lane = lane;
            cluster << p;
        }
        // No later block closes the last cluster, so its lane count is set here.
        closeCluster();
    }
    return placed;
}

// In a column 208 wide with two lanes, inner is 200 and each lane 100; the block in lane 1 of
// column 0 starts at 104 and is 98 wide.
GridBox gridBlockBox(const GridPlacement& placement, double columnWidth) {
    const double inner = std::max(kMinBlockWidth, columnWidth - 8);
    const int lanes = std::max(1, placement.lanes);
    const double laneWidth = inner / lanes;
    GridBox box;
    box.width = std::max(kMinBlockWidth, laneWidth - (lanes > 1 ? 2 : 0));
    box.left = placement.column * columnWidth + 4 + placement.lane * laneWidth;
    return box;
}

int gridColumnAt(double x, double columnWidth, int days) {
    if (days <= 0 || columnWidth <= 0) return 0;
    return std::clamp(static_cast<int>(x / columnWidth), 0, days - 1);
}

double currentTimeLineTop(const QList<RecordTime>& days, const RecordTime& now, int startHour, int endHour) {
    const bool todayShown =
        std::any_of(days.cbegin(), days.cend(), [&](const RecordTime& d) { return sameDay(d, now); });
    if (!todayShown) return -1;
    const auto f = now.fields();
    const int m = f.hour * 60 + f.minute;
    // The end hour itself still counts, which puts the line at the bottom of the last hour.
    if (m < startHour * 60 || m > endHour * 60) return -1;
    return double(m - startHour * 60) / 60 * kHourHeight;
}

RecordTime miniCalendarMonthStep(const RecordTime& selected, int months) {
    return sameDayInMonth(selected, months);
}

QList<RecordTime> monthGridDays(const RecordTime& month) {
    const QDate d = calendarDate(month);
    const QDate first(d.year(), d.month(), 1);
    const QDate start = first.addDays(-(first.dayOfWeek() - 1));
    QList<RecordTime> days;
    // Six weeks hold any month: at most 6 leading days and 31 of its own make 37.
    for (int i = 0; i < 42; ++i) days << localMidnight(start.addDays(i));
    return days;
}
