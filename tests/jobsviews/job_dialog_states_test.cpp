// The rules behind the job dialogs, without a window: what the record shows, what the editor
// saves, where the reassignment starts, and when the form's save step refuses.

#include "jobs_views_fixture.h"

#include "jobs/job_editor_state.h"
#include "jobs/job_form_state.h"
#include "jobs/job_record_state.h"
#include "records/errors.h"

using namespace jobsviews;

namespace {

// Googletest builds a new fixture for each test, so jobs seeded by one do not reach another. Setup
// leaves a profile and one stored template; a test that needs stored jobs or teams adds them
// through seed(), while the others hand a job straight to the state class they check.
class JobDialogStates : public ::testing::Test {
protected:
    void SetUp() override {
        brelt::test::await(state.initialise());
        StateSeed::setProfile(state, QStringLiteral("Morgan Reyes"),
                              QStringLiteral("morgan@northfield.example"));
        StateSeed::load(state, {{"templates", seedRecords(QList<JobTemplate>{doorTemplate()})}});
    }
    // A ready personal job whose creator email equals the profile's, which matters for rights such
    // as deletion. The creation time is fixed so that activity text can be compared word for word:
    // it appears as "Mon 2 Mar · 09:05".
    JobItem job(const QString& id) const {
        JobItem j;
        j.id = id;
        j.title = QStringLiteral("Stair lights");
        j.status = QStringLiteral("ready");
        j.origin = QStringLiteral("self");
        j.createdByEmail = QStringLiteral("morgan@northfield.example");
        j.createdAt = RecordTime::fromLocal(2026, 3, 2, 9, 5);
        return j;
    }
    // Both lists are written on each call, so leaving out the teams stores an empty list and
    // seed({}) stands for a workspace whose jobs were deleted. Templates stay as they were: the
    // paper preview test relies on that, since its job carries a template id without a snapshot.
    void seed(const QList<JobItem>& jobs, const QList<TeamSpace>& teams = {}) {
        StateSeed::load(state, {{"jobs", seedRecords(jobs)}, {"teams", seedRecords(teams)}});
    }
    PellivaneState state;
};

TEST_F(JobDialogStates, TheEditorReadsTheValueAndKeepsOrClearsWhatItMust) {
    // An empty stored value means the row edits no existing job but creates a new one; the saved
    // value is the price expected on the built job.
    struct Case {
        const char* what;
        std::optional<double> stored;
        const char* typed;
        std::optional<double> saved;
    };
    // The rows separate empty text from unreadable text. On a job priced 12.5, "" removes the
    // price while "abc" leaves it at 12.5; on a new job both give no price.
    const Case cases[] = {
        {"a number", std::nullopt, "12.5", 12.5},
        {"blanks around it", std::nullopt, "  7 ", 7.0},
        {"letters", std::nullopt, "twelve", std::nullopt},
        {"nothing", std::nullopt, "", std::nullopt},
        {"an emptied value removes the price", 12.5, "", std::nullopt},
        {"unchanged 12.50 keeps 12.5", 12.5, "12.50", 12.5},
        {"letters keep the stored price", 12.5, "abc", 12.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JobEditorState editor;
        std::optional<JobItem> existing;
        if (c.stored) {
            existing = job("j1");
            existing->price = c.stored;
        }
        editor.start(&state, existing);
        // The field shows two decimals, so 12.5 appears as "12.50". That is the text the
        // "unchanged" row types back, and it must read as the same price.
        if (c.stored) {
            EXPECT_EQ(editor.valueText(), QString::number(*c.stored, 'f', 2));
        }
        const std::optional<JobItem> built = editor.buildJob("Name", "", QString::fromUtf8(c.typed));
        // Unreadable text in the value field does not block the build. A blank title does, as the
        // next test shows.
        ASSERT_TRUE(built.has_value());
        EXPECT_EQ(built->price, c.saved);
    }
}

TEST_F(JobDialogStates, TheEditorBuildsANewJobAndKeepsSnapshotsOfAnEditedOne) {
    JobEditorState fresh;
    fresh.start(&state, std::nullopt, "tpl-door");
    EXPECT_EQ(fresh.heading(), "Create a Job");
    // The title is trimmed before it is checked, so three blanks count as no title and nothing is
    // built. The builds further down pass a real title and can be dereferenced directly.
    EXPECT_FALSE(fresh.buildJob("   ", "", "").has_value());
    fresh.setDocumentOn(true);
    // A deadline is a day: the 15:40 picked here is dropped and the job is due at midnight on 3
    // April.
    fresh.pickDeadline(QDateTime(QDate(2026, 4, 3), QTime(15, 40)));
    const JobItem created = *fresh.buildJob("  Fire doors ", " Level 2 ", "");
    EXPECT_EQ(created.title, "Fire doors");
    EXPECT_EQ(created.description, "Level 2");
    EXPECT_EQ(created.status, "ready");
    EXPECT_EQ(created.origin, "self");
    EXPECT_TRUE(created.documentStarted);
    EXPECT_EQ(created.dueDate->toQDateTime(), QDateTime(QDate(2026, 4, 3), QTime(0, 0)));
    EXPECT_EQ(created.templateIds, QList<QString>{"tpl-door"});
    // The preset id brings a snapshot of the template with it, so the job can still show its form
    // after the template has left the workspace.
    ASSERT_EQ(created.templateSnapshots.size(), 1);
    EXPECT_EQ(created.createdByEmail.value_or(QString()), "morgan@northfield.example");
    EXPECT_TRUE(created.id.startsWith("job"));

    // A template deleted from the workspace stays with its snapshot; an edited job's own
    // snapshot wins over the stored template; the preset is ignored for an existing job.
    JobTemplate gone;
    gone.id = QStringLiteral("tpl-gone");
    gone.name = QStringLiteral("Old form");
    JobTemplate ownDoor = doorTemplate();
    ownDoor.name = QStringLiteral("Door check as attached");
    JobItem existing = job("j2");
    // The deleted template comes first on purpose: the checks on snapshots 0 and 1 then also prove
    // that their order follows the ids.
    existing.templateIds = {"tpl-gone", "tpl-door"};
    existing.templateSnapshots = {gone, ownDoor};
    existing.documentStarted = true;
    existing.documentBody = QStringLiteral("Some text");
    existing.values = {{"tpl-door:sec-a:f-cond", "Good"}};
    JobEditorState editor;
    editor.start(&state, existing, "ignored");
    EXPECT_EQ(editor.chosenTemplateIds(), QStringList({"tpl-gone", "tpl-door"}));
    EXPECT_EQ(editor.templateChoices().size(), 1);  // only the workspace's templates
    EXPECT_TRUE(editor.documentHoldsText());
    // The editor state drops the text at once and asks nothing. A caller that wants to warn the
    // user has to look at documentHoldsText() before this call.
    editor.setDocumentOn(false);
    const JobItem saved = *editor.buildJob("Stair lights", "", "");
    ASSERT_EQ(saved.templateSnapshots.size(), 2);
    EXPECT_EQ(saved.templateSnapshots[0].name, "Old form");
    EXPECT_EQ(saved.templateSnapshots[1].name, "Door check as attached");
    EXPECT_FALSE(saved.documentStarted);
    EXPECT_TRUE(saved.documentBody.isEmpty());
    // Answers are not part of the editor, so they must come through an edit unchanged.
    EXPECT_EQ(boost::json::serialize(saved.values), R"({"tpl-door:sec-a:f-cond":"Good"})");
}

TEST_F(JobDialogStates, TheRecordShowsCompletionApprovalAndActivity) {
    JobItem reopened = job("j1");
    reopened.origin = QStringLiteral("team");
    reopened.teamId = QStringLiteral("t1");
    // The status is still "ready" here, so it is the approval state that brings up the completion
    // block and its "Work reopened" title.
    reopened.approvalStatus = QStringLiteral("changes_requested");
    reopened.reviewNote = QStringLiteral("Add photos");
    // Runs of blanks count as one gap and those at the ends are ignored, so this text holds 2
    // words.
    reopened.documentBody = QStringLiteral("  two   words  ");
    // Stored oldest first but shown newest first: a2 of 4 March becomes row 0 and a1 row 1. A note
    // goes on a second line under the time.
    reopened.auditTrail = {
        JobAuditEntry{"a1", "submitted", "Sam", "sam@x", "", RecordTime::fromLocal(2026, 3, 3, 10, 0)},
        JobAuditEntry{"a2", "changes_requested", "Morgan Reyes", "m@x", "Add photos",
                      RecordTime::fromLocal(2026, 3, 4, 11, 30)}};
    JobRecordState record;
    record.start(&state, reopened);
    EXPECT_TRUE(record.showCompletion());
    EXPECT_EQ(record.completionTitle(), "Work reopened");
    EXPECT_EQ(record.approvalTitle(), "Changes requested");
    EXPECT_EQ(record.approvalDetail(), "Add photos");
    EXPECT_EQ(record.documentTitle(), "Continue your document");
    EXPECT_EQ(record.documentDetail(), "2 words saved");
    EXPECT_TRUE(record.canDelete());        // its creator, on a team job
    EXPECT_FALSE(record.canEditDetails());  // team jobs have their own editor
    const QVariantList rows = record.auditRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toMap()["title"].toString(), "Changes requested · Morgan Reyes");
    EXPECT_EQ(rows[0].toMap()["detail"].toString(), "Wed 4 Mar · 11:30\nAdd photos");
    EXPECT_EQ(rows[1].toMap()["title"].toString(), "Submitted for approval · Sam");

    JobItem plain = job("j2");
    JobRecordState fresh;
    fresh.start(&state, plain);
    EXPECT_FALSE(fresh.showCompletion());
    EXPECT_EQ(fresh.completeLabel(), "Complete Job");
    EXPECT_EQ(fresh.description(), "No description yet.");
    // Without an audit trail the record makes one row of its own from the job's creation time, so
    // the activity list is not empty.
    ASSERT_EQ(fresh.auditRows().size(), 1);
    EXPECT_EQ(fresh.auditRows()[0].toMap()["title"].toString(), "Job created");
    EXPECT_EQ(fresh.auditRows()[0].toMap()["detail"].toString(), "Mon 2 Mar · 09:05");

    // Approval is asked of a received job and of a team job someone else created, in the
    // inspector's words; the record names who sent it.
    JobItem received = job("j3");
    received.origin = QStringLiteral("received");
    received.counterpartyName = QStringLiteral("Ben Ito");
    JobRecordState receivedRecord;
    receivedRecord.start(&state, received);
    EXPECT_EQ(receivedRecord.completeLabel(), "Submit for sign-off");
    EXPECT_EQ(receivedRecord.subtitle(), "From Ben Ito");
    received.approvalStatus = QStringLiteral("changes_requested");
    // Starting the same record state again replaces the job it shows; the label now follows the
    // new approval state.
    receivedRecord.start(&state, received);
    EXPECT_EQ(receivedRecord.completeLabel(), "Resubmit for sign-off");

    JobItem sent = job("j4");
    sent.origin = QStringLiteral("sent");
    // No counterparty name is set, so the subtitle falls back to the email address.
    sent.counterpartyEmail = QStringLiteral("ana@x.example");
    JobRecordState sentRecord;
    sentRecord.start(&state, sent);
    EXPECT_EQ(sentRecord.subtitle(), "Sent to ana@x.example · view only");
    EXPECT_FALSE(sentRecord.canComplete());
    EXPECT_FALSE(sentRecord.canEditDetails());
    EXPECT_TRUE(sentRecord.workReadOnly());
}

TEST_F(JobDialogStates, StatusPillsAndTheCompletionGreenFollowTheTheme) {
    EXPECT_EQ(jobStatusPillStyle("active", false).label, "In progress");
    EXPECT_EQ(jobStatusPillStyle("archived", true).color, QColor(0xFF82C39Eu));
    // An unknown status is shown as Ready, in label and colour, instead of leaving the pill empty.
    EXPECT_EQ(jobStatusPillStyle("whatever", false).label, "Ready");
    EXPECT_EQ(jobStatusPillStyle("whatever", false).color, QColor(0xFF5F6C66u));
    EXPECT_EQ(jobCompletionGreen(false), QColor(0xFF2F754Bu));
    EXPECT_EQ(jobCompletionGreen(true), QColor(0xFF81C99Au));
}

TEST_F(JobDialogStates, TheReassignmentStartsOnOpenWhenTheAssigneeLeftTheTeam) {
    TeamSpace team;
    team.id = QStringLiteral("t1");
    team.name = QStringLiteral("Wardens");
    team.ownerEmail = QStringLiteral("morgan@northfield.example");
    // The choices are the open entry followed by the members in this order, 1 + 2 = 3, which puts
    // Dev at index 2 with the role added to the name.
    team.members = {TeamMember{.id = "m1", .name = "Cara", .email = "cara@x.example", .role = "Member"},
                    TeamMember{.id = "m2", .name = "Dev", .email = "dev@x.example", .role = "Admin"}};
    JobItem current = job("j-cur");
    current.teamId = QStringLiteral("t1");
    current.assigneeEmails = {"dev@x.example"};
    JobItem left = job("j-left");
    left.teamId = QStringLiteral("t1");
    // This address matches no member, so the dialog cannot start on that person and begins with
    // the open choice.
    left.assigneeEmails = {"gone@x.example"};
    seed({current, left}, {team});

    JobActions actions;
    actions.setState(&state);
    actions.setJobId("j-cur");
    EXPECT_EQ(actions.initialAssignee(), "dev@x.example");
    const QVariantList choices = actions.assigneeChoices();
    ASSERT_EQ(choices.size(), 3);
    EXPECT_EQ(choices[0].toMap()["label"].toString(), "Open for any team member");
    EXPECT_EQ(choices[2].toMap()["label"].toString(), "Dev · Admin");
    // The same object is pointed at another job, and the starting assignee has to be worked out
    // again for it.
    actions.setJobId("j-left");
    EXPECT_EQ(actions.initialAssignee(), "open");
}

TEST_F(JobDialogStates, TheFormWritesLegacyAnswersUnderFullKeysAndStopsForARemovedOrCompletedJob) {
    JobItem legacy = job("j-legacy");
    legacy.templateIds = {"tpl-door"};
    // An answer under a short key, without template and section ids. On opening it is copied to
    // "tpl-door:sec-a:f-cond", and the old key stays beside the new one.
    legacy.values = {{"Condition", "Good"}};
    seed({legacy});

    JobFormState form;
    form.start(&state, legacy, false, false);
    // Copying the answer to its full key already counts as a change, so there is something to save
    // before the user has typed anything. The save also moves the job from ready to active.
    EXPECT_TRUE(form.autosave()->hasUnsavedChanges());
    ASSERT_TRUE(brelt::test::await(form.autosave()->flush()));
    const JobItem saved = state.jobs().first();
    EXPECT_EQ(saved.status, "active");
    EXPECT_EQ(boost::json::serialize(saved.values), R"({"Condition":"Good","tpl-door:sec-a:f-cond":"Good"})");

    // Read-only: nothing is marked or written.
    JobFormState viewer;
    // Starts from the old copy, which still lacks the full key. An editable form would be marked
    // as changed at this point, so the check shows that read-only mode holds it back.
    viewer.start(&state, legacy, true, false);
    EXPECT_FALSE(viewer.autosave()->hasUnsavedChanges());
    EXPECT_EQ(viewer.heading(), "View form");

    // The change runs after the form has opened and before it saves, so the form works from a job
    // that no longer matches the stored one.
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* sentence;
    };
    const Case cases[] = {
        {"completed meanwhile",
         [&] {
             JobItem done = state.jobs().first();
             done.status = QStringLiteral("archived");
             seed({done});
         },
         "This Job is no longer editable. Keep this editor open to copy your responses."},
        {"deleted meanwhile", [&] { seed({}); },
         "Job removed · keep this editor open to copy your responses."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the ready job back before each case, since the one before may have archived it.
        seed({legacy});
        JobFormState editing;
        editing.start(&state, legacy, false, false);
        c.change();
        editing.setAnswer(key("sec-a", "f-guard"), true);
        // A refused save is reported by a false result and the error text, not by an exception.
        // The save step has to look at the stored job for this, because the form's own copy is
        // still ready.
        EXPECT_FALSE(brelt::test::await(editing.autosave()->flush()));
        EXPECT_EQ(editing.autosave()->lastErrorText(), c.sentence);
        // The answer stays in the form.
        EXPECT_TRUE(editing.answers().at(key("sec-a", "f-guard").toStdString()).as_bool());
    }
}

TEST_F(JobDialogStates, ThePaperPreviewShowsFollowUpsTablesAndBlankAnswers) {
    JobItem filled = job("j-prev");
    filled.description = QStringLiteral("Job notes");
    filled.templateIds = {"tpl-door"};
    // A "No" to the guard question opens its follow-up, which is left unanswered. Column numbers
    // in the cell keys count from 0, so cell 1:1 falls under the second heading, "Notes", and
    // leaves "Item" empty.
    filled.values = {
        {key("sec-a", "f-guard").toStdString(), false},
        {key("sec-b", "f-table").toStdString(), boost::json::object{{"f-table:cell:1:1", "a | b"}}}};
    seed({filled});
    JobFormState form;
    form.start(&state, filled, true, false);
    form.setShowPreview(true);
    const QVariantList pages = form.previewPages();
    // The form's sections become separate pages. The template's and the job's descriptions stand
    // on the first page and are not repeated on the second.
    ASSERT_EQ(pages.size(), 2);
    const QVariantMap first = pages[0].toMap();
    EXPECT_EQ(first["heading"].toString(), "1. Door");
    EXPECT_EQ(first["descriptions"].toStringList(),
              QStringList({"Quarterly survey of every fire door.", "Job notes"}));
    const QVariantList fields = first["fields"].toList();
    ASSERT_EQ(fields.size(), 3);  // the checkbox, its "No" follow-up, the dropdown
    EXPECT_TRUE(fields[0].toMap()["no"].toBool());
    EXPECT_EQ(fields[1].toMap()["depth"].toInt(), 1);
    EXPECT_EQ(fields[1].toMap()["text"].toString(), "Not completed");
    // The flag tells the placeholder text apart from an answer that happens to read the same.
    EXPECT_TRUE(fields[1].toMap()["blank"].toBool());
    EXPECT_TRUE(pages[1].toMap()["descriptions"].toStringList().isEmpty());
    const QVariantMap table = pages[1].toMap()["fields"].toList()[0].toMap();
    EXPECT_EQ(table["headings"].toStringList(), QStringList({"Item", "Notes"}));
    ASSERT_EQ(table["rows"].toList().size(), 1);  // only the row with text, cells as stored
    EXPECT_EQ(table["rows"].toList()[0].toStringList(), QStringList({"", "a | b"}));
}

}  // namespace
