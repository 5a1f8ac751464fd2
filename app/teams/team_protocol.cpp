/*
 * Builds the query strings that identify a team to the service and turns the JSON records it
 * returns into the app's own structs. Path building starts from the team's pair and appends
 * further pairs, with the values all going through one form encoder. The readers for members,
 * messages and files pick out fields with defaults, while a job has three keys overwritten and is
 * then parsed by its own record type. No state is kept between calls.
 */
#include "teams/team_protocol.h"

#include "records/json_read.h"
#include "records/record_ids.h"
#include "service/collaboration_protocol.h"

#include <QUrl>

using namespace json_read;

namespace {

// A reply's time: milliseconds since the epoch, read by safeEpoch, as a local time. A value
// beyond the years 1 to 9999 cannot be a real time stamp and reads as now, as an unreadable
// one does.
RecordTime replyTime(const object& o, std::string_view key) {
    constexpr qint64 kFirst = -62135596800000LL;  // 0001-01-01T00:00:00Z
    constexpr qint64 kLast = 253402300799999LL;   // 9999-12-31T23:59:59.999Z
    const value* v = o.if_contains(key);
    const qint64 millis = safeEpoch(v ? *v : value(nullptr));
    // The bounds are inclusive, and they also keep the multiplication below from overflowing: the
    // largest accepted value times 1000 is about 2.5e17, well inside 64 bits.
    if (millis < kFirst || millis > kLast) return RecordTime::now();
    return RecordTime::fromMicrosecondsSinceEpoch(millis * 1000, false);
}

}  // namespace

QString formEncode(const QString& value) {
    // toPercentEncoding leaves exactly the unreserved characters; a space is then written as "+".
    QByteArray encoded = QUrl::toPercentEncoding(value, QByteArrayLiteral(" "));
    // A typed plus is already "%2B" by now, so the two cannot be confused: "a b+c" becomes "a
    // b%2Bc", then "a+b%2Bc".
    encoded.replace(' ', '+');
    return QString::fromLatin1(encoded);
}

QString teamQueryPair(const TeamSpace& team) {
    // A team without a token still sends the key, with an empty value.
    return QStringLiteral("workspaceId=") + formEncode(team.id) + QStringLiteral("&token=") +
           formEncode(team.token.value_or(QString()));
}

QString teamQueryPath(const QString& path, const TeamSpace& team,
                      std::initializer_list<std::pair<const char*, QString>> more) {
    // The path must not carry a query yet, and the extra keys go in as written; only their values
    // are encoded.
    QString out = path + QLatin1Char('?') + teamQueryPair(team);
    for (const auto& [key, value] : more)
        out += QLatin1Char('&') + QLatin1String(key) + QLatin1Char('=') + formEncode(value);
    return out;
}

TeamMember readServiceMember(const object& o) {
    TeamMember member;
    // A record without an id gets a local one.
    member.id = present(o, "id") ? textForm(o, "id", {}) : makeId(u"member");
    member.name = textForm(o, "name", QStringLiteral("Team member"));
    member.email = textForm(o, "email", {});
    member.role = textForm(o, "role", QStringLiteral("member"));
    member.status = textForm(o, "status", QStringLiteral("Available"));
    if (const value* permissions = present(o, "permissions"))
        member.permissions = TeamPermissions::fromJson(*permissions);
    if (const value* profile = present(o, "profile"); profile && profile->is_object())
        member.avatarData = textForm(profile->get_object(), "avatarData", {});
    return member;
}

TeamMessage readServiceMessage(const object& o) {
    TeamMessage message;
    message.id = present(o, "id") ? textForm(o, "id", {}) : makeId(u"message");
    message.sender = textForm(o, "authorName", QStringLiteral("Team member"));
    message.senderEmail = textForm(o, "authorEmail", {});
    message.body = textForm(o, "body", {});
    message.channelId = textForm(o, "channelId", QStringLiteral("general"));
    message.replyTo = textForm(o, "replyTo", {});
    message.sentAt = replyTime(o, "createdAt");
    return message;
}

TeamFile readServiceFile(const object& o) {
    TeamFile file;
    file.id = present(o, "id") ? textForm(o, "id", {}) : makeId(u"file");
    file.name = textForm(o, "name", QStringLiteral("Untitled"));
    const value* size = o.if_contains("size");
    // The time reader serves as a number reader here, with 0 as its fallback.
    file.size = safeEpoch(size ? *size : value(nullptr), 0);
    file.addedBy = textForm(o, "uploadedByName", QStringLiteral("Team member"));
    const value* locked = o.if_contains("ownerLocked");
    // Only a JSON true locks the file; the text "true" or the number 1 does not.
    file.locked = locked && locked->is_bool() && locked->get_bool();
    file.kind = textForm(o, "kind", QStringLiteral("file"));
    if (present(o, "parentId")) file.parentId = textForm(o, "parentId", {});
    file.contentType = textForm(o, "contentType", {});
    file.updatedAt = replyTime(o, "updatedAt");
    file.path = QString();
    return file;
}

JobItem readServiceJob(object job, const QString& teamId, const QString& teamName) {
    // The job was taken by value, so these writes leave the caller's object alone.
    job["teamId"] = json_write::text(teamId);
    job["teamName"] = json_write::text(teamName);
    job["origin"] = "team";
    return JobItem::fromJson(job);
}
