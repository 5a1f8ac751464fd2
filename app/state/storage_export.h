#pragma once

// The account-data export: one readable JSON file with everything the workspace holds
// about the user, with every secret-like value removed.

#include "records/models.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <boost/json/object.hpp>

#include <utility>

// What the export reads from the workspace, taken in one step.
struct AccountDataExportSource {
    AccountProfile profile;
    QString theme;
    QString accent;
    bool compact = false;
    bool reduceMotion = false;
    bool highContrast = false;
    double textScale = 1.0;
    QString weekStartsOn;
    QString defaultPrivacy;
    ContactVisibility contactVisibility;
    QList<std::pair<QString, QString>> contactVisibilityScopes;
    QList<ScheduleBlock> sessions;
    QList<JobItem> jobs;
    QList<JobTemplate> templates;
    QList<TeamSpace> teams;
    QList<LibraryItem> libraryItems;
    QList<ContactChannel> contacts;
    QList<std::pair<QString, QList<TeamMessage>>> directMessages;
    QList<AssistantConversation> assistantConversations;
    QList<AssistantChatMessage> assistantMessages;
    QStringList assistantMemories;
    QList<LocalAssistantCorrection> assistantCorrections;
    QList<boost::json::object> storageDownloads;
    QList<boost::json::object> inbox;
    QList<boost::json::object> inboxRequestHistory;
    QStringList inboxSeenIds;
    QList<boost::json::object> automations;
    QList<boost::json::object> automationRuns;
    QList<boost::json::object> incomingContactRequests;
    QList<boost::json::object> incomingTeamRequests;
    QList<boost::json::object> networkRequestOutbox;
};

// The export object, keys in their fixed order, before redaction.
boost::json::object buildAccountDataExport(const AccountDataExportSource& source, const QString& exportedAt);

// JSON text indented by two spaces per level.
QByteArray prettyJson(const boost::json::value& value);

// Creates the folder, writes the redacted export as UTF-8 (replacing a file), flushes it to
// disk and returns the file's absolute path.
QString writeAccountDataExport(const QString& path, const boost::json::object& exportObject);
