#pragma once

// A job and its audit trail: the unit of work of the workspace, stored in the workspace
// snapshot and exchanged with the online service for shared and team jobs.

#include "records/record_time.h"
#include "records/template_records.h"

#include <QList>
#include <QString>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>

struct JobAuditEntry {
    QString id;
    QString action;
    QString actorName;
    QString actorEmail;
    QString details;
    RecordTime createdAt;
};

struct JobItem {
    QString id;
    QString title;
    QString description;
    QString status;
    std::optional<RecordTime> dueDate;
    QString origin;
    std::optional<double> price;
    QString priority = QStringLiteral("normal");
    std::optional<QString> counterpartyName;
    std::optional<QString> counterpartyEmail;
    std::optional<QString> sharedId;
    std::optional<QString> syncToken;
    std::optional<QString> offerStatus;
    QList<QString> templateIds;
    QList<JobTemplate> templateSnapshots;
    boost::json::object values;
    bool documentStarted = false;
    QString documentBody;
    boost::json::object documentEditorData;
    std::optional<QString> claimedBy;
    std::optional<QString> claimedByEmail;
    std::optional<QString> createdByName;
    std::optional<QString> createdByEmail;
    QList<QString> assigneeNames;
    QList<QString> assigneeEmails;
    std::optional<QString> teamId;
    std::optional<QString> teamName;
    std::optional<RecordTime> createdAt;
    std::optional<RecordTime> updatedAt;
    QString approvalStatus = QStringLiteral("not_required");
    std::optional<RecordTime> completedAt;
    std::optional<QString> completedByName;
    std::optional<QString> completedByEmail;
    QString completionNote;
    std::optional<RecordTime> approvedAt;
    std::optional<QString> approvedByName;
    std::optional<QString> approvedByEmail;
    QString reviewNote;
    QList<JobAuditEntry> auditTrail;
};
