#pragma once

// Form templates: ordered sections of questions, where a question may carry follow-up
// questions shown only for one answer. Answers in a job are keyed by template, section and
// field id, so the reader keeps those ids stable across loads.

#include "records/record_time.h"

#include <QList>
#include <QString>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <functional>
#include <optional>
#include <utility>

struct JobTemplateField {
    // Follow-up questions by the answer that shows them, in stored order.
    using FollowUps = QList<std::pair<QString, QList<JobTemplateField>>>;

    QString id{};
    QString label = QStringLiteral("Untitled field");
    QString type = QStringLiteral("text");
    bool required = false;
    QList<QString> options{};
    QList<QString> columns{};
    qint64 rowCount = 3;
    FollowUps followUps{};

    // Reads a stored field. An absent id gets a new one; the other keys take their defaults.
    static JobTemplateField fromJson(const boost::json::value& json);
    boost::json::object toJson() const;
    // Field by field; a write reuses the stored text of a record equal to the one written.
    bool operator==(const JobTemplateField& other) const;

    struct Changes {
        std::optional<QString> label{};
        std::optional<QString> type{};
        std::optional<bool> required{};
        std::optional<QList<QString>> options{};
        std::optional<QList<QString>> columns{};
        std::optional<qint64> rowCount{};
        std::optional<FollowUps> followUps{};
    };
    JobTemplateField copyWith(const Changes& changes) const;

    // A deep copy in which this field and every follow-up get new ids.
    JobTemplateField duplicate() const;
    // The answers that can carry follow-ups: "Yes" and "No" for a checkbox, the distinct
    // options of a dropdown, none for any other type.
    QList<QString> branchAnswers() const;
    // The follow-ups stored under an answer (none stored: empty).
    QList<JobTemplateField> followUpsFor(const QString& answer) const;
    // This field, then the follow-ups of each current branch in order, depth first.
    QList<JobTemplateField> allFields() const;
};

// The fields to show for the current answers: each field, followed by the visible follow-ups
// of the branch its answer selects. `answerOf` gives a field's answer, or null for none.
QList<JobTemplateField> visibleTemplateFields(
    const QList<JobTemplateField>& fields,
    const std::function<boost::json::value(const JobTemplateField&)>& answerOf);

struct JobTemplateSection {
    QString id{};
    QString title = QStringLiteral("Job details");
    bool numbered = true;
    QList<JobTemplateField> fields{};

    static JobTemplateSection fromJson(const boost::json::value& json);
    boost::json::object toJson() const;
    // Field by field; a write reuses the stored text of a record equal to the one written.
    bool operator==(const JobTemplateSection&) const = default;

    struct Changes {
        std::optional<QString> title{};
        std::optional<bool> numbered{};
        std::optional<QList<JobTemplateField>> fields{};
    };
    JobTemplateSection copyWith(const Changes& changes) const;
};

struct JobTemplate {
    QString id{};
    QString name{};
    QString description{};
    QString category = QStringLiteral("General");
    QList<JobTemplateSection> sections{};
    QList<QString> attachmentIds{};
    std::optional<RecordTime> updatedAt{};

    // Reads a stored template, older shapes included (sections stored as plain titles, ids
    // stored as numbers or missing), and repairs its ids with withStableIds.
    static JobTemplate fromJson(const boost::json::value& json);
    boost::json::object toJson() const;
    // Field by field; a write reuses the stored text of a record equal to the one written.
    bool operator==(const JobTemplate&) const = default;

    // The id given to a stored template that has none: "legacy_template_" and a 31-bit hash
    // of the map's compact JSON text, so the same stored text always gives the same id.
    static QString legacyTemplateId(const boost::json::object& stored);

    struct Changes {
        std::optional<QString> name{};
        std::optional<QString> category{};
        std::optional<QList<QString>> attachmentIds{};
        std::optional<RecordTime> updatedAt{};
    };
    JobTemplate copyWith(const Changes& changes) const;

    // A copy whose section ids and field ids (at every depth) are non-blank and unique.
    JobTemplate withStableIds() const;
    // Every field reachable through allFields of every section.
    qsizetype fieldCount() const;
};
