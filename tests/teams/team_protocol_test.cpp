// The team protocol's pieces that need no service: the query pair, the tolerant readers of
// the service's records, and the two codes people pass to each other.

#include <gtest/gtest.h>

#include "team_fixtures.h"
#include "teams/team_codes.h"
#include "teams/team_protocol.h"

#include <boost/json/parse.hpp>

using namespace team_test;

namespace {

// Hands hand-written JSON and codes to free functions and compares the results with exact text or
// with default values. The query tests pin the escaped bytes, and the reader tests pin what a
// sparse or oddly typed record turns into. The code tests encode a team, look inside the payload,
// then decode it, or decode payloads built by hand to reach the refusals. The small helpers keep
// the cases short: one turns a literal into a JSON object, the other builds the part of a code
// that follows its prefix.
boost::json::object parse(const char* text) { return boost::json::parse(text).as_object(); }

// base64 of a text with either alphabet, padded or not.
QString encoded(const QByteArray& bytes, bool urlSafe, bool padded) {
    QByteArray::Base64Options options = urlSafe ? QByteArray::Base64UrlEncoding : QByteArray::Base64Encoding;
    // Qt pads with '=' unless told otherwise, so the flag is added only for the unpadded form.
    if (!padded) options |= QByteArray::OmitTrailingEquals;
    return QString::fromLatin1(bytes.toBase64(options));
}

TEST(TeamProtocol, QueryPairIsFormEncoded) {
    // The id holds a space, a slash and a two-byte letter, so one value covers '+', an escaped
    // ASCII sign and UTF-8 bytes: "one/ü" becomes one%2F%C3%BC.
    TeamSpace t = team(QStringLiteral("team one/ü"));
    // A raw '+' would be read back as a space and a raw '&' would end the value early, so both
    // must come out escaped while the real space becomes '+'.
    t.token = QStringLiteral("a+b&c=d e");
    struct {
        QString value;
        const char* expected;
    } cases[] = {
        {QStringLiteral("plain-id_1.x~"), "plain-id_1.x~"},
        {QStringLiteral("a b"), "a+b"},
        {QStringLiteral("a+b"), "a%2Bb"},
        {QStringLiteral("x&y=z?#%"), "x%26y%3Dz%3F%23%25"},
        {QStringLiteral("ü"), "%C3%BC"},
    };
    for (const auto& c : cases) EXPECT_EQ(formEncode(c.value), QString::fromUtf8(c.expected));
    EXPECT_EQ(teamQueryPair(t), QStringLiteral("workspaceId=team+one%2F%C3%BC&token=a%2Bb%26c%3Dd+e"));
    // Extra pairs follow the id and token in the order of the list, with their values escaped the
    // same way: '@' gives %40 and "s 1" gives s+1.
    EXPECT_EQ(
        teamQueryPath(QStringLiteral("/api/team-schedule"), t, {{"actorEmail", "a@b.c"}, {"id", "s 1"}}),
        QStringLiteral("/api/team-schedule?workspaceId=team+one%2F%C3%BC&token=a%2Bb%26c%3Dd+e"
                       "&actorEmail=a%40b.c&id=s+1"));
}

TEST(TeamProtocol, ReadersTakeDefaultsForMissingAndNullKeys) {
    // The role is present but null and the other keys except the address are absent; both kinds of
    // gap must end in the same defaults.
    const TeamMember bare = readServiceMember(parse(R"({"email":"x@y.z","role":null})"));
    // The missing id is made up by the reader, so only its beginning can be compared.
    EXPECT_TRUE(bare.id.startsWith(QStringLiteral("member")));
    EXPECT_EQ(bare.name, QStringLiteral("Team member"));
    EXPECT_EQ(bare.role, QStringLiteral("member"));
    EXPECT_EQ(bare.status, QStringLiteral("Available"));
    EXPECT_EQ(bare.permissions, TeamPermissions{});
    const TeamMember full = readServiceMember(parse(
        R"({"id":7,"name":"Ann","email":"a@b.c","role":"admin","status":"Invited",
            "permissions":{"editDocuments":true,"invitePeople":false},"profile":{"avatarData":"data:image/png;base64,AA"}})"));
    // A numeric id is turned into text.
    EXPECT_EQ(full.id, QStringLiteral("7"));
    // The explicit false is listed as well as the true, because a set flag is more than a missing
    // one: it overrides what the role would give.
    EXPECT_EQ(full.permissions,
              flags({{TeamPermission::editDocuments, true}, {TeamPermission::invitePeople, false}}));
    // The picture sits inside the nested profile object in the record but directly on the member
    // afterwards.
    EXPECT_EQ(full.avatarData, QStringLiteral("data:image/png;base64,AA"));

    const TeamMessage message =
        readServiceMessage(parse(R"({"authorEmail":"a@b.c","body":"Hi","createdAt":"1700000000000"})"));
    EXPECT_EQ(message.sender, QStringLiteral("Team member"));
    EXPECT_EQ(message.channelId, QStringLiteral("general"));
    // The record gives milliseconds as text and the clock value is in microseconds, hence the
    // factor 1000.
    EXPECT_EQ(message.sentAt.microsecondsSinceEpoch(), 1700000000000LL * 1000);
    // A time stamp no clock could give reads as now instead of overflowing.
    const qint64 before = RecordTime::now().microsecondsSinceEpoch();
    // 1.7e18 milliseconds times 1000 is 1.7e21, far beyond the 9.2e18 a signed 64-bit number
    // holds. The lower bound was taken before the read, so the comparison holds however long the
    // read takes.
    const TeamMessage far = readServiceMessage(parse(R"({"createdAt":"1700000000000000000"})"));
    EXPECT_GE(far.sentAt.microsecondsSinceEpoch(), before);

    const TeamFile file = readServiceFile(parse(R"({"id":3,"size":"12","ownerLocked":"true","parentId":9})"));
    EXPECT_EQ(file.name, QStringLiteral("Untitled"));
    // A size sent as text is still read as a number, unlike the lock flag below, where the text
    // "true" does not count.
    EXPECT_EQ(file.size, 12);
    EXPECT_FALSE(file.locked);  // only the value true locks
    EXPECT_EQ(file.parentId, QStringLiteral("9"));
    EXPECT_EQ(file.addedBy, QStringLiteral("Team member"));
    EXPECT_EQ(file.path, QString());

    // The team id and name passed by the caller replace what the record says, so "other" and
    // "sent" must both disappear.
    const JobItem job = readServiceJob(parse(R"({"id":"j","title":"T","teamId":"other","origin":"sent"})"),
                                       QStringLiteral("team-1"), QStringLiteral("Held name"));
    EXPECT_EQ(job.teamId, QStringLiteral("team-1"));
    EXPECT_EQ(job.teamName, QStringLiteral("Held name"));
    EXPECT_EQ(job.origin, QStringLiteral("team"));
}

TEST(TeamCodes, InvitationRoundTripsWithTheGivenToken) {
    TeamSpace t = team();
    t.members[0].name = QStringLiteral("Olivia");
    const QString code = encodeTeamInvitation(t, QStringLiteral("member-token"), QStringLiteral("Welcome"));
    // Must hold before going on, since the payload is cut out below by skipping exactly these four
    // characters.
    ASSERT_TRUE(code.startsWith(QStringLiteral("QD1-")));
    EXPECT_FALSE(code.contains(QLatin1Char('=')));
    const QByteArray json = QByteArray::fromBase64(code.mid(4).toLatin1(), QByteArray::Base64UrlEncoding);
    // The text itself is compared, not parsed values, so key order and the lack of spaces are part
    // of what is pinned. A new or moved key changes this line.
    EXPECT_EQ(
        json.toStdString(),
        R"({"v":1,"id":"team-1","token":"member-token","name":"Site Safety","description":"Inspections",)"
        R"("role":"member","message":"Welcome","ownerEmail":"owner@x.test","ownerName":"Olivia"})");
    TeamCodeFailure failure{};
    const auto read = decodeTeamInvitation(code, &failure);
    // Stops here when decoding fails, because the next lines dereference the result.
    ASSERT_TRUE(read);
    EXPECT_EQ(read->token, QStringLiteral("member-token"));
    EXPECT_EQ(read->ownerName, QStringLiteral("Olivia"));
    // Without a token the code says so with null, and the join reads none.
    const auto tokenless = decodeTeamInvitation(encodeTeamInvitation(t, std::nullopt), &failure);
    ASSERT_TRUE(tokenless);
    EXPECT_FALSE(tokenless->token.has_value());
}

TEST(TeamCodes, DecodingAcceptsEitherAlphabetAndPaddingAndRefusesDamage) {
    // "?>" in the JSON makes the standard alphabet differ from the URL-safe one.
    const QByteArray json = R"({"id":"t?>1","name":"Crew ü"})";
    // In readable rows the failure column is only a filler and is not compared. The damaged rows
    // break at different stages: a foreign character, a cut payload, bytes that are not UTF-8,
    // JSON that is an array, and JSON that stops early. The cut keeps 7 characters, 42 bits, which
    // give the five whole bytes {"id".
    struct {
        QString code;
        bool readable;
        TeamCodeFailure failure;
    } cases[] = {
        {QStringLiteral("QDT1-") + encoded(json, true, false), true, {}},
        {QStringLiteral("QDT1-") + encoded(json, true, true), true, {}},
        {QStringLiteral("QDT1-") + encoded(json, false, false), true, {}},
        {QStringLiteral("  qdt1-") + encoded(json, false, true) + QStringLiteral("\n"), true, {}},
        {QStringLiteral("QD1-") + encoded(json, true, false), false, TeamCodeFailure::wrongPrefix},
        {QStringLiteral("QDT1-") + encoded(json, true, false).insert(6, QLatin1Char('*')), false,
         TeamCodeFailure::damaged},
        {QStringLiteral("QDT1-") + encoded(json, true, false).left(7), false, TeamCodeFailure::damaged},
        {QStringLiteral("QDT1-") + encoded("\xff\xfe{}", true, false), false, TeamCodeFailure::damaged},
        {QStringLiteral("QDT1-") + encoded("[1,2]", true, false), false, TeamCodeFailure::damaged},
        {QStringLiteral("QDT1-") + encoded("{\"id\":", true, false), false, TeamCodeFailure::damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        TeamCodeFailure failure{};
        const auto read = decodeReusableTeamCode(c.code, &failure);
        EXPECT_EQ(read.has_value(), c.readable);
        if (read) {
            EXPECT_EQ(read->id, QStringLiteral("t?>1"));
            EXPECT_EQ(read->name, QStringLiteral("Crew ü"));
        } else {
            // The reason matters as well as the refusal: the other kind of code is reported as a
            // wrong prefix, not as damage.
            EXPECT_EQ(failure, c.failure);
        }
    }
    // Callers that do not need the reason may pass a null pointer. Spaces around a whole code are
    // tolerated, but those inside the payload belong to the id and must survive.
    EXPECT_EQ(decodeReusableTeamCode(encodeReusableTeamCode(QStringLiteral(" id ")), nullptr)->id,
              QStringLiteral(" id "));  // taken without trimming
}

}  // namespace
