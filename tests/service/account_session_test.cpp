/*
 * Drives sign-up, verification, sign-in, session restore and sign-out through PellivaneState,
 * partly against a live service and partly against a RawHttpServer that plays scripted replies.
 * Account calls report to the user by giving back a sentence; for signIn, nullopt means the user
 * is in. The sealed session lives in the workspace preferences and outlasts the state that wrote
 * it, so destroying one PellivaneState and initialising another plays an app restart. A stored
 * session counts for nothing until initialise() has been awaited, since that is where it is
 * checked with the service.
 */
#include <gtest/gtest.h>

#include "raw_http_server.h"
#include "service_fixture.h"
#include "service/service_connection.h"
#include "support/state_seed.h"
#include "state/workspace_preferences.h"

#include <QFile>

using namespace brelt::test;
using namespace std::chrono_literals;

namespace {

// Creates the preferences anew on each call, so the tests see what was persisted and not a value
// held by a running state. nullopt means no session is stored.
std::optional<QString> storedSession() {
    return createWorkspacePreferences().getString(PreferenceKeys::accountSession);
}

// Adds nothing to LiveService; the separate name keeps the tests that rely on its service apart
// from the AccountReplies tests, which use scripted replies or an address where nobody listens.
class AccountSession : public LiveService {};

// The two scopes matter: the first state is gone before the second is built, so the session found
// in the second can have come only from the preferences.
TEST_F(AccountSession, SignUpVerifySignInRestoreAndSignOut) {
    const QString email = QStringLiteral("site.safety-team@example.com");
    {
        PellivaneState state(service.baseUrl());
        await(state.initialise());
        const QString randomToken = state.personalCodeToken();
        // Before sign-in the token is a random one of 48 characters. Sign-in swaps it for a
        // derived one of 64 and keeps this value as the previous token, which is compared below.
        ASSERT_EQ(randomToken.size(), 48);

        // The blanks around the address and the name must not survive: the later steps use the
        // bare address, and the profile reads "Ada".
        const QString created = await(
            state.account().createAccount(QStringLiteral("  ") + email, QStringLiteral(" Ada "), kPassword));
        EXPECT_TRUE(created.startsWith(QStringLiteral("Account created"))) << created.toStdString();
        // Not verified yet: the service's own sentence comes back unchanged.
        EXPECT_EQ(await(state.account().signIn(email, kPassword)),
                  QStringLiteral("Verify your email before logging in."));
        EXPECT_EQ(await(state.account().verifyEmail(email, QStringLiteral("000000"))),
                  QStringLiteral("That verification code is not valid. Check it or ask for a new code."));
        EXPECT_EQ(await(state.account().resendVerificationCode(email.toUpper())),
                  QStringLiteral("A new code has been sent."));
        // Read after the resend, because that may have issued a different code from the one sent
        // at sign-up.
        const QString code = service.latestCode(email);
        EXPECT_TRUE(await(state.account().verifyEmail(email.toUpper(), code))
                        .startsWith(QStringLiteral("Email verified")));

        EXPECT_EQ(await(state.account().signIn(email, QStringLiteral("wrong password"))),
                  QStringLiteral("That email or password is incorrect."));
        EXPECT_FALSE(state.authenticated());

        // Connected just before the successful sign-in, so signals from the earlier calls are not
        // counted. The check asks for at least one, as the number of signals per sign-in is not
        // part of the contract.
        int notifications = 0;
        QObject::connect(&state, &PellivaneState::changed, [&] { ++notifications; });
        EXPECT_EQ(await(state.account().signIn(QStringLiteral(" SITE.Safety-Team@Example.com "), kPassword)),
                  std::nullopt);
        EXPECT_TRUE(state.authenticated());
        EXPECT_GE(notifications, 1);
        EXPECT_EQ(state.profile().name, QStringLiteral("Ada"));
        EXPECT_EQ(state.profile().email, email);
        EXPECT_EQ(state.personalCodeToken().size(), 64);
        EXPECT_EQ(state.previousPersonalCodeToken(), randomToken);
        // The prefix takes 8 of the 16 characters, with the profile name "Ada" in capitals as its
        // middle part, which leaves 8 for the rest of the code.
        EXPECT_TRUE(state.personalCode().startsWith(QStringLiteral("QDU-ADA-")));
        EXPECT_EQ(state.personalCode().size(), 16);

        // The session is stored sealed, never as the bare token.
        const std::optional<QString> stored = storedSession();
        ASSERT_TRUE(stored.has_value());
        EXPECT_FALSE(stored->contains(state.sessionToken()));
        EXPECT_EQ(createWorkspacePreferences().getBool(PreferenceKeys::authenticated), true);

        // The derived identity is the one the service bound at sign-in.
        await(state.serviceClient().registerNetworkProfile());
        EXPECT_TRUE(state.serviceClient().networkProfileRegistered());
    }
    {
        // A new start confirms the stored session with the service.
        PellivaneState restarted(service.baseUrl());
        await(restarted.initialise());
        EXPECT_TRUE(restarted.authenticated());
        EXPECT_EQ(restarted.profile().email, email);

        await(restarted.account().signOut());
        EXPECT_FALSE(restarted.authenticated());
        EXPECT_TRUE(restarted.sessionToken().isEmpty());
        EXPECT_FALSE(storedSession().has_value());
        EXPECT_EQ(createWorkspacePreferences().getBool(PreferenceKeys::authenticated), false);
        // The identity stays on the device.
        EXPECT_EQ(restarted.personalCodeToken().size(), 64);
    }
}

// Copies the sealed session, signs out so that the service ends it, then puts the copy back. The
// restarted state therefore finds a session that unseals properly but that the service rejects,
// and it has to clear both its token and the stored value.
TEST_F(AccountSession, ASessionEndedElsewhereSignsOutAtStart) {
    QString sealed;
    {
        auto state = signedInState(service);
        sealed = storedSession().value_or(QString());
        ASSERT_FALSE(sealed.isEmpty());
        // Signing out ends the session at the service too.
        await(state->account().signOut());
    }
    // This device still holds the ended session.
    PreferenceStore store = createWorkspacePreferences();
    // Awaited so that the value is in place before the new state looks for it.
    await(store.setString(PreferenceKeys::accountSession, sealed));

    PellivaneState restarted(service.baseUrl());
    await(restarted.initialise());
    EXPECT_FALSE(restarted.authenticated());
    EXPECT_TRUE(restarted.sessionToken().isEmpty());
    EXPECT_FALSE(storedSession().has_value());
}

// One sealed session is tried against a stopped service and then against a series of scripted
// answers. Every run ends signed out; what differs is whether the sealed value is still stored,
// and so whether a later start could try it again.
TEST_F(AccountSession, OnlyAnExplicitRejectionForgetsTheStoredSession) {
    { signedInState(service); }
    const QString sealed = storedSession().value_or(QString());
    ASSERT_FALSE(sealed.isEmpty());

    // No network: the start ends signed out, but the session is kept for the next start.
    const QString base = service.baseUrl();
    // The address was copied first, so the offline state points at a port where the service no
    // longer runs.
    service.stop();
    {
        PellivaneState offline(base);
        await(offline.initialise());
        EXPECT_FALSE(offline.authenticated());
    }
    EXPECT_TRUE(storedSession().has_value());

    // A failing or silent service keeps it too; a 401, a 403 or an account without
    // admission forget it.
    struct Case {
        const char* name;
        RawHttpServer::Mode mode;
        int status;
        QByteArray body;
        // Whether the sealed session must still be in the preferences after initialise().
        bool kept;
    } cases[] = {
        {"server error", RawHttpServer::Mode::Reply, 503, R"({"error":"Down for maintenance."})", true},
        {"silence", RawHttpServer::Mode::Silent, 0, {}, true},
        {"not json", RawHttpServer::Mode::Reply, 200, "<html></html>", true},
        {"no beta", RawHttpServer::Mode::Reply, 200, R"({"account":{"name":"A","betaAccess":"true"}})",
         false},
        {"forbidden", RawHttpServer::Mode::Reply, 403, R"({"error":"No."})", false},
        {"unauthorised", RawHttpServer::Mode::Reply, 401, R"({"error":"Sign in again."})", false},
    };
    // In the "no beta" row betaAccess is the text "true", not the JSON boolean, and that counts as
    // a refusal. "not json" also arrives with status 200, but it says nothing about the account,
    // so the session stays.
    for (const Case& c : cases) {
        PreferenceStore store = createWorkspacePreferences();
        // Written again in each round, because a round that forgets the session would leave
        // nothing for the next one to send.
        await(store.setString(PreferenceKeys::accountSession, sealed));
        RawHttpServer raw;
        raw.setMode(c.mode);
        raw.setReply(c.status, c.body);
        PellivaneState state(raw.baseUrl());
        // Set before initialise(), which makes the request. Without the short limits, the silent
        // case would wait for the normal account timeout.
        state.serviceClient().connection().timeouts().account = {300ms, 300ms};
        await(state.initialise());
        EXPECT_FALSE(state.authenticated()) << c.name;
        EXPECT_EQ(storedSession().has_value(), c.kept) << c.name;
        // Shows that the stored session was unsealed and sent, so the signed-out result comes from
        // the reply and not from a session that was never found.
        EXPECT_TRUE(raw.receivedHeader("authorization").startsWith("Bearer ")) << c.name;
    }
}

// Signing in takes both a token and betaAccess as the JSON boolean true. A missing token gives the
// same sentence as missing beta access, while an account that is not an object gives the general
// failure. An error value that is not text is shown in its text form, so 42 becomes "42".
TEST(AccountReplies, SignInAdmitsOnlyATokenWithBetaAccessTrue) {
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        // The sentence signIn must give back; nullopt marks the row that is admitted.
        std::optional<QString> expected;
    } cases[] = {
        {"beta false", 200, R"({"token":"t","account":{"betaAccess":false}})",
         QStringLiteral("This account has not been given beta access yet.")},
        {"beta as text", 200, R"({"token":"t","account":{"betaAccess":"true"}})",
         QStringLiteral("This account has not been given beta access yet.")},
        {"no token", 200, R"({"account":{"betaAccess":true}})",
         QStringLiteral("This account has not been given beta access yet.")},
        {"account a list", 200, R"({"token":"t","account":[1]})",
         QStringLiteral("We could not sign you in. Please try again.")},
        {"error without text", 401, "{}", QStringLiteral("That email or password is incorrect.")},
        {"error number", 429, R"({"error":42})", QStringLiteral("42")},
        {"admitted without name or email", 200, R"({"token":"t","account":{"betaAccess":true}})",
         std::nullopt},
    };
    for (const Case& c : cases) {
        RawHttpServer raw;
        raw.setReply(c.status, c.body);
        PellivaneState state(raw.baseUrl());
        await(state.initialise());
        EXPECT_EQ(await(state.account().signIn(QStringLiteral(" Ops__Desk@Example.COM "), kPassword)),
                  c.expected)
            << c.name;
        // The sentence and the signed-in flag must agree: any sentence means that the state stayed
        // signed out.
        EXPECT_EQ(state.authenticated(), !c.expected.has_value()) << c.name;
        EXPECT_EQ(raw.receivedBody(),
                  QByteArray(R"({"email":"ops__desk@example.com","password":"correct horse 1"})"))
            << c.name;
        if (!c.expected) {
            // The admitted reply names neither a name nor an email, so both come from the typed
            // address: "ops__desk" before the @ becomes "Ops Desk", with the run of two
            // underscores turned into one space.
            EXPECT_EQ(state.profile().name, QStringLiteral("Ops Desk"));
            EXPECT_EQ(state.profile().email, QStringLiteral("ops__desk@example.com"));
        }
    }
}

TEST(AccountReplies, AccountOperationsTurnFailuresIntoSentences) {
    // Local checks come first and need no service.
    PellivaneState state(QStringLiteral("http://127.0.0.1:9"));
    // All three values are bad here, so the answer shows that the name is checked first. " a " is
    // refused because one letter is left after trimming, while "Al" passes in the next call.
    EXPECT_EQ(await(state.account().createAccount("bad-address", " a ", "short")),
              QStringLiteral("Enter your name."));
    EXPECT_EQ(await(state.account().createAccount("bad-address", "Al", "long enough")),
              QStringLiteral("Enter a valid email address."));
    // Both sides of the limit are covered: "seven77" has seven characters and is refused, while
    // "eight888" has eight and gets as far as the network.
    EXPECT_EQ(await(state.account().createAccount("a@b.c", "Al", "seven77")),
              QStringLiteral("Use at least eight characters for your password."));
    // Nobody listening.
    EXPECT_EQ(
        await(state.account().createAccount("a@b.c", "Al", "eight888")),
        QStringLiteral("Brelt could not reach the account service. Check your connection and try again."));
    EXPECT_EQ(
        await(state.account().signIn("a@b.c", "eight888")),
        QStringLiteral("Brelt could not reach the account service. Check your connection and try again."));
    // The same connection failure reads differently here: verifying and resending each have a
    // sentence of their own, while sign-up and sign-in share one.
    EXPECT_EQ(await(state.account().verifyEmail("a@b.c", "123456")),
              QStringLiteral("We could not verify your email. Check your connection and try again."));
    EXPECT_EQ(await(state.account().resendVerificationCode("a@b.c")),
              QStringLiteral("We could not send a new code. Check your connection and try again."));

    RawHttpServer silent;
    silent.setMode(RawHttpServer::Mode::Silent);
    PellivaneState slow(silent.baseUrl());
    // A service that accepts the request but never answers must give the timeout sentence, not the
    // one for an unreachable service.
    slow.serviceClient().connection().timeouts().account = {300ms, 300ms};
    EXPECT_EQ(await(slow.account().signIn("a@b.c", "eight888")),
              QStringLiteral("The account service took too long to respond. Please try again."));

    RawHttpServer raw;
    PellivaneState replies(raw.baseUrl());
    // A scripted reply stays in force until the next setReply, so the calls that follow each one
    // share its answer.
    raw.setReply(429, R"({"error":"Please wait."})");
    EXPECT_EQ(await(replies.account().resendVerificationCode("a@b.c")), QStringLiteral("Please wait."));
    // An empty object carries no message, so the three calls below must fall back on their own
    // success sentences.
    raw.setReply(200, "{}");
    EXPECT_EQ(await(replies.account().resendVerificationCode("a@b.c")),
              QStringLiteral("A new code has been sent."));
    EXPECT_EQ(await(replies.account().verifyEmail("a@b.c", "1")), QStringLiteral("Email verified."));
    EXPECT_EQ(await(replies.account().createAccount(" A@B.c ", "Al", "eight888")),
              QStringLiteral("Account created. Sign in once beta access has been approved."));
    EXPECT_EQ(raw.receivedBody(), QByteArray(R"({"name":"Al","email":"A@B.c","password":"eight888"})"));
    // A failure without an error text also falls back on a sentence per operation.
    raw.setReply(400, "{}");
    EXPECT_EQ(await(replies.account().verifyEmail("a@b.c", "1")),
              QStringLiteral("That verification code could not be used."));
    EXPECT_EQ(await(replies.account().createAccount("a@b.c", "Al", "eight888")),
              QStringLiteral("We could not create your account. Please try again."));
}

// With no token there is no session to end at the service, so neither initialise() nor signOut()
// opens a connection. The signed-out flag is still written to the preferences.
TEST(AccountReplies, SigningOutWithoutATokenSendsNothing) {
    RawHttpServer raw;
    PellivaneState state(raw.baseUrl());
    await(state.initialise());
    await(state.account().signOut());
    EXPECT_EQ(raw.connections(), 0);
    EXPECT_FALSE(storedSession().has_value());
    EXPECT_EQ(createWorkspacePreferences().getBool(PreferenceKeys::authenticated), false);
}

// Runs a second service in which beta access is granted by hand. The same account is refused and
// then admitted without being created again, so an earlier refusal must not stick in the state.
TEST_F(AccountSession, AnAccountWithoutAdmissionCannotSignIn) {
    ServiceProcess::Options options;
    options.manualBeta = true;
    ServiceProcess manual(options);
    ASSERT_TRUE(manual.start());
    PellivaneState state(manual.baseUrl());
    await(state.initialise());
    // The address has to be verified first, or sign-in could stop at the unverified email and
    // never reach the beta check.
    createVerifiedAccount(state, manual, QStringLiteral("waiting@example.com"));
    EXPECT_EQ(await(state.account().signIn(QStringLiteral("waiting@example.com"), kPassword)),
              QStringLiteral("This account has not been given beta access yet."));
    EXPECT_FALSE(state.authenticated());
    ASSERT_TRUE(manual.grantBeta(QStringLiteral("waiting@example.com")));
    EXPECT_EQ(await(state.account().signIn(QStringLiteral("waiting@example.com"), kPassword)), std::nullopt);
}

// The two reset flags are raised one at a time, which shows that either of them alone blocks
// resuming.
TEST(ResumeWorkspaceSync, RefusedDuringAResetAndClearsThePauseOtherwise) {
    PellivaneState state;
    await(state.initialise());
    StateSeed::setSyncPaused(state, true);
    StateSeed::setResetFlags(state, true, false);
    EXPECT_EQ(failureOf(state.account().resumeWorkspaceSync()),
              QStringLiteral("Finish the local workspace reset before resuming sync."));
    StateSeed::setResetFlags(state, false, true);
    EXPECT_EQ(failureOf(state.account().resumeWorkspaceSync()),
              QStringLiteral("Finish the local workspace reset before resuming sync."));
    // The refused calls must leave the pause as it was; the call after both flags are lowered is
    // the one that lifts it.
    EXPECT_TRUE(state.workspaceSyncPaused());
    StateSeed::setResetFlags(state, false, false);
    await(state.account().resumeWorkspaceSync());
    EXPECT_FALSE(state.workspaceSyncPaused());
}

}  // namespace
