/*
 * Each builder fills the fields given to it and leaves the others at the defaults of the record
 * type, so a test sets by hand just the field it is about.
 */
#pragma once

// Small record builders shared by the page logic tests.

#include "records/models.h"

#include <chrono>
#include <optional>
#include <ostream>

// Readable failure output for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace pagetest {

inline RecordTime at(int y, int mo, int d, int h = 0, int mi = 0) {
    return RecordTime::fromLocal(y, mo, d, h, mi);
}

// Without further arguments the job is ready, has no due date and has the origin self.
inline JobItem job(const QString& id, const QString& title, std::optional<RecordTime> due = std::nullopt,
                   const QString& status = QStringLiteral("ready")) {
    JobItem j;
    j.id = id;
    j.title = title;
    j.dueDate = due;
    j.status = status;
    j.origin = QStringLiteral("self");
    return j;
}

// start counts minutes from midnight of day, so 540 means 9:00.
inline ScheduleBlock session(const QString& id, const QString& title, const RecordTime& day, qint64 start,
                             qint64 duration = 60) {
    ScheduleBlock s;
    s.id = id;
    s.title = title;
    s.date = day;
    s.startMinutes = start;
    s.durationMinutes = duration;
    return s;
}

// Without an updated time the field stays empty and is not filled from added.
inline LibraryItem file(const QString& id, const QString& name, const RecordTime& added,
                        std::optional<RecordTime> updated = std::nullopt) {
    LibraryItem item;
    item.id = id;
    item.name = name;
    item.addedAt = added;
    item.updatedAt = updated;
    return item;
}

// Keeps the order of the jobs, so one comparison checks both choice and sorting.
inline QStringList titles(const QList<JobItem>& jobs) {
    QStringList out;
    for (const JobItem& j : jobs) out << j.title;
    return out;
}

}  // namespace pagetest
