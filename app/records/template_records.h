#pragma once

// Form templates: ordered sections of questions, where a question may carry follow-up
// questions shown only for one answer. Answers in a job are keyed by template, section and
// field id, so the reader keeps those ids stable across loads.

#include "records/record_time.h"

#include <QList>
#include <QString>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <utility>

struct JobTemplateField {
    // Follow-up questions by the answer that shows them, in stored order.
    using FollowUps = QList<std::pair<QString, QList<JobTemplateField>>>;

    QString id;
    QString label = QStringLiteral("Untitled field");
    QString type = QStringLiteral("text");
    bool required = false;
    QList<QString> options;
    QList<QString> columns;
    qint64 rowCount = 3;
    FollowUps followUps;
};

struct JobTemplateSection {
    QString id;
    QString title = QStringLiteral("Job details");
    bool numbered = true;
    QList<JobTemplateField> fields;
};

struct JobTemplate {
    QString id;
    QString name;
    QString description;
    QString category = QStringLiteral("General");
    QList<JobTemplateSection> sections;
    QList<QString> attachmentIds;
    std::optional<RecordTime> updatedAt;
};
