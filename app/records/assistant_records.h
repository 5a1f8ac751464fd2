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
    QString path;
    QString mimeType = QStringLiteral("application/octet-stream");
    qint64 sizeBytes = 0;
};

struct AssistantChatMessage {
    QString id;
    QString role;
    QString model;
    QString body;
    RecordTime sentAt;
    QList<QString> progressStages;
    boost::json::object reviewData;
    QList<boost::json::object> activityRecords;
    QString confirmationTitle;
    QString confirmationDetail;
    QList<AssistantAttachment> attachments;
};

struct AssistantConversation {
    QString id;
    QString title = QStringLiteral("New conversation");
    RecordTime createdAt;
    RecordTime updatedAt;
    QList<AssistantChatMessage> messages;
};

struct LocalAssistantContext {
    // How many of the user's latest phrases are kept.
    static constexpr qsizetype kRecentLimit = 12;

    std::optional<QString> jobId;
    std::optional<QString> sessionId;
    std::optional<QString> memberId;
    std::optional<QString> teamId;
    std::optional<QString> templateId;
    std::optional<QString> documentJobId;
    std::optional<QString> pendingIntent;
    std::optional<QString> pendingMissing;
    std::optional<QString> pendingSource;
    std::optional<QString> clarificationKey;
    qint64 clarificationAttempts = 0;
    QList<QString> recent;
};

struct LocalAssistantCorrection {
    QString id;
    QString phrase;
    QString normalizedPhrase;
    QString intent = QStringLiteral("conversation");
    RecordTime createdAt;
};

struct PellivaneAiAction {
    QString name;
    boost::json::object arguments;
};
