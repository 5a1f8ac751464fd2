// The job dialogs' other roads: the working document in the rich editor, deletion to
// Recovery, the rules of the job editor, and the sign-off dialogs that wait for their
// operation and stay open with its sentence.

#include "jobs_views_fixture.h"

#include "documents/word_editor.h"
#include "support/open_file_dialog_double.h"

#include <QFile>
#include <QTemporaryDir>

#include <QSignalSpy>

#include <unistd.h>

using namespace jobsviews;

namespace {

// A plain personal job that the tests bend to their case by changing origin, team, status or
// content. The update time is copied from the creation time instead of asking the clock twice, so
// the two are equal.
JobItem personalJob(const QString& id, const QString& title) {
    JobItem job;
    job.id = id;
    job.title = title;
    job.status = QStringLiteral("ready");
    job.origin = QStringLiteral("self");
    job.createdByName = QStringLiteral("Morgan Reyes");
    job.createdByEmail = QStringLiteral("morgan@northfield.example");
    job.createdAt = RecordTime::now();
    job.updatedAt = job.createdAt;
    return job;
}

TEST_F(JobsView, TheWorkingDocumentOpensInTheEditorAndItsSavesAreStored) {
    // The editor's web engine starts here; its sandbox cannot run as root.
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    JobItem job = personalJob("j-doc", "Site report");
    job.documentStarted = true;
    seedJobs({job});
    openShell();

    emit intents()->openJob("j-doc");
    needDialog("jobRecord");
    settle();
    EXPECT_EQ(text("jobRecordDocument"), "");
    click("jobRecordDocument");
    QObject* editor = needDialog("wordEditor");
    ASSERT_NE(editor, nullptr);
    // The dialog hands out its state object as a property. The test saves through that object, so
    // it does not have to type into the web page.
    auto* editorState = editor->property("editorState").value<WordEditorState*>();
    ASSERT_NE(editorState, nullptr);
    EXPECT_EQ(editorState->title(), "Site report");
    EXPECT_FALSE(editorState->readOnly());

    boost::json::object map{{"html", "<p>Two words</p>"}, {"plain", "Two words"}};
    // The two parts go to different places: the plain text becomes the document body, and the
    // whole map is kept as the editor data from which the formatting can be restored. A first save
    // also moves the job from ready to active.
    brelt::test::await(editorState->save(map, 1));
    // The local variable job hides the fixture's method of the same name, hence this->.
    const JobItem saved = *this->job("j-doc");
    EXPECT_EQ(saved.documentBody, "Two words");
    EXPECT_TRUE(saved.documentStarted);
    EXPECT_EQ(saved.status, "active");
    EXPECT_EQ(boost::json::serialize(saved.documentEditorData), boost::json::serialize(map));

    // Once the job is completed elsewhere, a save is refused with the editor's sentence.
    JobItem archived = saved;
    archived.status = QStringLiteral("archived");
    seedJobs({archived});
    // The inner catch checks the sentence and throws again. Without the second throw EXPECT_THROW
    // would see no exception and fail.
    EXPECT_THROW(
        {
            try {
                brelt::test::await(editorState->save(map, 2));
            } catch (const std::exception& e) {
                EXPECT_STREQ(e.what(), "This Job is no longer editable. Export a copy to keep your changes.");
                throw;
            }
        },
        std::exception);
    editorState->close();
}

TEST_F(JobsView, DeletingAPersonalJobMovesItToRecoveryWithUndo) {
    seedJobs({personalJob("j-del", "Ladder check")});
    openShell();
    // Connected before the deletion starts, so the offer cannot be missed however early it is
    // made.
    QSignalSpy undo(shellState.get(), &PellivaneShellState::undoOffered);

    dialogs()->confirmDeleteJob(shell, &state, "j-del");
    needDialog("confirmDeleteJob");
    settle();
    click("confirmDeleteJobYes");
    ASSERT_TRUE(gone("confirmDeleteJob"));
    EXPECT_FALSE(this->job("j-del").has_value());
    // The dialog closing and the undo offer are separate events, so the offer gets its own wait
    // after the dialog has gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return undo.count() > 0; }, 3000));
    EXPECT_EQ(undo.first().first().toString(), "Job moved to Recovery");
    EXPECT_EQ(text("shellMessageBar"), "Job moved to Recovery");
}

TEST_F(JobsView, AJobThatCannotBeDeletedStaysAndTheBarSaysWhy) {
    JobItem sent = personalJob("j-sent", "Handed over");
    // A job sent to someone else may not be deleted here. The question is still asked, and the
    // refusal comes after the user has confirmed.
    sent.origin = QStringLiteral("sent");
    seedJobs({sent});
    openShell();
    dialogs()->confirmDeleteJob(shell, &state, "j-sent");
    needDialog("confirmDeleteJob");
    settle();
    click("confirmDeleteJobYes");
    ASSERT_TRUE(gone("confirmDeleteJob"));
    EXPECT_TRUE(this->job("j-sent").has_value());
    // The dialog has closed by now, so the shell's message bar has to carry the reason. The fixed
    // beginning is compared and the reason after it is left open.
    EXPECT_TRUE(text("shellMessageBar").startsWith("Job was not deleted: "))
        << text("shellMessageBar").toStdString();
}

TEST_F(JobsView, TheEditorLeavesTeamJobsAloneAndShowsSentJobsAsViewOnly) {
    JobItem team = personalJob("j-team", "Team job");
    team.origin = QStringLiteral("team");
    team.teamId = QStringLiteral("t1");
    JobItem sent = personalJob("j-sent", "Sent job");
    sent.origin = QStringLiteral("sent");
    seedJobs({team, sent});
    openShell();

    // A team job gets no dialog at all. Events are processed before the search, so that an editor
    // opened with a delay would be found too.
    EXPECT_EQ(dialogs()->showJobEditor(shell, &state, "j-team"), nullptr);
    brelt::test::processEvents();
    EXPECT_EQ(find("jobEditor"), nullptr);

    // For a sent job the call does return an object, but it belongs to a notice and not to the
    // editor; a non-null result is no proof that editing began.
    ASSERT_NE(dialogs()->showJobEditor(shell, &state, "j-sent"), nullptr);
    needPresent("simpleNoticeDone");
    EXPECT_NE(withText(view->window()->contentItem(), "Outgoing Job is view only"), nullptr);
    EXPECT_EQ(find("jobEditor"), nullptr);
}

TEST_F(JobsView, EditingClearsTheDeadlineAndPriceAndSwitchingTheDocumentOffKeepsARecoveryCopy) {
    JobItem job = personalJob("j-edit", "Roof hatch");
    job.price = 12.5;
    job.dueDate = RecordTime::fromLocal(2030, 5, 1);
    job.documentStarted = true;
    job.documentBody = QStringLiteral("Notes that matter");
    seedJobs({job});
    openShell();

    emit intents()->editJob("j-edit");
    needDialog("jobEditor");
    settle();
    EXPECT_EQ(text("jobEditorValue"), "12.50");
    // Emptying the field is how a price is removed. Text that is no number would leave the stored
    // 12.5 in place.
    needPresent("jobEditorValue")->setProperty("text", QString());
    click("jobEditorClearDeadline");
    EXPECT_EQ(text("jobEditorDeadline"), "Set deadline");

    // Switching the document off asks first; keeping it leaves the switch on.
    click("jobEditorDocument");
    needDialog("confirmDocumentRemoval");
    settle();
    click("confirmDocumentRemovalKeep");
    ASSERT_TRUE(gone("confirmDocumentRemoval"));
    EXPECT_TRUE(needPresent("jobEditorDocument")->property("checked").toBool());
    // The switch is still on after "keep", so a second click asks the same question again; this
    // time the answer is yes.
    click("jobEditorDocument");
    needDialog("confirmDocumentRemoval");
    settle();
    click("confirmDocumentRemovalYes");
    ASSERT_TRUE(gone("confirmDocumentRemoval"));
    EXPECT_FALSE(needPresent("jobEditorDocument")->property("checked").toBool());

    // Counted after the switch was confirmed off and just before saving, so the one extra entry
    // found later comes from the save. Listing also prunes, which is why both counts are taken
    // through the same call.
    auto entriesBefore = brelt::test::await(state.storage().recoveryRepository()->listAndPrune());
    click("jobEditorSave");
    ASSERT_TRUE(gone("jobEditor"));
    const JobItem saved = *this->job("j-edit");
    EXPECT_FALSE(saved.price.has_value());
    EXPECT_FALSE(saved.dueDate.has_value());
    EXPECT_FALSE(saved.documentStarted);
    EXPECT_TRUE(saved.documentBody.isEmpty());
    auto entries = brelt::test::await(state.storage().recoveryRepository()->listAndPrune());
    ASSERT_EQ(entries.size(), entriesBefore.size() + 1);
}

TEST_F(JobsView, AFailedReviewKeepsTheDialogOpenWithItsSentence) {
    JobItem job = personalJob("j-review", "Scaffold tag");
    job.origin = QStringLiteral("team");
    // No team with this id is seeded. The dialog can open, but approving needs the team and fails,
    // which is the failure this test is after.
    job.teamId = QStringLiteral("gone-team");
    job.status = QStringLiteral("archived");
    job.approvalStatus = QStringLiteral("pending");
    seedJobs({job});
    openShell();

    ASSERT_NE(dialogs()->showReviewJobDialog(shell, &state, "j-review"), nullptr);
    needDialog("reviewJob");
    settle();
    // Sending back without a note is refused before anything runs.
    click("reviewJobChangesChoice");
    EXPECT_EQ(text("reviewJobSubmit"), "Send back");
    click("reviewJobSubmit");
    EXPECT_EQ(text("reviewJobError"), "Add a short note explaining the changes.");
    EXPECT_EQ(this->job("j-review")->approvalStatus, "pending");
    // Approving a job whose team is gone fails: the dialog stays with the sentence.
    click("reviewJobApproveChoice");
    click("reviewJobSubmit");
    // The old sentence is still there when approval starts, and the field may be empty while it
    // runs. Waiting for text that is neither of the two makes sure the new error is the one seen.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return text("reviewJobError") != "Add a short note explaining the changes." &&
                   !text("reviewJobError").isEmpty();
        },
        3000));
    EXPECT_NE(find("reviewJob"), nullptr);
    EXPECT_EQ(this->job("j-review")->approvalStatus, "pending");
}

TEST_F(JobsView, CompletingWithMissingAnswersOpensTheFormWithItsProblems) {
    JobItem job = personalJob("j-missing", "Exit signs");
    job.templateIds = {QStringLiteral("tpl-door")};
    // The job has the template but no answers, so completing it cannot go ahead and the form is
    // opened in place of the completion dialog.
    job.templateSnapshots = {doorTemplate()};
    seedJobs({job});
    openShell();

    // The returned object stands for the whole attempt, even though another dialog is shown. It
    // reports finished once the form has closed, so a caller waiting on it is not left hanging.
    QObject* opened = dialogs()->showCompleteJobDialog(shell, &state, "j-missing");
    ASSERT_NE(opened, nullptr);
    needDialog("jobFormDialog");
    settle();
    EXPECT_EQ(find("completeJob"), nullptr);
    EXPECT_TRUE(needPresent("jobFormIssues")->isVisible());
    EXPECT_EQ(text("jobFormIssueSummary"), "2 items need attention");
    // The object is known here as a plain QObject, so the signal is named by its text form, which
    // Qt looks up at run time.
    QSignalSpy finished(opened, SIGNAL(finished()));
    view->key(Qt::Key_Escape);
    view->key(Qt::Key_Escape);
    ASSERT_TRUE(gone("jobFormDialog"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 3000));
    // Leaving the form is not completion: the job keeps the status it had before.
    EXPECT_EQ(this->job("j-missing")->status, "ready");
}

}  // namespace

namespace {

TEST_F(JobsView, ClosingAfterAFailedSaveAsksBeforeLeaving) {
    JobItem job = personalJob("j-leave", "Fire exits");
    job.templateIds = {QStringLiteral("tpl-door")};
    seedJobs({job});
    openShell();
    ASSERT_NE(dialogs()->showJobTemplateForm(shell, &state, "j-leave"), nullptr);
    needDialog("jobFormDialog");
    settle();

    // While a local reset is pending nothing can be stored.
    StateSeed::setResetFlags(state, true, false);
    // The answer is taken into the form at once, but its save fails, so closing now would lose it
    // and the form has to ask.
    click("jobFieldYes-" + key("sec-a", "f-guard"));
    click("jobFormClose");
    needDialog("leaveUnsavedEditor");
    settle();
    click("leaveUnsavedKeep");
    ASSERT_TRUE(gone("leaveUnsavedEditor"));
    // Keeping the editor open must also keep the answer, or the user would have nothing left to
    // copy or save again.
    EXPECT_NE(find("jobFormDialog"), nullptr);
    EXPECT_TRUE(needPresent("jobFieldYes-" + key("sec-a", "f-guard"))->property("selected").toBool());

    // Escape takes the same road as the close button and asks the question again; the earlier
    // answer is not remembered.
    view->key(Qt::Key_Escape);
    needDialog("leaveUnsavedEditor");
    settle();
    click("leaveUnsavedClose");
    ASSERT_TRUE(gone("jobFormDialog"));
    // Choosing to close gives up the unsaved answer: nothing of it reaches the stored job.
    EXPECT_TRUE(this->job("j-leave")->values.empty());
}

TEST_F(JobsView, AnEvidenceFileIsKeptInTheLibraryAndAnOversizedOneIsRefused) {
    JobTemplateField evidence = field("f-photo", "Photo of the door", "file", true);
    JobTemplateSection section;
    section.id = QStringLiteral("sec-e");
    section.title = QStringLiteral("Evidence");
    section.fields = {evidence};
    JobTemplate tpl;
    tpl.id = QStringLiteral("tpl-ev");
    tpl.name = QStringLiteral("Evidence");
    tpl.sections = {section};
    JobItem job = personalJob("j-ev", "Door photos");
    job.templateSnapshots = {tpl};
    // The id and the snapshot are both on the job. Template, section and field ids joined by
    // colons give the answer key used below, tpl-ev:sec-e:f-photo.
    job.templateIds = {QStringLiteral("tpl-ev")};
    seedJobs({job});

    QTemporaryDir files;
    const QString small = files.filePath("door.jpg");
    const QString large = files.filePath("huge.mov");
    {
        // Both files are closed at the end of this block, which writes out buffered bytes before
        // the form reads them.
        QFile f(small);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("jpeg bytes");
        QFile g(large);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        // One byte above the limit: 50 × 1024 × 1024 is 52,428,800. Resizing sets the length
        // without writing that much content.
        ASSERT_TRUE(g.resize(52'428'801));
    }
    // The answers are given in this order, one list for each time the chooser opens: first the
    // file that is too large, then the small one.
    brelt::test::OpenFileDialogDouble chooser({{large}, {small}});
    openShell();
    ASSERT_NE(dialogs()->showJobTemplateForm(shell, &state, "j-ev"), nullptr);
    needDialog("jobFormDialog");
    settle();
    const QString answerKey = QStringLiteral("tpl-ev:sec-e:f-photo");
    EXPECT_EQ(text("jobFieldFileName-" + answerKey), "No evidence selected");
    EXPECT_EQ(text("jobFieldChooseFile-" + answerKey), "Choose file");

    click("jobFieldChooseFile-" + answerKey);
    ASSERT_TRUE(QTest::qWaitFor([&] { return needPresent("jobFormMessage")->isVisible(); }, 3000));
    EXPECT_EQ(text("jobFormMessage"), "Evidence files are limited to 50 MB.");
    // A refused file leaves the field as it was, so the button still offers a first choice and not
    // a replacement.
    EXPECT_EQ(text("jobFieldFileName-" + answerKey), "No evidence selected");

    click("jobFieldChooseFile-" + answerKey);
    ASSERT_TRUE(QTest::qWaitFor([&] { return text("jobFieldFileName-" + answerKey) == "door.jpg"; }, 3000));
    EXPECT_EQ(text("jobFieldChooseFile-" + answerKey), "Replace");
    ASSERT_EQ(state.libraryItems().size(), 1);
    EXPECT_EQ(state.libraryItems().first().name, "door.jpg");
    // The name appears in the form before the answer is saved, so the stored job needs a wait of
    // its own. The job holds the file name as its answer, while the file itself is an item in the
    // library.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return this->job("j-ev")->values.contains(answerKey.toStdString()); }, 3000));
    EXPECT_EQ(boost::json::serialize(this->job("j-ev")->values), R"({"tpl-ev:sec-e:f-photo":"door.jpg"})");
}

}  // namespace
