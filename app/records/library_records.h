#pragma once

// The Library's files and folders, the signed-in user's profile, contact connections and
// what contacts may see of the profile.

#include "records/record_time.h"

#include <QList>
#include <QString>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>

struct LibraryItem {
    QString id;
    QString name = QStringLiteral("Untitled");
    QString kind = QStringLiteral("file");
    RecordTime addedAt;
    std::optional<QString> parentId;
    std::optional<QString> path;
    qint64 size = 0;
    QString owner;
    std::optional<RecordTime> updatedAt;
    QString contentType;
    QList<QString> tags;
    QList<QString> sharedWith;
    QString collection = QStringLiteral("mine");
    QString lastActivity;
};

struct AccountProfile {
    QString name = QStringLiteral("Brelt user");
    QString email;
    QString displayName;
    QString jobTitle;
    QString company;
    QString phone;
    QString location;
    QString timeZone;
    QString avatarPath;
};

struct ContactChannel {
    QString id;
    QString token;
    std::optional<QString> memberToken;
    QString role = QStringLiteral("member");
    QString peerName = QStringLiteral("Brelt contact");
    QString peerEmail;
    QString status = QStringLiteral("pending");
    std::optional<QString> invitedEmail;
    boost::json::object peerProfile;
};

struct ContactVisibility {
    bool professionalDetails = true;
    bool email = true;
    bool phone = false;
    bool location = true;
    bool localTime = true;
    bool sharedTeams = true;
    bool sharedJobs = true;
    bool onlineStatus = true;
    bool activity = true;
};
