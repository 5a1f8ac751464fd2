/*
 * Sends requests to the team endpoints for jobs, sessions, messages and join requests, and checks
 * the status codes, error texts and stored state seen by callers of different standing. Builder
 * functions give complete, acceptable records; a test changes a few fields, and the fixture's
 * helpers wrap the record in the caller's credentials and post it. Each test begins with
 * buildTeam(), which must run before the callers are used. Results are checked in the reply
 * itself, by reading back through a GET, or by counting rows with SQL. Within a test the steps
 * share one team and often one record, so most later expectations hold only if the earlier steps
 * stay in order.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>

#include "team_fixture.h"

namespace {

using Statuses = std::array<int, 6>;  // owner, admin, member, invited, removed, outsider

// Gives an open job with no claimant, no assignee and no team. Since it is accepted as it stands,
// a test that changes one field can put a refusal down to that field. Null teamId and
// createdByEmail are filled in by the server when the job is created.
boost::json::object job(const std::string& id, const std::string& title = "Ladder inspection") {
    return {{"id", id},
            {"title", title},
            {"description", "Check every ladder"},
            {"status", "ready"},
            {"dueDate", nullptr},
            {"origin", "team"},
            {"price", nullptr},
            {"priority", "normal"},
            {"counterpartyName", nullptr},
            {"counterpartyEmail", nullptr},
            {"sharedId", nullptr},
            {"syncToken", nullptr},
            {"offerStatus", nullptr},
            {"templateIds", boost::json::array{}},
            {"templateSnapshots", boost::json::array{}},
            {"values", boost::json::object{}},
            {"documentStarted", false},
            {"documentBody", ""},
            {"documentEditorData", boost::json::object{}},
            {"claimedBy", nullptr},
            {"claimedByEmail", nullptr},
            {"createdByName", nullptr},
            {"createdByEmail", nullptr},
            {"assigneeNames", boost::json::array{}},
            {"assigneeEmails", boost::json::array{}},
            {"teamId", nullptr},
            {"teamName", nullptr},
            {"createdAt", "2026-01-05T09:00:00.000"},
            {"updatedAt", "2026-01-05T09:00:00.000"},
            {"approvalStatus", "not_required"},
            {"completedAt", nullptr},
            {"completedByName", nullptr},
            {"completedByEmail", nullptr},
            {"completionNote", ""},
            {"approvedAt", nullptr},
            {"approvedByName", nullptr},
            {"approvedByEmail", nullptr},
            {"reviewNote", ""},
            {"auditTrail", boost::json::array{}}};
}

// The visibility "private" and teamId "somewhere-else" do not match the team it is posted to. The
// endpoint table below expects "team" and kTeamId to come back, so these two values must not be
// tidied up.
boost::json::object session(const std::string& id) {
    return {{"id", id},
            {"title", "Toolbox talk"},
            {"date", "2026-01-06T00:00:00.000"},
            {"start", 540},
            {"duration", 30},
            {"location", "Yard"},
            {"description", ""},
            {"notes", ""},
            {"jobId", ""},
            {"type", "Meeting"},
            {"visibility", "private"},
            {"teamId", "somewhere-else"},
            {"teamName", "Site safety"},
            {"personalAudience", "all"},
            {"participantEmails", boost::json::array{}}};
}

// The actor is a parameter so that a trail entry can be sent in the name of someone other than the
// caller.
boost::json::object auditEntry(const std::string& id, const std::string& action, const std::string& actor) {
    return {{"id", id},
            {"action", action},
            {"actorName", "Someone"},
            {"actorEmail", actor},
            {"details", ""},
            {"createdAt", "2026-01-05T10:00:00.000"}};
}

// Strips whitespace from the end only, such as the newline after a command's output; text made up
// wholly of whitespace becomes empty. The cast is needed because std::isspace is undefined for
// negative char values.
std::string trimmedCopy(std::string value) {
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
    return value;
}

// A missing key, a null and a non-string all read as "", so comparing with "" does not tell null
// from empty text. Where that matters, a test looks at the value itself with is_null().
std::string text(const boost::json::object& o, const char* key) {
    const auto* v = o.if_contains(key);
    return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

}  // namespace

// The helpers take the email, team token and personal token from one TeamCaller, so switching the
// caller switches all three together. A test that needs credentials that do not match builds its
// body by hand.
class TeamWork : public TeamServiceTest {
protected:
    // The record goes out unchanged, so it may name a claimant or approver other than the caller.
    // The reviewAction key is present only for a review; an ordinary save does not send it as
    // false.
    Reply saveJob(const TeamCaller& c, const boost::json::object& record, bool review = false) {
        boost::json::object body{{"workspaceId", kTeamId},
                                 {"token", c.teamToken},
                                 {"actorEmail", c.email},
                                 {"actorToken", c.personalToken},
                                 {"job", record}};
        if (review) body["reviewAction"] = true;
        return call(c, "POST", "/api/team-jobs", body);
    }

    // Reads the list as the owner and returns a copy, since the reply dies with this function. An
    // unknown id marks the test as failed but lets it run on with an empty object, on which text()
    // gives "" and at() throws.
    boost::json::object stored(const std::string& id) {
        const Reply list = call(owner, "GET", "/api/team-jobs" + pair(owner));
        for (const auto& entry : list.body.at("jobs").as_array())
            if (entry.as_object().at("id").as_string() == id) return entry.as_object();
        ADD_FAILURE() << "No stored job " << id;
        return {};
    }

    Reply saveSession(const TeamCaller& c, const boost::json::value& entry) {
        return call(c, "POST", "/api/team-schedule",
                    {{"workspaceId", kTeamId},
                     {"token", c.teamToken},
                     {"actorEmail", c.email},
                     {"actorToken", c.personalToken},
                     {"session", entry}});
    }

    // Begins with "&", so it has to follow a query string that already has a parameter, as pair(c)
    // supplies.
    std::string actorQuery(const TeamCaller& c) const {
        return "&" + query("actorEmail", c.email) + "&" + query("actorToken", c.personalToken);
    }
};

// Rows run from top to bottom against one team, and each row is tried by every caller before the
// next begins. Jobs are therefore created before the delete row needs them, and the counts at the
// end add up what all the rows left behind.
TEST_F(TeamWork, EveryEndpointAnswersEachCallerByTheirPlaceInTheTeam) {
    buildTeam();
    // The request is a function of the caller, so one row serves all six. The expected statuses
    // are matched by position with everyone().
    struct Row {
        const char* what;
        std::function<Reply(const TeamCaller&)> request;
        Statuses expected;
    };
    const auto read = [&](const char* path) {
        // The path is captured by value because this inner function outlives the call to read()
        // that made it; a reference to the parameter would dangle by the time the row runs.
        return [this, path](const TeamCaller& c) { return call(c, "GET", std::string(path) + pair(c)); };
    };
    const std::vector<Row> rows = {
        {"read messages", read("/api/team-messages"), {200, 200, 200, 403, 403, 403}},
        {"read channels", read("/api/team-channels"), {200, 200, 200, 403, 403, 403}},
        {"read jobs", read("/api/team-jobs"), {200, 200, 200, 403, 403, 403}},
        {"read the schedule", read("/api/team-schedule"), {200, 200, 200, 403, 403, 403}},
        {"read the files", read("/api/team-files"), {200, 200, 200, 403, 403, 403}},
        {"post a message",
         [&](const TeamCaller& c) {
             return call(c, "POST", "/api/team-messages",
                         {{"workspaceId", kTeamId},
                          {"token", c.teamToken},
                          {"authorName", "Me"},
                          {"authorEmail", c.email},
                          {"body", "Hello"}});
         },
         {200, 200, 200, 403, 403, 403}},
        {"create a job",
         [&](const TeamCaller& c) { return saveJob(c, job("job-by-" + c.email)); },
         {200, 200, 200, 403, 403, 403}},
        {"delete a job",
         [&](const TeamCaller& c) {
             // Each caller aims at the job named after their own email. The member did create one
             // and is still refused, so having created a job gives no right to delete it. The last
             // three have no such job and get 403, not a report that it is missing.
             return call(c, "DELETE",
                         "/api/team-jobs/job-by-" + c.email + pair(c) + "&" + query("actorEmail", c.email));
         },
         {200, 200, 403, 403, 403, 403}},
        {"save a session",
         [&](const TeamCaller& c) { return saveSession(c, session("session-1")); },
         {200, 200, 403, 403, 403, 403}},
        {"delete a session",
         [&](const TeamCaller& c) {
             // No session has the id "session-x", yet the owner and the administrator get 200:
             // deleting something absent counts as success. It also leaves session-1 in place for
             // the checks below.
             return call(c, "DELETE",
                         "/api/team-schedule" + pair(c) + actorQuery(c) + "&" + query("id", "session-x"));
         },
         {200, 200, 403, 403, 403, 403}},
        {"list join requests",
         [&](const TeamCaller& c) {
             // Carries the team token but no actor email in the query. Unlike the other management
             // rows, this one turns the administrator away as well.
             return call(c, "GET",
                         "/api/network-requests?kind=team&" + query("teamId", kTeamId) + "&" +
                             query("token", c.teamToken));
         },
         {200, 403, 403, 403, 403, 403}},
    };
    for (const auto& row : rows) {
        const auto callers = everyone();
        // The index picks both the caller and the expected status, so everyone() must keep the
        // order given at Statuses and return no more than six entries.
        for (std::size_t i = 0; i < callers.size(); ++i) {
            const Reply reply = row.request(*callers[i].second);
            // A mismatch does not stop the loop, so one run reports every wrong cell by row and
            // caller.
            EXPECT_EQ(reply.status, row.expected[i])
                << row.what << " by " << callers[i].first << ": " << reply.raw;
        }
    }
    // What was written is there for every member, in the form the mirror reads.
    const Reply messages = call(member, "GET", "/api/team-messages" + pair(member));
    // Refers into the reply, so messages has to stay alive while list is used.
    const auto& list = messages.body.at("messages").as_array();
    // Three of the six posts were accepted, and the refused ones left nothing behind.
    ASSERT_EQ(list.size(), 3u);
    // Messages come oldest first, and the owner is the first caller in each row.
    EXPECT_EQ(list[0].as_object().at("authorEmail").as_string(), owner.email);
    EXPECT_TRUE(list[0].as_object().at("createdAt").is_int64());
    // The post named no channel, so it lands in "general".
    EXPECT_EQ(list[0].as_object().at("channelId").as_string(), "general");
    EXPECT_EQ(call(admin, "GET", "/api/team-messages" + pair(admin)).body.at("messages"),
              messages.body.at("messages"));
    const Reply schedule = call(member, "GET", "/api/team-schedule" + pair(member));
    const auto& sessions = schedule.body.at("sessions").as_array();
    // The owner and the administrator both saved session-1; the second save replaced the first
    // instead of adding to it.
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].as_object().at("teamId").as_string(), kTeamId);
    EXPECT_EQ(sessions[0].as_object().at("visibility").as_string(), "team");
    // Three jobs were created, the owner and the administrator each deleted their own, and the
    // member's deletion was refused: 3 - 2 = 1.
    EXPECT_EQ(call(member, "GET", "/api/team-jobs" + pair(member)).body.at("jobs").as_array().size(), 1u);
}

// Takes one job through active, pending, changes_requested, pending again and approved. The
// variable current holds the server's latest accepted reply, and each step edits a copy of it, so
// a step moved or removed changes what the following ones send.
TEST_F(TeamWork, ClaimCompleteAndReviewFollowTheTeamJobRules) {
    buildTeam();
    // The owner creates a job for the member: it is claimed by the member and active.
    auto record = job("job-1");
    record["assigneeNames"] = boost::json::array{"Cy"};
    // Capitals and a trailing space must not stop the address from matching the member's, which is
    // expected back in its plain form. The claimant's name is expected as "Joiner", not the "Cy"
    // sent above, so it does not come from assigneeNames.
    record["assigneeEmails"] = boost::json::array{"CY@example.com "};
    const Reply created = saveJob(owner, record);
    ASSERT_EQ(created.status, 200) << created.raw;
    auto current = created.body.at("job").as_object();
    EXPECT_EQ(text(current, "claimedByEmail"), member.email);
    EXPECT_EQ(text(current, "claimedBy"), "Joiner");
    EXPECT_EQ(text(current, "status"), "active");
    EXPECT_EQ(text(current, "createdByEmail"), owner.email);
    EXPECT_EQ(text(current, "teamId"), kTeamId);
    EXPECT_EQ(text(current, "origin"), "team");

    // The member's edit keeps the protected fields as stored.
    auto edit = current;
    // The title is protected once the job is claimed and values is not. The save is accepted as a
    // whole and the new title is dropped without an error.
    edit["title"] = "Something else";
    edit["values"] = boost::json::object{{"q1", "yes"}};
    // A refused save has no "job" in its reply, so at() throws and the test fails here even
    // without a status check.
    current = saveJob(member, edit).body.at("job").as_object();
    EXPECT_EQ(text(current, "title"), "Ladder inspection");
    EXPECT_EQ(current.at("values"), (boost::json::object{{"q1", "yes"}}));

    // Nobody else may write the member's claimed job, and the member may not approve their own work.
    EXPECT_EQ(saveJob(admin, edit).error(), "Only the person who claimed this Job can complete its work.");
    auto selfApproved = current;
    // The owner created this job, which is why the member's approval is refused. The next test
    // shows the same approval accepted for a job the member created.
    selfApproved["status"] = "archived";
    selfApproved["approvalStatus"] = "approved";
    selfApproved["approvedByEmail"] = member.email;
    const Reply refused = saveJob(member, selfApproved);
    EXPECT_EQ(refused.status, 403);
    // Reads the job back to show that the refused save changed nothing.
    EXPECT_EQ(text(stored("job-1"), "status"), "active");
    // A review flag from the claimant is not a review either.
    EXPECT_EQ(saveJob(member, selfApproved, true).error(),
              "Only a manager or the Job creator can review this work.");

    // Handing it in, with an audit entry that claims to be the owner's and drops nothing.
    auto completed = current;
    completed["status"] = "archived";
    completed["approvalStatus"] = "pending";
    completed["auditTrail"] = boost::json::array{auditEntry("audit-1", "submitted", owner.email)};
    current = saveJob(member, completed).body.at("job").as_object();
    EXPECT_EQ(text(current, "approvalStatus"), "pending");
    ASSERT_EQ(current.at("auditTrail").as_array().size(), 1u);
    // The false actor does not cause a refusal; the entry is kept and its actorEmail is replaced
    // with the caller's.
    EXPECT_EQ(current.at("auditTrail").as_array()[0].as_object().at("actorEmail").as_string(), member.email);
    // Completed work is read-only until reviewed.
    EXPECT_EQ(saveJob(member, current).error(), "Completed work is read-only. Request changes to reopen it.");

    // The administrator requests changes; a trail sent without the earlier entry keeps it.
    auto review = current;
    review["status"] = "active";
    review["approvalStatus"] = "changes_requested";
    review["reviewNote"] = "Photos missing";
    review["auditTrail"] = boost::json::array{auditEntry("audit-2", "changes_requested", admin.email)};
    current = saveJob(admin, review, true).body.at("job").as_object();
    EXPECT_EQ(text(current, "approvalStatus"), "changes_requested");
    EXPECT_EQ(text(current, "reviewNote"), "Photos missing");
    // Refers into current, so it is good only until current is next assigned. The older entry has
    // to come first: the server adds audit-2 after the stored audit-1.
    const auto& trail = current.at("auditTrail").as_array();
    ASSERT_EQ(trail.size(), 2u);
    EXPECT_EQ(trail[0].as_object().at("id").as_string(), "audit-1");
    EXPECT_EQ(trail[1].as_object().at("id").as_string(), "audit-2");

    // The member hands it in again and the owner approves.
    completed = current;
    completed["status"] = "archived";
    completed["approvalStatus"] = "pending";
    completed["reviewNote"] = "Approved by me";  // only a reviewer writes this
    current = saveJob(member, completed).body.at("job").as_object();
    // The administrator's "Photos missing" is gone too, so handing the work in again clears the
    // old note as well as ignoring the new one.
    EXPECT_EQ(text(current, "reviewNote"), "");
    auto approve = current;
    // The status is already "archived" from handing in, so approval changes only approvalStatus.
    // The approver's address sent with it is replaced by that of the caller.
    approve["approvalStatus"] = "approved";
    approve["approvedByEmail"] = "someone@example.com";
    current = saveJob(owner, approve, true).body.at("job").as_object();
    EXPECT_EQ(text(current, "approvalStatus"), "approved");
    EXPECT_EQ(text(current, "approvedByEmail"), owner.email);
    // Compares whole records, so the reply to a save must be exactly what a later read returns.
    EXPECT_EQ(current, stored("job-1"));
}

// Mostly follows job-open: assigned to the administrator, claimed by them, released by the owner,
// then claimed by the member. Each stage needs the claim and assignment left by the one before.
TEST_F(TeamWork, ClaimsReleasesAndAssignmentsAreChecked) {
    buildTeam();
    // An assignment must name someone who is on the team and not merely invited.
    auto forInvited = job("job-invited");
    forInvited["assigneeEmails"] = boost::json::array{invited.email};
    EXPECT_EQ(saveJob(owner, forInvited).error(), "Choose an active team member.");

    // An open job assigned to the administrator cannot be claimed by the member.
    ASSERT_EQ(saveJob(owner, job("job-open")).status, 200);
    auto assigned = stored("job-open");
    // The assignee is added in a second save because naming one at creation claims the job at
    // once, as the previous test shows. The claims tried below need a job that is assigned but
    // still unclaimed.
    assigned["assigneeEmails"] = boost::json::array{admin.email};
    ASSERT_EQ(saveJob(owner, assigned).status, 200);
    auto claim = stored("job-open");
    claim["claimedBy"] = "Cy";
    claim["claimedByEmail"] = member.email;
    claim["status"] = "active";
    EXPECT_EQ(saveJob(member, claim).error(), "This Job is assigned to another person.");
    // The record the member was refused with is sent again with the administrator as claimant, so
    // the assignment is what decides between the two.
    claim["claimedByEmail"] = admin.email;
    claim["title"] = "Renamed while claiming";
    const Reply claimed = saveJob(admin, claim);
    ASSERT_EQ(claimed.status, 200);
    EXPECT_EQ(text(claimed.body.at("job").as_object(), "claimedByEmail"), admin.email);
    // A manager writing a job nobody has claimed yet may change its protected fields.
    EXPECT_EQ(text(claimed.body.at("job").as_object(), "title"), "Renamed while claiming");

    // Only the owner releases someone else's claim, through the push that carries no actor token.
    const auto forceRelease = [&](const TeamCaller& c) {
        // The job is read afresh for each call and still carries its claim, so clearing the claim
        // is the server's work and not something the record asks for.
        return call(c, "POST", "/api/team-jobs",
                    {{"workspaceId", kTeamId},
                     {"token", c.teamToken},
                     {"actorEmail", c.email},
                     {"forceUnclaim", true},
                     {"job", stored("job-open")}});
    };
    // The administrator holds the claim at this point and is refused all the same, so this route
    // depends on being the owner and not on being the claimant.
    EXPECT_EQ(forceRelease(admin).status, 403);
    EXPECT_EQ(forceRelease(member).status, 403);
    const Reply released = forceRelease(owner);
    ASSERT_EQ(released.status, 200) << released.raw;
    const auto after = stored("job-open");
    EXPECT_EQ(text(after, "status"), "ready");
    EXPECT_TRUE(after.at("claimedByEmail").is_null());
    // The assignment has to go along with the claim. If it stayed, the member's claim below would
    // be refused as meant for another person.
    EXPECT_TRUE(after.at("assigneeEmails").as_array().empty());
    // Nothing is claimed any more, so a second release is a conflict, not a silent success.
    EXPECT_EQ(forceRelease(owner).status, 409);

    // A member edits an unclaimed job only by claiming it; protected fields stay.
    auto sneaky = stored("job-open");
    sneaky["title"] = "Member's title";
    EXPECT_EQ(saveJob(member, sneaky).status, 403);
    sneaky["claimedByEmail"] = member.email;
    sneaky["claimedBy"] = "Cy";
    const Reply mine = saveJob(member, sneaky);
    ASSERT_EQ(mine.status, 200);
    // The claim succeeds but "Member's title" is dropped, leaving the title the administrator set.
    // A manager may rename a job while claiming it; a member may not.
    EXPECT_EQ(text(mine.body.at("job").as_object(), "title"), "Renamed while claiming");
    // A job the member created and claimed may be signed off by the member.
    auto own = job("job-own");
    // Assigning the job to its creator on the first save makes the member both creator and
    // claimant. That pair of roles lets the job go straight to approved, with no pending stage and
    // no review flag.
    own["assigneeEmails"] = boost::json::array{member.email};
    auto ownStored = saveJob(member, own).body.at("job").as_object();
    ownStored["status"] = "archived";
    ownStored["approvalStatus"] = "approved";
    const Reply signedOff = saveJob(member, ownStored);
    ASSERT_EQ(signedOff.status, 200) << signedOff.raw;
    // The record was sent with a null approvedByEmail; the server fills in the caller.
    EXPECT_EQ(text(signedOff.body.at("job").as_object(), "approvedByEmail"), member.email);
    // A forged actor is refused before anything else.
    boost::json::object forged{{"workspaceId", kTeamId},
                               {"token", kMemberToken},
                               {"actorEmail", owner.email},
                               {"actorToken", member.personalToken},
                               {"job", job("job-forged")}};
    // The email is the owner's but the personal token is the member's. Each is genuine by itself;
    // the pair does not belong together.
    EXPECT_EQ(call(member, "POST", "/api/team-jobs", forged).status, 403);
}

// Spoils one field at a time in a record that would otherwise be accepted, then shows how much
// looseness is still let through. The counts at the end confirm that no refused record was stored.
TEST_F(TeamWork, RecordsOtherMembersCouldNotReadAreRefused) {
    buildTeam();
    // The value is a general JSON value so that a case can hold a number, text, list, map or null.
    struct Case {
        const char* what;
        const char* key;
        boost::json::value value;
    };
    const std::vector<Case> jobCases = {
        {"a number as id", "id", 7},
        {"no title", "title", nullptr},
        {"a number as due date", "dueDate", 20260101},
        {"a list with a number", "templateIds", boost::json::array{1}},
        {"answers that are not a map", "values", "x"},
        {"a template without a name", "templateSnapshots", boost::json::array{boost::json::object{}}},
        {"a field list that is not a list", "templateSnapshots",
         boost::json::array{boost::json::object{
             {"name", "T"}, {"sections", boost::json::array{boost::json::object{{"fields", 3}}}}}}},
        {"an audit entry that is text", "auditTrail", boost::json::array{"x"}},
        {"a price as text", "price", "12"},
        {"a flag as text", "documentStarted", "yes"},
        {"a claimant as a number", "claimedByEmail", 5},
    };
    for (const auto& c : jobCases) {
        // A fresh record for each case keeps one case's bad field out of the next. For the id
        // case, the 7 replaces "job-bad" itself.
        auto record = job("job-bad");
        record[c.key] = c.value;
        const Reply reply = saveJob(owner, record);
        EXPECT_EQ(reply.status, 400) << c.what << ": " << reply.raw;
        EXPECT_FALSE(reply.error().empty());
    }
    // saveJob() accepts only an object, so a job that is plain text needs a body built by hand.
    EXPECT_EQ(call(owner, "POST", "/api/team-jobs",
                   {{"workspaceId", kTeamId},
                    {"token", kOwnerToken},
                    {"actorEmail", owner.email},
                    {"actorToken", owner.personalToken},
                    {"job", "job"}})
                  .status,
              400);  // not even a map

    // The kind of number counts as well as its value: 540 passes, while 540.0 is held as a
    // floating-point number and is refused. Dates are checked against the calendar, so 2026-02-30
    // fails although it has the right shape.
    const std::vector<Case> sessionCases = {
        {"a start of 540.0", "start", 540.0},
        {"a duration as text", "duration", "30"},
        {"a date in words", "date", "tomorrow"},
        {"the 30th of February", "date", "2026-02-30"},
        {"participants with a number", "participantEmails", boost::json::array{1}},
        {"no id", "id", nullptr},
    };
    for (const auto& c : sessionCases) {
        auto entry = session("session-bad");
        entry[c.key] = c.value;
        EXPECT_EQ(saveSession(owner, entry).status, 400) << c.what;
    }
    // Tolerant readings stay allowed: a date-only session, an unreadable due date text, nulls.
    auto fine = session("session-ok");
    fine["date"] = "2026-01-06";
    fine["notes"] = nullptr;
    EXPECT_EQ(saveSession(owner, fine).status, 200);
    auto loose = job("job-ok");
    // For a job's due date the type is checked but not the meaning: "soon" passes where the number
    // 20260101 did not. A session's date is stricter, since "tomorrow" was refused above.
    loose["dueDate"] = "soon";
    // A section may be plain text or a map. Where a map has "fields", it must be a list, and an
    // empty one will do; the 3 used earlier was refused.
    loose["templateSnapshots"] = boost::json::array{boost::json::object{
        {"name", "T"},
        {"sections", boost::json::array{"Intro", boost::json::object{{"fields", boost::json::array{}}}}}}};
    EXPECT_EQ(saveJob(owner, loose).status, 200);
    // Just job-ok is listed, and likewise just session-ok below.
    EXPECT_EQ(call(member, "GET", "/api/team-jobs" + pair(member)).body.at("jobs").as_array().size(), 1u);
    EXPECT_EQ(call(member, "GET", "/api/team-schedule" + pair(member)).body.at("sessions").as_array().size(),
              1u);
}

TEST_F(TeamWork, MessagesAreWrittenInTheAuthorsOwnName) {
    buildTeam();
    // Starts from a message that would be accepted and lets extra replace or add fields, so each
    // case names only what is different about it.
    const auto post = [&](const TeamCaller& c, boost::json::object extra) {
        boost::json::object body{{"workspaceId", kTeamId},
                                 {"token", c.teamToken},
                                 {"authorName", "Cy"},
                                 {"authorEmail", c.email},
                                 {"body", "  On my way  "}};
        for (auto& [key, value] : extra) body[key] = value;
        return call(c, "POST", "/api/team-messages", body);
    };
    EXPECT_EQ(post(member, {{"authorEmail", owner.email}}).status, 403);
    // Surrounding spaces are trimmed before the check for an empty body, so three spaces count as
    // no message. A body of 20001 characters is over the permitted length.
    EXPECT_EQ(post(member, {{"body", "   "}}).status, 400);
    EXPECT_EQ(post(member, {{"body", std::string(20001, 'x')}}).status, 400);
    // An unknown channel is answered with 404, whereas an unknown replyTo further down is a 400.
    EXPECT_EQ(post(member, {{"channelId", "private-1"}}).status, 404);
    const Reply sent = post(member, {});
    ASSERT_EQ(sent.status, 200);
    const auto& message = sent.body.at("message").as_object();
    EXPECT_EQ(message.at("body").as_string(), "On my way");
    EXPECT_EQ(post(member, {{"replyTo", "message-nowhere"}}).status, 400);
    EXPECT_EQ(post(admin, {{"replyTo", message.at("id")}, {"body", "Thanks"}}).status, 200);
    const Reply read = call(owner, "GET", "/api/team-messages" + pair(owner));
    const auto& list = read.body.at("messages").as_array();
    // Five posts were refused and two accepted; the two are listed oldest first, so the reply
    // follows the message it answers.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].as_object().at("id"), message.at("id"));
    EXPECT_EQ(list[1].as_object().at("replyTo"), message.at("id"));
}

// Follows a request from the team code, through asking, listing and polling, to the owner's answer
// and the final join. The same request id is used from the first ask onwards.
TEST_F(TeamWork, JoinRequestsByTeamCodeReachTheOwnerAndCarryTheAnswerBack) {
    buildTeam();
    // The operator's command prints the team's reusable code.
    const std::string command = std::string(BRELT_BIN_DIR) + "/brelt-service --data '" + dataDir().string() +
                                "' team-code " + kTeamId;
    std::string output;
    // If the command cannot be started, output stays empty and the decoding check below stops the
    // test. pclose() gives the command's exit status, where 0 means success.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        EXPECT_EQ(::pclose(pipe), 0);
    }
    // The line break printed after the code has to be removed before decoding.
    const auto decoded = service::team_codes::decode(trimmedCopy(output), "QDT1-");
    ASSERT_TRUE(decoded) << output;
    EXPECT_EQ(decoded->at("id").as_string(), kTeamId);
    EXPECT_EQ(decoded->at("name").as_string(), "Site safety");

    // The asker picks this token and sends it with the request; polling for the answer needs the
    // same one.
    const std::string senderToken(48, 'e');
    // The sender's address is separate from the caller so that a request in someone else's name
    // can be tried.
    const auto ask = [&](const TeamCaller& c, const std::string& teamId, const std::string& senderEmail) {
        return call(c, "POST", "/api/network-requests",
                    {{"kind", "team"},
                     {"teamId", teamId},
                     {"senderName", "Fa"},
                     {"senderEmail", senderEmail},
                     {"senderToken", senderToken},
                     {"message", "Let me in"}});
    };
    EXPECT_EQ(ask(outsider, "team-nowhere", outsider.email).error(), "That team could not be found.");
    EXPECT_EQ(ask(outsider, kTeamId, owner.email).status, 403);
    // Someone already on the team gets a conflict, not a second way in.
    EXPECT_EQ(ask(member, kTeamId, member.email).status, 409);
    const Reply asked = ask(outsider, kTeamId, outsider.email);
    ASSERT_EQ(asked.status, 200) << asked.raw;
    EXPECT_EQ(asked.text("targetName"), "Site safety");
    EXPECT_EQ(asked.text("status"), "pending");
    EXPECT_FALSE(asked.body.contains("senderToken"));
    const std::string id = asked.text("id");
    // Because the request is renewed and not duplicated, the owner's activity and the request list
    // below each hold one entry after two asks.
    EXPECT_EQ(ask(outsider, kTeamId, outsider.email).text("id"), id);  // asking again renews the one request

    const Reply activity = send("GET", "/api/test/activity?email=" + owner.email);
    const auto& items = activity.body.at("items").as_array();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].as_object().at("kind").as_string(), "team_join_request");
    EXPECT_EQ(items[0].as_object().at("payload").at("requestId").as_string(), id);

    const Reply listed = call(
        owner, "GET",
        "/api/network-requests?kind=team&" + query("teamId", kTeamId) + "&" + query("token", kOwnerToken));
    ASSERT_EQ(listed.body.at("requests").as_array().size(), 1u);
    EXPECT_EQ(listed.body.at("requests").as_array()[0].at("senderEmail").as_string(), outsider.email);

    const auto poll = [&](const TeamCaller& c, const std::string& token) {
        return call(c, "GET", "/api/network-requests?" + query("requestId", id) + "&" + query("token", token))
            .body.at("request")
            .as_object();
    };
    EXPECT_EQ(poll(outsider, senderToken).at("status").as_string(), "pending");
    // A wrong token, and the right token used by another caller, both read as "expired" instead of
    // giving an error, so the reply does not reveal which of the two was wrong.
    EXPECT_EQ(poll(outsider, std::string(48, 'f')).at("status").as_string(), "expired");
    EXPECT_EQ(poll(member, senderToken).at("status").as_string(), "expired");

    const auto answer = [&](const TeamCaller& c, const std::string& token, const std::string& payload) {
        return call(c, "PATCH", "/api/network-requests",
                    {{"id", id}, {"token", token}, {"status", "accepted"}, {"responsePayload", payload}});
    };
    EXPECT_EQ(answer(admin, kMemberToken, invitationCode()).status, 403);
    // Neither refusal uses up the request: it stays open, so the owner's valid answer below is
    // accepted and only the one after that is told it came too late.
    EXPECT_EQ(answer(owner, kOwnerToken, "QD1-garbage").status, 400);
    ASSERT_EQ(invite(owner, outsider.email).status, 200);
    ASSERT_EQ(answer(owner, kOwnerToken, invitationCode()).status, 200);
    EXPECT_EQ(answer(owner, kOwnerToken, invitationCode()).error(), "This request was already answered.");
    const auto accepted = poll(outsider, senderToken);
    EXPECT_EQ(accepted.at("status").as_string(), "accepted");
    // The code given with the answer reaches the asker unchanged through polling.
    EXPECT_EQ(accepted.at("responsePayload").as_string(), invitationCode());
    EXPECT_EQ(join(outsider).status, 200);
}

// Stores one record of each kind first and requires each save to succeed; otherwise the zero
// counts at the end would prove nothing.
TEST_F(TeamWork, DeletingTheTeamTakesItsWork) {
    buildTeam();
    ASSERT_EQ(saveJob(owner, job("job-1")).status, 200);
    ASSERT_EQ(saveSession(owner, session("session-1")).status, 200);
    ASSERT_EQ(call(member, "POST", "/api/team-messages",
                   {{"workspaceId", kTeamId},
                    {"token", kMemberToken},
                    {"authorName", "Cy"},
                    {"authorEmail", member.email},
                    {"body", "Hi"}})
                  .status,
              200);
    // Besides its own row, a join request puts an item in the owner's activity, so both must
    // disappear with the team.
    ASSERT_EQ(call(outsider, "POST", "/api/network-requests",
                   {{"kind", "team"},
                    {"teamId", kTeamId},
                    {"senderName", "Fa"},
                    {"senderEmail", outsider.email},
                    {"senderToken", std::string(48, 'e')}})
                  .status,
              200);
    ASSERT_EQ(call(owner, "DELETE", "/api/team-workspaces" + pair(owner)).status, 200);
    for (const char* table : {"team_jobs", "team_sessions", "team_messages", "members"}) {
        // The query prints one number and a line break, hence "0\n".
        EXPECT_EQ(sqlValues(std::string("SELECT count(*) FROM ") + table + " WHERE workspace_id = '" +
                            kTeamId + "'"),
                  "0\n")
            << table;
    }
    // These two counts cover the whole table, not just this team, so they hold only while nothing
    // else in the test leaves rows there.
    EXPECT_EQ(sqlValues("SELECT count(*) FROM network_requests"), "0\n");
    EXPECT_EQ(sqlValues("SELECT count(*) FROM inbox_items"), "0\n");
    // The member's old credentials get a message that the team is gone, not a plain refusal.
    EXPECT_EQ(call(member, "GET", "/api/team-jobs" + pair(member)).error(), "This team no longer exists.");
}
