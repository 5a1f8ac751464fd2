// The assistant's changes to jobs, documents, form answers and the schedule, run through the
// executor as a turn runs them, against a local workspace.

#include "action_fixtures.h"

#include "assistant/assistant_action_arguments.h"
#include "teams/team_mirror.h"

using namespace assistant_actions_test;

namespace {

using JobActions = ActionTest;

// The cases share one workspace that is not reset between them. A rejected action that still wrote
// something would therefore fail its own comparison and those of the cases after it, and the first
// failing trace names the culprit.
TEST_F(JobActions, EveryRejectionExplainsItselfAndChangesNothing) {
    struct Case {
        const char* name;
        const char* arguments;
        const char* reason;
    };
    // Some rows differ from an accepted request by one detail. "High" is refused while "high" is
    // taken in the next test, so priorities are matched by case. Ann belongs to team-local, yet
    // naming her without a team_id is refused. A start of 1440 is refused because the minutes of a
    // day end at 1439. Durations of 4 and 1441 are both out of range. A repeat_until one day
    // before the first session is refused, while the same day is accepted in the schedule test.
    const Case cases[] = {
        {"rename_everything", "{}", "that action is not supported"},
        {"create_job", R"({"title":"   "})", "the title is missing"},
        {"create_job", R"({"title":"A","template_ids":["tpl-gone"]})",
         "one of the templates no longer exists"},
        {"create_job", R"({"title":"A","team_id":"team-gone"})", "the selected team no longer exists"},
        {"create_job", R"({"title":"A","assignee_emails":["ann@example.com"]})",
         "one of the assignees is not on that team"},
        {"create_job", R"({"title":"A","team_id":"team-local","assignee_emails":["zed@example.com"]})",
         "one of the assignees is not on that team"},
        {"create_job", R"({"title":"A","due_date":"next week"})", "the due date is invalid"},
        {"create_job", R"({"title":"A","priority":"High"})", "the priority is invalid"},
        {"update_job", R"({"job_id":"job-gone"})", "that Job no longer exists"},
        {"update_job", R"({"job_id":"job-sent","title":"B"})",
         "outgoing Jobs are view only after they have been sent"},
        {"update_job", R"({"job_id":"job-own","status":"done"})", "the requested Job status is invalid"},
        {"update_job", R"({"job_id":"job-own","priority":"urgent"})", "the priority is invalid"},
        {"update_job", R"({"job_id":"job-own","title":"  "})", "a Job title cannot be empty"},
        {"delete_job", R"({"job_id":"job-received"})",
         "shared Jobs must be removed from their owning team or contact workspace"},
        {"delete_job", R"({"job_id":"job-sent"})",
         "shared Jobs must be removed from their owning team or contact workspace"},
        {"delete_job", R"({"job_id":"job-team"})",
         "shared Jobs must be removed from their owning team or contact workspace"},
        {"attach_template", R"({"job_id":"job-own","template_id":"tpl-gone"})",
         "the Job or template no longer exists"},
        {"detach_template", R"({"template_id":"tpl-inspect"})", "the job_id is missing"},
        {"append_job_document", R"({"job_id":"job-own"})", "the content is missing"},
        {"replace_job_document", R"({"job_id":"job-sent","content":"x"})",
         "outgoing Jobs are view only after they have been sent"},
        {"set_job_template_values", R"({"job_id":"job-form","responses":[]})",
         "no template responses were supplied"},
        {"set_job_template_values", R"({"job_id":"job-form","responses":[1,"x",[]]})",
         "no usable template responses were supplied"},
        {"set_job_template_values",
         R"({"job_id":"job-form","responses":[{"template_id":"tpl-inspect","field_id":"f-x"}]})",
         "one of the template fields is not attached to that Job"},
        {"set_job_template_values",
         R"({"job_id":"job-form","responses":[{"template_id":"tpl-inspect","field_id":"f-grade","text_value":"C"}]})",
         "“C” is not a valid option for “Grade”"},
        {"create_schedule", R"({"title":"Walk","date":"2025-05-01","start_minutes":1440})",
         "the schedule date or time is invalid"},
        {"create_schedule", R"({"title":"Walk","date":"May 1","start_minutes":60})",
         "the schedule date or time is invalid"},
        {"create_schedule", R"({"title":"Walk","date":"2025-05-01"})",
         "the schedule date or time is invalid"},
        {"create_schedule", R"({"title":"Walk","date":"2025-05-01","start_minutes":60,"duration_minutes":4})",
         "the schedule duration is invalid"},
        {"create_schedule",
         R"({"title":"Walk","date":"2025-05-01","start_minutes":60,"duration_minutes":1441})",
         "the schedule duration is invalid"},
        {"create_schedule", R"({"title":"Walk","date":"2025-05-01","start_minutes":60,"visibility":"team"})",
         "the schedule visibility is invalid"},
        {"create_schedule", R"({"title":"Walk","date":"2025-05-01","start_minutes":60,"repeat":"hourly"})",
         "the repeat interval is invalid"},
        {"create_schedule",
         R"({"title":"Walk","date":"2025-05-01","start_minutes":60,"repeat_until":"soon"})",
         "the repeat-until date is invalid"},
        {"create_schedule",
         R"({"title":"Walk","date":"2025-05-01","start_minutes":60,"repeat":"daily","repeat_until":"2025-04-30"})",
         "the repeat-until date must be after the first session"},
        {"update_schedule", R"({"schedule_id":"s-gone"})", "that schedule block no longer exists"},
        {"update_schedule", R"({"schedule_id":"s-1","start_minutes":-1})", "the schedule time is invalid"},
        {"update_schedule", R"({"schedule_id":"s-1","title":" "})", "a schedule title cannot be empty"},
        {"delete_schedule", R"({"schedule_id":"s-gone"})", "that schedule block no longer exists"},
    };
    // One text of the whole workspace, taken before the first case, is what each later state is
    // compared with.
    const std::string before = workspace();
    for (const Case& c : cases) {
        // The trace carries the arguments as well as the name, since many rows share an action and
        // the name alone would not tell which one failed.
        SCOPED_TRACE(std::string(c.name) + " " + c.arguments);
        // The reason is read as UTF-8 because the “Grade” row holds curly quotes outside ASCII.
        EXPECT_EQ(run(c.name, c.arguments), rejected(QString::fromUtf8(c.reason)));
        // A rejected action leaves no name and no arguments behind in the assistant state, whereas
        // a successful one leaves its name there, as the create_job check in the next test shows.
        EXPECT_FALSE(state.assistantState().assistantActionName().has_value());
        EXPECT_TRUE(state.assistantState().assistantActionArguments().empty());
        EXPECT_EQ(workspace(), before);
    }
    // Numbers sent as text are not explained: the general failure sentence.
    EXPECT_EQ(run("create_schedule", R"({"title":"Walk","date":"2025-05-01","start_minutes":"540"})"),
              kGeneralFailure);
    // A price in quotes gets the same general sentence, although 120.5 sent as a number is
    // accepted in the next test. The type matters here, not the amount.
    EXPECT_EQ(run("create_job", R"({"title":"A","price":"12"})"), kGeneralFailure);
    EXPECT_EQ(workspace(), before);
}

// Covers both places a job can be saved: the person's own list and a team's list. The steps build
// on one workspace, and the last one changes the team's members, so it has to stay last.
TEST_F(JobActions, CreateAndUpdateJobsThroughTheJobAndTeamSaves) {
    EXPECT_EQ(run("create_job",
                  R"({"title":"  Fire door survey ","template_ids":["tpl-inspect"],"due_date":"2025-06-01",
                                   "priority":"high","document_body":"  Notes  ","description":"East wing","price":120.5})"),
              "Created “Fire door survey” in Jobs.");
    ASSERT_EQ(state.assistantState().assistantActionName(), "create_job");
    // A new job is placed at the front of the list, so first() finds it without knowing its id.
    // The same holds for the team's list further down.
    const JobItem& made = state.jobs().first();
    // Outer spaces are cut from the title before it is stored and before it is quoted in the
    // answer. The document body is treated alike: "  Notes  " is kept as "Notes".
    EXPECT_EQ(made.title, "Fire door survey");
    EXPECT_EQ(made.origin, "self");
    EXPECT_EQ(made.status, "ready");
    // Only a template id was sent. The job also gets a snapshot of that template, which is what
    // later steps in this file count when attaching and detaching.
    EXPECT_EQ(made.templateSnapshots.size(), 1);
    EXPECT_EQ(made.priority, "high");
    EXPECT_EQ(made.price, 120.5);
    EXPECT_TRUE(made.documentStarted);
    EXPECT_EQ(made.documentBody, "Notes");
    EXPECT_EQ(made.createdByEmail, state.profile().email);
    // The due date was sent without a time. Day 1 shows it was not shifted into the evening
    // before, which would read as 31 May.
    EXPECT_EQ(made.dueDate->fields().day, 1);

    // A team job lands in the team, with the members as stored.
    EXPECT_EQ(
        run("create_job",
            R"({"title":"Harness check","team_id":"team-local","assignee_emails":["ANN@example.com"]})"),
        "Created “Harness check” in Site crew.");
    const JobItem& teamJob = team().jobs.first();
    EXPECT_EQ(teamJob.title, "Harness check");
    EXPECT_EQ(teamJob.origin, "team");
    EXPECT_EQ(teamJob.assigneeEmails, QStringList{"ann@example.com"});
    EXPECT_EQ(teamJob.assigneeNames, QStringList{"Ann Day"});

    // A personal job ignores assignees; any change goes through the job save.
    EXPECT_EQ(
        run("update_job", R"({"job_id":"job-own","title":" Boiler service ","assignee_emails":["zed@x.org"],
                                   "status":"active","priority":"low","price":5})"),
        "Updated “Boiler service”.");
    const JobItem* own = findJob("job-own");
    EXPECT_EQ(own->status, "active");
    EXPECT_EQ(own->priority, "low");
    EXPECT_TRUE(own->assigneeEmails.isEmpty());

    // A team job whose stored assignee has left the team cannot be saved as it is.
    TeamSpace changed = team();
    // The member is removed from a copy, and updateTeam then puts that copy in place of the stored
    // team. The update that follows names just a title, yet it is rejected: the assignees already
    // on the job are checked again on each save, not only those in the request.
    changed.members.removeIf([](const TeamMember& m) { return m.id == "member-ann"; });
    state.teamsState().mirror().updateTeam(changed);
    EXPECT_EQ(run("update_job", R"({"job_id":"job-team","title":"Crane lift 2"})"),
              rejected("one of the assignees is not on that team"));
}

// Setting the status to "archived" is more than a field change. It takes the job through
// completion, which sets an approval status and adds to the audit trail, and what comes out
// depends on whose job it is: approved for one's own, pending for a received one, refused for a
// team job held by someone else.
TEST_F(JobActions, ArchivingCompletesTheJobWithItsAuditEntry) {
    EXPECT_EQ(run("update_job", R"({"job_id":"job-own","status":"archived","description":"Done on site"})"),
              "Updated “Boiler check”.");
    const JobItem* done = findJob("job-own");
    EXPECT_EQ(done->status, "archived");
    // The other fields in the same request are kept too, so the completion step does not overwrite
    // the description saved with it.
    EXPECT_EQ(done->description, "Done on site");
    EXPECT_EQ(done->approvalStatus, "approved");
    // Asserted, because last() on an empty list is undefined. New audit entries are appended, so
    // the last one belongs to this completion.
    ASSERT_FALSE(done->auditTrail.isEmpty());
    EXPECT_EQ(done->auditTrail.last().action, "completed");

    // A received job needs its sender's approval: completing submits it.
    EXPECT_EQ(run("update_job", R"({"job_id":"job-received","status":"archived"})"),
              "Updated “Received survey”.");
    // The answer reads like any other update, so the approval status is where the difference from
    // one's own job shows.
    EXPECT_EQ(findJob("job-received")->approvalStatus, "pending");

    // A team job that someone else holds cannot be completed from this account.
    EXPECT_EQ(run("update_job", R"({"job_id":"job-team","status":"archived"})"),
              rejected("this Job can no longer be completed from your account"));
    // The rejection must leave the job as it was, still "ready" and not half completed.
    EXPECT_EQ(findJob("job-team")->status, "ready");
}

// After the delete, one job is taken through templates, document and answers in turn. The order
// matters: answers need the template attached, so detaching comes after them, and each document
// step starts from the text the step before it left.
TEST_F(JobActions, DeleteTemplatesDocumentsAndAnswers) {
    EXPECT_EQ(run("delete_job", R"({"job_id":"job-own"})"),
              "Deleted “Boiler check”. You can undo this change.");
    EXPECT_EQ(findJob("job-own"), nullptr);
    // The answer promises an undo, so there must be one waiting.
    EXPECT_TRUE(state.undoController()->hasPending());

    // Attaching twice keeps one id and one snapshot; detaching what is not there saves as is.
    EXPECT_EQ(run("attach_template", R"({"job_id":"job-form","template_id":"tpl-inspect"})"),
              "Attached “Site inspection” to “Scaffold audit”.");
    EXPECT_EQ(findJob("job-form")->templateIds, QStringList{"tpl-inspect"});
    // The template was already on the job, so this call is the second attach. A second snapshot
    // here would show the same form twice.
    EXPECT_EQ(findJob("job-form")->templateSnapshots.size(), 1);

    // The first append meets an empty document and adds no separator. The second puts a blank line
    // between the old text and the new, giving "First\n\nSecond".
    EXPECT_EQ(run("append_job_document", R"({"job_id":"job-form","content":"First"})"),
              "Added to the document for “Scaffold audit”.");
    EXPECT_EQ(run("append_job_document", R"({"job_id":"job-form","content":"Second"})"),
              "Added to the document for “Scaffold audit”.");
    EXPECT_EQ(findJob("job-form")->documentBody, "First\n\nSecond");
    EXPECT_EQ(run("replace_job_document", R"({"job_id":"job-form","content":"Only"})"),
              "Replaced the document for “Scaffold audit”.");
    EXPECT_EQ(findJob("job-form")->documentBody, "Only");

    // Five entries are sent and four are counted: the bare string is passed over without failing
    // the rest. In the table, cells past the second column are cut, so "extra" is lost, the number
    // 3 becomes the text "3", and the row holding just "L3" is not stored.
    EXPECT_EQ(run("set_job_template_values", R"({"job_id":"job-form","responses":[
                    {"template_id":"tpl-inspect","field_id":"f-check","checked":true},
                    {"template_id":"tpl-inspect","field_id":"f-follow","text_value":"Mesh"},
                    {"template_id":"tpl-inspect","field_id":"f-grade","text_value":"B"},
                    {"template_id":"tpl-inspect","field_id":"f-ladders","table_rows":[["L1","ok","extra"],["L2",3],["L3"]]},
                    "skipped"]})"),
              "Updated 4 template responses on “Scaffold audit”.");
    const JobItem* filled = findJob("job-form");
    // Filling in answers also moves the job on to "active"; the request itself names no status.
    EXPECT_EQ(filled->status, "active");
    // Answers are stored under template, section and field ids joined by colons. The request gives
    // no section, so "sec-main" has to be found from the attached template. Comparing the
    // serialized text pins the order of the keys and the type of each value as well.
    EXPECT_EQ(
        boost::json::serialize(filled->values),
        R"({"tpl-inspect:sec-main:f-check":true,"tpl-inspect:sec-main:f-follow":"Mesh",)"
        R"("tpl-inspect:sec-main:f-grade":"B","tpl-inspect:sec-main:f-ladders":[["L1","ok"],["L2","3"]]})");

    // 201 answers: only the first 200 count.
    std::string many = R"({"job_id":"job-form","responses":[)";
    // The loop writes n0 to n200, all to the same field. With the limit of 200, the last one
    // applied is i = 199, so the field must end as "n199". Reading "n200" would mean the limit
    // only affected the count in the answer. The first pass adds no comma, which keeps the array
    // valid JSON.
    for (int i = 0; i < 201; ++i)
        many += std::string(i ? "," : "") +
                R"({"template_id":"tpl-inspect","field_id":"f-note","text_value":"n)" + std::to_string(i) +
                R"("})";
    many += "]}";
    EXPECT_EQ(run("set_job_template_values", many.c_str()),
              "Updated 200 template responses on “Scaffold audit”.");
    EXPECT_EQ(findJob("job-form")->values.at("tpl-inspect:sec-main:f-note").as_string(), "n199");

    EXPECT_EQ(run("detach_template", R"({"job_id":"job-form","template_id":"tpl-inspect"})"),
              "Detached “Site inspection” from “Scaffold audit”.");
    // The snapshot goes together with the template, so the job no longer carries the form's
    // fields.
    EXPECT_TRUE(findJob("job-form")->templateSnapshots.isEmpty());
    EXPECT_EQ(run("clear_job_document", R"({"job_id":"job-form"})"),
              "Cleared the document for “Scaffold audit”.");
    // Clearing empties the text but leaves the document marked as started, so an emptied document
    // can still be told from one that was never begun.
    EXPECT_TRUE(findJob("job-form")->documentStarted);
    EXPECT_TRUE(findJob("job-form")->documentBody.isEmpty());
}

using ScheduleActions = ActionTest;

// The start of 540.9 is cut to 540, which is 09:00; rounding would give 541 and 09:01. The spaces
// around the date are ignored, and a missing duration becomes 60 minutes.
TEST_F(ScheduleActions, CreateSeriesUpdateAndDelete) {
    EXPECT_EQ(run("create_schedule", R"({"title":"Walkround","date":" 2025-05-01 ","start_minutes":540.9})"),
              "Scheduled “Walkround” on 1/5/2025 at 09:00 for 60 minutes.");
    const auto single = std::find_if(state.sessions().begin(), state.sessions().end(),
                                     [](const ScheduleBlock& s) { return s.title == "Walkround"; });
    // Asserted before the iterator is used, as end() must not be dereferenced.
    ASSERT_NE(single, state.sessions().end());
    // Even a single entry gets a numbered id, the same form a series would start with.
    EXPECT_TRUE(single->id.endsWith("-0"));
    // No visibility or type was sent. The first comes from the person's privacy setting, the
    // second is a fixed default.
    EXPECT_EQ(single->visibility, state.settingsState().defaultPrivacy());
    EXPECT_EQ(single->type, "Planning");

    // Daily with no end: the first 120 days, not six months.
    EXPECT_EQ(run("create_schedule", R"({"title":"Gate check","date":"2025-05-01","start_minutes":450,
                                        "duration_minutes":15,"repeat":"daily","visibility":"contacts","location":"Gate"})"),
              "Scheduled “Gate check” 120 times through 28/8/2025 at 07:30.");
    // The first day counts as one of the 120, so the last is 119 days after 1 May, which is 28
    // August. Counting the stored blocks shows that the answer's number matches what was saved.
    EXPECT_EQ(std::count_if(state.sessions().begin(), state.sessions().end(),
                            [](const ScheduleBlock& s) { return s.title == "Gate check"; }),
              120);

    // From 31 January to 31 May there are five months, and each gets one entry. Leaving out the
    // months without a 31st would give three: January, March and May.
    EXPECT_EQ(
        run("create_schedule", R"({"title":"Audit","date":"2024-01-31","start_minutes":600,"repeat":"monthly",
                                        "repeat_until":"2024-05-31"})"),
        "Scheduled “Audit” 5 times through 31/5/2024 at 10:00.");
    // An end on the first day: one entry.
    EXPECT_EQ(run("create_schedule",
                  R"({"title":"Once","date":"2025-07-01T08:00","start_minutes":480,"repeat":"weekly",
                                        "repeat_until":"2025-07-01"})"),
              "Scheduled “Once” on 1/7/2025 at 08:00 for 60 minutes.");

    // Updates the seeded block, and the answer already uses the new title. The delete below must
    // then say “Talk” too, which shows the update was stored and not just reported.
    EXPECT_EQ(run("update_schedule",
                  R"({"schedule_id":"s-1","date":"2025-03-06","start_minutes":600,"title":"Talk"})"),
              "Updated “Talk” to 6/3/2025 at 10:00.");
    EXPECT_EQ(run("delete_schedule", R"({"schedule_id":"s-1"})"),
              "Removed “Talk” from your schedule. You can undo this change.");
    EXPECT_TRUE(std::none_of(state.sessions().begin(), state.sessions().end(),
                             [](const ScheduleBlock& s) { return s.id == "s-1"; }));

    // The offline assistant's one undo takes back the last of these changes, and only it.
    const QString undone = brelt::test::await(state.assistantState().assistantReply("undo"));
    // The reply names the block that came back, which is the one deleted last.
    EXPECT_TRUE(undone.contains("Talk")) << undone.toStdString();
    // The block returns as “Talk”, not under the title it had before the update. The undo
    // therefore reverses the delete alone and leaves the earlier update in place.
    EXPECT_TRUE(std::any_of(state.sessions().begin(), state.sessions().end(),
                            [](const ScheduleBlock& s) { return s.id == "s-1" && s.title == "Talk"; }));
    // The series made earlier in the test keeps all its entries, so the undo did not put back an
    // older copy of the whole schedule.
    EXPECT_EQ(std::count_if(state.sessions().begin(), state.sessions().end(),
                            [](const ScheduleBlock& s) { return s.title == "Gate check"; }),
              120);
}

}  // namespace
