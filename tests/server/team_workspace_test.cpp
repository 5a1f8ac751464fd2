/*
 * Exercises the team workspace API over HTTP as people with different standing in one team,
 * checking status codes, error texts and what later reads show. Tests that call buildTeam() start
 * from a ready team; the registration and plain-value tests create the owner themselves and
 * register teams as they go. Requests go through call() or small fixture helpers, and each Reply
 * carries the status and parsed body that the checks read. State builds up inside a test, because
 * a later request often depends on an earlier one having been accepted or refused, so the order of
 * steps matters. ASSERT guards steps the rest of a test relies on, while EXPECT lets the remaining
 * checks run.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "team_fixture.h"

namespace {

using Statuses = std::array<int, 6>;  // owner, admin, member, invited, removed, outsider

// Returns a pointer into the reply's own body, so the Reply must outlive any use of it. The e-mail
// comparison is exact, including case, and a missing person gives null. A body without "members",
// such as an error reply, makes at() throw instead of returning null.
const boost::json::object* memberNamed(const Reply& list, const std::string& email) {
    for (const auto& entry : list.body.at("members").as_array()) {
        if (entry.as_object().at("email").as_string() == email) return &entry.as_object();
    }
    return nullptr;
}

}  // namespace

using TeamWorkspaces = TeamServiceTest;

// Runs a table of endpoints against six callers on one shared team, then deletes that team.
// Nothing is reset between rows, so a request that succeeds must leave the later rows'
// expectations true; deletion comes last because it ends access for all six.
TEST_F(TeamWorkspaces, EveryEndpointAnswersEachCallerByTheirPlaceInTheTeam) {
    buildTeam();
    const std::string avatar = "data:image/png;base64,iVBORw0KGgo=";
    struct Row {
        const char* what;
        // The lambdas capture the fixture and the local avatar by reference, so the rows must not
        // outlive this test body.
        std::function<Reply(const TeamCaller&)> request;
        Statuses expected;
    };
    const std::vector<Row> rows = {
        {"read the workspace",
         [&](const TeamCaller& c) { return call(c, "GET", "/api/team-workspaces" + pair(c)); },
         {200, 200, 200, 403, 403, 403}},
        {"list the members",
         [&](const TeamCaller& c) { return call(c, "GET", "/api/team-members" + pair(c)); },
         {200, 200, 200, 403, 403, 403}},
        {"rename the team",
         [&](const TeamCaller& c) {
             // Only the owner gets 200 here. An administrator is refused although the same caller
             // may invite and change rights in the rows below.
             return call(c, "PATCH", "/api/team-workspaces",
                         {{"workspaceId", kTeamId},
                          {"token", c.teamToken},
                          {"name", "Site safety"},
                          {"description", ""}});
         },
         {200, 403, 403, 403, 403, 403}},
        {"invite someone",
         [&](const TeamCaller& c) { return invite(c, "new-" + c.email); },
         {200, 200, 403, 403, 403, 403}},
        {"change a member's rights",
         [&](const TeamCaller& c) {
             // The target is the same member for all callers, including that member, whose attempt
             // on their own rights is refused with 403. Actor e-mail and token both come from the
             // caller, so standing in the team is what varies.
             return call(c, "PATCH", "/api/team-members",
                         {{"workspaceId", kTeamId},
                          {"token", c.teamToken},
                          {"email", member.email},
                          {"role", "member"},
                          {"actorEmail", c.email},
                          {"actorToken", c.personalToken},
                          {"permissionsVersion", 1},
                          {"permissions", {{"uploadDocuments", true}}}});
         },
         {200, 200, 403, 403, 403, 403}},
        {"remove someone invited",
         [&](const TeamCaller& c) {
             // The owner invites the target afresh before each attempt, since a successful delete
             // uses it up. After the owner and the admin have each deleted it, the member's
             // refused attempt leaves it pending, and the next invitation still answers 200
             // because a pending invitation can be sent again.
             EXPECT_EQ(invite(owner, "gone@example.com").status, 200);
             return call(c, "DELETE",
                         "/api/team-members" + pair(c) + "&" + query("email", "gone@example.com") + "&" +
                             query("actorEmail", c.email) + "&" + query("actorToken", c.personalToken));
         },
         {200, 200, 403, 403, 403, 403}},
        {"set the team photo",
         [&](const TeamCaller& c) {
             // Unlike the rows above, an ordinary member passes here: the request names no target
             // person, and a photo goes into the profile of whoever sends it.
             return call(c, "POST", "/api/team-avatar",
                         {{"workspaceId", kTeamId}, {"token", c.teamToken}, {"avatarData", avatar}});
         },
         {200, 200, 200, 403, 403, 403}},
    };
    for (const auto& row : rows) {
        const auto callers = everyone();
        for (std::size_t i = 0; i < callers.size(); ++i) {
            const Reply reply = row.request(*callers[i].second);
            // Indexing assumes everyone() returns no more than the six entries Statuses holds. For
            // example, i = 2 compares the member's reply with the third number in the row.
            EXPECT_EQ(reply.status, row.expected[i])
                << row.what << " by " << callers[i].first << ": " << reply.raw;
            if (reply.status >= 400) {
                // A refusal must also carry an error text, not just a status.
                EXPECT_FALSE(reply.error().empty()) << row.what << " by " << callers[i].first;
            }
        }
    }

    // Deleting is the owner's alone; afterwards the team is gone for everyone, and the owner's
    // repeated delete still succeeds.
    for (const auto& [who, caller] : everyone()) {
        // The owner is skipped because that delete would succeed and turn the remaining callers'
        // expected 403 into 404.
        if (caller == &owner) continue;
        EXPECT_EQ(call(*caller, "DELETE", "/api/team-workspaces" + pair(*caller)).status, 403) << who;
    }
    EXPECT_EQ(call(owner, "DELETE", "/api/team-workspaces" + pair(owner)).status, 200);
    EXPECT_EQ(call(owner, "DELETE", "/api/team-workspaces" + pair(owner)).status, 200);
    for (const auto& [who, caller] : everyone()) {
        const Reply gone = call(*caller, "GET", "/api/team-members" + pair(*caller));
        // Even the removed person and the outsider now get 404, where the same read gave them 403
        // while the team existed. A deleted team is therefore reported before membership is
        // considered, and its text differs from the one for an id that was never registered.
        EXPECT_EQ(gone.status, 404) << who;
        EXPECT_EQ(gone.error(), "This team no longer exists.") << who;
    }
}

// The members' apps take the owner from this read, not from the invitation code they joined
// with (whoever sent the code wrote it).
TEST_F(TeamWorkspaces, ReadingTheWorkspaceNamesItsOwner) {
    buildTeam();
    for (const TeamCaller* caller : {&owner, &admin, &member}) {
        const Reply read = call(*caller, "GET", "/api/team-workspaces" + pair(*caller));
        // Stops the test on a failed read, because at() on the error body below would throw and
        // hide the server's reply.
        ASSERT_EQ(read.status, 200) << caller->email << ": " << read.raw;
        EXPECT_EQ(read.body.at("ownerEmail").as_string(), owner.email) << caller->email;
        EXPECT_EQ(read.body.at("name").as_string(), "Site safety") << caller->email;
    }
}

TEST_F(TeamWorkspaces, ALeakedMemberTokenAdmitsOnlySomeoneTheTeamInvited) {
    buildTeam();
    // The outsider holds the team's member token (a forwarded invitation) but was never invited.
    const Reply leaked = join(outsider);
    EXPECT_EQ(leaked.status, 403);
    EXPECT_EQ(leaked.error(),
              "Only an invited person can join this team. Ask the team owner for an invitation.");
    // Someone removed cannot come back with the code they joined with.
    EXPECT_EQ(join(removed).status, 403);
    // Joining names only the caller: nobody joins on someone else's behalf.
    EXPECT_EQ(
        call(outsider, "POST", "/api/team-members",
             {{"workspaceId", kTeamId}, {"token", kMemberToken}, {"name", "X"}, {"email", invited.email}})
            .status,
        403);
    // The list is read after all three refusals to show that they changed nothing: the outsider
    // and the removed person were not added, and the invited person was not switched to joined by
    // someone else's request.
    const Reply list = call(owner, "GET", "/api/team-members" + pair(owner));
    EXPECT_EQ(memberNamed(list, outsider.email), nullptr);
    EXPECT_EQ(memberNamed(list, removed.email), nullptr);
    EXPECT_EQ(memberNamed(list, invited.email)->at("status").as_string(), "Invited");

    // Once invited, the same token lets them in.
    ASSERT_EQ(invite(owner, outsider.email).status, 200);
    EXPECT_EQ(join(outsider).status, 200);
    EXPECT_EQ(call(outsider, "GET", "/api/team-workspaces" + pair(outsider)).status, 200);
}

// Checks that the named actor, the actor's token and the signed-in caller must agree. In each
// refused request one of these belongs to somebody else or is absent.
TEST_F(TeamWorkspaces, ActorsAndTokensMustBeTheCallersOwn) {
    buildTeam();
    struct Case {
        const char* what;
        boost::json::object body;
    };
    // The member names the owner as the actor of an invitation (the owner may invite, the member may not).
    const Case cases[] = {
        {"someone else's e-mail",
         {{"workspaceId", kTeamId},
          {"token", kMemberToken},
          {"name", ""},
          {"email", "x@example.com"},
          {"role", "member"},
          {"actorEmail", owner.email},
          {"actorToken", member.personalToken},
          {"invitationCode", invitationCode()}}},
        {"someone else's token",
         {{"workspaceId", kTeamId},
          {"token", kMemberToken},
          {"name", ""},
          {"email", "x@example.com"},
          {"role", "member"},
          {"actorEmail", member.email},
          {"actorToken", owner.personalToken},
          {"invitationCode", invitationCode()}}},
        {"no actor token",
         {{"workspaceId", kTeamId},
          {"token", kMemberToken},
          {"name", ""},
          {"email", "x@example.com"},
          {"role", "member"},
          {"actorEmail", member.email},
          {"invitationCode", invitationCode()}}},
    };
    // All three bodies are sent by the member, and the invitation code and team token stay the
    // same, so the actor fields are the only difference between cases. A missing token gets the
    // same 403 as a wrong one, not a 400 for a malformed body.
    for (const auto& c : cases)
        EXPECT_EQ(call(member, "POST", "/api/team-members", c.body).status, 403) << c.what;

    // An administrator removing the owner in the owner's name is refused as well.
    EXPECT_EQ(call(admin, "DELETE",
                   "/api/team-members" + pair(admin) + "&" + query("email", member.email) + "&" +
                       query("actorEmail", owner.email) + "&" + query("actorToken", admin.personalToken))
                  .status,
              403);
    // Registering a team in someone else's name.
    EXPECT_EQ(call(member, "POST", "/api/team-workspaces",
                   {{"id", "team-other"},
                    {"ownerToken", std::string(48, 'c')},
                    {"memberToken", std::string(48, 'd')},
                    {"name", "Other"},
                    {"description", ""},
                    {"ownerName", "Ana"},
                    {"ownerEmail", owner.email}})
                  .status,
              403);
    // An invitation whose code would let the invitee into another team, or with another token.
    Reply wrongCode = call(owner, "POST", "/api/team-members",
                           {{"workspaceId", kTeamId},
                            {"token", kOwnerToken},
                            {"name", ""},
                            {"email", "x@example.com"},
                            {"role", "member"},
                            {"actorEmail", owner.email},
                            {"actorToken", owner.personalToken},
                            {"invitationCode", invitationCode(kTeamId, kOwnerToken)}});
    // The owner may invite, and the actor fields are the owner's own, so this is 400 and not 403:
    // the fault lies in the code, which carries the owner's token.
    EXPECT_EQ(wrongCode.status, 400);
    // The pointer would lead into a reply that lives only for this statement, so it is compared
    // with null and not kept.
    EXPECT_EQ(memberNamed(call(owner, "GET", "/api/team-members" + pair(owner)), "x@example.com"), nullptr);
}

// Walks one admin and one member through a sequence of rights changes. The cases are not
// independent: each accepted change alters what the admin holds or what the member has when the
// next request is judged.
TEST_F(TeamWorkspaces, AccessChangesFollowTheTeamsRules) {
    buildTeam();
    // Sends the actor's own e-mail and tokens, so refusals come from the rules on rights and not
    // from a false identity. The permissions are taken by value, which lets the constant table be
    // reused while the copy is moved into the body.
    const auto change = [&](const TeamCaller& actor, const std::string& target, const std::string& role,
                            boost::json::object permissions) {
        return call(actor, "PATCH", "/api/team-members",
                    {{"workspaceId", kTeamId},
                     {"token", actor.teamToken},
                     {"email", target},
                     {"role", role},
                     {"actorEmail", actor.email},
                     {"actorToken", actor.personalToken},
                     {"permissionsVersion", 1},
                     {"permissions", std::move(permissions)}});
    };
    struct Case {
        const char* what;
        const TeamCaller* actor;
        std::string target;
        std::string role;
        boost::json::object permissions;
        int status;
        // An empty text means the message is not checked, which is how the unknown right is tested
        // by its 400 alone.
        std::string error;
    };
    const std::string manage =
        "Only the owner can manage administrators. Administrators can manage members, not themselves or the "
        "owner.";
    // Order matters. The first case gives the member editDocuments, and the owner later takes that
    // right from the admin. The admin can then still send deleteDocuments as true, though the
    // owner's change listed only editDocuments, so a right left unlisted counts as held by an
    // administrator. The spelling "administrator" is accepted as a role, while "boss" is not.
    const std::vector<Case> cases = {
        {"admin grants a right it holds", &admin, member.email, "member", {{"editDocuments", true}}, 200, ""},
        {"admin makes a member an administrator",
         &admin,
         member.email,
         "admin",
         {},
         403,
         "Only the owner can grant or remove administrator access."},
        {"admin edits itself", &admin, admin.email, "admin", {}, 403, manage},
        {"admin edits the owner", &admin, owner.email, "member", {}, 403, manage},
        {"an unknown role", &owner, member.email, "boss", {}, 400, "Choose Member or Administrator."},
        {"owner takes the admin's edit right",
         &owner,
         admin.email,
         "administrator",
         {{"editDocuments", false}},
         200,
         ""},
        {"admin leaves a right the member already holds",
         &admin,
         member.email,
         "member",
         {{"editDocuments", true}, {"deleteDocuments", false}},
         200,
         ""},
        {"admin grants a right administrators hold",
         &admin,
         member.email,
         "member",
         {{"deleteDocuments", true}},
         200,
         ""},
        {"a right that is not a right", &owner, member.email, "member", {{"everything", true}}, 400, ""},
        {"someone not on the team",
         &owner,
         "nobody@example.com",
         "member",
         {},
         404,
         "This person is no longer on the team."},
    };
    for (const auto& c : cases) {
        const Reply reply = change(*c.actor, c.target, c.role, c.permissions);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.raw;
        if (!c.error.empty()) {
            EXPECT_EQ(reply.error(), c.error) << c.what;
        }
    }
    // The admin no longer holds editDocuments and the member already has it, so the admin may
    // take it away but not give it to someone who lacks it.
    EXPECT_EQ(change(admin, member.email, "member", {}).status, 200);
    const Reply refused = change(admin, member.email, "member", {{"editDocuments", true}});
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.error(), "You cannot grant a permission you do not have.");

    // The reply echoes the stored entry with its role normalised and exactly the flags sent.
    const Reply echoed = change(owner, admin.email, "Administrator", {{"invitePeople", false}});
    ASSERT_EQ(echoed.status, 200);
    const auto& entry = echoed.body.at("member").as_object();
    EXPECT_EQ(entry.at("role").as_string(), "admin");
    // The admin's entry was last changed with editDocuments set to false, and that flag is gone
    // here, so the permissions sent replace the stored set and are not merged into it. The outer
    // parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(entry.at("permissions"), (boost::json::object{{"invitePeople", false}}));
    // The switched-off flag takes effect at once: an admin could invite people in the endpoint
    // table, and this one no longer can.
    EXPECT_EQ(invite(admin, "later@example.com").status, 403);
}

TEST_F(TeamWorkspaces, MemberListKeepsStableIdsAndTheShapesTheMirrorReads) {
    buildTeam();
    const Reply first = call(member, "GET", "/api/team-members" + pair(member));
    const Reply second = call(admin, "GET", "/api/team-members" + pair(admin));
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.body.at("permissionsVersion"), 1);
    // Two different callers read the list one after the other, and the arrays must match in full,
    // so ids and order may depend neither on the request nor on who asks.
    EXPECT_EQ(first.body.at("members"), second.body.at("members"));
    const auto& members = first.body.at("members").as_array();
    // The removed person is not listed, while someone who has been invited but has not joined is.
    ASSERT_EQ(members.size(), 4u);  // owner, admin, member, invited
    EXPECT_EQ(members[0].as_object().at("email").as_string(), owner.email);
    for (const auto& entry : members) {
        const auto& m = entry.as_object();
        EXPECT_FALSE(m.at("id").as_string().empty());
        EXPECT_TRUE(m.at("profile").is_object());
        EXPECT_TRUE(m.at("permissions").is_object());
    }
    EXPECT_EQ(memberNamed(first, admin.email)->at("role").as_string(), "admin");
    EXPECT_EQ(memberNamed(first, member.email)->at("status").as_string(), "Available");
    EXPECT_EQ(memberNamed(first, invited.email)->at("status").as_string(), "Invited");

    // The photo a member sets shows in their own profile only; a photo that is not a picture is refused.
    ASSERT_EQ(call(member, "POST", "/api/team-avatar",
                   {{"workspaceId", kTeamId},
                    {"token", kMemberToken},
                    {"avatarData", "data:image/png;base64,iVBORw0KGgo="}})
                  .status,
              200);
    // Each value fails differently: a type that is not an image, an image type followed by
    // characters outside the base64 alphabet, and text that is not a data URL at all.
    for (const char* bad :
         {"data:text/html;base64,PGI+", "data:image/png;base64,@@@", "javascript:alert(1)"}) {
        EXPECT_EQ(call(member, "POST", "/api/team-avatar",
                       {{"workspaceId", kTeamId}, {"token", kMemberToken}, {"avatarData", bad}})
                      .status,
                  400)
            << bad;
    }
    // Read after the refused uploads, so finding the first photo also shows that they did not
    // overwrite it. The owner's profile stays an empty object and is not left out.
    const Reply after = call(owner, "GET", "/api/team-members" + pair(owner));
    EXPECT_EQ(memberNamed(after, member.email)->at("profile").at("avatarData").as_string(),
              "data:image/png;base64,iVBORw0KGgo=");
    EXPECT_TRUE(memberNamed(after, owner.email)->at("profile").as_object().empty());
}

TEST_F(TeamWorkspaces, InvitationsAreStoredForTheInviteeAndResendingReplacesThem) {
    buildTeam();
    // buildTeam() has already invited this person, so a server that appended instead of replacing
    // would leave two items and fail the size check below.
    ASSERT_EQ(invite(owner, invited.email).status, 200);  // sent a second time
    const Reply items = send("GET", "/api/test/activity?email=" + invited.email);
    ASSERT_EQ(items.status, 200);
    const auto& list = items.body.at("items").as_array();
    ASSERT_EQ(list.size(), 1u);
    const auto& item = list[0].as_object();
    EXPECT_EQ(item.at("kind").as_string(), "team_invite");
    EXPECT_EQ(item.at("status").as_string(), "unread");
    EXPECT_EQ(item.at("entityId").as_string(), kTeamId);
    EXPECT_TRUE(item.at("createdAt").is_int64());
    const auto& payload = item.at("payload").as_object();
    EXPECT_EQ(payload.at("invitationCode").as_string(), invitationCode());
    EXPECT_EQ(payload.at("recipientEmail").as_string(), invited.email);
    EXPECT_EQ(payload.at("teamName").as_string(), "Site safety");
    EXPECT_EQ(payload.at("ownerEmail").as_string(), owner.email);
    EXPECT_EQ(payload.at("senderEmail").as_string(), owner.email);

    // The invitee's account need not exist yet; a person already on the team is not invited again.
    EXPECT_EQ(invite(owner, "Not.Yet@Example.com").status, 200);
    // The invitation was sent in mixed case and is looked up in lower case; finding one item shows
    // that addresses are normalised before they are stored or compared.
    EXPECT_EQ(send("GET", "/api/test/activity?email=not.yet@example.com").body.at("items").as_array().size(),
              1u);
    const Reply again = invite(owner, member.email);
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.error(),
              "This person is already on the team. Use Manage access to change their permissions.");
    // The same admin may invite ordinary members, so it is the requested role that is refused.
    EXPECT_EQ(invite(admin, "someone@example.com", "admin").error(),
              "Only the owner can invite administrators. Choose Member.");
}

TEST_F(TeamWorkspaces, RegistrationIsIdempotentForItsOwnerOnly) {
    owner = person("ana@example.com");
    owner.teamToken = kOwnerToken;
    const TeamCaller other = person("bo@example.com");
    ASSERT_EQ(registerTeam(owner).status, 200);
    // A repeat by the same owner answers 200, so a client may retry without knowing whether its
    // first attempt arrived. The same id from another person is a conflict.
    EXPECT_EQ(registerTeam(owner).status, 200);
    const Reply taken = registerTeam(other);
    EXPECT_EQ(taken.status, 409);
    EXPECT_EQ(taken.error(), "That team id is already in use.");
    struct Case {
        const char* what;
        const char* key;
        boost::json::value value;
    };
    // Each case spoils one field. The upper-case token has the same length as the good ones, so
    // only its case can be at fault, and the blank name is refused although it is not empty.
    const Case cases[] = {
        {"short token", "ownerToken", "abc"},
        {"upper-case token", "memberToken", boost::json::string(std::string(48, 'C'))},
        {"blank name", "name", "   "},
        {"long name", "name", boost::json::string(std::string(201, 'n'))},
        {"no id", "id", ""},
    };
    for (const auto& c : cases) {
        // The body is rebuilt for each case, so an earlier bad value cannot carry over. Its id is
        // not registered in this test, which rules out a 409 for a taken id.
        boost::json::object body{{"id", "team-2"},
                                 {"ownerToken", std::string(48, 'c')},
                                 {"memberToken", std::string(48, 'd')},
                                 {"name", "Two"},
                                 {"description", ""},
                                 {"ownerName", "Ana"},
                                 {"ownerEmail", owner.email}};
        body[c.key] = c.value;
        EXPECT_EQ(call(owner, "POST", "/api/team-workspaces", body).status, 400) << c.what;
    }
}

TEST_F(TeamWorkspaces, UnknownWorkspacesAndSqlMeaningfulTextAreHandledAsPlainValues) {
    owner = person("ana@example.com");
    owner.teamToken = kOwnerToken;
    const Reply unknown = call(owner, "GET", "/api/team-members" + pair(owner, "team-nowhere"));
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.error(), "That team could not be found.");
    // Empty parameters are answered like an unknown team, with 404 and not 400.
    EXPECT_EQ(call(owner, "GET", "/api/team-workspaces?workspaceId=&token=").status, 404);

    // Both strings mix quotes, a statement separator, a comment marker and LIKE wildcards. They
    // must come back unchanged from the reads below, which fails if the text is pasted into a
    // statement or escaped twice.
    const std::string id = "team-'; DROP TABLE members;-- %_\"";
    const std::string name = "O'Brien & \"Sons\" 100% _x_ \\ ; --";
    ASSERT_EQ(registerTeam(owner, id, name).status, 200);
    ASSERT_EQ(call(owner, "POST", "/api/team-members",
                   {{"workspaceId", id}, {"token", kOwnerToken}, {"name", name}, {"email", owner.email}})
                  .status,
              200);
    const Reply read = call(owner, "GET", "/api/team-workspaces" + pair(owner, id));
    ASSERT_EQ(read.status, 200) << read.raw;
    EXPECT_EQ(read.text("name"), name);
    const Reply members = call(owner, "GET", "/api/team-members" + pair(owner, id));
    // Exactly one entry means that the owner's own join did not leave a duplicate beside the
    // registration.
    ASSERT_EQ(members.body.at("members").as_array().size(), 1u);
    EXPECT_EQ(members.body.at("members").as_array()[0].at("name").as_string(), name);
    // A wildcard in the id matches nothing else.
    EXPECT_EQ(call(owner, "GET", "/api/team-workspaces" + pair(owner, "team-%")).status, 404);
    // Both query encodings of a space reach the same team.
    const std::string spaced = "team with space";
    ASSERT_EQ(registerTeam(owner, spaced).status, 200);
    // Encoding stays off for the rest of the test, so a request added after this point has to
    // encode its own query.
    client_->set_url_encode(false);  // the query goes exactly as written
    EXPECT_EQ(
        call(owner, "GET", "/api/team-workspaces?workspaceId=team+with+space&token=" + kOwnerToken).status,
        200);
    EXPECT_EQ(call(owner, "GET", "/api/team-workspaces?workspaceId=team%20with%20space&token=" + kOwnerToken)
                  .status,
              200);
}

TEST_F(TeamWorkspaces, LeavingAndDeletingTakeWhatTheyHold) {
    buildTeam();
    // Leaving is for members; the owner cannot leave and an administrator cannot remove another.
    EXPECT_EQ(call(owner, "DELETE",
                   "/api/team-members" + pair(owner) + "&" + query("email", owner.email) + "&" +
                       query("actorEmail", owner.email) + "&" + query("actorToken", owner.personalToken))
                  .status,
              403);
    // Here actor and target are the same person, which is how leaving is expressed. The next read
    // gets 403, the same answer a removed person receives.
    EXPECT_EQ(call(member, "DELETE",
                   "/api/team-members" + pair(member) + "&" + query("email", member.email) + "&" +
                       query("actorEmail", member.email) + "&" + query("actorToken", member.personalToken))
                  .status,
              200);
    EXPECT_EQ(call(member, "GET", "/api/team-members" + pair(member)).status, 403);
    // The invited person turns the invitation down; the invitation item goes with it.
    EXPECT_EQ(call(invited, "DELETE",
                   "/api/team-members" + pair(invited) + "&" + query("email", invited.email) + "&" +
                       query("actorEmail", invited.email) + "&" + query("actorToken", invited.personalToken))
                  .status,
              200);
    EXPECT_TRUE(send("GET", "/api/test/activity?email=" + invited.email).body.at("items").as_array().empty());

    // The earlier invitation item is already gone, so a new one is needed; without it the inbox
    // count below could be zero before the team is deleted.
    ASSERT_EQ(invite(owner, "pending@example.com").status, 200);
    ASSERT_EQ(call(owner, "DELETE", "/api/team-workspaces" + pair(owner)).status, 200);
    const std::string where = std::string(" WHERE workspace_id = '") + kTeamId + "'";
    EXPECT_EQ(sqlValues("SELECT count(*) FROM members" + where), "0\n");
    EXPECT_EQ(sqlValues(std::string("SELECT count(*) FROM inbox_items WHERE entity_id = '") + kTeamId + "'"),
              "0\n");
    // A count prints as "0\n", so a lone newline is one row whose name prints as empty. The
    // workspace row survives with its name wiped, which lets the server tell a deleted team from
    // an unknown one and keep the id reserved.
    EXPECT_EQ(sqlValues(std::string("SELECT name FROM workspaces WHERE id = '") + kTeamId + "'"), "\n");
    // The id stays taken, so nobody else can step into the deleted team's place.
    EXPECT_EQ(registerTeam(admin).status, 409);
}
