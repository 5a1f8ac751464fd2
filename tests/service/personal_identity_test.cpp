/*
 * Checks how a state gets its personal code and token: at random, or derived from the account's
 * email and password so that each device reaches the same pair. It also covers when a replaced
 * token is kept as the previous one, how display names are made from email addresses, and how the
 * code and tokens are registered with the service. Most tests seed a state, run one identity
 * operation and read the result back from that state; the registration test compares the request
 * body recorded by a raw listener.
 */
#include <gtest/gtest.h>

#include "service/identity_kdf.h"
#include "service_fixture.h"
#include "support/state_seed.h"

#include <QRegularExpression>

using namespace brelt::test;

namespace {

TEST(PersonalIdentity, RandomTokensAreFreshHexOfFortyEightDigits) {
    const QString a = PersonalIdentity::collaborationToken();
    const QString b = PersonalIdentity::collaborationToken();
    static const QRegularExpression hex48(QStringLiteral("^[0-9a-f]{48}$"));
    EXPECT_TRUE(hex48.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, b);
}

TEST(PersonalIdentity, RandomCodesTakeTheirNamePartFromTheProfileName) {
    // The name part is upper-cased, stripped to A-Z and digits, and cut to five characters; if
    // nothing is left it is USER. "straße" becomes STRASSE and then STRAS, so upper-casing has to
    // come before the stripping, which would otherwise lose the ß.
    struct Case {
        const char* name;
        const char* namePart;
    } cases[] = {
        {"Local Workspace", "LOCAL"}, {"Unit 7", "UNIT7"}, {"Αλφα Βήτα", "USER"}, {"Jo", "JO"},
        {"straße", "STRAS"},
    };
    for (const Case& c : cases) {
        // A new state for each case, since a code that already exists would be kept.
        PellivaneState state;
        StateSeed::setProfile(state, QString::fromUtf8(c.name), "a@example.com");
        state.identity().ensurePersonalCode();
        // The suffix uses 32 characters: I, O, 0 and 1 are left out because they are easily
        // confused.
        const QRegularExpression form(
            QStringLiteral("^QDU-%1-[A-HJ-NP-Z2-9]{4}$").arg(QString::fromUtf8(c.namePart)));
        EXPECT_TRUE(form.match(state.personalCode()).hasMatch())
            << c.name << " gave " << state.personalCode().toStdString();
        EXPECT_EQ(state.personalCodeToken().size(), 48);
    }
}

TEST(PersonalIdentity, AnExistingCodeIsKeptUnlessItsTokenIsTooShort) {
    PellivaneState state;
    // Twenty characters is the shortest token that keeps its code; nineteen, below, replaces both.
    StateSeed::setIdentity(state, "QDU-KEEP-ABCD", QString(20, 'a'), "prev");
    state.identity().ensurePersonalCode();
    EXPECT_EQ(state.personalCode(), QStringLiteral("QDU-KEEP-ABCD"));

    StateSeed::setIdentity(state, "QDU-KEEP-ABCD", QString(19, 'a'), "prev");
    state.identity().ensurePersonalCode();
    EXPECT_NE(state.personalCode(), QStringLiteral("QDU-KEEP-ABCD"));
    EXPECT_EQ(state.personalCodeToken().size(), 48);
    // The token that was too short is dropped, not moved into the previous slot.
    EXPECT_EQ(state.previousPersonalCodeToken(), QStringLiteral("prev"));
}

TEST(PersonalIdentity, DerivedPairIsTheSameOnEveryDeviceForTheSameAccount) {
    // Each call builds a separate state with an unrelated old identity, standing for another
    // device, so equal results can come only from the arguments.
    const auto derive = [](const QString& email, const QString& password, const QString& name = "Site Lead") {
        PellivaneState device;
        StateSeed::setProfile(device, name, email);
        StateSeed::setIdentity(device, "QDU-OLD-ABCD", QString(48, 'b'));
        await(device.identity().setStablePersonalIdentity(password));
        return std::pair{device.personalCode(), device.personalCodeToken()};
    };
    const auto first = derive("lead@example.com", "pass word");
    // The email is trimmed and lower-cased before it is used. The password is taken exactly as
    // typed, so the trailing space in the next check gives another token.
    EXPECT_EQ(derive(" LEAD@Example.com ", "pass word"), first);
    EXPECT_NE(derive("lead@example.com", "pass word ").second, first.second);
    // The public code does not depend on the password.
    EXPECT_EQ(derive("lead@example.com", "pass word ").first, first.first);
    // A derived pair is longer than a random one: eight suffix characters instead of four, and 64
    // token digits instead of 48.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^QDU-SITEL-[A-HJ-NP-Z2-9]{8}$")).match(first.first).hasMatch());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(first.second).hasMatch());
    // A renamed account changes only the name part.
    EXPECT_EQ(derive("lead@example.com", "pass word", "Unit 7").first.mid(10), first.first.mid(10));
    // The service derives the same token from the same inputs.
    EXPECT_EQ(first.second.toStdString(), identity_kdf::derivePersonalToken("lead@example.com", "pass word"));
}

TEST(PersonalIdentity, APasswordChangeKeepsTheReplacedTokenAsPrevious) {
    PellivaneState state;
    StateSeed::setProfile(state, "Lead", "lead@example.com");
    StateSeed::setIdentity(state, "QDU-LEAD-ABCD", QString(48, 'c'));
    await(state.identity().setStablePersonalIdentity("first password"));
    // Saved now, because the second password overwrites the current token and this value must then
    // turn up as the previous one.
    const QString firstToken = state.personalCodeToken();
    EXPECT_EQ(state.previousPersonalCodeToken(), QString(48, 'c'));
    // Signing in again with the same password leaves the previous token alone.
    await(state.identity().setStablePersonalIdentity("first password"));
    EXPECT_EQ(state.previousPersonalCodeToken(), QString(48, 'c'));
    await(state.identity().setStablePersonalIdentity("second password"));
    EXPECT_EQ(state.previousPersonalCodeToken(), firstToken);
}

TEST(PersonalIdentity, DisplayNamesFromEmailLocalParts) {
    // The name comes from the text before the first @, or all of it if there is none. It is split
    // at dots, underscores and hyphens, empty pieces are dropped, and each word gets one capital
    // followed by small letters. With no words left, the default name is used.
    struct Case {
        const char* email;
        const char* name;
    } cases[] = {
        {"site.safety-team@example.com", "Site Safety Team"},
        {"ops__desk@example.com", "Ops Desk"},
        {"@example.com", "Local Workspace"},
        {"...@example.com", "Local Workspace"},
        {"mARY-ann", "Mary Ann"},
        {"jo@a@b", "Jo"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AccountSession::displayNameFromEmail(QString::fromUtf8(c.email)), QString::fromUtf8(c.name))
            << c.email;
}

}  // namespace

#include "raw_http_server.h"

namespace {

TEST(NetworkProfile, RegistersTheCodeAndTokensWithTheDisplayLabel) {
    RawHttpServer raw;
    raw.setReply(200, "{}");
    PellivaneState state(raw.baseUrl());
    StateSeed::setAuthenticated(state, true);
    StateSeed::setProfile(state, "Ada", "Ada@Example.com");

    // No code yet: one is made before it is registered, and no previous token is sent.
    await(state.serviceClient().registerNetworkProfile());
    EXPECT_TRUE(state.serviceClient().networkProfileRegistered());
    EXPECT_TRUE(raw.received().startsWith("POST /api/network-profile HTTP/1.1\r\n"));
    // Compared as text, so key order counts too. The expected string is built after the call
    // because the code and token are only made during it.
    EXPECT_EQ(QString::fromUtf8(raw.receivedBody()),
              QStringLiteral(R"({"code":"%1","token":"%2","name":"Ada","email":"Ada@Example.com"})")
                  .arg(state.personalCode(), state.personalCodeToken()));

    // With a previous token present, the body gains previousToken between token and name.
    StateSeed::setIdentity(state, "QDU-ADA-ABCDEFGH", QString(64, 'a'), QString(48, 'b'));
    await(state.serviceClient().registerNetworkProfile());
    EXPECT_EQ(
        QString::fromUtf8(raw.receivedBody()),
        QStringLiteral(
            R"({"code":"QDU-ADA-ABCDEFGH","token":"%1","previousToken":"%2","name":"Ada","email":"Ada@Example.com"})")
            .arg(QString(64, 'a'), QString(48, 'b')));
}

}  // namespace
