/*
 * Checks who may use a contact workspace and what it may hold, acting as the owner, the invited
 * account and an outsider. Each side has its own token, and access needs the account and the token
 * to fit together, so Bo with Ana's token is refused just as Cy is with either. The first test
 * builds the contact step by step to see it before and after Bo joins; the second starts from
 * connect(), with both sides joined. After the refusals the stored data is read or counted again,
 * so an error reply that still wrote something would fail.
 */
#include <gtest/gtest.h>

#include "contact_fixture.h"

namespace {

// The result points into the reply's own body, so the reply must outlive it; do not pass a
// temporary. It is null when no member has exactly this email, letter case included.
const boost::json::object* memberWith(const Reply& list, const std::string& email) {
    for (const auto& entry : list.body.at("members").as_array())
        if (entry.as_object().at("email").as_string() == email) return &entry.as_object();
    return nullptr;
}

}  // namespace

using ContactWorkspaces = ContactServiceTest;

TEST_F(ContactWorkspaces, OnlyTheOwnerAndTheInvitedAccountShareTheConversationAndProfiles) {
    ana = person("ana@example.com");
    bo = person("bo@example.com");
    cy = person("cy@example.com");
    ASSERT_EQ(registerContact(ana, bo.email).status, 200);
    ASSERT_EQ(contactRecord(ana, kContactOwnerToken, profileOf("Inspector")).status, 200);

    // Before Bo joins, only Ana is listed.
    const Reply pending = call(ana, "GET", "/api/team-members" + contactPair(kContactOwnerToken));
    ASSERT_EQ(pending.status, 200) << pending.raw;
    EXPECT_EQ(pending.body.at("members").as_array().size(), 1u);

    // A third account with a forwarded copy of the invitation is turned away, and stays out.
    const Reply stranger = contactRecord(cy, kContactMemberToken, profileOf("Intruder"));
    EXPECT_EQ(stranger.status, 403);
    EXPECT_EQ(stranger.error(), "This invitation was sent to another account.");
    // The owner's side cannot be claimed with the member token, nor Bo's with the owner token.
    EXPECT_EQ(contactRecord(ana, kContactMemberToken, profileOf("x")).status, 403);
    EXPECT_EQ(contactRecord(bo, kContactOwnerToken, profileOf("x")).status, 403);

    ASSERT_EQ(contactRecord(bo, kContactMemberToken, profileOf("Surveyor")).status, 200);
    // Publishing again replaces the profile on the same record.
    ASSERT_EQ(contactRecord(bo, kContactMemberToken, profileOf("Lead surveyor")).status, 200);

    // Each side asks with its own token and must see the same two records.
    for (const auto& [who, token] :
         {std::pair{&ana, kContactOwnerToken}, std::pair{&bo, kContactMemberToken}}) {
        const Reply list = call(*who, "GET", "/api/team-members" + contactPair(token));
        ASSERT_EQ(list.status, 200) << list.raw;
        ASSERT_EQ(list.body.at("members").as_array().size(), 2u);
        // The whole profile is compared, so each field has to come back as it was sent; the order
        // of the keys does not matter.
        EXPECT_EQ(memberWith(list, ana.email)->at("profile"), boost::json::value(profileOf("Inspector")));
        // The newer title shows that the second post won, and the count of two above shows that it
        // added no record.
        EXPECT_EQ(memberWith(list, bo.email)->at("profile"), boost::json::value(profileOf("Lead surveyor")));
        EXPECT_EQ(memberWith(list, cy.email), nullptr);
    }

    // Messages go both ways, in order, with ids and epoch times that hold across reads.
    ASSERT_EQ(postMessage(ana, kContactOwnerToken, "Site visit at nine?").status, 200);
    // The blanks around the text are dropped by the service, and the read below expects the bare
    // sentence.
    ASSERT_EQ(postMessage(bo, kContactMemberToken, "  Yes, see you there.  ").status, 200);
    const Reply first = call(bo, "GET", "/api/team-messages" + contactPair(kContactMemberToken));
    const Reply again = call(ana, "GET", "/api/team-messages" + contactPair(kContactOwnerToken));
    ASSERT_EQ(first.status, 200);
    const auto& messages = first.body.at("messages").as_array();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].at("authorEmail").as_string(), ana.email);
    EXPECT_EQ(messages[1].at("body").as_string(), "Yes, see you there.");
    EXPECT_TRUE(messages[1].at("createdAt").is_int64());
    // The two reads come from different accounts, so ids or times made up for each read or each
    // side would differ here.
    EXPECT_EQ(again.body.at("messages"), first.body.at("messages"));

    // The outsider reads and writes nothing, whichever token they try.
    for (const auto& token : {kContactMemberToken, kContactOwnerToken}) {
        // Both tokens belong to this contact, so the 403 can only come from Cy's account.
        EXPECT_EQ(call(cy, "GET", "/api/team-messages" + contactPair(token)).status, 403);
        EXPECT_EQ(call(cy, "GET", "/api/team-members" + contactPair(token)).status, 403);
        EXPECT_EQ(postMessage(cy, token, "hello").status, 403);
    }
    EXPECT_EQ(sqlValues("SELECT COUNT(*) FROM team_messages"), "2\n");
    // Just Ana and Bo: neither Cy's attempt to join nor the two posts with swapped tokens left a
    // record, and Bo's second post did not add one.
    EXPECT_EQ(
        sqlValues("SELECT COUNT(*) FROM members WHERE workspace_id = '" + std::string(kContactId) + "'"),
        "2\n");

    // A contact keeps no jobs of its own.
    const Reply jobs = call(bo, "GET", "/api/team-jobs" + contactPair(kContactMemberToken));
    // Reading jobs is answered with an empty list, while the next test shows that saving one is
    // refused.
    ASSERT_EQ(jobs.status, 200);
    EXPECT_TRUE(jobs.body.at("jobs").as_array().empty());
}

TEST_F(ContactWorkspaces, ProfilesMustBeSmallObjectsAndTeamOnlyWritesAreRefused) {
    connect();
    struct Case {
        const char* what;
        boost::json::value profile;
        int status;
    };
    // Starts from a valid profile so that size is the only thing wrong. The notes alone are 16 *
    // 1024 = 16,384 bytes, and the other fields take the whole over 16 KB.
    boost::json::object large = profileOf("Inspector");
    large["notes"] = std::string(16 * 1024, 'x');
    // Bo has joined and uses his own token, so only the profile can cause the refusal: 400 for the
    // wrong kind of value, 413 for one that is too large.
    const Case cases[] = {
        {"a list", boost::json::array{1, 2}, 400},
        {"a text", "Inspector", 400},
        {"over 16 KB", large, 413},
    };
    for (const auto& c : cases) {
        const Reply reply = contactRecord(bo, kContactMemberToken, c.profile);
        EXPECT_EQ(reply.status, c.status) << c.what;
        EXPECT_FALSE(reply.error().empty()) << c.what;
    }
    const Reply list = call(ana, "GET", "/api/team-members" + contactPair(kContactOwnerToken));
    // The title is still the one connect() published, so no refused profile replaced it.
    EXPECT_EQ(memberWith(list, bo.email)->at("profile"), boost::json::value(profileOf("Surveyor")));

    // What only a team has is refused for a contact, for either side.
    const boost::json::object job{{"id", "job-1"}, {"title", "Check"}};
    for (const auto& [who, token] :
         {std::pair{&ana, kContactOwnerToken}, std::pair{&bo, kContactMemberToken}}) {
        const TeamCaller& c = *who;
        // Each side sends its own valid token here and in the requests that follow, so the
        // refusals come from the workspace being a contact and not from a failed identity check.
        const Reply saved =
            call(c, "POST", "/api/team-jobs",
                 {{"workspaceId", kContactId}, {"token", token}, {"actorEmail", c.email}, {"job", job}});
        EXPECT_EQ(saved.status, 403) << saved.raw;
        EXPECT_FALSE(saved.error().empty());
        EXPECT_EQ(
            call(c, "POST", "/api/team-schedule",
                 {{"workspaceId", kContactId},
                  {"token", token},
                  {"actorEmail", c.email},
                  {"actorToken", c.personalToken},
                  {"session",
                   {{"id", "s1"}, {"title", "x"}, {"date", "2026-12-18"}, {"start", 540}, {"duration", 30}}}})
                .status,
            403);
        EXPECT_EQ(call(c, "POST", "/api/team-files",
                       {{"workspaceId", kContactId},
                        {"token", token},
                        {"kind", "folder"},
                        {"name", "Docs"},
                        {"actorEmail", c.email},
                        {"actorToken", c.personalToken},
                        {"uploadedByEmail", c.email}})
                      .status,
                  403);
        // Renaming is refused to both, but with different statuses: 400 for Ana, who owns the
        // contact, and 403 for Bo, who does not.
        EXPECT_EQ(
            call(c, "PATCH", "/api/team-workspaces",
                 {{"workspaceId", kContactId}, {"token", token}, {"name", "Renamed"}, {"description", ""}})
                .status,
            c.email == ana.email ? 400 : 403);
    }
    // Ana owns the contact and sends both of her tokens, yet she cannot bring in a third account.
    const Reply invited = call(ana, "POST", "/api/team-members",
                               {{"workspaceId", kContactId},
                                {"token", kContactOwnerToken},
                                {"name", ""},
                                {"email", cy.email},
                                {"role", "member"},
                                {"actorEmail", ana.email},
                                {"actorToken", ana.personalToken},
                                {"invitationCode", invitationCode(kContactId, kContactMemberToken)}});
    EXPECT_EQ(invited.status, 403);
    // Nor can she remove Bo, although the request names her as the actor and carries her personal
    // token.
    const Reply removed =
        call(ana, "DELETE",
             "/api/team-members" + contactPair(kContactOwnerToken) + "&" + query("email", bo.email) + "&" +
                 query("actorEmail", ana.email) + "&" + query("actorToken", ana.personalToken));
    EXPECT_EQ(removed.status, 403);
    // Two records, as connect() left them: adding Cy would make three, and removing Bo would leave
    // one.
    EXPECT_EQ(
        sqlValues("SELECT COUNT(*) FROM members WHERE workspace_id = '" + std::string(kContactId) + "'"),
        "2\n");
    // The two results are joined as text, one line for each table, so both must be zero.
    EXPECT_EQ(sqlValues("SELECT COUNT(*) FROM team_jobs") + sqlValues("SELECT COUNT(*) FROM team_files"),
              "0\n0\n");

    // A contact names one other account, never the owner's own.
    EXPECT_EQ(registerContact(ana, ana.email, "contact-self").status, 400);
}
