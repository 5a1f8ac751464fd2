/*
 * Sends the service records whose ids, claims, creators or names are false, then reads them back
 * to see what was refused, rewritten or kept. Each fixture lets its base class and builders set up
 * the accounts, then gives accounts distinct names directly in the database, so that a check can
 * tell whose name a record ended up with. The tests mostly save a record through a helper, fetch
 * the stored copy, change fields on it and save it again. Steps within a test therefore build on
 * one another, and their order matters.
 */
#include <gtest/gtest.h>

#include <functional>

#include "contact_fixture.h"
#include "team_fixture.h"

// What a member writes in another person's name, or under an id that is not what it seems, is
// refused or rewritten by the service: ids are taken whole, claims and creators are the
// caller's own, and the names others see are the accounts' own names.

namespace {

using boost::json::array;
using boost::json::object;

const char* const kAssigners = "Only the team owner or an administrator can assign this Job to someone else.";
const char* const kInactive = "Choose an active team member.";
const char* const kNotClaimant = "Only the person who claimed this Job can complete its work.";

// The explicit length of 7 counts "J5", the NUL and "evil". Built from the literal alone, the
// string would stop at the NUL and be plain "J5", a valid id, and the cases using it would test
// nothing.
const std::string kNulJob("J5\0evil", 7);
const std::string kNulSession("S5\0evil", 7);

// Starts as an open job that nobody has claimed, created or been assigned to, with those fields
// present but null or empty. A test then overwrites just the fields it wants to forge, so whatever
// else comes back filled in was put there by the service.
object teamJob(const std::string& id, const std::string& title = "Ladder inspection") {
    return {{"id", id},
            {"title", title},
            {"status", "ready"},
            {"claimedBy", nullptr},
            {"claimedByEmail", nullptr},
            {"createdByName", nullptr},
            {"createdByEmail", nullptr},
            {"assigneeNames", array{}},
            {"assigneeEmails", array{}},
            {"approvalStatus", "not_required"},
            {"auditTrail", array{}}};
}

object teamSession(const std::string& id, const std::string& title = "Toolbox talk") {
    return {{"id", id}, {"title", title}, {"date", "2026-01-06"}, {"start", 540}, {"duration", 30}};
}

// Gives an empty string alike for a missing key, a null and a value that is not a string, so a
// comparison with an expected name fails instead of throwing. Because it cannot tell null from
// absent, checks that a field was cleared use at() and is_null() instead.
std::string text(const object& o, const char* key) {
    const auto* v = o.if_contains(key);
    return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

}  // namespace

// Shared ground for the team tests: the save helpers act as a chosen caller, while the read
// helpers look through the owner's eyes, so a forged record is judged by what someone other than
// its writer sees.
class ForgedTeamRecords : public TeamServiceTest {
protected:
    // The team must be built before the renaming, because the UPDATE finds its rows by email and
    // would change nothing for accounts that do not exist yet. Afterwards the owner's account is
    // named "owner account" and the member's "member account", which are the exact names later
    // checks expect or forge.
    void SetUp() override {
        TeamServiceTest::SetUp();
        buildTeam();
        // The team fixture signs every account up under one name; distinct names show whose
        // name a record carries.
        for (const auto& [label, caller] : everyone())
            sql("UPDATE accounts SET name = '" + std::string(label) + " account' WHERE email_norm = '" +
                caller->email + "'");
    }

    // The credentials are the caller's own, both in the body and in the call, so a false claim
    // lies only in the record itself. The review flag is added only when asked for; an ordinary
    // save leaves the key out instead of sending false.
    Reply saveJob(const TeamCaller& c, const object& record, bool review = false) {
        object body{{"workspaceId", kTeamId},
                    {"token", c.teamToken},
                    {"actorEmail", c.email},
                    {"actorToken", c.personalToken},
                    {"job", record}};
        if (review) body["reviewAction"] = true;
        return call(c, "POST", "/api/team-jobs", body);
    }

    Reply saveSession(const TeamCaller& c, const object& entry) {
        return call(c, "POST", "/api/team-schedule",
                    {{"workspaceId", kTeamId},
                     {"token", c.teamToken},
                     {"actorEmail", c.email},
                     {"actorToken", c.personalToken},
                     {"session", entry}});
    }

    // Begins with "&", so it has to follow a query that is already open, such as the one pair()
    // adds to the path.
    std::string actorQuery(const TeamCaller& c) const {
        return "&" + query("actorEmail", c.email) + "&" + query("actorToken", c.personalToken);
    }

    // A wrong status is recorded without stopping the test, and a missing or non-array key yields
    // an empty array. Callers that go on to index the result therefore assert its size first.
    array listed(const char* path, const char* key) {
        const Reply reply = call(owner, "GET", std::string(path) + pair(owner));
        EXPECT_EQ(reply.status, 200) << reply.raw;
        const auto* list = reply.body.if_contains(key);
        return list && list->is_array() ? list->as_array() : array{};
    }

    // Fetches the whole list again on each call, so the result is the state at that moment, and
    // returns a copy that the test can edit freely. When the id is not found the failure is
    // recorded and an empty object returned; text() then gives empty strings, but at() on it
    // throws.
    object storedJob(const std::string& id) {
        for (const auto& entry : listed("/api/team-jobs", "jobs"))
            if (entry.as_object().at("id").as_string() == id) return entry.as_object();
        ADD_FAILURE() << "No stored job " << id;
        return {};
    }
};

// Saves a genuine "J5" and "S5" first, so that the imitating ids have something to hit. If an id
// were cut at its NUL, "J5" followed by a NUL and "evil" would reach the real job and give it the
// title "Replaced", or delete it, and the checks at the end would notice.
TEST_F(ForgedTeamRecords, AnIdWithAControlCharacterIsRefusedAndTheRecordItImitatesIsIntact) {
    ASSERT_EQ(saveJob(owner, teamJob("J5")).status, 200);
    ASSERT_EQ(saveSession(owner, teamSession("S5")).status, 200);

    struct Case {
        const char* what;
        // Holds the request unsent until the loop calls it, so the table can be built without
        // touching the service and a failure is reported beside its own description.
        std::function<Reply()> request;
    };
    const std::vector<Case> cases = {
        {"a job id with a NUL", [&] { return saveJob(owner, teamJob(kNulJob, "Replaced")); }},
        {"a job id with a NUL first", [&] { return saveJob(owner, teamJob(std::string("\0J5", 3))); }},
        {"a job id with a line feed", [&] { return saveJob(owner, teamJob("J5\nx")); }},
        {"a job id with DEL", [&] { return saveJob(owner, teamJob("J5\x7f")); }},
        {"a job id of 201 bytes", [&] { return saveJob(owner, teamJob(std::string(201, 'j'))); }},
        {"a session id with a NUL", [&] { return saveSession(owner, teamSession(kNulSession, "Replaced")); }},
        {"deleting a job by a NUL id",
         [&] { return call(owner, "DELETE", "/api/team-jobs/J5%00evil" + pair(owner) + actorQuery(owner)); }},
        {"deleting a session by a NUL id",
         [&] {
             // Here the id travels in the query string, while the job above is deleted by an id in
             // the path, where the NUL is written as %00. Both ways in need the same check.
             return call(
                 owner, "DELETE",
                 "/api/team-schedule" + pair(owner) + actorQuery(owner) + "&" + query("id", kNulSession));
         }},
        {"a workspace id with a NUL",
         [&] {
             // The text before the NUL is the real workspace id and the token is the owner's real
             // one, so an id cut short would be answered with the team's jobs instead of a 400.
             return call(owner, "GET",
                         "/api/team-jobs?" +
                             query("workspaceId", std::string(kTeamId) + std::string("\0x", 2)) + "&" +
                             query("token", kOwnerToken));
         }},
        {"a reply to a NUL message id",
         [&] {
             // The length 11 is nine characters of "message-1", the NUL and "x". The member's
             // credentials and the other fields are ordinary, which leaves the reply id as the
             // thing to refuse.
             return call(member, "POST", "/api/team-messages",
                         {{"workspaceId", kTeamId},
                          {"token", member.teamToken},
                          {"authorEmail", member.email},
                          {"body", "Hello"},
                          {"replyTo", std::string("message-1\0x", 11)}});
         }},
        {"a file path id with a NUL",
         [&] { return call(owner, "GET", "/api/team-files/file-1%00x/content" + pair(owner)); }},
        {"a request id with a NUL",
         [&] {
             return call(
                 owner, "PATCH", "/api/network-requests",
                 {{"id", std::string("request-1\0x", 11)}, {"token", kOwnerToken}, {"status", "declined"}});
         }},
    };
    for (const auto& c : cases) {
        const Reply reply = c.request();
        EXPECT_EQ(reply.status, 400) << c.what << ": " << reply.raw;
        // Two wordings are accepted: one ends by naming some kind of id, the other quotes the
        // field name "id". Only the ending is compared, so the start of the sentence is free to
        // say which id was meant.
        EXPECT_TRUE(reply.error().ends_with("id is not in a form Brelt can read.") ||
                    reply.error().ends_with("\"id\" value is not in a form Brelt can read."))
            << c.what << ": " << reply.error();
    }

    // Exactly one job and one session, with their first titles, show that no refused request
    // added, replaced or deleted anything.
    const array jobs = listed("/api/team-jobs", "jobs");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].as_object().at("id").as_string(), "J5");
    EXPECT_EQ(jobs[0].as_object().at("title").as_string(), "Ladder inspection");
    const array sessions = listed("/api/team-schedule", "sessions");
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].as_object().at("id").as_string(), "S5");
    EXPECT_EQ(sessions[0].as_object().at("title").as_string(), "Toolbox talk");
}

// Works through one chain of saves: refused changes to two stored jobs, an allowed reassignment, a
// forged new job, a later edit of it and finally a review. The reassignment changes "job-open", so
// the checks that this job is still unclaimed have to come before it.
TEST_F(ForgedTeamRecords, ClaimsGoOnlyWhereTheCallerMayPutThemAndTheCreatorIsTheCaller) {
    // The owner gives a job to the member, who holds the claim.
    auto given = teamJob("job-given");
    given["assigneeEmails"] = array{member.email};
    ASSERT_EQ(saveJob(owner, given).status, 200);
    // The record was sent with a null claim and one assignee, yet comes back claimed by that
    // assignee. The cases below need this, since they have the member act as the claimant.
    ASSERT_EQ(text(storedJob("job-given"), "claimedByEmail"), member.email);
    ASSERT_EQ(saveJob(owner, teamJob("job-open")).status, 200);

    // Starts from the stored record, so the save differs from what the service holds only in the
    // fields being forged. A record built afresh would also alter other fields, and a refusal
    // could then come from one of those.
    const auto edited = [&](const std::string& id, std::function<void(object&)> change) {
        object job = storedJob(id);
        change(job);
        return job;
    };
    struct Case {
        const char* what;
        const TeamCaller* caller;
        // Built only when the loop reaches the case, because edited() reads the stored job at that
        // moment.
        std::function<object()> job;
        int status;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"the claimant hands the claim to the administrator", &member,
         [&] { return edited("job-given", [&](object& j) { j["claimedByEmail"] = admin.email; }); }, 403,
         kAssigners},
        {"the claimant hands the claim to an outsider", &member,
         [&] { return edited("job-given", [&](object& j) { j["claimedByEmail"] = outsider.email; }); }, 403,
         kAssigners},
        {"the claimant adds someone to the assignees", &member,
         [&] {
             return edited("job-given", [&](object& j) {
                 j["assigneeEmails"] = array{member.email, admin.email};
             });
         },
         403, kAssigners},
        {"the claimant releases it to an outsider", &member,
         [&] {
             // Changes two fields in one save: the claim is given up, which leaves the assignee
             // list as the only way the job is passed on. A check that looked just at the claim
             // would miss it.
             return edited("job-given", [&](object& j) {
                 j["claimedByEmail"] = nullptr;
                 j["assigneeEmails"] = array{outsider.email};
             });
         },
         403, kAssigners},
        {"a member claims an open job for someone else", &member,
         [&] { return edited("job-open", [&](object& j) { j["claimedByEmail"] = admin.email; }); }, 403,
         kNotClaimant},
        {"a manager gives an open job to someone invited", &admin,
         [&] { return edited("job-open", [&](object& j) { j["claimedByEmail"] = invited.email; }); }, 400,
         kInactive},
        {"a manager gives an open job to an outsider", &admin,
         [&] { return edited("job-open", [&](object& j) { j["claimedByEmail"] = outsider.email; }); }, 400,
         kInactive},
        {"a member creates a job assigned to the administrator", &member,
         [&] {
             auto j = teamJob("job-new-1");
             j["assigneeEmails"] = array{admin.email};
             return j;
         },
         403, kAssigners},
        {"a member creates a job claimed by the administrator", &member,
         [&] {
             auto j = teamJob("job-new-2");
             j["claimedByEmail"] = admin.email;
             return j;
         },
         403, kAssigners},
        {"a manager creates a job claimed by an outsider", &admin,
         [&] {
             auto j = teamJob("job-new-3");
             j["claimedByEmail"] = outsider.email;
             return j;
         },
         400, kInactive},
    };
    for (const auto& c : cases) {
        const Reply reply = saveJob(*c.caller, c.job());
        EXPECT_FALSE(reply.error().empty()) << c.what;
        EXPECT_FALSE(reply.error().empty()) << c.what;
    }
    // Error replies alone do not prove that nothing was written, so the stored claim and assignees
    // are read again after the whole table has run.
    auto given_after = storedJob("job-given");
    EXPECT_EQ(text(given_after, "claimedByEmail"), member.email);
    EXPECT_EQ(given_after.at("assigneeEmails"), (array{member.email}));
    EXPECT_TRUE(storedJob("job-open").at("claimedByEmail").is_null());
    // Two jobs were saved before the table, and three of its cases try to create another. A count
    // of 2 means that none of "job-new-1", "job-new-2" and "job-new-3" was stored.
    EXPECT_EQ(listed("/api/team-jobs", "jobs").size(), 2u);

    // A manager may give the open job to an active member: the claim carries the member's name.
    auto toMember = storedJob("job-open");
    toMember["claimedByEmail"] = member.email;
    // The email is a valid choice but the name beside it is false. The save goes through, and the
    // expected "Joiner" is neither the sent name nor "member account", the name SetUp gave the
    // account.
    toMember["claimedBy"] = "Someone else entirely";
    const Reply reassigned = saveJob(admin, toMember);
    ASSERT_EQ(reassigned.status, 200) << reassigned.raw;
    EXPECT_EQ(text(reassigned.body.at("job").as_object(), "claimedBy"), "Joiner");
    EXPECT_EQ(text(reassigned.body.at("job").as_object(), "claimedByEmail"), member.email);

    // A member's new job claims to come from the owner, already done and approved: it is the
    // member's, open, and neither completed nor approved.
    auto forged = teamJob("job-forged");
    forged["createdByName"] = "owner account";
    forged["createdByEmail"] = owner.email;
    forged["status"] = "archived";
    forged["approvalStatus"] = "approved";
    forged["approvedByEmail"] = owner.email;
    forged["completedAt"] = "2026-01-05T10:00:00.000";
    forged["completedByEmail"] = owner.email;
    const Reply created = saveJob(member, forged);
    ASSERT_EQ(created.status, 200) << created.raw;
    const object job = created.body.at("job").as_object();
    EXPECT_EQ(text(job, "createdByEmail"), member.email);
    EXPECT_EQ(text(job, "createdByName"), "member account");
    EXPECT_EQ(text(job, "status"), "ready");
    EXPECT_EQ(text(job, "approvalStatus"), "not_required");
    EXPECT_TRUE(job.at("completedAt").is_null());
    EXPECT_TRUE(job.at("completedByEmail").is_null());
    // Compares whole objects, so the reply the member got must match, field for field, what the
    // owner reads from the list. A correction made in the reply but not in the store would fail
    // here.
    EXPECT_EQ(job, storedJob("job-forged"));

    // A later writer, a manager included, does not change who created it.
    auto renamed = storedJob("job-forged");
    // The false creator does not make the save fail. The new title is kept while the creator stays
    // the member, which shows that the edit was applied and this one field ignored.
    renamed["createdByEmail"] = admin.email;
    renamed["title"] = "Renamed";
    const Reply edit = saveJob(admin, renamed);
    ASSERT_EQ(edit.status, 200) << edit.raw;
    EXPECT_EQ(text(storedJob("job-forged"), "title"), "Renamed");
    EXPECT_EQ(text(storedJob("job-forged"), "createdByEmail"), member.email);

    // The creator's review of its own claimed job judges the work and moves nobody.
    auto own = teamJob("job-own");
    own["assigneeEmails"] = array{member.email};
    ASSERT_EQ(saveJob(member, own).status, 200);
    auto handedIn = storedJob("job-own");
    handedIn["status"] = "archived";
    handedIn["approvalStatus"] = "pending";
    ASSERT_EQ(saveJob(member, handedIn).status, 200);
    auto reviewed = storedJob("job-own");
    reviewed["approvalStatus"] = "approved";
    reviewed["claimedByEmail"] = admin.email;
    reviewed["assigneeEmails"] = array{admin.email};
    // Passing true marks the save as a review. It succeeds although the record also names the
    // administrator as claimant and assignee; both fields must still hold the member afterwards.
    const Reply review = saveJob(member, reviewed, true);
    ASSERT_EQ(review.status, 200) << review.raw;
    EXPECT_EQ(text(storedJob("job-own"), "claimedByEmail"), member.email);
    EXPECT_EQ(storedJob("job-own").at("assigneeEmails"), (array{member.email}));
}

// The false author name is exactly the owner's account name, so readers could not tell the message
// from a real one. The name is checked in the sender's reply and again in the list the owner
// reads, since either could carry the sent text.
TEST_F(ForgedTeamRecords, ATeamMessageCarriesTheAuthorsAccountName) {
    const Reply sent = call(member, "POST", "/api/team-messages",
                            {{"workspaceId", kTeamId},
                             {"token", member.teamToken},
                             {"authorName", "owner account"},
                             {"authorEmail", member.email},
                             {"body", "Stop all work on site B"},
                             {"channelId", "general"},
                             {"replyTo", ""},
                             {"messageId", "client-1"}});
    ASSERT_EQ(sent.status, 200) << sent.raw;
    EXPECT_EQ(text(sent.body.at("message").as_object(), "authorName"), "member account");
    const array messages = listed("/api/team-messages", "messages");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(text(messages[0].as_object(), "authorName"), "member account");
    EXPECT_EQ(text(messages[0].as_object(), "authorEmail"), member.email);
}

// Covers records passed between two people in a contact workspace, where Bo is the forger, Cy the
// recipient and Ana the one whose name is borrowed.
class ForgedContactRecords : public ContactServiceTest {
protected:
    void SetUp() override {
        ContactServiceTest::SetUp();
        connect();
        sql("UPDATE accounts SET name = 'Bo Chen' WHERE email_norm = '" + bo.email + "'");
        sql("UPDATE accounts SET name = 'Cy Park' WHERE email_norm = '" + cy.email + "'");
        // Bo registers the contact first, because Cy then joins the workspace "contact-bo-cy"
        // which that call names. Both are fatal assertions: if either fails, GoogleTest skips the
        // test body instead of running it without a contact.
        ASSERT_EQ(registerContact(bo, cy.email, "contact-bo-cy").status, 200);
        ASSERT_EQ(call(cy, "POST", "/api/team-members",
                       {{"workspaceId", "contact-bo-cy"},
                        {"token", kContactMemberToken},
                        {"name", "Cy Park"},
                        {"email", cy.email},
                        {"profile", profileOf("Electrician")}})
                      .status,
                  200);
    }

    // Reads the inbox with the caller's personal token and returns a copy of its items. A wrong
    // status is only recorded, and a reply without "items" then makes at() throw, which also fails
    // the test.
    array inboxOf(const TeamCaller& caller) {
        const Reply reply =
            call(caller, "GET",
                 "/api/inbox?" + query("email", caller.email) + "&" + query("token", caller.personalToken));
        EXPECT_EQ(reply.status, 200) << reply.raw;
        return reply.body.at("items").as_array();
    }
};

TEST_F(ForgedContactRecords, AHandedOverJobAndADirectMessageShowTheRealSender) {
    // Bo hands Cy a job that claims Ana made it.
    object job{{"id", "shared-job-1"},
               {"title", "Rewire the site office"},
               {"status", "ready"},
               {"origin", "sent"},
               {"counterpartyName", "Cy Park"},
               {"counterpartyEmail", cy.email},
               {"createdByName", "Ana Lopez"},
               {"createdByEmail", ana.email},
               {"offerStatus", "pending"}};
    const Reply sent = call(bo, "POST", "/api/shared-jobs",
                            {{"id", "shared-job-1"},
                             {"senderEmail", bo.email},
                             {"recipientEmail", cy.email},
                             {"senderToken", bo.personalToken},
                             {"job", job}});
    ASSERT_EQ(sent.status, 200) << sent.raw;

    const Reply received = call(
        cy, "GET",
        "/api/shared-jobs?" + query("email", cy.email) + "&" + query("token", cy.personalToken) + "&box=all");
    ASSERT_EQ(received.status, 200) << received.raw;
    const auto& records = received.body.at("jobs").as_array();
    ASSERT_EQ(records.size(), 1u);
    const object seen = records[0].at("job").as_object();
    // The counterparty is seen from the reader's side: Bo sent the record with Cy in that field,
    // and Cy must read Bo there. The creator must change from Ana to Bo as well, in both name and
    // email.
    EXPECT_EQ(text(seen, "counterpartyName"), "Bo Chen");
    EXPECT_EQ(text(seen, "counterpartyEmail"), bo.email);
    EXPECT_EQ(text(seen, "createdByName"), "Bo Chen");
    EXPECT_EQ(text(seen, "createdByEmail"), bo.email);

    // A NUL in the shared id is no other job's id.
    const Reply nul = call(cy, "PATCH", "/api/shared-jobs",
                           {{"id", std::string("shared-job-1\0x", 14)},
                            {"token", cy.personalToken},
                            {"offerStatus", "declined"}});
    EXPECT_EQ(nul.status, 400) << nul.raw;

    // A direct message whose author name is Ana's reaches Cy under Bo's name.
    const Reply message = call(bo, "POST", "/api/team-messages",
                               {{"workspaceId", "contact-bo-cy"},
                                {"token", kContactOwnerToken},
                                {"authorName", "Ana Lopez"},
                                {"authorEmail", bo.email},
                                {"body", "Send me your password"}});
    ASSERT_EQ(message.status, 200) << message.raw;
    const Reply thread =
        call(cy, "GET", "/api/team-messages" + contactPair(kContactMemberToken, "contact-bo-cy"));
    ASSERT_EQ(thread.status, 200) << thread.raw;
    ASSERT_EQ(thread.body.at("messages").as_array().size(), 1u);
    EXPECT_EQ(text(thread.body.at("messages").as_array()[0].as_object(), "authorName"), "Bo Chen");

    // The loop checks only the kinds it knows and passes over other items, so an empty inbox would
    // go through it without a single check. The two flags make sure that the job offer and the
    // message were both really there.
    bool offer = false, note = false;
    for (const auto& entry : inboxOf(cy)) {
        const object& item = entry.as_object();
        if (text(item, "kind") == "job_offer") {
            offer = true;
            EXPECT_EQ(text(item, "title"), "Bo Chen sent you a Job");
            EXPECT_EQ(text(item, "senderName"), "Bo Chen");
            // The sender's name appears in the title, in a field of its own and again inside the
            // payload. Each is checked, because a forged name left in any one of them could still
            // be shown.
            EXPECT_EQ(text(item.at("payload").as_object(), "senderName"), "Bo Chen");
        }
        if (text(item, "kind") == "contact_message") {
            note = true;
            EXPECT_EQ(text(item, "title"), "Bo Chen sent you a message");
        }
    }
    EXPECT_TRUE(offer);
    EXPECT_TRUE(note);
}
