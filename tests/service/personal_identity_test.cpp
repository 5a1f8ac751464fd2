#include <gtest/gtest.h>

#include "service/identity_kdf.h"
#include "service_fixture.h"
#include "state_access.h"

#include <QRegularExpression>

using namespace brelt::test;

namespace {

TEST(PersonalIdentity, RandomTokensAreFreshHexOfFortyEightDigits) {
    const QString a = PellivaneStateAccess::collaborationToken();
    const QString b = PellivaneStateAccess::collaborationToken();
    static const QRegularExpression hex48(QStringLiteral("^[0-9a-f]{48}$"));
    EXPECT_TRUE(hex48.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, b);
}

TEST(PersonalIdentity, RandomCodesTakeTheirNamePartFromTheProfileName) {
    struct Case {
        const char* name;
        const char* namePart;
    } cases[] = {
        {"Local Workspace", "LOCAL"}, {"Unit 7", "UNIT7"}, {"Αλφα Βήτα", "USER"}, {"Jo", "JO"},
        {"straße", "STRAS"},
    };
    for (const Case& c : cases) {
        PellivaneState state;
        PellivaneStateAccess::setProfile(state, QString::fromUtf8(c.name), "a@example.com");
        PellivaneStateAccess::ensurePersonalCode(state);
        const QRegularExpression form(
            QStringLiteral("^QDU-%1-[A-HJ-NP-Z2-9]{4}$").arg(QString::fromUtf8(c.namePart)));
        EXPECT_TRUE(form.match(state.personalCode()).hasMatch())
            << c.name << " gave " << state.personalCode().toStdString();
        EXPECT_EQ(state.personalCodeToken().size(), 48);
    }
}

TEST(PersonalIdentity, AnExistingCodeIsKeptUnlessItsTokenIsTooShort) {
    PellivaneState state;
    PellivaneStateAccess::setIdentity(state, "QDU-KEEP-ABCD", QString(20, 'a'), "prev");
    PellivaneStateAccess::ensurePersonalCode(state);
    EXPECT_EQ(state.personalCode(), QStringLiteral("QDU-KEEP-ABCD"));

    PellivaneStateAccess::setIdentity(state, "QDU-KEEP-ABCD", QString(19, 'a'), "prev");
    PellivaneStateAccess::ensurePersonalCode(state);
    EXPECT_NE(state.personalCode(), QStringLiteral("QDU-KEEP-ABCD"));
    EXPECT_EQ(state.personalCodeToken().size(), 48);
    EXPECT_EQ(state.previousPersonalCodeToken(), QStringLiteral("prev"));
}

TEST(PersonalIdentity, DerivedPairIsTheSameOnEveryDeviceForTheSameAccount) {
    const auto derive = [](const QString& email, const QString& password, const QString& name = "Site Lead") {
        PellivaneState device;
        PellivaneStateAccess::setProfile(device, name, email);
        PellivaneStateAccess::setIdentity(device, "QDU-OLD-ABCD", QString(48, 'b'));
        await(PellivaneStateAccess::setStablePersonalIdentity(device, password));
        return std::pair{device.personalCode(), device.personalCodeToken()};
    };
    const auto first = derive("lead@example.com", "pass word");
    EXPECT_EQ(derive(" LEAD@Example.com ", "pass word"), first);
    EXPECT_NE(derive("lead@example.com", "pass word ").second, first.second);
    // The public code does not depend on the password.
    EXPECT_EQ(derive("lead@example.com", "pass word ").first, first.first);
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
    PellivaneStateAccess::setProfile(state, "Lead", "lead@example.com");
    PellivaneStateAccess::setIdentity(state, "QDU-LEAD-ABCD", QString(48, 'c'));
    await(PellivaneStateAccess::setStablePersonalIdentity(state, "first password"));
    const QString firstToken = state.personalCodeToken();
    EXPECT_EQ(state.previousPersonalCodeToken(), QString(48, 'c'));
    // Signing in again with the same password leaves the previous token alone.
    await(PellivaneStateAccess::setStablePersonalIdentity(state, "first password"));
    EXPECT_EQ(state.previousPersonalCodeToken(), QString(48, 'c'));
    await(PellivaneStateAccess::setStablePersonalIdentity(state, "second password"));
    EXPECT_EQ(state.previousPersonalCodeToken(), firstToken);
}

TEST(PersonalIdentity, DisplayNamesFromEmailLocalParts) {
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
        EXPECT_EQ(PellivaneStateAccess::displayNameFromEmail(QString::fromUtf8(c.email)),
                  QString::fromUtf8(c.name))
            << c.email;
}

}  // namespace

#include "raw_http_server.h"

namespace {

TEST(NetworkProfile, RegistersTheCodeAndTokensWithTheDisplayLabel) {
    RawHttpServer raw;
    raw.setReply(200, "{}");
    PellivaneState state(raw.baseUrl());
    PellivaneStateAccess::setAuthenticated(state, true);
    PellivaneStateAccess::setProfile(state, "Ada", "Ada@Example.com");

    // No code yet: one is made before it is registered, and no previous token is sent.
    await(PellivaneStateAccess::registerNetworkProfile(state));
    EXPECT_TRUE(PellivaneStateAccess::networkProfileRegistered(state));
    EXPECT_TRUE(raw.received().startsWith("POST /api/network-profile HTTP/1.1\r\n"));
    EXPECT_EQ(QString::fromUtf8(raw.receivedBody()),
              QStringLiteral(R"({"code":"%1","token":"%2","name":"Ada","email":"Ada@Example.com"})")
                  .arg(state.personalCode(), state.personalCodeToken()));

    PellivaneStateAccess::setIdentity(state, "QDU-ADA-ABCDEFGH", QString(64, 'a'), QString(48, 'b'));
    await(PellivaneStateAccess::registerNetworkProfile(state));
    EXPECT_EQ(
        QString::fromUtf8(raw.receivedBody()),
        QStringLiteral(
            R"({"code":"QDU-ADA-ABCDEFGH","token":"%1","previousToken":"%2","name":"Ada","email":"Ada@Example.com"})")
            .arg(QString(64, 'a'), QString(48, 'b')));
}

}  // namespace
