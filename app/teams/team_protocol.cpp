#include "teams/team_protocol.h"

#include "records/json_read.h"
#include "records/record_ids.h"
#include "service/collaboration_protocol.h"

#include <QUrl>

using namespace json_read;

QString formEncode(const QString& value) {
    // toPercentEncoding leaves exactly the unreserved characters; a space is then written as "+".
    QByteArray encoded = QUrl::toPercentEncoding(value, QByteArrayLiteral(" "));
    encoded.replace(' ', '+');
    return QString::fromLatin1(encoded);
}

QString teamQueryPair(const TeamSpace& team) {
    return QStringLiteral("workspaceId=") + formEncode(team.id) + QStringLiteral("&token=") +
           formEncode(team.token.value_or(QString()));
}

QString teamQueryPath(const QString& path, const TeamSpace& team,
                      std::initializer_list<std::pair<const char*, QString>> more) {
    QString out = path + QLatin1Char('?') + teamQueryPair(team);
    for (const auto& [key, value] : more)
        out += QLatin1Char('&') + QLatin1String(key) + QLatin1Char('=') + formEncode(value);
    return out;
}

TeamMember readServiceMember(const object& o) {
    TeamMember member;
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
    const value* created = o.if_contains("createdAt");
    const qint64 millis = safeEpoch(created ? *created : value(nullptr));
    message.sentAt = RecordTime::fromMicrosecondsSinceEpoch(millis * 1000, false);
    return message;
}

TeamFile readServiceFile(const object& o) {
    TeamFile file;
    file.id = present(o, "id") ? textForm(o, "id", {}) : makeId(u"file");
    file.name = textForm(o, "name", QStringLiteral("Untitled"));
    const value* size = o.if_contains("size");
    file.size = safeEpoch(size ? *size : value(nullptr), 0);
    file.addedBy = textForm(o, "uploadedByName", QStringLiteral("Team member"));
    const value* locked = o.if_contains("ownerLocked");
    file.locked = locked && locked->is_bool() && locked->get_bool();
    file.kind = textForm(o, "kind", QStringLiteral("file"));
    if (present(o, "parentId")) file.parentId = textForm(o, "parentId", {});
    file.contentType = textForm(o, "contentType", {});
    const value* updated = o.if_contains("updatedAt");
    file.updatedAt =
        RecordTime::fromMicrosecondsSinceEpoch(safeEpoch(updated ? *updated : value(nullptr)) * 1000, false);
    file.path = QString();
    return file;
}

JobItem readServiceJob(object job, const QString& teamId, const QString& teamName) {
    job["teamId"] = json_write::text(teamId);
    job["teamName"] = json_write::text(teamName);
    job["origin"] = "team";
    return JobItem::fromJson(job);
}
