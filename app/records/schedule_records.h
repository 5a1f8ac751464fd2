#pragma once

// One block of time on one day: the user's own or a team's.

#include "records/record_time.h"

#include <QList>
#include <QString>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>

struct ScheduleBlock {
    QString id{};
    QString title{};
    RecordTime date{};  // the calendar day; the time of day is startMinutes
    qint64 startMinutes = 0;
    qint64 durationMinutes = 0;
    QString location{};
    QString description{};
    QString notes{};
    QString jobId{};
    QString type = QStringLiteral("Planning");
    QString visibility = QStringLiteral("private");
    std::optional<QString> teamId{};
    std::optional<QString> teamName{};
    QString personalAudience = QStringLiteral("none");
    QList<QString> participantEmails{};

    // Reads a stored entry; the start and duration must be whole numbers. A stored entry
    // without an audience is seen by all of its team's members when it belongs to a team.
    static ScheduleBlock fromJson(const boost::json::value& json);
    // Field by field; a write reuses the stored text of a record equal to the one written.
    bool operator==(const ScheduleBlock&) const = default;
    // The fifteen keys, with the times under "start" and "duration".
    boost::json::object toJson() const;

    // id, description, notes and jobId are always kept; a none never clears a field, so a
    // team entry cannot become personal through a copy.
    struct Changes {
        std::optional<QString> title{};
        std::optional<RecordTime> date{};
        std::optional<qint64> startMinutes{};
        std::optional<qint64> durationMinutes{};
        std::optional<QString> location{};
        std::optional<QString> type{};
        std::optional<QString> visibility{};
        std::optional<QString> teamId{};
        std::optional<QString> teamName{};
        std::optional<QString> personalAudience{};
        std::optional<QList<QString>> participantEmails{};
    };
    ScheduleBlock copyWith(const Changes& changes) const;

    // The end as minutes since the start's midnight, not wrapped (23:00 for 2 hours is 1500).
    qint64 endMinutes() const { return startMinutes + durationMinutes; }
    // Whether the entry shows on the schedule of the person with this e-mail.
    bool appearsFor(const QString& email) const;
};

// A minute of the day as 12-hour clock text: 0 is "12:00 AM", 780 is "1:00 PM"; values of a
// day or more (or below zero) wrap.
QString formatMinutes(qint64 minutes);
