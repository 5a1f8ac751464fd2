/*
 * Plays a contact request from both ends over HTTP: one account sends it by personal code or by
 * username and email, the target lists and answers it, and the sender polls for the answer. The
 * target proves itself with its personal token, the sender with the random token it sent along, so
 * the helpers take tokens apart from callers and tests can mix them. The checks read the replies
 * and also the rows left in network_requests. The last test moves the fixture's clock forward to
 * leave the limits and reach expiry.
 */
#include <gtest/gtest.h>

#include <functional>

#include "contact_fixture.h"

namespace {

using namespace std::chrono_literals;

// Expected both for an unknown email and for a name that does not fit a known one, so the reply
// does not tell a sender which half was wrong.
const char* const kNoIdentity = "No Brelt account matches that username and email address.";

}  // namespace

class ContactRequests : public ContactServiceTest {
protected:
    // The base setup must run first, since it starts the service that registerCode() posts to. The
    // names given here matter later: "Bo Chen" is what byIdentity() has to match and what a sender
    // gets back as targetName.
    void SetUp() override {
        ContactServiceTest::SetUp();
        ana = person("ana@example.com");
        bo = person("bo@example.com");
        cy = person("cy@example.com");
        anaCode = registerCode(ana, "Ana Lopez");
        boCode = registerCode(bo, "Bo Chen");
        cyCode = registerCode(cy, "Cy Diaz");
    }

    // The sender picks the token and must show the same one to poll(), so a test that polls later
    // has to keep it. An empty message leaves the field out of the body altogether.
    Reply byCode(const TeamCaller& sender, const std::string& code, const std::string& token,
                 const std::string& message = "") {
        boost::json::object body{{"kind", "contact"},
                                 {"targetCode", code},
                                 {"senderName", "Sender"},
                                 {"senderEmail", sender.email},
                                 {"senderToken", token}};
        if (!message.empty()) body["message"] = message;
        return call(sender, "POST", "/api/network-requests", body);
    }

    // The token is made here and not kept, so a request sent this way can be followed only from
    // the target's side, through incoming() and answer().
    Reply byIdentity(const TeamCaller& sender, const std::string& username, const std::string& email) {
        return call(sender, "POST", "/api/network-requests",
                    {{"kind", "contact"},
                     {"targetUsername", username},
                     {"targetEmail", email},
                     {"senderName", "Sender"},
                     {"senderEmail", sender.email},
                     {"senderToken", freshToken()}});
    }

    Reply incoming(const TeamCaller& caller, const std::string& code, const std::string& token) {
        return call(
            caller, "GET",
            "/api/network-requests?kind=contact&" + query("targetCode", code) + "&" + query("token", token));
    }

    // A wrong id, token or caller does not fail here: the reply is still 200, with the status
    // "expired". Tests therefore look at statusOf() and not just at the HTTP status.
    Reply poll(const TeamCaller& caller, const std::string& id, const std::string& token) {
        return call(caller, "GET",
                    "/api/network-requests?" + query("requestId", id) + "&" + query("token", token));
    }

    // An empty token stands for the caller's own personal token, so this helper cannot send an
    // empty one. The payload is empty for a decline, and for an acceptance between accounts that
    // are already connected.
    Reply answer(const TeamCaller& caller, const std::string& id, const std::string& status,
                 const std::string& payload, const std::string& token = "") {
        return call(caller, "PATCH", "/api/network-requests",
                    {{"id", id},
                     {"token", token.empty() ? caller.personalToken : token},
                     {"status", status},
                     {"responsePayload", payload}});
    }

    static std::string statusOf(const Reply& polled) {
        return std::string(polled.body.at("request").at("status").as_string());
    }

    std::string anaCode, boCode, cyCode;
};

// The order of the steps matters. The repeat replaces the first token, so later polls use the
// second, and the refused answers come before the accepted one because an answered request takes
// no other answer.
TEST_F(ContactRequests, ARequestByCodeReachesOnlyItsTargetAndItsAnswerOnlyTheSender) {
    const std::string firstToken = freshToken();
    const std::string message = "Hello Bo\n\nShared links:\n- Site plan: https://example.com/plan";
    // Typed in lower case with blanks around it.
    const Reply sent = byCode(ana, "  " + boCode + " ", firstToken, message);
    ASSERT_EQ(sent.status, 200) << sent.raw;
    const std::string id = sent.text("id");
    EXPECT_FALSE(id.empty());
    EXPECT_EQ(sent.text("targetName"), "Bo Chen");
    EXPECT_EQ(sent.text("status"), "pending");
    EXPECT_TRUE(sent.body.at("createdAt").is_int64());

    // Asking again while it waits gives the same request, now opened by the newest token.
    const std::string secondToken = freshToken();
    const Reply repeated = byCode(ana, boCode, secondToken, message);
    ASSERT_EQ(repeated.status, 200);
    EXPECT_EQ(repeated.text("id"), id);
    EXPECT_EQ(statusOf(poll(ana, id, secondToken)), "pending");
    EXPECT_EQ(statusOf(poll(ana, id, firstToken)), "expired");
    // Only the token's digest is kept.
    EXPECT_EQ(sqlValues("SELECT COUNT(*) FROM network_requests WHERE instr(sender_token_hash, '" +
                        secondToken + "') > 0 OR sender_token_hash = '" + secondToken + "'"),
              "0\n");
    // The single line also shows that the repeat reused its row; a second request would add
    // another line.
    EXPECT_EQ(sqlValues("SELECT sender_token_hash FROM network_requests"),
              service::sha256Hex(secondToken) + "\n");

    // Bo lists it with his own code and token, without the sender's token; nobody else can.
    const Reply listed = incoming(bo, boCode, bo.personalToken);
    ASSERT_EQ(listed.status, 200) << listed.raw;
    const auto& requests = listed.body.at("requests").as_array();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].at("id").as_string(), id);
    EXPECT_EQ(requests[0].at("senderEmail").as_string(), ana.email);
    EXPECT_EQ(requests[0].at("message").as_string(), message);
    EXPECT_FALSE(requests[0].as_object().contains("senderToken"));
    // Each refusal has one thing out of place: Bo with Ana's code, Bo with Ana's token, then Cy
    // with Bo's code. Cy's own code and token do work, but give an empty list.
    EXPECT_EQ(incoming(bo, anaCode, bo.personalToken).status, 403);
    EXPECT_EQ(incoming(bo, boCode, ana.personalToken).status, 403);
    EXPECT_EQ(incoming(cy, boCode, cy.personalToken).status, 403);
    EXPECT_TRUE(incoming(cy, cyCode, cy.personalToken).body.at("requests").as_array().empty());

    // Bo's invitation for Ana, and one he holds for someone else's contact.
    ASSERT_EQ(registerContact(bo, ana.email, "contact-bo-ana").status, 200);
    // Bo is the invited side here, not the owner. A code for this contact is well formed and names
    // a registered contact, yet he may not hand it out as his answer.
    ASSERT_EQ(registerContact(cy, bo.email, "contact-cy-bo").status, 200);
    // The code carries the member token, the one the invited account joins with. The owner token
    // in its place is one of the refusals below.
    const std::string code = contactCode("contact-bo-ana", kContactMemberToken, bo, ana.email);
    struct Refusal {
        const char* what;
        const TeamCaller* caller;
        std::string payload;
        std::string token;
        int status;
    };
    // Accounts other than the target get 404, the target with a token that is not his gets 403,
    // and a payload that does not fit gets 400. The 400 rows use Bo with his own token, so only
    // the payload can be the reason.
    const Refusal refusals[] = {
        {"a third account", &cy, code, "", 404},
        {"the sender", &ana, code, "", 404},
        {"someone else's personal token", &bo, code, ana.personalToken, 403},
        {"a contact Bo does not own", &bo, contactCode("contact-cy-bo", kContactMemberToken, cy, bo.email),
         "", 400},
        {"a code with the wrong token", &bo, contactCode("contact-bo-ana", kContactOwnerToken, bo, ana.email),
         "", 400},
        {"a team invitation", &bo, invitationCode(), "", 400},
        {"text that is no code", &bo, "hello", "", 400},
    };
    for (const auto& r : refusals) {
        const Reply refused = answer(*r.caller, id, "accepted", r.payload, r.token);
        EXPECT_EQ(refused.status, r.status) << r.what << ": " << refused.raw;
        EXPECT_FALSE(refused.error().empty()) << r.what;
    }
    // Status and payload are joined in one value, so a bare "pending" shows that none of the seven
    // refusals changed either.
    EXPECT_EQ(sqlValues("SELECT status || response_payload FROM network_requests"), "pending\n");

    ASSERT_EQ(answer(bo, id, "accepted", code).status, 200);
    EXPECT_EQ(answer(bo, id, "declined", "").status, 409);

    // The payload goes to the sender with the request's token, and to no one else.
    const Reply accepted = poll(ana, id, secondToken);
    EXPECT_EQ(statusOf(accepted), "accepted");
    EXPECT_EQ(accepted.body.at("request").at("responsePayload").as_string(), code);
    // Right token but wrong account, right account but wrong token, and an unknown id must look
    // alike. The whole object is compared, so an extra field that gave the request away would
    // fail.
    for (const Reply& other :
         {poll(cy, id, secondToken), poll(ana, id, freshToken()), poll(ana, "request-none", "")}) {
        ASSERT_EQ(other.status, 200);
        EXPECT_EQ(other.body.at("request"), boost::json::value({{"status", "expired"}}));
    }
    EXPECT_TRUE(incoming(bo, boCode, bo.personalToken).body.at("requests").as_array().empty());
}

TEST_F(ContactRequests, AnIdentityMustMatchBothEmailAndNameAndRefusalsStoreNothing) {
    // The user name matches the display name or the account name, in any letter case.
    const Reply sent = byIdentity(cy, " bo chen ", "BO@example.com ");
    ASSERT_EQ(sent.status, 200) << sent.raw;
    EXPECT_EQ(sent.text("targetName"), "Bo Chen");
    ASSERT_EQ(incoming(bo, boCode, bo.personalToken).body.at("requests").as_array().size(), 1u);
    // Someone already connected accepts with nothing to join.
    EXPECT_EQ(answer(bo, sent.text("id"), "accepted", "").status, 200);

    // The request is a callable so that it goes out in the loop, beside its checks, and not while
    // the table is built. An empty sentence means any error text will do.
    struct Case {
        const char* what;
        std::function<Reply()> send;
        int status;
        std::string sentence;
    };
    // Ana sends all eight, which stays below the ten failed lookups that would stop her. A few
    // more failing rows could turn later ones, and the valid message after the loop, into 429.
    const Case cases[] = {
        {"unknown e-mail", [&] { return byIdentity(ana, "Bo Chen", "nobody@example.com"); }, 404,
         kNoIdentity},
        {"name that differs", [&] { return byIdentity(ana, "Bob Chen", bo.email); }, 404, kNoIdentity},
        {"unknown code", [&] { return byCode(ana, "QDU-ZZZZZ-ABCDEFGH", freshToken()); }, 404,
         "No Brelt account uses that personal code."},
        {"own code", [&] { return byCode(ana, anaCode, freshToken()); }, 400, ""},
        {"own identity", [&] { return byIdentity(ana, "Ana Lopez", ana.email); }, 400, ""},
        {"short code", [&] { return byCode(ana, "QDU-ABCD", freshToken()); }, 400,
         "Enter a complete personal QDU code."},
        {"message over 4,000 units",
         [&] { return byCode(ana, boCode, freshToken(), std::string(4001, 'm')); }, 400, ""},
        {"someone else as sender",
         [&] {
             // Written out because byCode() puts the caller's own email in as sender. Here Ana
             // makes the call while the body names Cy.
             return call(ana, "POST", "/api/network-requests",
                         {{"kind", "contact"},
                          {"targetCode", boCode},
                          {"senderEmail", cy.email},
                          {"senderToken", freshToken()}});
         },
         403, ""},
    };
    for (const auto& c : cases) {
        const Reply reply = c.send();
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.raw;
        EXPECT_FALSE(reply.error().empty()) << c.what;
        if (!c.sentence.empty()) {
            EXPECT_EQ(reply.error(), c.sentence) << c.what;
        }
    }
    // A message of exactly 4,000 UTF-16 units (2,000 characters outside the basic plane) is fine.
    std::string wide;
    // Each character takes four bytes in UTF-8 but two units in UTF-16, so 2,000 of them make
    // 4,000 units and 8,000 bytes. A limit counted in bytes would refuse this message.
    for (int i = 0; i < 2000; ++i) wide += "\xF0\x9F\x94\xA7";
    EXPECT_EQ(byCode(ana, boCode, freshToken(), wide).status, 200);
    // One row is Cy's accepted request and the other Ana's long message, so the refused cases left
    // nothing.
    EXPECT_EQ(sqlValues("SELECT COUNT(*) FROM network_requests"), "2\n");
}

TEST_F(ContactRequests, SendersAreLimitedAndUnansweredRequestsExpire) {
    // Ten failed lookups in ten minutes stop every lookup, even one that would succeed.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(byIdentity(ana, "Nobody", "n" + std::to_string(i) + "@example.com").status, 404);
    const Reply blocked = byCode(ana, boCode, freshToken());
    EXPECT_EQ(blocked.status, 429);
    EXPECT_FALSE(blocked.error().empty());
    EXPECT_EQ(sqlValues("SELECT COUNT(*) FROM network_requests"), "0\n");
    // Another sender is not affected.
    EXPECT_EQ(byCode(cy, boCode, freshToken()).status, 200);
    // One second past the ten minutes, so the failed lookups no longer count.
    advance(10min + 1s);
    const Reply later = byCode(ana, boCode, freshToken());
    ASSERT_EQ(later.status, 200) << later.raw;

    // Twenty new requests an hour: each answered one makes room for a new one, until the twentieth.
    std::string last = later.text("id");
    // The request above is the first of the twenty, so 19 rounds follow. Each round declines the
    // pending request before sending, because a send while it waits would return the same id.
    for (int i = 1; i < 20; ++i) {
        ASSERT_EQ(answer(bo, last, "declined", "").status, 200);
        const Reply next = byCode(ana, boCode, freshToken());
        ASSERT_EQ(next.status, 200) << i << ": " << next.raw;
        ASSERT_NE(next.text("id"), last);
        last = next.text("id");
    }
    // A repeat of the pending one is still answered; a new one is not.
    EXPECT_EQ(byCode(ana, boCode, freshToken()).text("id"), last);
    ASSERT_EQ(answer(bo, last, "declined", "").status, 200);
    const Reply over = byCode(ana, boCode, freshToken());
    EXPECT_EQ(over.status, 429);
    EXPECT_FALSE(over.error().empty());
    advance(1h);
    const std::string token = freshToken();
    const Reply fresh = byCode(ana, boCode, token);
    ASSERT_EQ(fresh.status, 200);

    // Thirty days unanswered: expired for the sender, gone from the target's list, closed to answers.
    advance(std::chrono::hours(24 * 30) + 1s);
    // The token is the right one, so "expired" comes from the request's age and not from a
    // mismatch.
    EXPECT_EQ(statusOf(poll(ana, fresh.text("id"), token)), "expired");
    EXPECT_TRUE(incoming(bo, boCode, bo.personalToken).body.at("requests").as_array().empty());
    EXPECT_EQ(answer(bo, fresh.text("id"), "declined", "").status, 409);
}
