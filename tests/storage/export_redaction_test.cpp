/*
 * Checks that exported JSON loses its secrets while the rest survives. Object members are judged
 * by key, and strings are searched for link parameters with secret-like names and for invitation
 * codes that hold such a key. The tests pass a value through the redaction and compare what it
 * returns with literal text. Two of them also confirm that the input stayed as it was.
 */
#include "storage_test_support.h"

#include <gtest/gtest.h>

#include <QUrl>

namespace {

// Case and the separators - and _ do not matter, so API-Key and api_key agree. Token counts at the
// end of a key: memberToken is secret, tokenCount and tokens are not. Password also counts in the
// middle, as in newPasswordHint.
TEST(ExportRedaction, SecretLikeKeyRule) {
    const struct {
        const char* key;
        bool secret;
    } cases[] = {
        {"token", true},         {"memberToken", true},   {"syncToken", true},   {"Authorization", true},
        {"salt", true},          {"api_key", true},       {"API-Key", true},     {"newPasswordHint", true},
        {"client_SECRET", true}, {"refresh-token", true}, {"tokenCount", false}, {"tokens", false},
        {"salty", false},        {"secretary", false},    {"--__", false},       {"", false},
        {"name", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isExportSecretKey(c.key), c.secret) << c.key;
}

TEST(ExportRedaction, DropsSecretKeysAtAnyDepthAndKeepsEverythingElse) {
    // Api_Key goes but x-api-key stays. The values false, null, [] and {} must survive, since
    // being empty is no reason to drop a member.
    const auto input = boost::json::parse(R"({
        "teams": [{"id": "t1", "token": "T", "members": [{"memberToken": "M", "name": "Ada"}],
                   "jobs": [{"syncToken": "S", "title": "Audit"}]}],
        "nested": {"Authorization": "Bearer x", "salt": "s", "Api_Key": "k", "x-api-key": "kept", "count": 3,
                   "flag": false, "none": null, "empty": [], "obj": {}},
        "list": [[{"password": "p", "keep": 2}]]
    })");
    const auto copy = input;
    const auto output = redactVimraExportSecrets(input);
    // Comparing serialized text also pins the order of the remaining members, which Boost.JSON
    // object equality ignores.
    EXPECT_EQ(
        boost::json::serialize(output),
        R"({"teams":[{"id":"t1","members":[{"name":"Ada"}],"jobs":[{"title":"Audit"}]}],)"
        R"("nested":{"x-api-key":"kept","count":3,"flag":false,"none":null,"empty":[],"obj":{}},"list":[[{"keep":2}]]})");
    EXPECT_EQ(input, copy);
}

// A string that is a link as a whole can have its query respelled: hello%20world comes back as
// hello+world and flag= as flag. Repeated names keep their order, and the question mark stays even
// when no parameter is left.
TEST(ExportRedaction, WholeLinksLoseSecretParameters) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"https://x.test/p?access_token=abc&page=2#top", "https://x.test/p?page=2#top"},
        {"http://x.test/?token=abc", "http://x.test/?"},
        {"https://x.test/?a=1&a=2&Password=z&q=hello%20world&flag=",
         "https://x.test/?a=1&a=2&q=hello+world&flag"},
        {"https://x.test/path", "https://x.test/path"},
    };
    for (const auto& c : cases) {
        const auto out = redactVimraExportSecrets(boost::json::value(c.in));
        EXPECT_EQ(out.as_string(), c.out) << c.in;
    }
}

// Unlike in whole links, the remaining text keeps its spelling. Names are decoded before they are
// judged, so Pass%77ord reads as Password. Both & and ; separate parameters, and fragments are
// searched too. A value ends at a space, line break, quote or closing parenthesis, yet a|b{c} goes
// as one value.
TEST(ExportRedaction, LinksTheStrictParserRejectsLoseSecretParametersToo) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"See https://x.test/?token=abc for details", "See https://x.test/? for details"},
        {"https://x.test/a b?access_token=abc&page=2", "https://x.test/a b?page=2"},
        {"https://x.test/{id}?q=1&token=abc", "https://x.test/{id}?q=1"},
        {"https://x.test/a|b?api_key=k1&x=y", "https://x.test/a|b?x=y"},
        {"https://x.test/?token=abc%zz&page=1", "https://x.test/?page=1"},
        {"https://x.test/?token=abc\n", "https://x.test/?\n"},
        {"https://x.test/?token=a|b{c}", "https://x.test/?"},
        {"https://x.test/#access_token=abc&state=2", "https://x.test/#state=2"},
        {"https://x.test/#frag?token=1", "https://x.test/#frag?"},
        {"ftp://x.test/?token=abc;secret=s;mode=a", "ftp://x.test/?mode=a"},
        {"https://x.test/?Pass%77ord=p&SyncToken=t&page=2 then text", "https://x.test/?page=2 then text"},
        {"<a href=\"https://x.test/?q=1&token=abc\">link</a>", "<a href=\"https://x.test/?q=1\">link</a>"},
        {"[doc](https://x.test/?token=abc) and more", "[doc](https://x.test/?) and more"},
        {"a token=abc in plain words", "a token=abc in plain words"},
        {"https://x.test/?tokens=3&page=2 x", "https://x.test/?tokens=3&page=2 x"},
    };
    for (const auto& c : cases) {
        const auto redacted = redactVimraExportSecrets(boost::json::value(c.in));
        EXPECT_EQ(redacted.as_string(), c.out) << c.in;
    }
}

}  // namespace

namespace {

// A code as the app writes one: the prefix and the object as unpadded URL-safe base64.
QString codeOf(const char* prefix, const char* json,
               QByteArray::Base64Options options = QByteArray::Base64UrlEncoding |
                                                   QByteArray::OmitTrailingEquals) {
    // Passing Base64Encoding gives the standard alphabet with padding instead, which one row below
    // relies on.
    return QString::fromLatin1(prefix) + QString::fromLatin1(QByteArray(json).toBase64(options));
}

// Wraps the text in a JSON string so that it takes the same route as a string field of an export.
QString redactedText(const QString& text) {
    const auto out = redactVimraExportSecrets(boost::json::value(text.toStdString()));
    return QString::fromStdString(std::string(out.as_string()));
}

const QString kMask = QStringLiteral("[invitation code removed]");

TEST(ExportRedaction, InvitationCodesThatHoldASecretAreMaskedWhereverTheyStand) {
    const QString team = codeOf("QD1-", R"({"v":1,"id":"team-1","token":"MEMBER-TOKEN","name":"Site"})");
    const QString contact =
        codeOf("QDC1-", R"({"v":1,"id":"contact-1","token":"CONTACT-TOKEN","kind":"contact"})");
    // A second complete code sits inside message, yet the whole outer code must give a single
    // mask.
    const QString nested = codeOf(
        "QD1-", (R"({"v":1,"id":"t","token":null,"message":")" + contact.toStdString() + R"("})").c_str());
    // The shortened row still holds the full token: 58 bytes of JSON give 78 base64 characters,
    // and the 68 left decode to 51 bytes, while the token ends at byte 43. The letters of Thanks
    // are base64 characters too, so they join the code. In the percent-encoded row mid(5) strips
    // the prefix, leaving a bare code after contact=.
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {team, kMask},
        {"Join us: " + team + ", then say hi", "Join us: " + kMask + ", then say hi"},
        {"qd1-" + team.mid(4), kMask},
        {"See " + contact + "\n" + contact, "See " + kMask + "\n" + kMask},
        {"https://brelt.test/app#contact=" + contact, "https://brelt.test/app#contact=" + kMask},
        {"https://brelt.test/app#contact=" +
             QString::fromLatin1(QUrl::toPercentEncoding(contact.mid(5) + "==")),
         "https://brelt.test/app#contact=" + kMask},
        {codeOf("QD1-", R"({"id":"t","token":"T"})", QByteArray::Base64Encoding), kMask},
        // Cut short, or run into the next word: most of the token is still there.
        {team.left(team.size() - 10), kMask},
        {team + "Thanks", kMask},
        {nested, kMask},
        {codeOf("QDT1-", R"({"id":"team-1","token":"JOIN"})"), kMask},
        // A secret-like key counts whatever it holds.
        {codeOf("QD1-", R"({"v":1,"id":"t","token":null})"), kMask},
        // Nothing secret inside: a reusable team code names its team only.
        {codeOf("QDT1-", R"({"id":"team-1","name":"Site"})"),
         codeOf("QDT1-", R"({"id":"team-1","name":"Site"})")},
        // Not codes at all, and the personal code, which is meant to be shared.
        {"QD1-report for the QDC1-x site", "QD1-report for the QDC1-x site"},
        {"Reach me at QDU-OLIVI-ABCD2345", "Reach me at QDU-OLIVI-ABCD2345"},
    };
    for (const auto& c : cases) EXPECT_EQ(redactedText(c.in), c.out) << c.in.toStdString();

    // In any text field of a stored record; the input is not changed.
    const boost::json::value item = boost::json::parse(R"({"payload":{"invitationCode":")" +
                                                       team.toStdString() + R"(","teamName":"Site"}})");
    const auto copy = item;
    // The key invitationCode is not secret-like, so the member stays and its value alone is
    // masked.
    EXPECT_EQ(redactVimraExportSecrets(item).at("payload").at("invitationCode").as_string(),
              kMask.toStdString());
    EXPECT_EQ(redactVimraExportSecrets(item).at("payload").at("teamName").as_string(), "Site");
    EXPECT_EQ(item, copy);
}

}  // namespace
