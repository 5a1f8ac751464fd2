#pragma once

// A team with everything it holds: members and their rights, conversations, chat messages
// (the same record carries direct messages between contacts) and documents.

#include "records/job_records.h"
#include "records/library_records.h"
#include "records/record_time.h"

#include <QList>
#include <QString>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <QHashFunctions>

#include <array>
#include <optional>

// The member rights, in the order in which they are stored.
enum class TeamPermission { uploadDocuments, editDocuments, deleteDocuments, manageFolders, invitePeople };

// The right's name, which is also its key in the stored permissions map.
QString teamPermissionName(TeamPermission permission);

inline constexpr std::array<TeamPermission, 5> kTeamPermissions = {
    TeamPermission::uploadDocuments, TeamPermission::editDocuments, TeamPermission::deleteDocuments,
    TeamPermission::manageFolders, TeamPermission::invitePeople};

// One member's overrides of the role's rights; an unset flag means the role default.
struct TeamPermissions {
    std::array<std::optional<bool>, 5> flags{};

    std::optional<bool> flag(TeamPermission permission) const { return flags[static_cast<int>(permission)]; }

    // Accepts any value: anything but a map gives all rights unset. A right whose value is
    // present and not null is true only for the boolean true.
    static TeamPermissions fromJson(const boost::json::value& json);
    // Only the rights that are set, in the order of TeamPermission.
    boost::json::object toJson() const;

    // A copy with one right set, or unset when the value is none.
    TeamPermissions withValue(TeamPermission permission, std::optional<bool> value) const;
    // Whether a member may use a right. An unset right falls back to the role: uploading and
    // managing folders are open to every member, the other rights to administrators only.
    bool allows(TeamPermission permission, bool elevated) const;

    friend bool operator==(const TeamPermissions&, const TeamPermissions&) = default;
};

size_t qHash(const TeamPermissions& permissions, size_t seed = 0) noexcept;

struct TeamMember {
    QString id{};
    QString name{};
    QString email{};
    QString role = QStringLiteral("Member");
    QString status = QStringLiteral("Available");
    QString avatarData{};
    TeamPermissions permissions{};

    static TeamMember fromJson(const boost::json::value& json);
    boost::json::object toJson() const;

    struct Changes {
        std::optional<QString> role{};
        std::optional<TeamPermissions> permissions{};
    };
    TeamMember copyWith(const Changes& changes) const;
};

struct TeamChannel {
    QString id{};
    QString name{};
    QString createdByEmail{};
    QList<QString> memberEmails{};
    bool isPrivate = false;

    static TeamChannel fromJson(const boost::json::value& json);
    boost::json::object toJson() const;

    // A public conversation is visible to everyone; a private one to the owner and the listed
    // members, compared lower-cased and untrimmed.
    bool visibleTo(const QString& email, const QString& ownerEmail) const;
};

struct TeamMessage {
    QString id{};
    QString sender{};
    QString senderEmail{};
    QString channelId = QStringLiteral("general");
    QString replyTo{};
    QString body{};
    RecordTime sentAt{};

    // Older messages carry the writer's e-mail under "authorEmail"; it is read when
    // "senderEmail" is absent and written back as "senderEmail".
    static TeamMessage fromJson(const boost::json::value& json);
    boost::json::object toJson() const;

    // Whether the signed-in user wrote the message: by e-mail when the message has one,
    // else by the exact name or display label.
    bool isFrom(const AccountProfile& profile) const;
};

struct TeamFile {
    QString id{};
    QString name{};
    qint64 size = 0;
    QString addedBy{};
    bool locked = false;
    std::optional<QString> path{};
    QString kind = QStringLiteral("file");
    std::optional<QString> parentId{};
    QString contentType{};
    std::optional<RecordTime> updatedAt{};

    static TeamFile fromJson(const boost::json::value& json);
    boost::json::object toJson() const;

    struct Changes {
        std::optional<QString> name{};
        std::optional<bool> locked{};
        std::optional<QString> parentId{};
        // Takes the file to the top level, whatever parentId says.
        bool moveToRoot = false;
    };
    // Every copy is stamped updatedAt = now.
    TeamFile copyWith(const Changes& changes) const;
    TeamFile copyWith() const;

    bool isFolder() const { return kind == u"folder"; }
};

struct TeamSpace {
    QString id{};
    QString name{};
    QString description{};
    QString ownerEmail{};
    QList<TeamMember> members{};
    QList<JobItem> jobs{};
    QList<TeamMessage> messages{};
    QList<TeamFile> files{};
    std::optional<QString> token{};
    std::optional<QString> memberToken{};
    QList<TeamChannel> channels{};
    qint64 memberPermissionsVersion = 0;

    // One unreadable member, job, message, file or conversation fails the whole team.
    static TeamSpace fromJson(const boost::json::value& json);
    boost::json::object toJson() const;

    // id and ownerEmail never change; a none keeps the field, so a copy cannot remove a
    // token (build a new team for that).
    struct Changes {
        std::optional<QString> name{};
        std::optional<QString> description{};
        std::optional<QList<TeamMember>> members{};
        std::optional<QList<JobItem>> jobs{};
        std::optional<QList<TeamMessage>> messages{};
        std::optional<QList<TeamFile>> files{};
        std::optional<QString> token{};
        std::optional<QString> memberToken{};
        std::optional<QList<TeamChannel>> channels{};
        std::optional<qint64> memberPermissionsVersion{};
    };
    TeamSpace copyWith(const Changes& changes) const;
};
