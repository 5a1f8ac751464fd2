/*
 * Checks how a typed address becomes a normalised link, how a link gets its label and text, and
 * how a message and its links are joined into one text of limited length. Refusals are compared by
 * their full user-facing sentence, so rewording one of those sentences fails the cases that expect
 * it. The tests build on one another in scope: first single addresses and titles, then the
 * composed message, and last the RequestLinkRules helpers, which hold links as QVariant values in
 * a list. They share constants but no changing state, so they can run in any order.
 */
#include "contacts/contact_request_message.h"
#include "contacts/request_link_editor.h"
#include "records/errors.h"
#include "support/test_helpers.h"

#include <gtest/gtest.h>

namespace {

// Expected when the text itself is unusable: empty, too long, or holding a space, a zero-width
// character or angle brackets.
const QString kAddressSentence =
    QStringLiteral("Enter a web or shared-file link, up to 600 characters, without spaces.");
// Expected when the text is well formed but is not an acceptable web address: another scheme, a
// user name, a local or single-word host, or a private network address.
const QString kHttpSentence =
    QStringLiteral("Use a full http:// or https:// link, without a username or password.");
const QString kTitleSentence = QStringLiteral("Use a single-line link title of up to 60 characters.");
const QString kTogether =
    QStringLiteral("Keep your message and links together to 1,000 characters or fewer.");

using brelt::test::errorOf;

// An invalid address or title throws from the constructor, so refusal cases call this inside
// errorOf, which gives an empty string when nothing is thrown.
RequestLink makeLink(const QString& address, const QString& title = {},
                     RequestLinkKind kind = RequestLinkKind::website) {
    return RequestLink(address, title, kind);
}

// A family emoji with a skin tone: several code points, one character.
const QString kFamily = QString::fromUtf8("\xF0\x9F\x91\xA9\xF0\x9F\x8F\xBD\xE2\x80\x8D\xF0\x9F\x91\xA7");

}  // namespace

TEST(RequestLink, NormalisesOrRefusesAddresses) {
    struct Case {
        QString input;
        QString expected;  // the normalised text, or a sentence when refused
    };
    const QList<Case> cases = {
        {"example.com/Path?q=A#F", "https://example.com/Path?q=A#F"},
        {"  HTTPS://WWW.Example.COM:8443/Docs/A  ", "https://www.example.com:8443/Docs/A"},
        {"http://files.example.org", "http://files.example.org"},
        {"https://8.8.8.8/x", "https://8.8.8.8/x"},
        {"https://[::ffff:8.8.8.8]/", "https://[::ffff:8.8.8.8]/"},
        {"https://172.32.0.1/", "https://172.32.0.1/"},
        {"", kAddressSentence},
        {"https://exa mple.com", kAddressSentence},
        {"https://example.com/\u200Bx", kAddressSentence},
        {"https://example.com/<x>", kAddressSentence},
        {"ftp://example.com/file", kHttpSentence},
        {"https://user:pw@example.com/", kHttpSentence},
        {"https://user@example.com/", kHttpSentence},
        {"https://intranet/", kHttpSentence},
        {"https://printer.local/", kHttpSentence},
        {"https://localhost/", kHttpSentence},
        {"https://app.localhost/", kHttpSentence},
        {"https://a..b.com/", kHttpSentence},
        {"https://.example.com/", kHttpSentence},
        {"https://example.com./", kHttpSentence},
        {"https://ex%41mple.com/", kHttpSentence},
        {"mailto:someone@example.com", kHttpSentence},
        {"https:example.com", kHttpSentence},
    };
    for (const Case& c : cases) {
        QString got;
        try {
            got = normaliseRequestLink(c.input).text;
        } catch (const FormatError& error) {
            // The refusal lands in the same string as a result would, so a wrongly accepted
            // address shows its normalised text in the failure output. Another exception type is
            // not caught here and fails the whole test.
            got = error.message();
        }
        EXPECT_EQ(got, c.expected) << c.input.toStdString();
    }
}

TEST(RequestLink, RefusesAddressesOfThisComputerAndPrivateNetworks) {
    const QStringList refused = {
        "http://127.0.0.1/",
        "http://127.255.1.2:8080/x",
        "https://10.0.0.5/",
        "https://172.16.0.1/",
        "https://172.31.255.255/",
        "https://192.168.1.1/admin",
        "https://169.254.169.254/",
        "https://0.0.0.0/",
        "https://[::ffff:127.0.0.1]/",
        "https://[::ffff:10.1.2.3]/",
        "https://[::FFFF:192.168.0.1]/",
        "https://[::ffff:169.254.1.1]/",
        "https://[::ffff:0.0.0.0]/",
        // Other notations that browsers read as the same addresses.
        "https://127.1/",
        "https://0x7f.0.0.1/",
        "https://0177.0.0.1/",
        "https://10.1/",
        // A host ending in a number that is no address at all.
        "https://999.1.1.1/",
        "https://example.123/",
    };
    for (const QString& address : refused)
        EXPECT_EQ(errorOf([&] { normaliseRequestLink(address); }), kHttpSentence) << address.toStdString();
}

TEST(RequestLink, AddressLimitCountsCodeUnitsBeforeThePrefix) {
    const QString host = QStringLiteral("example.com/");
    const QString exact = host + QString(600 - host.size(), u'a');
    EXPECT_EQ(normaliseRequestLink(exact).text, QStringLiteral("https://") + exact);
    EXPECT_EQ(errorOf([&] { normaliseRequestLink(exact + u'a'); }), kAddressSentence);
}

TEST(RequestLink, TitlesAreOneLineOfSixtyCharacters) {
    EXPECT_EQ(makeLink("example.com", "  Brief  ").title(), "Brief");
    EXPECT_EQ(makeLink("example.com", QString(60, u'x')).title().size(), 60);
    // A thumbs-up with a skin tone and an accented letter: one character each. (Joined emoji
    // carry a zero-width joiner, which titles refuse.)
    QString emoji;
    // Each round adds two visible characters but six UTF-16 units, four for the thumb and two for
    // the accented letter. The title therefore has 60 characters in 180 units, and passes only if
    // visible characters are counted.
    for (int i = 0; i < 30; ++i)
        emoji += QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD") + QStringLiteral("e\u0301");
    EXPECT_EQ(makeLink("example.com", emoji).title(), emoji);
    // The first title is one character over the limit. The others are short and are refused for a
    // line break, a tab, a zero-width space and a direction override.
    for (const QString& bad : {QString(61, u'x'), QStringLiteral("two\nlines"), QStringLiteral("tab\there"),
                               QStringLiteral("zero\u200Bwidth"), QStringLiteral("rtl\u202Eflip")})
        EXPECT_EQ(errorOf([&] { makeLink("example.com", bad); }), kTitleSentence) << bad.toStdString();
}

TEST(RequestLink, LabelAndWireText) {
    const RequestLink titled =
        makeLink("https://example.com/brief", "Project brief", RequestLinkKind::document);
    EXPECT_EQ(titled.wireText(), "Document: Project brief\nhttps://example.com/brief");
    // Without a title the label falls back to the host, already lower-cased, and the same label is
    // used in the wire text.
    const RequestLink bare = makeLink("Example.com", {}, RequestLinkKind::folder);
    EXPECT_EQ(bare.label(), "example.com");
    EXPECT_EQ(bare.wireText(), "Folder: example.com\nhttps://example.com");
}

TEST(ComposeRequestMessage, LimitsAndSentences) {
    const auto one = makeLink("https://a.example.com/");
    const auto two = makeLink("https://b.example.com/");
    const auto three = makeLink("https://c.example.com/");
    const auto four = makeLink("https://d.example.com/");
    const QString longest(1000, u'm');
    QString emojiMessage;
    // One kFamily is seven UTF-16 units, so this message has 7000 units but 1000 characters.
    // Counting units or code points would refuse it.
    for (int i = 0; i < 1000; ++i) emojiMessage += kFamily;
    struct Case {
        const char* name;
        QString message;
        QList<RequestLink> links;
        QString error;  // empty: accepted
    };
    // The case with four links also has a 2000-character message, so its sentence proves that the
    // number of links is checked before the length. In the last case 980 characters would fit
    // alone, but the link's address by itself adds 22 more.
    const QList<Case> cases = {
        {"1000 characters", longest, {}, {}},
        {"1001 characters", longest + u'm', {}, kTogether},
        {"1000 emoji with modifiers", emojiMessage, {}, {}},
        {"1001 emoji", emojiMessage + kFamily, {}, kTogether},
        {"three links", "hi", {one, two, three}, {}},
        {"four links fail before the length",
         longest + longest,
         {one, two, three, four},
         "Attach up to 3 links to each request."},
        {"same link twice", {}, {one, makeLink("https://a.example.com/")}, "That link is already attached."},
        {"bare slash is the same link",
         {},
         {makeLink("https://e.example.com"), makeLink("https://e.example.com/")},
         "That link is already attached."},
        {"bare slash before a query",
         {},
         {makeLink("https://e.example.com?x=1"), makeLink("https://e.example.com/?x=1")},
         "That link is already attached."},
        {"path case differs",
         {},
         {makeLink("https://e.example.com/A"), makeLink("https://e.example.com/a")},
         {}},
        {"links push past the limit", QString(980, u'm'), {one}, kTogether},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { composeRequestMessage(c.message, c.links); }), c.error) << c.name;
}

TEST(ComposeRequestMessage, WireFormat) {
    // Outer white space is trimmed, and both \r\n and a lone \r become \n.
    EXPECT_EQ(composeRequestMessage(" \r\nHello\r\nthere\rfriend \n", {}), "Hello\nthere\nfriend");
    EXPECT_EQ(composeRequestMessage("Hi", {makeLink("https://x.example.com/a", "A", RequestLinkKind::image),
                                           makeLink("y.example.com")}),
              "Hi\n\nShared links:\nImage: A\nhttps://x.example.com/a\n\nWebsite: "
              "y.example.com\nhttps://y.example.com");
    // A blank message is dropped together with the empty line that would separate it from the
    // links.
    EXPECT_EQ(composeRequestMessage("  ", {makeLink("x.example.com")}),
              "Shared links:\nWebsite: x.example.com\nhttps://x.example.com");
}

TEST(RequestLinkRules, EditorListsAndCounter) {
    const QVariantList none;
    const QVariant first = QVariant::fromValue(makeLink("a.example.com"));
    // Index -1 appends; an index of 0 or more names the entry to replace.
    const QVariantList one = RequestLinkRules::placed(none, -1, first);
    ASSERT_EQ(one.size(), 1);
    // "Shared links:\n" (14) + "Website: a.example.com" (22) + "\n" + "https://a.example.com" (21) = 58.
    EXPECT_EQ(RequestLinkRules::budgetLine({}, one),
              QString::fromUtf8("58 / 1000 characters including links · 1/3 links"));
    // The 58 characters of the link block plus the two line breaks after the message make 60. A
    // message of 940 thus gives exactly 1000, and 941 gives 1001.
    EXPECT_FALSE(RequestLinkRules::overBudget(QString(1000 - 60, u'm'), one));
    EXPECT_TRUE(RequestLinkRules::overBudget(QString(1000 - 59, u'm'), one));
    EXPECT_TRUE(RequestLinkRules::without(one, 0).isEmpty());

    // Saving an edited link unchanged is accepted: it replaces the entry it came from.
    EXPECT_EQ(RequestLinkRules::saveError({}, one, 0, 0, "a.example.com", {}), QString());
    // With index -1 the link counts as new, so it is compared with the existing entry, and the
    // bare trailing slash does not make it different.
    EXPECT_EQ(RequestLinkRules::saveError({}, one, -1, 0, "https://a.example.com/", {}),
              "That link is already attached.");
    EXPECT_EQ(RequestLinkRules::saveError({}, none, -1, 2, "a.example.com", QString(61, u't')),
              kTitleSentence);
    // The message leaves room for 10 characters, so a link that is valid by itself is still
    // refused because of the combined length.
    EXPECT_EQ(RequestLinkRules::saveError(QString(990, u'm'), none, -1, 0, "a.example.com", {}), kTogether);
    // The kind is passed as a position in the list of kinds, where 4 has to give folder;
    // reordering the kinds would change what a stored choice means.
    const auto built = RequestLinkRules::built(4, "b.example.com/x", "Shared folder");
    EXPECT_EQ(built.uri(), "https://b.example.com/x");
    EXPECT_EQ(built.kind(), RequestLinkKind::folder);
}
