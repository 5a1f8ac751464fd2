#pragma once

// Small helpers of the schedule tests: a process time zone for one test, and entries built
// from a calendar day and a start.

#include "records/schedule_records.h"
#include "schedule/schedule_rules.h"

#include <QDate>
#include <QString>

#include <cstdlib>
#include <ostream>
#include <ctime>
#include <string>

// QStrings in assertion messages and failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }

namespace schedule_test {

// Sets the process time zone for the scope and restores the previous one afterwards.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old, hadOld_ = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        if (hadOld_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

private:
    std::string old_;
    bool hadOld_ = false;
};

inline RecordTime day(int y, int m, int d) { return RecordTime::fromLocal(y, m, d); }

inline ScheduleBlock entry(const QString& id, const QString& title, const RecordTime& date,
                           qint64 start = 540, qint64 duration = 60) {
    ScheduleBlock b;
    b.id = id;
    b.title = title;
    b.date = date;
    b.startMinutes = start;
    b.durationMinutes = duration;
    return b;
}

inline ScheduleBlock teamEntry(const QString& id, const QString& teamId, const QString& audience,
                               const RecordTime& date, QList<QString> participants = {}) {
    ScheduleBlock b = entry(id, id, date);
    b.teamId = teamId;
    b.teamName = QStringLiteral("Team ") + teamId;
    b.visibility = QStringLiteral("team");
    b.personalAudience = audience;
    b.participantEmails = std::move(participants);
    return b;
}

// "2027-01-31" for each date, joined by blanks; "!" after a date that is not a local midnight.
inline QString dayList(const QList<RecordTime>& dates) {
    QStringList parts;
    for (const RecordTime& t : dates) {
        const auto f = t.fields();
        const bool midnight = f.hour == 0 && f.minute == 0 && f.second == 0 && f.microsecond == 0;
        parts << QDate(f.year, f.month, f.day).toString(Qt::ISODate) + (midnight ? "" : "!");
    }
    return parts.join(' ');
}

}  // namespace schedule_test
