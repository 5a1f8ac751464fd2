#pragma once

// The schedule's rules that do not depend on the state: the repeat rules of a new series and
// the repeat text inferred later, the clock every schedule view reads, the type colours, the
// week's range label and a session's status. A repeat rule is never stored: a series is a set
// of independent entries written at once, whose ids share one series id.

#include "records/schedule_records.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

// The repeat rules of the editor's repeat choice.
namespace RepeatRule {
inline const QString none = QStringLiteral("none");
inline const QString daily = QStringLiteral("daily");
inline const QString weekly = QStringLiteral("weekly");
inline const QString fortnightly = QStringLiteral("fortnightly");
inline const QString monthly = QStringLiteral("monthly");
inline const QString quarterly = QStringLiteral("quarterly");
}  // namespace RepeatRule

// A series never holds more dates than this.
constexpr int kMaxSeriesDates = 120;

// Local midnight of a calendar date.
RecordTime localMidnight(const QDate& date);
// The calendar date of a time, read in its own zone.
QDate calendarDate(const RecordTime& time);

// The same day of the month `months` months after `date`'s month, clamped to that month's last
// day, at local midnight: from 31 January one month gives 28 (or 29) February.
RecordTime sameDayInMonth(const RecordTime& date, int months);
// The dates of a new session's series. Rule "none" gives the start as passed in; every other
// rule gives local midnights from the start's day up to and including `until`, at most 120.
// Daily, weekly and fortnightly steps are calendar steps, so a series keeps its weekday and
// its midnight across a daylight-saving change; monthly and quarterly steps are always taken
// from the start, so the day of the month never drifts.
QList<RecordTime> repeatingScheduleDates(const RecordTime& start, const QString& rule,
                                         const RecordTime& until);
// The repeat text of `entry`, inferred from the entries of `sessions` with its title and start.
QString repeatLabel(const QList<ScheduleBlock>& sessions, const ScheduleBlock& entry);

// A new series id ("series-" and the microseconds), and the id of its i-th entry.
QString newSeriesId();
QString seriesEntryId(const QString& seriesId, int index);

// The current local date and time for the schedule views. Tests replace it; nothing else does.
RecordTime scheduleClock();
void setScheduleClock(std::function<RecordTime()> clock);

// The colour of a session type (ARGB, opaque), shared by every schedule view and the dashboard.
quint32 sessionTypeColor(const QString& type);

// "9–15 March 2026", "30 March – 5 April 2026", "" for no days.
QString scheduleRangeLabel(const QList<RecordTime>& days);

// "Completed", "In progress" or "Scheduled" at the schedule clock's present moment.
QString sessionStatus(const ScheduleBlock& session);
QString sessionStatusAt(const ScheduleBlock& session, const RecordTime& now);
