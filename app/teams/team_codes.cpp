/*
 * Packs an invitation or a reusable code into a prefix plus one encoded JSON object, and unpacks
 * either one back into a struct. Both encoders fill an object and hand it to encodeObject; both
 * decoders go through decodeTeamCodeObject with their own prefix and then only pick fields.
 * Nothing is kept between calls, and unreadable input gives an empty optional, with the reason in
 * `failure` when the caller passed one.
 */
#include "teams/team_codes.h"

#include "records/json_read.h"

#include <QStringDecoder>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

using namespace json_read;

namespace {

// For example {"id":"a"} is 10 bytes, which is 16 base64 characters with two "=" at the end, so 14
// follow the prefix and the decoder adds the two back.
QString encodeObject(QStringView prefix, const object& o) {
    const std::string text = boost::json::serialize(o);
    const QByteArray encoded = QByteArray(text.data(), qsizetype(text.size()))
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return prefix.toString() + QString::fromLatin1(encoded);
}

}  // namespace

QString encodeTeamInvitation(const TeamSpace& team, const std::optional<QString>& token,
                             const QString& message) {
    // Stands when no member has the owner's email, compared without regard to case; otherwise the
    // first match gives the name.
    QString ownerName = QStringLiteral("Team owner");
    for (const TeamMember& member : team.members)
        if (member.email.toLower() == team.ownerEmail.toLower()) {
            ownerName = member.name;
            break;
        }
    object o;
    o["v"] = 1;
    o["id"] = json_write::text(team.id);
    o["token"] = json_write::optionalText(token);
    o["name"] = json_write::text(team.name);
    o["description"] = json_write::text(team.description);
    o["role"] = "member";
    if (!message.isEmpty()) o["message"] = json_write::text(message);
    o["ownerEmail"] = json_write::text(team.ownerEmail);
    o["ownerName"] = json_write::text(ownerName);
    return encodeObject(u"QD1-", o);
}

QString encodeReusableTeamCode(const QString& id, const QString& name) {
    object o;
    o["id"] = json_write::text(id);
    if (!name.isEmpty()) o["name"] = json_write::text(name);
    return encodeObject(u"QDT1-", o);
}

std::optional<object> decodeTeamCodeObject(const QString& code, QStringView prefix,
                                           TeamCodeFailure* failure) {
    const QString trimmed = code.trimmed();
    // Only the comparison is upper-cased, because base64 is case-sensitive: a code starting "qd1-"
    // passes and its payload keeps its case. "QDT1-" does not start with "QD1-", so neither
    // decoder accepts the other's code.
    if (!trimmed.toUpper().startsWith(prefix)) {
        if (failure) *failure = TeamCodeFailure::wrongPrefix;
        return std::nullopt;
    }
    // Set ahead so that each later failure return reports it. It stays set on success too, so read
    // it only when the result is empty.
    if (failure) *failure = TeamCodeFailure::damaged;
    QString rest = trimmed.mid(prefix.size());
    rest.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    while (rest.size() % 4 != 0) rest += QLatin1Char('=');
    // Must come before toLatin1, which replaces characters it cannot represent.
    for (QChar c : rest)
        if (c.unicode() > 0x7f) return std::nullopt;
    const auto decoded =
        QByteArray::fromBase64Encoding(rest.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    // Stateless makes a sequence cut off at the end count as an error. Converting to QString is
    // what runs the decoder, so hasError is asked afterwards.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(*decoded);
    if (utf8.hasError()) return std::nullopt;
    boost::system::error_code error;
    const std::string bytes = text.toStdString();
    value parsed = boost::json::parse(bytes, error);
    if (error || !parsed.is_object()) return std::nullopt;
    return std::move(parsed.get_object());
}

std::optional<TeamInvitation> decodeTeamInvitation(const QString& code, TeamCodeFailure* failure) {
    const auto o = decodeTeamCodeObject(code, u"QD1-", failure);
    if (!o) return std::nullopt;
    TeamInvitation invitation;
    invitation.id = textForm(*o, "id", {}).trimmed();
    invitation.name = textForm(*o, "name", {}).trimmed();
    invitation.ownerEmail = textForm(*o, "ownerEmail", {}).trimmed();
    invitation.ownerName = textForm(*o, "ownerName", {}).trimmed();
    if (present(*o, "token")) invitation.token = textForm(*o, "token", {});
    if (present(*o, "description")) invitation.description = textForm(*o, "description", {});
    return invitation;
}

std::optional<TeamCode> decodeReusableTeamCode(const QString& code, TeamCodeFailure* failure) {
    const auto o = decodeTeamCodeObject(code, u"QDT1-", failure);
    if (!o) return std::nullopt;
    TeamCode team;
    team.id = textForm(*o, "id", {});
    if (present(*o, "name")) team.name = textForm(*o, "name", {});
    return team;
}
