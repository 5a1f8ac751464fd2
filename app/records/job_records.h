#pragma once

// A job and its audit trail: the unit of work of the workspace, stored in the workspace
// snapshot and exchanged with the online service for shared and team jobs.

#include "records/record_time.h"
#include "records/template_records.h"

#include <QList>
#include <QTypeInfo>
#include <QString>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>

struct JobAuditEntry {
    QString id{};
    QString action{};
    QString actorName{};
    QString actorEmail{};
    QString details{};
    RecordTime createdAt{};

    // Tolerant: every key is taken in its text form; absent keys take their defaults and an
    // absent or unreadable createdAt is now.
    static JobAuditEntry fromJson(const boost::json::value& json);
    boost::json::object toJson() const;
    // Field by field; a write reuses the stored text of a record equal to the one written.
    bool operator==(const JobAuditEntry&) const = default;
};

struct JobItem {
    QString id{};
    QString title{};
    QString description{};
    QString status{};
    std::optional<RecordTime> dueDate{};
    QString origin{};
    std::optional<double> price{};
    QString priority = QStringLiteral("normal");
    std::optional<QString> counterpartyName{};
    std::optional<QString> counterpartyEmail{};
    std::optional<QString> sharedId{};
    std::optional<QString> syncToken{};
    std::optional<QString> offerStatus{};
    QList<QString> templateIds{};
    QList<JobTemplate> templateSnapshots{};
    boost::json::object values{};
    bool documentStarted = false;
    QString documentBody{};
    boost::json::object documentEditorData{};
    std::optional<QString> claimedBy{};
    std::optional<QString> claimedByEmail{};
    std::optional<QString> createdByName{};
    std::optional<QString> createdByEmail{};
    QList<QString> assigneeNames{};
    QList<QString> assigneeEmails{};
    std::optional<QString> teamId{};
    std::optional<QString> teamName{};
    std::optional<RecordTime> createdAt{};
    std::optional<RecordTime> updatedAt{};
    QString approvalStatus = QStringLiteral("not_required");
    std::optional<RecordTime> completedAt{};
    std::optional<QString> completedByName{};
    std::optional<QString> completedByEmail{};
    QString completionNote{};
    std::optional<RecordTime> approvedAt{};
    std::optional<QString> approvedByName{};
    std::optional<QString> approvedByEmail{};
    QString reviewNote{};
    QList<JobAuditEntry> auditTrail{};

    // Reads a stored or received job; older data that names one template under "templateId"
    // reads as that one template id.
    static JobItem fromJson(const boost::json::value& json);
    // The 39 keys in field order; absent values as null. "templateId" is never written.
    boost::json::object toJson() const;
    // Field by field; a write reuses the stored text of a record equal to the one written.
    bool operator==(const JobItem&) const = default;

    // A none never clears a field: only the two switches empty the claim and the approval.
    struct Changes {
        std::optional<QString> title{};
        std::optional<QString> description{};
        std::optional<QString> status{};
        std::optional<RecordTime> dueDate{};
        std::optional<QString> origin{};
        std::optional<double> price{};
        std::optional<QString> priority{};
        std::optional<QString> offerStatus{};
        std::optional<QList<QString>> templateIds{};
        std::optional<QList<JobTemplate>> templateSnapshots{};
        std::optional<boost::json::object> values{};
        std::optional<bool> documentStarted{};
        std::optional<QString> documentBody{};
        std::optional<boost::json::object> documentEditorData{};
        std::optional<QString> claimedBy{};
        std::optional<QString> claimedByEmail{};
        std::optional<QString> createdByName{};
        std::optional<QString> createdByEmail{};
        std::optional<QList<QString>> assigneeNames{};
        std::optional<QList<QString>> assigneeEmails{};
        std::optional<QString> teamId{};
        std::optional<QString> teamName{};
        std::optional<RecordTime> createdAt{};
        std::optional<RecordTime> updatedAt{};
        std::optional<QString> approvalStatus{};
        std::optional<RecordTime> completedAt{};
        std::optional<QString> completedByName{};
        std::optional<QString> completedByEmail{};
        std::optional<QString> completionNote{};
        std::optional<RecordTime> approvedAt{};
        std::optional<QString> approvedByName{};
        std::optional<QString> approvedByEmail{};
        std::optional<QString> reviewNote{};
        std::optional<QList<JobAuditEntry>> auditTrail{};
        // Empties claimedBy and claimedByEmail, and the assignees unless new ones are given.
        bool clearClaim = false;
        // Empties approvedAt, approvedByName and approvedByEmail.
        bool clearApproval = false;
    };
    // Every copy is stamped updatedAt = now unless it names updatedAt.
    JobItem copyWith(const Changes& changes) const;
    JobItem copyWith() const;

    // The working document has been opened or holds more than white space.
    bool hasDocument() const;

    // The template ids of a job built with the single legacy template id: that one id, or none.
    static QList<QString> templateIdsFromLegacy(const std::optional<QString>& templateId);
};

// Every member moves by its bytes, so a long list of jobs grows in place instead of being
// copied into a new block (which would hold the list twice for a moment).
Q_DECLARE_TYPEINFO(JobAuditEntry, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(JobItem, Q_RELOCATABLE_TYPE);

// A job's workflow state. The record keeps the text; these are the three values the code acts
// on, and any other text reads as ready (not started).
enum class JobStatus { ready, active, archived };
JobStatus jobStatusOf(const JobItem& job);
JobStatus jobStatusOf(const QString& status);
// A job counts as open while it is not archived.
inline bool isJobOpen(const JobItem& job) { return jobStatusOf(job) != JobStatus::archived; }
// "Ready", "In progress", "Completed".
QString jobStatusLabel(JobStatus status);
// The wording of lists that describe a job in a line: "Ready to begin", "In progress",
// "Completed".
QString jobStatusLongLabel(JobStatus status);
