#include <gtest/gtest.h>

#include "core/secrets.h"
#include "service/identity_kdf.h"
#include "service_fixture.h"

namespace {

boost::json::object profileBody(const Account& account, const std::string& token,
                                const std::string& name = "Ana Lopez") {
    return {{"code", identity_kdf::derivedPersonalCode(name, account.email)},
            {"token", token},
            {"name", name},
            {"email", account.email}};
}

}  // namespace

using CollaborationIdentity = ServiceTest;

TEST_F(CollaborationIdentity, TheTokenDerivedAtLogInAuthenticatesCollaborationCalls) {
    const Account ana = signedIn("ana@example.com");
    const std::string token = identity_kdf::derivePersonalToken(ana.email, ana.password);

    // The e-mail goes as the profile stores it: case and blanks do not matter.
    Reply registered =
        post("/api/network-profile", profileBody(ana, token), identity(" Ana@Example.COM", token));
    ASSERT_EQ(registered.status, 200) << registered.raw;
    EXPECT_EQ(registered.text("code"), identity_kdf::derivedPersonalCode("Ana Lopez", ana.email));
    // Registering again (every inbox refresh does) is harmless.
    EXPECT_EQ(post("/api/network-profile", profileBody(ana, token), identity(ana.email, token)).status, 200);

    // Unknown collaboration paths still need the identity; with it they are a JSON 404.
    EXPECT_EQ(send("GET", "/api/team-nothing").status, 401);
    Reply missing = send("GET", "/api/team-nothing", {}, identity(ana.email, token));
    EXPECT_EQ(missing.status, 404);
    EXPECT_FALSE(missing.error().empty());
}

TEST_F(CollaborationIdentity, RefusesEveryCallerThatIsNotAVerifiedAdmittedAccountWithItsToken) {
    const Account ana = signedIn("ana@example.com");
    const std::string token = identity_kdf::derivePersonalToken(ana.email, ana.password);
    post("/api/auth/signup",
         {{"name", "Bo Chen"}, {"email", "bo@example.com"}, {"password", "correct horse"}});

    struct Case {
        const char* what;
        httplib::Headers headers;
    };
    const Case cases[] = {
        {"no headers", {}},
        {"no token", {{"X-Brelt-Email", ana.email}}},
        {"wrong token", identity(ana.email, identity_kdf::derivePersonalToken(ana.email, "other password"))},
        {"session token instead", identity(ana.email, ana.session)},
        {"token of another e-mail", identity("bo@example.com", token)},
        {"unknown e-mail", identity("nobody@example.com", token)},
        {"unverified account",
         identity("bo@example.com", identity_kdf::derivePersonalToken("bo@example.com", "correct horse"))},
        {"SQL in the e-mail", identity("' OR '1'='1", token)},
    };
    for (const auto& c : cases) {
        Reply reply = post("/api/network-profile", profileBody(ana, token), c.headers);
        EXPECT_EQ(reply.status, 401) << c.what;
        EXPECT_EQ(reply.error(), "Sign in again to reconnect Brelt.") << c.what;
    }

    // An account that loses its verification or its admission loses the collaboration side at once.
    sql("UPDATE accounts SET beta_access = 0 WHERE email_norm = 'ana@example.com'");
    EXPECT_EQ(post("/api/network-profile", profileBody(ana, token), identity(ana.email, token)).status, 401);
    sql("UPDATE accounts SET beta_access = 1, verified_at = NULL WHERE email_norm = 'ana@example.com'");
    EXPECT_EQ(post("/api/network-profile", profileBody(ana, token), identity(ana.email, token)).status, 401);
}

TEST_F(CollaborationIdentity, NetworkProfileAcceptsOnlyTheCallersOwnCodeTokenAndEmail) {
    const Account ana = signedIn("ana@example.com");
    const Account bo = signedIn("bo@example.com");
    const std::string token = identity_kdf::derivePersonalToken(ana.email, ana.password);
    const auto headers = identity(ana.email, token);

    struct Case {
        const char* what;
        const char* key;
        std::string value;
        int status;
    };
    const Case cases[] = {
        {"someone else's e-mail", "email", bo.email, 403},
        {"a different token", "token", identity_kdf::derivePersonalToken(bo.email, bo.password), 403},
        {"someone else's code", "code", identity_kdf::derivedPersonalCode("Ana Lopez", bo.email), 403},
        {"a random device code", "code", "QDU-ANALO-ABCD", 400},
        {"a lower-case code", "code", "qdu-analo-" + identity_kdf::personalCodeSuffix(ana.email), 400},
        {"a name part too long", "code", "QDU-ANALOP-" + identity_kdf::personalCodeSuffix(ana.email), 400},
        {"SQL as the code", "code", "QDU-X-'); DROP TABLE network_profiles;--", 400},
        {"a display name over 200 characters", "name", std::string(201, 'n'), 400},
    };
    for (const auto& c : cases) {
        auto body = profileBody(ana, token);
        body[c.key] = c.value;
        Reply reply = post("/api/network-profile", body, headers);
        EXPECT_EQ(reply.status, c.status) << c.what;
        EXPECT_FALSE(reply.error().empty()) << c.what;
    }

    // Any name part is fine (it follows the profile name); SQL-meaningful display names are kept verbatim.
    auto body = profileBody(ana, token, "USER");
    body["name"] = "Ana'; DELETE FROM accounts; --";
    Reply reply = post("/api/network-profile", body, headers);
    ASSERT_EQ(reply.status, 200) << reply.raw;
    EXPECT_EQ(
        sqlValues("SELECT code || '|' || display_name FROM network_profiles"),
        "QDU-USER-" + identity_kdf::personalCodeSuffix(ana.email) + "|Ana'; DELETE FROM accounts; --\n");
    EXPECT_EQ(sqlValues("SELECT count(*) FROM accounts"), "2\n");
}

TEST_F(CollaborationIdentity, ThePreviousTokenRotatesOnceAndNeverAuthenticates) {
    const Account ana = signedIn("ana@example.com", "first password");
    const std::string oldToken = identity_kdf::derivePersonalToken(ana.email, "first password");
    ASSERT_EQ(post("/api/network-profile", profileBody(ana, oldToken), identity(ana.email, oldToken)).status,
              200);

    // The password changes (there is no endpoint for it yet, so straight in the store), and the
    // next log-in binds the new token in place of the old one.
    sql("UPDATE accounts SET password_hash = '" + service::hashPassword("second password") + "'");
    ASSERT_EQ(post("/api/auth/login", {{"email", ana.email}, {"password", "second password"}}).status, 200);
    const std::string newToken = identity_kdf::derivePersonalToken(ana.email, "second password");

    auto body = profileBody(ana, newToken);
    body["previousToken"] = oldToken;
    // The old token is no credential, not even with itself as the previous token.
    EXPECT_EQ(post("/api/network-profile", profileBody(ana, oldToken), identity(ana.email, oldToken)).status,
              401);
    auto replayAsCredential = profileBody(ana, oldToken);
    replayAsCredential["previousToken"] = oldToken;
    EXPECT_EQ(post("/api/network-profile", replayAsCredential, identity(ana.email, oldToken)).status, 401);

    Reply first = post("/api/network-profile", body, identity(ana.email, newToken));
    ASSERT_EQ(first.status, 200) << first.raw;
    EXPECT_EQ(first.body.at("rotated"), boost::json::value(true));
    // The client repeats it on every registration: accepted, but it rotates nothing again.
    Reply replay = post("/api/network-profile", body, identity(ana.email, newToken));
    ASSERT_EQ(replay.status, 200) << replay.raw;
    EXPECT_EQ(replay.body.at("rotated"), boost::json::value(false));
    // A previous token that never was the account's is ignored.
    body["previousToken"] = std::string(48, 'f');
    EXPECT_EQ(post("/api/network-profile", body, identity(ana.email, newToken)).body.at("rotated"),
              boost::json::value(false));
}

TEST_F(CollaborationIdentity, TheIdentityEndsWithTheAccountsLastSession) {
    const Account ana = signedIn("ana@example.com");
    const std::string token = identity_kdf::derivePersonalToken(ana.email, ana.password);
    Reply second = post("/api/auth/login", {{"email", ana.email}, {"password", ana.password}});
    const std::string otherDevice = second.text("token");
    const auto headers = identity(ana.email, token);
    ASSERT_EQ(post("/api/network-profile", profileBody(ana, token), headers).status, 200);

    // One device signing out leaves the other's session, and with it the identity.
    ASSERT_EQ(post("/api/auth/logout", {}, bearer(otherDevice)).status, 200);
    EXPECT_EQ(post("/api/network-profile", profileBody(ana, token), headers).status, 200);
    // After the last one, the token (which never changes) opens nothing.
    ASSERT_EQ(post("/api/auth/logout", {}, bearer(ana.session)).status, 200);
    Reply closed = post("/api/network-profile", profileBody(ana, token), headers);
    EXPECT_EQ(closed.status, 401);
    EXPECT_EQ(closed.error(), "Sign in again to reconnect Brelt.");

    ASSERT_EQ(post("/api/auth/login", {{"email", ana.email}, {"password", ana.password}}).status, 200);
    EXPECT_EQ(post("/api/network-profile", profileBody(ana, token), headers).status, 200);
    // A session that ran out counts as ended too.
    sql("UPDATE sessions SET expires_at = 1");
    EXPECT_EQ(post("/api/network-profile", profileBody(ana, token), headers).status, 401);
}
