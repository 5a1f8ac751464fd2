/*
 * Holds each record as a plain value struct that is built from JSON with the static fromJson and
 * written with toJson. The non-empty text defaults and the flags repeat the fallbacks that
 * fromJson uses, so a default changed in one place has to be changed in the other. Changes structs
 * describe partial edits: an unset optional leaves its field alone, and copyWith returns the
 * edited copy.
 */
#pragma once

// The Library's files and folders, the signed-in user's profile, contact connections and
// what contacts may see of the profile.

#include "records/account_key.h"
#include "records/record_time.h"

#include <QList>
#include <QString>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <ranges>

struct LibraryItem {
    QString id{};
    QString name = QStringLiteral("Untitled");
    QString kind = QStringLiteral("file");
    // Starts at the epoch, not at the current time, so an item built without fromJson is dated
    // 1970 until this is set.
    RecordTime addedAt{};
    std::optional<QString> parentId{};
    std::optional<QString> path{};
    qint64 size = 0;
    QString owner{};
    std::optional<RecordTime> updatedAt{};
    QString contentType{};
    QList<QString> tags{};
    QList<QString> sharedWith{};
    QString collection = QStringLiteral("mine");
    QString lastActivity{};

    static LibraryItem fromJson(const boost::json::value& json);
    boost::json::object toJson() const;

    struct Changes {
        std::optional<QString> name{};
        std::optional<QString> parentId{};
        // Moves the item to the top level, whatever parentId says.
        bool clearParent = false;
        std::optional<RecordTime> updatedAt{};
        std::optional<QList<QString>> sharedWith{};
        std::optional<QString> lastActivity{};
    };
    LibraryItem copyWith(const Changes& changes) const;

    // The match is exact and case-sensitive, so "Folder" or an unknown kind counts as not a
    // folder, as does the default "file".
    bool isFolder() const { return kind == u"folder"; }
};

struct AccountProfile {
    QString name = QStringLiteral("Brelt user");
    QString email{};
    QString displayName{};
    QString jobTitle{};
    QString company{};
    QString phone{};
    QString location{};
    QString timeZone{};
    QString avatarPath{};

    static AccountProfile fromJson(const boost::json::value& json);
    boost::json::object toJson() const;

    struct Changes {
        std::optional<QString> name{};
        std::optional<QString> email{};
        std::optional<QString> displayName{};
        std::optional<QString> jobTitle{};
        std::optional<QString> company{};
        std::optional<QString> phone{};
        std::optional<QString> location{};
        std::optional<QString> timeZone{};
        std::optional<QString> avatarPath{};
    };
    AccountProfile copyWith(const Changes& changes) const;

    // The name shown for the user: the chosen display name trimmed, else the account name
    // as it stands.
    QString displayLabel() const;
};

struct ContactChannel {
    QString id{};
    QString token{};
    std::optional<QString> memberToken{};
    QString role = QStringLiteral("member");
    QString peerName = QStringLiteral("Brelt contact");
    QString peerEmail{};
    QString status = QStringLiteral("pending");
    std::optional<QString> invitedEmail{};
    // Kept as loose JSON and empty by default, so code that reads it has to check that a key
    // exists first.
    boost::json::object peerProfile{};

    static ContactChannel fromJson(const boost::json::value& json);
    boost::json::object toJson() const;

    struct Changes {
        std::optional<QString> peerName{};
        std::optional<QString> peerEmail{};
        std::optional<QString> status{};
        std::optional<boost::json::object> peerProfile{};
    };
    ContactChannel copyWith(const Changes& changes) const;
};

// Has no Changes or copyWith; the public flags are set directly on a copy instead.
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

    static ContactVisibility fromJson(const boost::json::value& json);
    boost::json::object toJson() const;
};

// The first element of a sequence, or none when it is empty.
template <std::ranges::input_range Sequence>
auto firstOrNull(const Sequence& sequence) -> std::optional<std::ranges::range_value_t<Sequence>> {
    // The sequence is taken as const, so it must be iterable that way; a std::views::filter view,
    // whose begin is not const, does not compile here.
    auto it = std::ranges::begin(sequence);
    if (it == std::ranges::end(sequence)) return std::nullopt;
    // Copies the element into the optional, so the result stays valid after the sequence is gone,
    // unless the element is itself a view or a pointer.
    return *it;
}
