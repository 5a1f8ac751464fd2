/*
 * Turns calendar dates, repeat rules and session entries into the dates, labels, colours and ids
 * that the schedule views show. Date work goes through two helpers: calendarDate breaks a time
 * down to a QDate and localMidnight turns a QDate back into a time, so steps are counted in days
 * and months, not in hours. The only state is one replaceable clock, which sessionStatus reads
 * through scheduleClock, while sessionStatusAt takes the moment as an argument.
 */
#include "schedule/schedule_rules.h"

#include "records/record_ids.h"

#include <algorithm>
#include <limits>

namespace {

constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// The static is built on first use, so the clock can be set or read during static initialisation
// elsewhere. It starts empty, which scheduleClock takes to mean the real time.
std::function<RecordTime()>& clockSlot() {
    static std::function<RecordTime()> clock;
    return clock;
}

}  // namespace

RecordTime localMidnight(const QDate& date) {
    return RecordTime::fromLocal(date.year(), date.month(), date.day());
}

QDate calendarDate(const RecordTime& time) {
    const auto f = time.fields();
    return QDate(f.year, f.month, f.day);
}

RecordTime sameDayInMonth(const RecordTime& date, int months) {
    const QDate day = calendarDate(date);
    // Months are added to the 1st, which exists in every month, and the day is clamped afterwards:
    // 31 August plus 3 gives 1 November with 30 days, so min(31, 30) = 30.
    const QDate first = QDate(day.year(), day.month(), 1).addMonths(months);
    return localMidnight(QDate(first.year(), first.month(), std::min(day.day(), first.daysInMonth())));
}

QList<RecordTime> repeatingScheduleDates(const RecordTime& start, const QString& rule,
                                         const RecordTime& until) {
    // until is not read for this rule. Under the other rules an until before the start's midnight
    // gives an empty list.
    if (rule == RepeatRule::none) return {start};
    const QDate first = calendarDate(start);
    QList<RecordTime> dates;
    QDate day = first;
    RecordTime current = localMidnight(day);
    int months = 0;
    while (!current.isAfter(until)) {
        if (dates.size() >= kMaxSeriesDates) break;
        dates << current;
        if (rule == RepeatRule::daily || rule == RepeatRule::weekly || rule == RepeatRule::fortnightly) {
            day = day.addDays(rule == RepeatRule::daily ? 1 : rule == RepeatRule::weekly ? 7 : 14);
            current = localMidnight(day);
        } else if (rule == RepeatRule::monthly || rule == RepeatRule::quarterly) {
            // months is the whole distance from the start: from 31 January it gives 28 February at
            // 1 and 31 March at 2, where a step from the previous date would give 28 March.
            months += rule == RepeatRule::monthly ? 1 : 3;
            current = sameDayInMonth(start, months);
        } else {
            // An unknown rule stops after one date; without this break current would not move and
            // the list would fill with copies up to the cap.
            break;
        }
    }
    return dates;
}

QString repeatLabel(const QList<ScheduleBlock>& sessions, const ScheduleBlock& entry) {
    const QDate day = calendarDate(entry.date);
    bool anySibling = false;
    qint64 nearest = std::numeric_limits<qint64>::max();
    for (const ScheduleBlock& s : sessions) {
        if (s.id == entry.id || s.title != entry.title || s.startMinutes != entry.startMinutes) continue;
        anySibling = true;
        const qint64 distance = std::abs(day.daysTo(calendarDate(s.date)));
        // An entry on the same day counts as a sibling but gives no spacing. With no other
        // siblings nearest keeps its maximum and the text becomes "Repeating session".
        if (distance > 0) nearest = std::min(nearest, distance);
    }
    if (!anySibling) return QStringLiteral("Does not repeat");
    if (nearest == 7) return QStringLiteral("Every week");
    if (nearest == 14) return QStringLiteral("Every 2 weeks");
    if (nearest >= 28 && nearest <= 31) return QStringLiteral("Every month");
    return QStringLiteral("Repeating session");
}

QString newSeriesId() { return makeId(u"series"); }

QString seriesEntryId(const QString& seriesId, int index) {
    return seriesId + QLatin1Char('-') + QString::number(index);
}

RecordTime scheduleClock() {
    auto& clock = clockSlot();
    return clock ? clock() : RecordTime::now();
}

void setScheduleClock(std::function<RecordTime()> clock) { clockSlot() = std::move(clock); }

quint32 sessionTypeColor(const QString& type) {
    if (type == QLatin1String("Meeting")) return 0xFF6F8FD4;
    if (type == QLatin1String("Focus")) return 0xFF9D75CB;
    if (type == QLatin1String("Personal")) return 0xFFD48668;
    return 0xFF62B99C;
}

QString scheduleRangeLabel(const QList<RecordTime>& days) {
    if (days.isEmpty()) return {};
    const QDate a = calendarDate(days.first());
    const QDate b = calendarDate(days.last());
    const auto month = [](const QDate& d) { return QLatin1String(kMonths[d.month() - 1]); };
    // Only the first and last entries are read, so days must be in date order.
    if (a.year() == b.year() && a.month() == b.month())
        return QStringLiteral("%1–%2 %3 %4").arg(a.day()).arg(b.day()).arg(month(a)).arg(a.year());
    return QStringLiteral("%1 %2 – %3 %4 %5")
        .arg(a.day())
        .arg(month(a))
        .arg(b.day())
        .arg(month(b))
        .arg(b.year());
}

QString sessionStatusAt(const ScheduleBlock& session, const RecordTime& now) {
    // A time of day inside session.date is dropped here. A start of 1380 with a duration of 120
    // runs from 23:00 to 01:00 on the next day.
    const RecordTime start =
        localMidnight(calendarDate(session.date)) + std::chrono::minutes(session.startMinutes);
    const RecordTime end = start + std::chrono::minutes(session.durationMinutes);
    // At its end minute a session is over: it never reads "Scheduled" again.
    if (!now.isBefore(end)) return QStringLiteral("Completed");
    if (!now.isBefore(start)) return QStringLiteral("In progress");
    return QStringLiteral("Scheduled");
}

QString sessionStatus(const ScheduleBlock& session) { return sessionStatusAt(session, scheduleClock()); }
