/*
 * Exercises collaborationRequest and downloadCollaborationFile of the service client against a
 * live service with a signed-in state. A call first passes the guards on sign-in, reset and sync
 * pause, then opens an HTTP client and, for team writes, counts itself in the state; when the
 * reply arrives, the workspace must still be the one that asked. Tests set the state through
 * StateSeed between sending and awaiting, and use stalling paths to keep a request open meanwhile.
 * Open clients and team writes must be back at zero once the requests are over.
 */
#include <gtest/gtest.h>

#include "service_fixture.h"
#include "service/service_connection.h"
#include "support/state_seed.h"

#include <QElapsedTimer>

using namespace brelt::test;
using namespace std::chrono_literals;
namespace json = boost::json;

namespace {

const QString kSignInFirst = QStringLiteral("Sign in and finish any workspace reset before connecting.");
const QString kDiscarded = QStringLiteral("Discarded response because the active workspace changed.");

// Each test starts with an account signed in on the live service. The state sits behind a pointer
// so that a test can destroy it while requests are running.
class CollaborationRequest : public LiveService {
protected:
    void SetUp() override {
        // Must come first, because signing in needs the running service.
        LiveService::SetUp();
        state = signedInState(service);
    }
    // Waits for the request and gives the text of its failure; the tests below take an empty text
    // to mean that nothing failed.
    QString request(const QString& path, const QString& method = QStringLiteral("GET")) {
        return failureOf(state->serviceClient().collaborationRequest(path, method));
    }
    std::unique_ptr<PellivaneState> state;
};

// The service's own error text wins whenever there is one, a number included. A null or missing
// error falls back on the general sentence, and replies that cannot be read get the decoder's
// sentences.
TEST_F(CollaborationRequest, EveryReplyEndsInItsSentence) {
    // The 3000 ms stall in the last row outlasts both limits, so that row ends in the timeout
    // sentence.
    state->serviceClient().connection().timeouts().collaboration = {2s, 300ms};
    struct Case {
        const char* path;
        QString expected;
    } cases[] = {
        {"/api/test/status?code=500", QStringLiteral("Brelt could not connect.")},
        {"/api/test/status?code=500&error=The%20store%20is%20down.", QStringLiteral("The store is down.")},
        {"/api/test/status?code=404&error=No%20such%20team.", QStringLiteral("No such team.")},
        {"/api/test/status?code=400&errorJson=42", QStringLiteral("42")},
        {"/api/test/status?code=500&errorJson=null", QStringLiteral("Brelt could not connect.")},
        {"/api/test/html404",
         QStringLiteral("This Brelt service is being updated. Please try again shortly.")},
        {"/api/test/list",
         QStringLiteral("Brelt received an invalid server response. Your local data is safe; please retry.")},
        {"/api/test/invalid-utf8",
         QStringLiteral("The Brelt service sent a reply that is not valid UTF-8 text.")},
        {"/api/test/stall?ms=3000", QStringLiteral("Brelt took too long to respond. Please try again.")},
    };
    for (const Case& c : cases) EXPECT_EQ(request(QString::fromUtf8(c.path)), c.expected) << c.path;
    EXPECT_TRUE(await(state->serviceClient().collaborationRequest("/api/test/empty")).empty());
    // Failed and timed-out requests must give up their HTTP client just as successful ones do.
    EXPECT_EQ(state->serviceClient().httpClients(), 0);

    // Done last, since every row above needs a running service.
    service.stop();
    EXPECT_EQ(request("/api/test/empty"),
              QStringLiteral("Brelt is offline. Check your internet connection and try again."));
    EXPECT_EQ(state->serviceClient().httpClients(), 0);
}

TEST_F(CollaborationRequest, SendsTheStoredEmailThePersonalTokenAndTheJsonBody) {
    // Mixed case on purpose: the header must carry the address as stored, not a lower-case form of
    // it.
    StateSeed::setProfile(*state, state->profile().name, QStringLiteral("Ada@Example.com"));
    const json::object echo = await(state->serviceClient().collaborationRequest(
        "/api/test/echo", "PATCH", json::value(json::object{{"name", "Ünit"}, {"n", 1}})));
    const json::object& headers = echo.at("headers").as_object();
    EXPECT_EQ(echo.at("method").as_string(), "PATCH");
    EXPECT_EQ(headers.at("accept").as_string(), "application/json");
    EXPECT_EQ(headers.at("x-brelt-email").as_string(), "Ada@Example.com");
    EXPECT_EQ(QString::fromUtf8(headers.at("x-brelt-token").as_string().c_str()), state->personalCodeToken());
    EXPECT_EQ(headers.at("content-type").as_string(), "application/json; charset=utf-8");
    EXPECT_FALSE(headers.contains("authorization"));
    // The service echoes the raw body in Base64, so exact bytes are compared: keys in the order
    // given, no blanks, and "Ü" as the two UTF-8 bytes C3 9C rather than an escape.
    EXPECT_EQ(QByteArray::fromBase64(echo.at("bodyBase64").as_string().c_str()),
              QByteArray("{\"name\":\"\xc3\x9cnit\",\"n\":1}"));

    const json::object plain = await(state->serviceClient().collaborationRequest("/api/test/echo"));
    // A request without a body must not announce a content type.
    EXPECT_FALSE(plain.at("headers").as_object().contains("content-type"));
}

TEST_F(CollaborationRequest, GuardsRefuseBeforeAnythingMoves) {
    const int revision = state->teamChangeRevision();
    // POST to a team path would normally raise the team counters, so finding them unchanged later
    // shows that the guards run before any counting.
    const auto refused = [&](const QString& path) { return request(path, QStringLiteral("POST")); };
    StateSeed::setResetFlags(*state, true, false);
    EXPECT_EQ(refused("/api/team-members"), kSignInFirst);
    StateSeed::setResetFlags(*state, false, true);
    EXPECT_EQ(refused("/api/user-codes"), kSignInFirst);
    StateSeed::setResetFlags(*state, false, false);
    StateSeed::setAuthenticated(*state, false);
    EXPECT_EQ(refused("/api/team-members"), kSignInFirst);
    StateSeed::setAuthenticated(*state, true);
    EXPECT_EQ(state->teamChangeRevision(), revision);
    EXPECT_EQ(state->teamWritesInFlight(), 0);

    StateSeed::setSyncPaused(*state, true);
    const QString paused = QStringLiteral(
        "Workspace sync is paused after a local reset. Resume it in Settings > Data & Storage > Sync & "
        "Backup.");
    EXPECT_EQ(refused("/api/team-members"), paused);
    // The exemption covers the bare path alone; the same path with a query is held back by the
    // pause.
    EXPECT_EQ(refused("/api/user-codes?x=1"), paused);
    EXPECT_EQ(failureOf(state->serviceClient().downloadCollaborationFile("/api/test/download")), paused);
    EXPECT_EQ(state->teamChangeRevision(), revision);
    // The one path that still goes out (and reaches the service, which answers for it).
    const QString exempt = refused("/api/user-codes");
    // The service's answer is not pinned here. It is enough that the call failed with something
    // other than the two refusals, which means it got past the guards.
    EXPECT_NE(exempt, paused);
    EXPECT_NE(exempt, kSignInFirst);
    EXPECT_NE(exempt, QString());
}

// The method is matched without regard to case, as the "post" row shows. A path that merely starts
// like a team path does not count: "/api/team-avatar" and "/api/teams" are left out, while a
// longer path or a query after "team-files" or "team-jobs" is still a team write.
TEST_F(CollaborationRequest, TeamWritesAreCountedWhileInFlight) {
    struct Case {
        const char* method;
        const char* path;
        bool teamWrite;
    } cases[] = {
        {"POST", "/api/team-members", true},
        {"PATCH", "/api/team-files/f1", true},
        {"DELETE", "/api/team-jobs/j1?workspaceId=w", true},
        {"GET", "/api/team-members", false},
        {"POST", "/api/team-avatar", false},
        {"POST", "/api/teams", false},
        {"post", "/api/team-members", true},
    };
    for (const Case& c : cases) {
        const int revision = state->teamChangeRevision();
        auto pending = state->serviceClient().collaborationRequest(QString::fromUtf8(c.path),
                                                                   QString::fromUtf8(c.method));
        // Checked before the request is awaited: the call itself must already have counted the
        // write and opened its client.
        EXPECT_EQ(state->teamWritesInFlight(), c.teamWrite ? 1 : 0) << c.method << " " << c.path;
        EXPECT_EQ(state->serviceClient().httpClients(), 1);
        // None of these exist on the service yet; the count does not depend on the answer.
        EXPECT_NE(failureOf(std::move(pending)), QString());
        EXPECT_EQ(state->teamWritesInFlight(), 0);
        // One team write moves the revision by two in total, even though the request failed.
        EXPECT_EQ(state->teamChangeRevision(), revision + (c.teamWrite ? 2 : 0)) << c.method << " " << c.path;
    }
    EXPECT_EQ(state->serviceClient().httpClients(), 0);
}

TEST_F(CollaborationRequest, ARepliesAfterTheWorkspaceChangedIsDiscarded) {
    // Signed out while the reply was on its way.
    auto pending = state->serviceClient().collaborationRequest("/api/test/stall?ms=300");
    // Started but not awaited, so the sign-out happens while the stall still holds the reply back.
    auto signOut = state->account().signOut();
    EXPECT_EQ(failureOf(std::move(pending)), kDiscarded);
    await(std::move(signOut));

    // Another account, or a new generation: the same.
    auto other = signedInState(service, QStringLiteral("other@example.com"));
    auto switched = other->serviceClient().collaborationRequest("/api/test/stall?ms=200");
    StateSeed::setProfile(*other, "Someone", "someone@example.com");
    EXPECT_EQ(failureOf(std::move(switched)), kDiscarded);
    StateSeed::setProfile(*other, "Other", " OTHER@example.com ");
    auto regenerated = other->serviceClient().collaborationRequest("/api/test/stall?ms=200");
    // The account and the sign-in stay the same here, so the new generation alone must be enough
    // to discard the reply.
    StateSeed::raiseGeneration(*other);
    EXPECT_EQ(failureOf(std::move(regenerated)), kDiscarded);
    // The account key ignores case and blanks, and an error keeps its own message.
    auto sameAccount = other->serviceClient().collaborationRequest("/api/test/stall?ms=100");
    StateSeed::setProfile(*other, "Other", "other@example.com");
    EXPECT_TRUE(await(std::move(sameAccount)).empty());
    auto failing = other->serviceClient().collaborationRequest("/api/test/status?code=500&error=Busy.");
    StateSeed::setAuthenticated(*other, false);
    EXPECT_EQ(failureOf(std::move(failing)), QStringLiteral("Busy."));
}

TEST_F(CollaborationRequest, AResetOrDisposalClosesOpenConnectionsAtOnce) {
    // Each stall lasts 10 seconds and the whole test may take less than 5, so it can pass only if
    // the requests are cut short instead of waited for.
    QElapsedTimer clock;
    clock.start();
    auto first = state->serviceClient().collaborationRequest("/api/test/stall?ms=10000");
    auto second = state->serviceClient().downloadCollaborationFile("/api/test/stall?ms=10000");
    EXPECT_EQ(state->serviceClient().httpClients(), 2);
    state->serviceClient().closeHttpClients();
    // Closing is asked for first and awaited separately; the two pending requests are then read
    // for the failure each one received.
    await(state->serviceClient().waitForHttpClientsClosed());
    const QString offline = QStringLiteral("Brelt is offline. Check your internet connection and try again.");
    EXPECT_EQ(failureOf(std::move(first)), offline);
    EXPECT_EQ(failureOf(std::move(second)),
              QStringLiteral("Brelt is offline. The file could not be downloaded."));

    auto third = state->serviceClient().collaborationRequest("/api/test/stall?ms=10000");
    // dispose() must end open requests by itself, with no call to closeHttpClients().
    state->dispose();
    EXPECT_EQ(failureOf(std::move(third)), offline);
    EXPECT_EQ(state->serviceClient().httpClients(), 0);
    EXPECT_LT(clock.elapsed(), 5000);
}

// The two pending requests are held by the test and outlive the state. Each must still finish with
// its offline sentence, so whatever runs after the reset cannot rely on the state being there. The
// counters are not checked, as they went with it.
TEST_F(CollaborationRequest, AStateDestroyedMidRequestFailsTheRequestSafely) {
    auto pending = state->serviceClient().collaborationRequest("/api/test/stall?ms=10000", "POST");
    auto download = state->serviceClient().downloadCollaborationFile("/api/test/stall?ms=10000");
    state.reset();
    EXPECT_EQ(failureOf(std::move(pending)),
              QStringLiteral("Brelt is offline. Check your internet connection and try again."));
    EXPECT_EQ(failureOf(std::move(download)),
              QStringLiteral("Brelt is offline. The file could not be downloaded."));
}

}  // namespace
