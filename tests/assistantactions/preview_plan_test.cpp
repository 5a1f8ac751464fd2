// Which changes wait for a yes, the lines that preview them, and the confirmed local change
// plan with its recovery copies and undo.

#include "action_fixtures.h"

#include "assistant/assistant_change_preview.h"
#include "state/storage_repository.h"
#include "state/undo_controller.h"

#include <QTest>

using namespace assistant_actions_test;

namespace {

// The decision depends on the action and on whether its job is shared, and both are passed in, so
// no workspace is needed here. How the shared flag is worked out from real records is tested
// further down.
TEST(AssistantConfirmation, ChangesThatRemoveReachOthersOrWidenSharingWait) {
    struct Case {
        const char* name;
        const char* arguments;
        bool shared;  // the job named is one others share
        bool waits;
    };
    // The arguments can tip the decision. update_template waits as soon as "sections" is present,
    // even when it is null, and a job waits when it names a team, though an empty team_id does not
    // count. Names are matched exactly, so "Delete_Job" is not taken for delete_job. The last two
    // rows show that the shared flag has no effect on actions that do not change an existing job.
    const Case cases[] = {
        {"delete_job", "{}", false, true},
        {"send_direct_message", "{}", false, true},
        {"request_team_join", "{}", false, true},
        {"update_template", "{}", false, false},
        {"update_template", R"({"sections":null})", false, true},
        {"create_job", R"({"title":"x"})", false, false},
        {"create_job", R"({"title":"x","team_id":""})", false, false},
        {"create_job", R"({"title":"x","team_id":"team-1"})", false, true},
        {"update_job", R"({"job_id":"j","title":"y"})", false, false},
        {"update_job", R"({"job_id":"j","status":"archived"})", false, true},
        {"update_job", R"({"job_id":"j","team_id":"team-1"})", false, true},
        {"create_team", R"({"name":"x"})", false, true},
        {"update_team", R"({"team_id":"t"})", false, true},
        {"set_job_template_values", "{}", false, false},
        {"create_schedule", "{}", false, false},
        {"apply_local_plan", "{}", false, false},
        {"Delete_Job", "{}", false, false},
        // Whatever the arguments, a change to a job that others share reaches them.
        {"update_job", R"({"job_id":"j","title":"y"})", true, true},
        {"update_job", R"({"job_id":"j","description":"y"})", true, true},
        {"append_job_document", R"({"job_id":"j","content":"y"})", true, true},
        {"set_job_template_values", R"({"job_id":"j","responses":[]})", true, true},
        {"attach_template", R"({"job_id":"j","template_id":"t"})", true, true},
        {"create_schedule", "{}", true, false},
        {"apply_local_plan", "{}", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.arguments + (c.shared ? " shared" : ""));
        // The target is built by hand from the row's flag, which makes combinations possible that
        // a real workspace would not give, such as a schedule entry with a shared job.
        EXPECT_EQ(requiresConfirmation(action(c.name, c.arguments), PellivaneAiActionTarget{c.shared}),
                  c.waits);
    }
}

using ChangePreview = ActionTest;

// A preview line reads record, field, old value, new value. The cases cover how each part is
// worded when something is missing: an unknown record is shown by its id, an empty value as “Not
// set” or “None”, and something not yet made as “New record”.
TEST_F(ChangePreview, LinesNameTheRecordTheFieldAndBothValues) {
    struct Case {
        const char* name;
        const char* arguments;
        const char* lines;
    };
    // Values are shown as a person would read them: 600 minutes becomes 10:00, and the status
    // "archived" becomes “Completed”. A field that is sent gets its line even when nothing
    // changes, as with the empty assignee list. An unknown template id such as "other" is shown as
    // it stands. The "api_token" argument produces no line, and the stray 7 among the responses is
    // passed over.
    const Case cases[] = {
        {"delete_job", R"({"job_id":"job-own"})", "Boiler check → Delete record"},
        {"delete_team", R"({"team_id":"team-zzz"})", "team-zzz → Delete record"},
        {"clear_job_document", R"({"job_id":"job-own"})", "Boiler check → clear job document"},
        {"detach_template", R"({"job_id":"job-form","template_id":"tpl-inspect"})",
         "Scaffold audit → Remove template: Site inspection"},
        {"replace_job_document", R"({"job_id":"job-own","content":"New text"})",
         "Boiler check → Content: Not set → New text"},
        {"update_job",
         R"({"job_id":"job-own","status":"archived","template_ids":["tpl-inspect","other"],"assignee_emails":[]})",
         "Boiler check → Status: Ready → Completed\n"
         "Boiler check → Templates: None → Site inspection, other\n"
         "Boiler check → Assignee email: None → None"},
        {"update_schedule",
         R"({"schedule_id":"s-1","start_minutes":600,"duration_minutes":45,"location":""})",
         "Toolbox talk → Start time: 09:00 → 10:00\n"
         "Toolbox talk → Duration: 30 minutes → 45 minutes\n"
         "Toolbox talk → Location: Yard → Not set"},
        {"create_contact_invitation", R"({"name":"Dee","email":"dee@example.com"})",
         "Dee → Create record\nDee → Recipient: Dee (dee@example.com)\nDee → Name: Dee\nDee → Email: "
         "dee@example.com"},
        {"request_contact_by_code", R"({"code":"QDU-ABCDE"})",
         "New record → Recipient: the person whose personal code this is\nNew record → Code: QDU-ABCDE"},
        {"request_team_join", R"({"code":"QDT1-ABC"})",
         "New record → Recipient: the owner of the team this code names\nNew record → Code: QDT1-ABC"},
        // The recipient of a message or an invitation is always named.
        {"send_direct_message", R"({"member_id":"member-ann","body":"Call me"})",
         "New record → Recipient: Ann Day (ann@example.com)\nNew record → Content: Call me"},
        {"send_team_message", R"({"team_id":"team-local","body":"Gate code"})",
         "Site crew → Recipient: everyone in “Site crew” (3 members)\nSite crew → Content: Not set → Gate "
         "code"},
        {"invite_team_member",
         R"({"team_id":"team-local","name":"Cy Hale","email":"cy@example.com","role":"Admin"})",
         "Site crew → Recipient: Cy Hale (cy@example.com)\nSite crew → Name: Cy Hale\n"
         "Site crew → Email: cy@example.com\nSite crew → Role: Admin"},
        {"update_template",
         R"({"template_id":"tpl-inspect","sections":[{"title":"Before"},{"title":"After","fields":[]}],"api_token":"x"})",
         "Site inspection → Sections: Checks → Before, After"},
        {"set_job_template_values",
         R"({"job_id":"job-form","responses":[{"template_id":"tpl-inspect","field_id":"f-grade","text_value":"A"},
             {"template_id":"tpl-gone","field_id":"f-x","checked":true},7]})",
         "Scaffold audit → Site inspection / Grade: Not set → A\nScaffold audit → Template / f-x: Not set → "
         "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole text is compared, so a line too many, a line missing or a different order also
        // fails. It is read as UTF-8 because of the arrows and curly quotes.
        EXPECT_EQ(state.assistantState().assistantChangePreview(action(c.name, c.arguments)),
                  QString::fromUtf8(c.lines));
    }
}

// Which jobs others share is read from the workspace, and the preview names them.
TEST_F(ChangePreview, AChangeToAJobOthersShareNamesWhoWillSeeIt) {
    // Reduces the target to its one flag, so the checks below depend on the workspace that was
    // last loaded.
    const auto target = [&](const char* name, const char* arguments) {
        return assistantActionTarget(state, action(name, arguments)).sharedJob;
    };
    // The local team and the jobs of the person's own are kept on this device.
    for (const char* id : {"job-own", "job-team", "job-received", "job-nope"})
        EXPECT_FALSE(target("update_job", (std::string(R"({"job_id":")") + id + R"("})").c_str())) << id;

    // Connected to the service, the team's job is shared with the team; a received job kept in
    // step with its sender is shared with them.
    TeamSpace connected = team();
    // The token is what sets a connected team apart from the local one, for which the same job was
    // not shared a moment ago.
    connected.token = QString(48, u'a');
    QList<JobItem> jobs = state.jobs();
    for (JobItem& j : jobs)
        if (j.id == "job-received") {
            // The id and token link the job to its sender's copy. The name and address are what
            // the preview shows in its “Shared with” line.
            j.sharedId = "shared-1";
            j.syncToken = "sync-1";
            j.counterpartyName = "Rui Costa";
            j.counterpartyEmail = "rui@example.com";
        }
    // The edits above were made on copies and have no effect until they are loaded back. The team
    // and the jobs are loaded together, since the checks need both.
    StateSeed::load(state, {{"teams", seedRecords(QList{connected})}, {"jobs", seedRecords(jobs)}});
    EXPECT_TRUE(target("update_job", R"({"job_id":"job-team","title":"Crane lift 2"})"));
    EXPECT_TRUE(target("append_job_document", R"({"job_id":"job-received","content":"x"})"));
    // Connecting the team must not spill over to the person's own job, which belongs to no team.
    EXPECT_FALSE(target("update_job", R"({"job_id":"job-own","title":"x"})"));

    struct Case {
        const char* name;
        const char* arguments;
        const char* lines;
    };
    // “Shared with” comes before the changed fields. When job-own is given a team, the line names
    // the team it is going to, although nobody else sees the job yet. A new job has no record of
    // its own to name, so its lines start with the team instead. The last row is the counterpart:
    // a change that stays with the person has no such line.
    const Case cases[] = {
        {"update_job", R"({"job_id":"job-team","title":"Crane lift 2"})",
         "Crane lift → Shared with: everyone in “Site crew” (3 members)\n"
         "Crane lift → Title: Crane lift → Crane lift 2"},
        {"append_job_document", R"({"job_id":"job-received","content":"Photos attached"})",
         "Received survey → Shared with: Rui Costa (rui@example.com)\n"
         "Received survey → Content: Not set → Photos attached"},
        {"update_job", R"({"job_id":"job-own","team_id":"team-local"})",
         "Boiler check → Shared with: everyone in “Site crew” (3 members)"},
        {"create_job", R"({"title":"Harness check","team_id":"team-local"})",
         "Site crew → Create record\nSite crew → Shared with: everyone in “Site crew” (3 members)\n"
         "Site crew → Title: Not set → Harness check"},
        {"update_team", R"({"team_id":"team-local","name":"Site crew north"})",
         "Site crew → Shared with: everyone in “Site crew” (3 members)\n"
         "Site crew → Name: Site crew → Site crew north"},
        {"update_job", R"({"job_id":"job-own","title":"Boiler service"})",
         "Boiler check → Title: Boiler check → Boiler service"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(state.assistantState().assistantChangePreview(action(c.name, c.arguments)),
                  QString::fromUtf8(c.lines));
    }
}

using LocalPlan = ActionTest;

// Boost.JSON keeps the keys of an object in the order they were added, so this text carries the
// order as well as the values. The key order test below relies on that.
std::string text(const boost::json::object& o) { return boost::json::serialize(o); }

// One plan makes all three kinds of change at once: it renames a job, adds a session and removes a
// job. A single undo must then reverse the three together.
TEST_F(LocalPlan, AppliesMatchingRecordsKeepsRemovedJobsAndUndoes) {
    // Copied out of the workspace, because the plan replaces the stored job and the original is
    // still needed to build the "before" part.
    const JobItem own = *findJob("job-own");
    JobItem renamed = own;
    renamed.title = "Boiler service";
    ScheduleBlock added;
    added.id = "s-new";
    added.title = "Review";
    added.date = RecordTime::fromLocal(2025, 4, 1);
    added.startMinutes = 600;
    added.durationMinutes = 30;
    const JobItem removed = *findJob("job-form");
    // Each change carries the record as it was and as it should become. A null "before" means the
    // record is new, and a null "after" means it is removed. The "before" parts come straight from
    // the stored records, so they match and the plan may go ahead.
    const std::string plan = R"({"changes":[{"kind":"job","id":"job-own","before":)" + text(own.toJson()) +
                             R"(,"after":)" + text(renamed.toJson()) +
                             R"(},{"kind":"session","id":"s-new","before":null,"after":)" +
                             text(added.toJson()) + R"(},{"kind":"job","id":"job-form","before":)" +
                             text(removed.toJson()) + R"(,"after":null}],"reply":"Plan applied."})";
    // Counted beforehand so the check below measures the difference and does not depend on copies
    // that are already there.
    const auto recoveryBefore =
        brelt::test::await(state.storage().recoveryRepository()->listAndPrune()).size();

    EXPECT_EQ(
        brelt::test::await(state.assistantState().applyLocalPlan(action("apply_local_plan", plan.c_str()))),
        "Plan applied.");
    // Looked up by position on purpose, to pin where a changed job ends up.
    EXPECT_EQ(state.jobs().last().title, "Boiler service");  // changed records go to the end
    EXPECT_EQ(findJob("job-form"), nullptr);
    EXPECT_EQ(state.sessions().last().id, "s-new");
    // Three changes, but one more recovery copy: the removed job gets one, while the rename and
    // the new session add none.
    EXPECT_EQ(brelt::test::await(state.storage().recoveryRepository()->listAndPrune()).size(),
              recoveryBefore + 1);
    // Asserted, since the next step hands this pending entry to undo.
    ASSERT_EQ(state.undoController()->pendingLabel(), "Assistant changes applied");

    // All three changes are checked after the undo: the old title is back, the removed job exists
    // again and the added session is gone.
    EXPECT_TRUE(brelt::test::await(state.undoController()->undo(state.undoController()->pending())));
    EXPECT_EQ(findJob("job-own")->title, "Boiler check");
    EXPECT_NE(findJob("job-form"), nullptr);
    EXPECT_TRUE(std::none_of(state.sessions().begin(), state.sessions().end(),
                             [](const ScheduleBlock& s) { return s.id == "s-new"; }));
}

// The plan's "before" part holds the same keys and values as the stored job, with the title moved
// to the front. The comparison is strict enough to treat that as a changed record, and the whole
// plan is then refused instead of being applied in part.
TEST_F(LocalPlan, ARecordThatDiffersEvenInKeyOrderIsNotTouched) {
    const JobItem own = *findJob("job-own");
    boost::json::object reordered;
    const boost::json::object stored = own.toJson();
    // Added first so that it comes first in the text. The loop then copies the remaining keys in
    // their stored order and skips the title, which is already in.
    reordered["title"] = stored.at("title");
    for (const auto& entry : stored)
        if (entry.key() != "title") reordered[entry.key()] = entry.value();
    JobItem renamed = own;
    renamed.title = "Changed";
    const std::string plan = R"({"changes":[{"kind":"job","id":"job-own","before":)" + text(reordered) +
                             R"(,"after":)" + text(renamed.toJson()) + R"(}],"reply":"Done."})";
    // A text of the full state, so a change to any record it covers would show, not just one to
    // the job named in the plan.
    const std::string before = StateSeed::snapshotText(state);
    EXPECT_EQ(
        brelt::test::await(state.assistantState().applyLocalPlan(action("apply_local_plan", plan.c_str()))),
        "A record changed since this preview. Nothing was changed. Please ask again to review the latest "
        "values.");
    // The answer says nothing was changed, and this holds it to that.
    EXPECT_EQ(StateSeed::snapshotText(state), before);

    // A plan that is not a list of changes is an error, not an answer.
    EXPECT_THROW(brelt::test::await(
                     state.assistantState().applyLocalPlan(action("apply_local_plan", R"({"changes":[1]})"))),
                 FormatError);
}

}  // namespace
