/*
 * Keeps the shown month and the selected day of a month calendar and derives its cells, labels and
 * day list from them. Opening, stepping, jumping to today and tapping set these two and then emit
 * changed; the derived values are stored nowhere and are worked out again on each call. The
 * sessions come from the app state, whose own change signal is passed on as changed. month_ is
 * kept at the first of its month.
 */
#include "schedule/schedule_month_calendar.h"

#include "schedule/schedule_layout.h"
#include "schedule/schedule_rules.h"
#include "shell/kit/label_helpers.h"
#include "state/app_state.h"

#include <QColor>
#include <QHash>

#include <algorithm>

// Starts on the current day so that both dates hold usable values before start is called.
ScheduleMonthCalendarState::ScheduleMonthCalendarState(QObject* parent) : QObject(parent) {
    startAt(scheduleClock());
}

void ScheduleMonthCalendarState::setState(PellivaneState* state) {
    if (state_ == state) return;
    // The old connection goes first, or changes in the previous state would still be announced
    // here. A null state is allowed: the calendar then shows days without sessions.
    disconnect(connection_);
    state_ = state;
    if (state_)
        connection_ = connect(state_, &PellivaneState::changed, this, &ScheduleMonthCalendarState::changed);
    emit changed();
}

void ScheduleMonthCalendarState::start(const QDateTime& date) {
    // An invalid date falls back to the schedule's clock.
    startAt(date.isValid() ? RecordTime::fromQDateTime(date) : scheduleClock());
}

void ScheduleMonthCalendarState::startAt(const RecordTime& date) {
    const QDate d = calendarDate(date);
    selected_ = localMidnight(d);
    month_ = localMidnight(QDate(d.year(), d.month(), 1));
    emit changed();
}

QString ScheduleMonthCalendarState::monthLabel() const { return monthYearLabel(month_.toQDateTime()); }

// Gives the day's personal sessions by start time; the stable sort keeps equal starts in their
// stored order. Without a state the list is empty.
QList<ScheduleBlock> ScheduleMonthCalendarState::sessionsFor(const RecordTime& day) const {
    QList<ScheduleBlock> out;
    if (!state_) return out;
    for (const ScheduleBlock& s : state_->scheduleState().personalSessions())
        if (sameDay(s.date, day)) out << s;
    std::stable_sort(out.begin(), out.end(), [](const ScheduleBlock& a, const ScheduleBlock& b) {
        return a.startMinutes < b.startMinutes;
    });
    return out;
}

QVariantList ScheduleMonthCalendarState::cells() const {
    const QList<RecordTime> days = monthGridDays(month_);
    const QDate shown = calendarDate(month_);
    const QDate now = calendarDate(scheduleClock());
    // One pass over the sessions for the 42 days, not one per cell.
    QHash<QDate, QList<ScheduleBlock>> byDay;
    const QDate first = calendarDate(days.first()), last = calendarDate(days.last());
    // Without a state this is skipped and the 42 cells are still built, with no chips and a
    // transparent dot.
    if (state_)
        for (const ScheduleBlock& s : state_->scheduleState().personalSessions()) {
            const QDate d = calendarDate(s.date);
            if (d >= first && d <= last) byDay[d] << s;
        }
    QVariantList out;
    for (const RecordTime& day : days) {
        const QDate d = calendarDate(day);
        // A day without sessions has no entry in the hash, and value then gives an empty list
        // without adding one.
        QList<ScheduleBlock> list = byDay.value(d);
        std::stable_sort(list.begin(), list.end(), [](const ScheduleBlock& a, const ScheduleBlock& b) {
            return a.startMinutes < b.startMinutes;
        });
        QVariantList chips;
        // Five sessions give three chips, "+2 more" and a count of 5. The sort above makes these
        // the earliest three, and the dot takes the colour of the first.
        for (int i = 0; i < list.size() && i < 3; ++i)
            chips << QVariantMap{
                {"text", formatMinutes(list[i].startMinutes) + QStringLiteral("  ") + list[i].title},
                {"colour", QColor::fromRgba(sessionTypeColor(list[i].type))}};
        out << QVariantMap{
            {"day", d.day()},
            {"inMonth", d.year() == shown.year() && d.month() == shown.month()},
            {"today", d == now},
            {"selected", sameDay(day, selected_)},
            {"chips", chips},
            {"more", list.size() > 3 ? QStringLiteral("+%1 more").arg(list.size() - 3) : QString()},
            {"dot", list.isEmpty() ? QColor(Qt::transparent)
                                   : QColor::fromRgba(sessionTypeColor(list.first().type))},
            {"count", static_cast<int>(list.size())}};
    }
    return out;
}

QString ScheduleMonthCalendarState::dayLabel() const { return dateLabel(selected_.toQDateTime()); }

QString ScheduleMonthCalendarState::countLabel() const {
    const auto n = sessionsFor(selected_).size();
    if (n == 0) return QStringLiteral("No sessions planned");
    return QString::number(n) + (n == 1 ? QStringLiteral(" session") : QStringLiteral(" sessions"));
}

QVariantList ScheduleMonthCalendarState::daySessions() const {
    QVariantList out;
    for (const ScheduleBlock& s : sessionsFor(selected_))
        out << QVariantMap{{"id", s.id},
                           {"title", s.title},
                           {"start", formatMinutes(s.startMinutes)},
                           {"colour", QColor::fromRgba(sessionTypeColor(s.type))}};
    return out;
}

void ScheduleMonthCalendarState::previousMonth() {
    // month_ stands on day 1, which every month has, so repeated steps do not drift. The selected
    // day stays where it is and may lie outside the shown grid.
    month_ = sameDayInMonth(month_, -1);
    emit changed();
}

void ScheduleMonthCalendarState::nextMonth() {
    month_ = sameDayInMonth(month_, 1);
    emit changed();
}

// Moves the selection and the shown month together, whereas the month steps leave the selection
// alone.
void ScheduleMonthCalendarState::today() {
    selected_ = scheduleClock();
    const QDate d = calendarDate(selected_);
    month_ = localMidnight(QDate(d.year(), d.month(), 1));
    emit changed();
}

void ScheduleMonthCalendarState::tapCell(int index) {
    // The index counts the cells in the order cells gives them, so the same grid is built here
    // from month_ before it changes. An index outside the 42 days is ignored without a signal.
    const QList<RecordTime> days = monthGridDays(month_);
    if (index < 0 || index >= days.size()) return;
    selected_ = days[index];
    const QDate d = calendarDate(selected_), m = calendarDate(month_);
    // Tapping a day of a neighbouring month also turns to that month. When the month begins on a
    // Wednesday, index 0 is the Monday two days earlier, so the previous month is shown.
    if (d.year() != m.year() || d.month() != m.month()) month_ = localMidnight(QDate(d.year(), d.month(), 1));
    emit changed();
}
