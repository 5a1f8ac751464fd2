#pragma once

// A team with everything it holds: members and their rights, conversations, chat messages
// (the same record carries direct messages between contacts) and documents.

#include "records/job_records.h"
#include "records/record_time.h"

#include <QList>
#include <QString>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <array>
#include <optional>

// The member rights, in the order in which they are stored.
enum class TeamPermission { uploadDocuments, editDocuments, deleteDocuments, manageFolders, invitePeople };

inline constexpr std::array<TeamPermission, 5> kTeamPermissions = {
    TeamPermission::uploadDocuments, TeamPermission::editDocuments, TeamPermission::deleteDocuments,
    TeamPermission::manageFolders, TeamPermission::invitePeople};

// One member's overrides of the role's rights; an unset flag means the role default.
struct TeamPermissions {
    std::array<std::optional<bool>, 5> flags{};

    std::optional<bool> flag(TeamPermission permission) const { return flags[static_cast<int>(permission)]; }

    friend bool operator==(const TeamPermissions&, const TeamPermissions&) = default;
};

struct TeamMember {
    QString id;
    QString name;
    QString email;
    QString role = QStringLiteral("Member");
    QString status = QStringLiteral("Available");
    QString avatarData;
    TeamPermissions permissions;
};

struct TeamChannel {
    QString id;
    QString name;
    QString createdByEmail;
    QList<QString> memberEmails;
    bool isPrivate = false;
};

struct TeamMessage {
    QString id;
    QString sender;
    QString senderEmail;
    QString channelId = QStringLiteral("general");
    QString replyTo;
    QString body;
    RecordTime sentAt;
};

struct TeamFile {
    QString id;
    QString name;
    qint64 size = 0;
    QString addedBy;
    bool locked = false;
    std::optional<QString> path;
    QString kind = QStringLiteral("file");
    std::optional<QString> parentId;
    QString contentType;
    std::optional<RecordTime> updatedAt;
};

struct TeamSpace {
    QString id;
    QString name;
    QString description;
    QString ownerEmail;
    QList<TeamMember> members;
    QList<JobItem> jobs;
    QList<TeamMessage> messages;
    QList<TeamFile> files;
    std::optional<QString> token;
    std::optional<QString> memberToken;
    QList<TeamChannel> channels;
    qint64 memberPermissionsVersion = 0;
};
