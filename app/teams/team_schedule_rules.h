#pragma once

// The team Schedule tab's rules over plain records: the team's sessions with stored copies
// of one session merged, the Monday weeks and six-week months it shows, its period labels and
// movement, the time grid's layout of the Day and Week views, and the texts of the session
// details card. Day and month names are English whatever the system locale.

#include "records/schedule_records.h"
#include "records/team_records.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace team_schedule {

// A minute of the day as "HH:MM", hours not wrapped: 540 "09:00", 1440 "24:00".
QString twTime(qint64 minutes);

// The calendar day of a stored session (its date's own fields; the time part is ignored).
QDate sessionDay(const ScheduleBlock& session);

struct TeamSessions {
    // De-duplicated, ordered by day and start.
    QList<ScheduleBlock> blocks;
    // For each shown id, the ids of every stored session merged into it (itself first).
    QHash<QString, QStringList> mergedIds;
};

// The content key that makes two stored sessions the same shown one.
QString sessionContentKey(const ScheduleBlock& session);
// The team's sessions from the central list in one hashed pass, copies merged: the earlier
// copy's fields, the union of participants (trimmed, lower-cased, sorted) and "all" when
// either copy is seen by all.
TeamSessions teamScheduleBlocks(const QList<ScheduleBlock>& sessions, const QString& teamId);

enum class ScheduleView { Day, Week, Month };
ScheduleView scheduleViewFromName(const QString& name);  // anything unknown: Week
QString scheduleViewName(ScheduleView view);

// The Monday of the date's week, and the seven days from it.
QDate mondayOf(const QDate& date);
QList<QDate> weekDays(const QDate& focus);
// The shown days of the Day and Week views.
QList<QDate> shownDays(ScheduleView view, const QDate& focus);
// The 42 days of the month grid, from the Monday on or before the first of the month.
QList<QDate> monthCells(const QDate& focus);

// "Mon 9 Mar", with the year "Mon 9 Mar 2026".
QString scheduleDate(const QDate& date, bool withYear);
QString shortWeekday(const QDate& date);
QString longWeekday(const QDate& date);
QString shortMonth(int month);
QString longMonth(int month);
// "March 2026", "Mon 9 Mar 2026" or "Mon 9 Mar – Sun 15 Mar 2026".
QString periodLabel(ScheduleView view, const QDate& focus);
// The focus date one period back (-1) or on (+1); a month step lands on the first.
QDate movePeriod(ScheduleView view, const QDate& focus, int step);

// The time grid of the Day and Week views.
struct TimeGridBlock {
    QString id;
    int dayIndex = 0;
    int column = 0;
    int columns = 1;
    double left = 0;
    double width = 0;
    double top = 0;
    double height = 0;
    qint64 start = 0;
    qint64 end = 0;
    bool marked = false;
    QString tooltip;
};

struct TimeGridNowLine {
    double y = 0;
    double labelTop = 0;
    QString label;
};

struct TimeGrid {
    int h0 = 7;
    int h1 = 22;
    int span = 15;
    double hourHeight = 54;
    double gutter = 0;
    double dayWidth = 0;
    double height = 0;
    QList<TimeGridBlock> blocks;  // in day order, each day in start order
    std::optional<TimeGridNowLine> nowLine;
};

struct TimeGridInput {
    QList<QDate> days;
    QList<ScheduleBlock> sessions;  // the tab's list; those off the shown days are ignored
    double width = 0;               // the grid's available width
    double gutter = 64;
    QDateTime now;
    double textScale = 1.0;  // the platform scaler applied to 1
    QString selectedSessionId;
    QDate focusDate;
};

TimeGrid calendarTimeline(const TimeGridInput& input);

// Whether a tap on a block at this workspace width opens the details dialog.
inline bool tapOpensDetailsDialog(double workspaceWidth) { return workspaceWidth <= 1100; }

// Session details.
QString memberDisplayName(const TeamMember& member);
QString membershipStatus(const TeamMember& member);
QStringList scheduleRecipientEmails(const ScheduleBlock& session, const TeamSpace& team);
// The members matched to the recipients (first member per e-mail, ignoring case), in order.
QList<TeamMember> sessionAttendees(const QStringList& recipients, const TeamSpace& team);
// "90 minutes", "1 hour", "2 hours", "0 hours".
QString durationText(qint64 minutes);
// "Mon 9 Mar 2026 · 09:00–10:30".
QString sessionDateLine(const ScheduleBlock& session);
// "Monday 9 March 2026\n09:00 – 10:30".
QString sessionWhenText(const ScheduleBlock& session);
const JobItem* linkedJob(const TeamSpace& team, const QString& jobId);
// The linked job's snapshots by name, "Inspection form" for template ids without snapshots,
// then "Site documents" for a started document; none without a job.
QStringList sessionAttachments(const JobItem* job);
// The copy made by "Duplicate session": a new id and " copy" after the title.
ScheduleBlock duplicateSession(const ScheduleBlock& session);

}  // namespace team_schedule
