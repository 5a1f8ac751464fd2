#pragma once

// One block of time on one day: the user's own or a team's.

#include "records/record_time.h"

#include <QList>
#include <QString>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>

struct ScheduleBlock {
    QString id;
    QString title;
    RecordTime date;  // the calendar day; the time of day is startMinutes
    qint64 startMinutes = 0;
    qint64 durationMinutes = 0;
    QString location;
    QString description;
    QString notes;
    QString jobId;
    QString type = QStringLiteral("Planning");
    QString visibility = QStringLiteral("private");
    std::optional<QString> teamId;
    std::optional<QString> teamName;
    QString personalAudience = QStringLiteral("none");
    QList<QString> participantEmails;
};
