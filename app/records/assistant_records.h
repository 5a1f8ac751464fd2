#pragma once

// The assistant's conversations and messages, the offline assistant's dialogue context and
// remembered corrections, and the change that the online assistant proposes.

#include "records/record_time.h"

#include <QList>
#include <QString>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>

struct AssistantAttachment {
    QString name = QStringLiteral("Attachment");
    QString path{};
    QString mimeType = QStringLiteral("application/octet-stream");
    qint64 sizeBytes = 0;

    static AssistantAttachment fromJson(const boost::json::value& json);
    boost::json::object toJson() const;
};

struct AssistantChatMessage {
    QString id{};
    QString role{};
    QString model{};
    QString body{};
    RecordTime sentAt{};
    QList<QString> progressStages{};
    boost::json::object reviewData{};
    QList<boost::json::object> activityRecords{};
    QString confirmationTitle{};
    QString confirmationDetail{};
    QList<AssistantAttachment> attachments{};

    // Attachments that are not maps are skipped; every other ill-typed value fails the read.
    static AssistantChatMessage fromJson(const boost::json::value& json);
    boost::json::object toJson() const;
};

struct AssistantConversation {
    QString id{};
    QString title = QStringLiteral("New conversation");
    RecordTime createdAt{};
    RecordTime updatedAt{};
    QList<AssistantChatMessage> messages{};

    static AssistantConversation fromJson(const boost::json::value& json);
    boost::json::object toJson() const;

    struct Changes {
        std::optional<QString> title{};
        std::optional<RecordTime> updatedAt{};
        std::optional<QList<AssistantChatMessage>> messages{};
    };
    AssistantConversation copyWith(const Changes& changes) const;
};

struct LocalAssistantContext {
    // How many of the user's latest phrases are kept.
    static constexpr qsizetype kRecentLimit = 12;

    std::optional<QString> jobId{};
    std::optional<QString> sessionId{};
    std::optional<QString> memberId{};
    std::optional<QString> teamId{};
    std::optional<QString> templateId{};
    std::optional<QString> documentJobId{};
    std::optional<QString> pendingIntent{};
    std::optional<QString> pendingMissing{};
    std::optional<QString> pendingSource{};
    std::optional<QString> clarificationKey{};
    qint64 clarificationAttempts = 0;
    QList<QString> recent{};

    static LocalAssistantContext fromJson(const boost::json::value& json);
    // Writes the newest kRecentLimit phrases of `recent`.
    boost::json::object toJson() const;

    // Each given value replaces its field; the switches empty fields whatever is given.
    struct Changes {
        std::optional<QString> jobId{};
        std::optional<QString> sessionId{};
        std::optional<QString> memberId{};
        std::optional<QString> teamId{};
        std::optional<QString> templateId{};
        std::optional<QString> documentJobId{};
        std::optional<QString> pendingIntent{};
        std::optional<QString> pendingMissing{};
        std::optional<QString> pendingSource{};
        std::optional<QString> clarificationKey{};
        std::optional<qint64> clarificationAttempts{};
        std::optional<QList<QString>> recent{};
        // Empties jobId (documentJobId stays).
        bool clearJob = false;
        // Empties sessionId.
        bool clearSession = false;
        // Empties the pending intent, its missing detail and source, and the clarification.
        bool clearPending = false;
    };
    LocalAssistantContext copyWith(const Changes& changes) const;

    // A copy with the phrase added as the newest of the recent phrases, keeping the last
    // kRecentLimit.
    LocalAssistantContext remember(const QString& phrase) const;
};

struct LocalAssistantCorrection {
    QString id{};
    QString phrase{};
    QString normalizedPhrase{};
    QString intent = QStringLiteral("conversation");
    RecordTime createdAt{};

    static LocalAssistantCorrection fromJson(const boost::json::value& json);
    boost::json::object toJson() const;
};

// What the record a proposed change names is, as the workspace holds it (the assistant reads
// it there): the same words can name a job of the person's own or one that others share.
struct PellivaneAiActionTarget {
    // The job named is one whose change is sent to other people: a job of a team on the
    // service, or a job handed over by a contact and kept in step with them.
    bool sharedJob = false;
};

struct PellivaneAiAction {
    QString name{};
    boost::json::object arguments{};

    // Never fails: also reads the online assistant's replies, whatever they hold.
    static PellivaneAiAction fromJson(const boost::json::value& json);
    boost::json::object toJson() const;

    // Whether the change waits for the person's yes: it removes something, reaches another
    // person (a message, an invitation, any change to a job that others share), changes who
    // sees a record, or replaces a form's sections.
    bool requiresConfirmation(const PellivaneAiActionTarget& target) const;
};

inline bool requiresConfirmation(const PellivaneAiAction& action, const PellivaneAiActionTarget& target) {
    return action.requiresConfirmation(target);
}
