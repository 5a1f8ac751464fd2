// Two people on one real `brelt-service` work a team's jobs, documents and schedule as the
// team tabs drive them; the job's road from New job to approval runs through each person's
// real Teams page (clicks and typing), with no QML warning.

#include "records/errors.h"
#include "records/json_read.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/two_accounts.h"
#include "documents/save_file_dialog.h"
#include "shell/desktop_channel.h"
#include "state/undo_controller.h"
#include "support/launcher_double.h"
#include "support/qml_harness.h"
#include "support/temp_app_data.h"
#include "teams/team_document_commands.h"
#include "teams/team_documents_tab.h"
#include "teams/team_jobs_tab.h"
#include "teams/team_schedule_tab.h"
#include "teams/team_life_cycle.h"
#include "teams/team_mirror.h"
#include "teams/teams_screen_state.h"
#include "teams/teams_state.h"
#include "support/view_test.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using brelt::test::await;
using brelt::test::TwoAccounts;
using brelt::test::ViewWindow;

namespace {

// The three counters are read together, so the wait ends only when all are idle at the same
// moment. Running out of time returns false and does not fail by itself, which is why callers wrap
// this in EXPECT_TRUE.
bool settled(PellivaneState& state) {
    return brelt::test::waitFor(
        [&] {
            return state.teamsState().backgroundTeamWork() == 0 && state.teamWritesInFlight() == 0 &&
                   !state.teamsState().teamSyncRunning();
        },
        brelt::test::scaledLimit(std::chrono::seconds(15)));
}

// Each test creates one team, so the first is the one meant. There must be a team already: first()
// may not be called on an empty list.
const TeamSpace& onlyTeam(PellivaneState& state) { return state.teams().first(); }

// The result points into the team's job list, or is null when the job is not there. Tests look the
// job up again after each refresh and do not hold on to the pointer, as a sync may change the
// list.
const JobItem* jobOf(PellivaneState& state, const QString& id) {
    for (const JobItem& job : onlyTeam(state).jobs)
        if (job.id == id) return &job;
    return nullptr;
}

// Olivia is the first account and owns the team; Marek is the second and joins as a plain member.
// Changes pass between them only through the service, so a test calls refresh() before it expects
// one person's work on the other's side.
class TeamTabsOnline : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works on accounts that
    // did not start.
    void SetUp() override { ASSERT_TRUE(people.start()) << people.error().toStdString(); }

    // Takes the team through its real steps: create, invite, join by code, then sync both sides.
    // It returns the team's id, under which both people see it afterwards.
    QString createTeamWithMarek() {
        const QString id =
            olivia().teamsState().createTeam(QStringLiteral("Site Safety"), QStringLiteral("Inspections"));
        EXPECT_TRUE(settled(olivia()));
        await(olivia().teamsState().inviteMember(id, QStringLiteral("Marek"), TwoAccounts::kSecond.email,
                                                 QStringLiteral("member")));
        // The code is read from Olivia's team once the invitation has been awaited, and is handed
        // straight to Marek, so no message has to be delivered.
        const QString code = olivia().teamsState().lifeCycle().privateTeamInvitationCode(onlyTeam(olivia()));
        // joinTeam returns an optional that holds a value only on failure, so an empty one means
        // he has joined.
        EXPECT_FALSE(marek().teamsState().joinTeam(code).has_value());
        EXPECT_TRUE(settled(marek()));
        refresh();
        return id;
    }
    // Both finish their own writes before either syncs. If Olivia synced first, Marek's last
    // change might not have reached the service when she reads it.
    void refresh() {
        EXPECT_TRUE(settled(olivia()));
        EXPECT_TRUE(settled(marek()));
        await(olivia().teamsState().syncTeamWorkspaces());
        await(marek().teamsState().syncTeamWorkspaces());
    }

    // A Teams page of one person, open on the team's Jobs tab, whose confirmations are
    // answered yes.
    struct Page {
        // Drives the models directly, with no window or QML. `jobs` is declared after `screen` and
        // so is destroyed first, while the screen state it was given still exists.
        std::unique_ptr<TeamsScreenState> screen = std::make_unique<TeamsScreenState>();
        std::unique_ptr<TeamJobsTabModel> jobs = std::make_unique<TeamJobsTabModel>();
    };
    Page page(PellivaneState& state, const QString& teamId) {
        Page p;
        p.screen->setState(&state);
        // The second argument is the tab to open: 0 is Jobs, 1 Schedule and 2 Documents.
        p.screen->openTeam(teamId, 0);
        // The handler holds the plain pointer and not the unique_ptr, because `p` is moved out on
        // return while the object it owns stays where it is. With the screen as context, the
        // connection ends together with it.
        QObject::connect(p.screen.get(), &TeamsScreenState::confirmRequested, p.screen.get(),
                         [screen = p.screen.get()](int id, const QString&, const QString&) {
                             screen->answerConfirm(id, true);
                         });
        p.jobs->setScreenState(p.screen.get());
        return p;
    }
    static QString rowValue(Page& p, const QString& id, int role) {
        const int row = p.jobs->rows()->indexOf(id);
        return row < 0 ? QString() : p.jobs->rows()->value(row, RowModel::FirstRole + role).toString();
    }

    // One person's Teams page in a window of its own, open on a team's Jobs tab.
    struct Screen {
        // `page` and `jobs` are borrowed from the view's object tree and are not deleted here;
        // they are of use only while the view exists.
        std::unique_ptr<ViewWindow> window;
        TeamsScreenState* page = nullptr;
        TeamJobsTabModel* jobs = nullptr;

        // Looks once and also returns hidden items, or null, which makes it the one to use for
        // checking that something is hidden or gone.
        QQuickItem* find(const QString& name) const { return window->find(name); }
        // The named item once it is shown (pop-ups included), or null.
        QQuickItem* need(const QString& name) const { return window->need(name); }
        void click(const QString& name) const { window->click(need(name)); }
        // Clicks the table row of a job.
        void clickJob(const QString& jobId) const {
            // Item names carry the row's number and not the job's id, so the row is looked up at
            // every click. The ASSERT leaves only this helper; the calling test goes on.
            const int row = jobs->rows()->indexOf(jobId);
            ASSERT_GE(row, 0);
            click(QStringLiteral("team-jobs-row-%1").arg(row));
        }
        // The status text is the sixth role, counted from FirstRole. A job that is not listed
        // gives an empty string, so a wait comparing the status simply keeps polling.
        QString status(const QString& jobId) const {
            const int row = jobs->rows()->indexOf(jobId);
            return row < 0 ? QString() : jobs->rows()->value(row, RowModel::FirstRole + 5).toString();
        }
    };
    Screen openScreen(PellivaneState& state, const QString& teamId) {
        Screen s;
        auto* root =
            qobject_cast<QQuickItem*>(qml.create("TeamsScreen", {{"state", QVariant::fromValue(&state)}}));
        // ASSERT needs a function that returns void, so a failed load is recorded with EXPECT and
        // an empty Screen is returned. Tests therefore check `jobs` before they use the rest.
        EXPECT_NE(root, nullptr) << qml.warnings().join('\n').toStdString();
        if (!root) return s;
        s.window = std::make_unique<ViewWindow>(root, 1400, 900);
        s.page = root->findChild<TeamsScreenState*>();
        s.page->openTeam(teamId, 0);
        EXPECT_TRUE(settled(state));
        // The tab's content is waited for first, since the Jobs model is looked up inside it.
        if (QQuickItem* content = s.need(QStringLiteral("team-tab-content-0")))
            s.jobs = content->findChild<TeamJobsTabModel*>();
        EXPECT_NE(s.jobs, nullptr);
        return s;
    }
    // Picks the option whose label contains `label` in an open combo box's list.
    static void choose(const Screen& s, QQuickItem* combo, const QString& label) {
        ASSERT_NE(combo, nullptr);
        s.window->click(combo);
        auto* list = combo->property("popup").value<QObject*>();
        ASSERT_NE(list, nullptr);
        QQuickItem* option = nullptr;
        // Goes depth first through the items and returns the first visible entry whose text
        // contains the label. It is a std::function because a plain lambda cannot call itself by
        // name.
        const std::function<QQuickItem*(QQuickItem*)> search = [&](QQuickItem* from) -> QQuickItem* {
            // inherits() compares class names up the whole chain, so delegates derived in QML
            // match too and no private Qt header is needed.
            if (from->inherits("QQuickItemDelegate") && from->isVisible() &&
                from->property("text").toString().contains(label))
                return from;
            for (QQuickItem* child : from->childItems())
                if (QQuickItem* hit = search(child)) return hit;
            return nullptr;
        };
        // The search starts at the window's content item because a pop-up's entries sit in the
        // window's overlay and not below the combo box. It is repeated until the list has built
        // its entries, and `option` keeps the hit for the click.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (option = search(s.window->window()->contentItem())); }, 3000))
            << label.toStdString();
        BRELT_WAIT_UNTIL(list->property("opened").toBool());  // the list's opening motion
        // Clicked only after `opened` is true: during the opening motion the entry may still be
        // moving away from the point that is clicked.
        s.window->click(option);
        // Waits for the list to be hidden again, so it cannot take the test's next click.
        BRELT_WAIT_UNTIL(!list->property("visible").toBool());
    }

    PellivaneState& olivia() { return people.first(); }
    PellivaneState& marek() { return people.second(); }
    TwoAccounts people;
    // The views go before the states they show.
    brelt::test::QmlHarness qml;
};

}  // namespace

TEST_F(TeamTabsOnline, AClaimantCannotApproveTheirOwnWorkWithoutAReview) {
    const QString teamId = createTeamWithMarek();
    // The job is saved as ready and without a claimant, which leaves it open for Marek to claim.
    JobItem job;
    job.id = QStringLiteral("team-job-1");
    job.title = QStringLiteral("Check the fire doors");
    job.status = QStringLiteral("ready");
    job.origin = QStringLiteral("team");
    job.teamId = teamId;
    await(olivia().teamsState().saveTeamJobAndWait(teamId, job));
    refresh();
    ASSERT_NE(jobOf(marek(), job.id), nullptr);
    // The claim passes on the job as Marek's own state has it after the refresh, not Olivia's
    // local record.
    await(marek().teamsState().claimTeamJobAndWait(teamId, *jobOf(marek(), job.id)));

    // Marek did not create the job: a raw write of it as completed and approved, without the
    // review flag, is refused and nothing is stored approved.
    JobItem forged = *jobOf(marek(), job.id);
    // "archived" is the stored status of a completed job, approved or not; approval has a field of
    // its own. Both are set here to make the job look finished and signed off.
    forged.status = QStringLiteral("archived");
    forged.approvalStatus = QStringLiteral("approved");
    forged.approvedByEmail = TwoAccounts::kSecond.email;
    const TeamSpace& team = onlyTeam(marek());
    // The request is built by hand and sent past the app's own job operations, so the answer is
    // the service's and not that of a check in the app.
    boost::json::object body;
    body["workspaceId"] = json_write::text(team.id);
    body["token"] = json_write::text(*team.token);
    body["actorEmail"] = json_write::text(TwoAccounts::kSecond.email);
    // The team's token and Marek's personal one are both the real ones, so missing credentials are
    // not why the request is refused.
    body["actorToken"] = json_write::text(marek().personalCodeToken());
    body["job"] = forged.toJson();
    // Stays empty when the request goes through, so the check below fails for an accepted write
    // just as it should for a refusal without a message.
    QString refusal;
    try {
        await(marek().serviceClient().collaborationRequest(
            QStringLiteral("/api/team-jobs"), QStringLiteral("POST"), boost::json::value(std::move(body))));
    } catch (const BreltError& e) {
        refusal = e.message();
    }
    EXPECT_FALSE(refusal.isEmpty());
    refresh();
    // Read from Olivia's state after a sync, which shows what the service holds and not what
    // Marek's side believes.
    ASSERT_NE(jobOf(olivia(), job.id), nullptr);
    EXPECT_NE(jobOf(olivia(), job.id)->approvalStatus, "approved");
    EXPECT_NE(jobOf(olivia(), job.id)->status, "archived");
}

// Both windows stay open throughout, so the same job is followed on both sides: In progress,
// Awaiting sign-off, In progress again, then Completed. Each handover needs a refresh() in
// between.
TEST_F(TeamTabsOnline, AJobGoesFromAssignmentThroughReviewToApproval) {
    const QString teamId = createTeamWithMarek();
    Screen a = openScreen(olivia(), teamId);
    ASSERT_NE(a.jobs, nullptr);

    // Olivia's New job, assigned to Marek, is his at once.
    a.click(QStringLiteral("team-new-job"));
    QQuickItem* title = a.need(QStringLiteral("team-job-title"));
    ASSERT_NE(title, nullptr);
    // The click gives the field keyboard focus; without it the typed text would not reach it.
    a.window->click(title);
    a.window->type(QStringLiteral("Inspect the quay ladders"));
    choose(a, a.need(QStringLiteral("team-job-assignee")), TwoAccounts::kSecond.name);
    EXPECT_EQ(a.need(QStringLiteral("team-job-submit"))->property("text").toString(), "Create Team Job");
    a.click(QStringLiteral("team-job-submit"));
    // The submit returns before the job exists, so its arrival is polled. The app chooses the id,
    // which is why it is read back from the list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return onlyTeam(olivia()).jobs.size() == 1; }, 15000));
    const QString jobId = onlyTeam(olivia()).jobs.first().id;
    EXPECT_EQ(onlyTeam(olivia()).jobs.first().title, "Inspect the quay ladders");
    // The new job is selected and shown in the inspector beside the table.
    EXPECT_TRUE(QTest::qWaitFor([&] { return a.page->selectedJobId() == jobId; }, 5000));
    EXPECT_EQ(a.need(QStringLiteral("team-job-inspector-title"))->property("text").toString(),
              "Inspect the quay ladders");
    refresh();

    // Marek's Jobs tab shows it claimed by him; he completes it through the footer's button
    // and the completion dialog.
    Screen b = openScreen(marek(), teamId);
    ASSERT_NE(b.jobs, nullptr);
    // The table fills after the page opens, so the row is waited for before its status is read or
    // it is clicked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.jobs->rows()->indexOf(jobId) >= 0; }, 5000));
    EXPECT_EQ(b.status(jobId), "In progress");
    b.clickJob(jobId);
    EXPECT_EQ(b.need(QStringLiteral("team-job-inspector-assignee"))->property("text").toString(),
              TwoAccounts::kSecond.name);
    // Marek holds the job and is offered its completion, not its approval. find() is used since
    // need() would wait for a button that is meant to stay hidden.
    EXPECT_FALSE(b.find(QStringLiteral("team-job-approve"))->isVisible());
    b.click(QStringLiteral("team-job-complete"));
    QQuickItem* note = b.need(QStringLiteral("completeJobNote"));
    ASSERT_NE(note, nullptr);
    b.window->click(note);
    b.window->type(QStringLiteral("All ladders secured"));
    b.click(QStringLiteral("completeJobConfirm"));
    // The job is looked up afresh at every poll, as the completion may replace it. The page's
    // error text is printed on a timeout, because a refused completion would otherwise only look
    // slow.
    ASSERT_TRUE(QTest::qWaitFor([&] { return jobOf(marek(), jobId)->status == "archived"; }, 15000))
        << b.page->errorNotice().toStdString();
    // The dialog has to be gone from the item tree, not merely hidden.
    EXPECT_TRUE(QTest::qWaitFor([&] { return b.find(QStringLiteral("completeJob")) == nullptr; }, 5000));
    EXPECT_TRUE(settled(marek()));
    EXPECT_TRUE(b.page->errorNotice().isEmpty()) << b.page->errorNotice().toStdString();
    // The note travels from the dialog's field into the job itself.
    EXPECT_EQ(jobOf(marek(), jobId)->completionNote, "All ladders secured");

    // Olivia sees it awaiting her sign-off and sends it back.
    refresh();
    // Marek's stored "archived" reads "Awaiting sign-off" here as long as nobody has approved the
    // job.
    EXPECT_EQ(a.status(jobId), "Awaiting sign-off");
    a.clickJob(jobId);
    a.click(QStringLiteral("team-job-request-changes"));
    a.need(QStringLiteral("reviewJobNote"))->setProperty("text", QStringLiteral("Tag the top ladder"));
    a.click(QStringLiteral("reviewJobSubmit"));
    // Sending the job back reopens it, so the label returns to "In progress" and Marek can
    // complete it a second time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return a.status(jobId) == "In progress"; }, 15000))
        << a.page->errorNotice().toStdString();
    EXPECT_TRUE(settled(olivia()));
    // The reviewer's note is kept as the details of the newest audit entry.
    EXPECT_EQ(jobOf(olivia(), jobId)->auditTrail.last().details, "Tag the top ladder");
    a.window->waitPopupsClosed();  // the review dialog's closing

    // Completed again and approved.
    refresh();
    // The completion dialog was covered in the first round, so the second goes straight through
    // the operation, with an empty note.
    await(marek().jobsState().operations().completeJob(*jobOf(marek(), jobId), QString()));
    refresh();
    // The job is still selected in Olivia's window from the earlier row click, so the inspector's
    // button acts on it. The same submit button serves approval and sending back, and approval
    // needs no note.
    a.click(QStringLiteral("team-job-approve"));
    a.click(QStringLiteral("reviewJobSubmit"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return a.status(jobId) == "Completed"; }, 15000))
        << a.page->errorNotice().toStdString();
    EXPECT_TRUE(a.page->errorNotice().isEmpty()) << a.page->errorNotice().toStdString();
    refresh();
    // Checked on Marek's side, which proves that the approval was stored by the service and not
    // only shown to Olivia.
    EXPECT_EQ(jobOf(marek(), jobId)->approvalStatus, "approved");
}

TEST_F(TeamTabsOnline, EditingRefusesAJobClaimedMeanwhileAndADeleteIsUndone) {
    const QString teamId = createTeamWithMarek();
    // This test calls the models directly; the page's handler answers yes to whatever confirmation
    // they ask for.
    Page a = page(olivia(), teamId);
    EXPECT_TRUE(settled(olivia()));
    JobItem job;
    job.id = QStringLiteral("team-job-edit");
    job.title = QStringLiteral("Replace the rope");
    job.status = QStringLiteral("ready");
    job.origin = QStringLiteral("team");
    job.teamId = teamId;
    await(olivia().teamsState().saveTeamJobAndWait(teamId, job));
    refresh();
    // While nobody has claimed the job its details may be edited. This is the state in which the
    // dialog would open.
    ASSERT_TRUE(a.jobs->canEditDetails(job.id));

    // Olivia opened the dialog; Marek claims first, and her next refresh brings the claim.
    await(marek().teamsState().claimTeamJobAndWait(teamId, *jobOf(marek(), job.id)));
    refresh();
    QString refusal;
    try {
        // No dialog is shown: saving after the claim has arrived stands for one that was open all
        // along. The save has to check the claim again, as the earlier canEditDetails answer is
        // out of date by now.
        await(a.jobs->saveJobDetailsTask(job.id, QStringLiteral("Replace both ropes"), {}, {}));
    } catch (const BreltError& e) {
        refusal = e.message();
    }
    EXPECT_EQ(
        refusal,
        "This Job was claimed while you were editing it. Its protected details can no longer be changed.");
    // The refused save must leave no trace in Olivia's own copy either.
    EXPECT_EQ(jobOf(olivia(), job.id)->title, "Replace the rope");

    // Deleting asks, removes the job for the team and offers an undo that brings it back as
    // a private copy.
    a.jobs->deleteJob(job.id);
    BRELT_WAIT_UNTIL_FOR(jobOf(olivia(), job.id) == nullptr, 15000);
    EXPECT_EQ(jobOf(olivia(), job.id), nullptr);
    // The job leaves the list before its removal is written; the undo is offered once it is.
    ASSERT_TRUE(QTest::qWaitFor([&] { return olivia().undoController()->hasPending(); }, 15000));
    // Undoes the entry that is pending at this moment, which is the one offered by the delete.
    await(olivia().undoController()->undo(olivia().undoController()->pending()));
    EXPECT_TRUE(settled(olivia()));
    bool back = false;
    // The copy is sought among Olivia's own jobs and not in the team's list, and by part of its
    // title, so words added around the title do not matter.
    for (const JobItem& j : olivia().jobs()) back = back || j.title.contains("Replace the rope");
    EXPECT_TRUE(back);
}

namespace {

// Puts itself in place of the real file dialog for as long as it lives and takes itself out again
// when destroyed, so two of them must not overlap.
class SaveDialog : public SaveFileDialog {
public:
    SaveDialog() { SaveFileDialog::setForTesting(this); }
    ~SaveDialog() override { SaveFileDialog::setForTesting(nullptr); }
    QCoro::Task<std::optional<QString>> save(Request) override {
        // Answers at once with the path set beforehand; `answer` has to be filled in before the
        // command that asks for it.
        const std::optional<QString> chosen = answer;
        co_return chosen;
    }
    std::optional<QString> answer;
};

// Makes a file of exactly `size` bytes in a temporary folder and returns its absolute path, or an
// empty string if it cannot be opened. Truncate clears what an earlier run may have left under the
// same name.
QString sizedUpload(const QString& name, qint64 size) {
    const QString path = QDir(QDir::tempPath()).filePath(QStringLiteral("brelt-upload-test/") + name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    // Large files are only stretched to their size, which spares writing 50 MB. Small ones are
    // filled with 'a', and the check of the opened copy further down relies on that.
    if (size > 1000) {
        file.resize(size);
    } else {
        file.write(QByteArray(size, 'a'));
    }
    return QFileInfo(path).absoluteFilePath();
}

}  // namespace

TEST_F(TeamTabsOnline, DocumentsUploadedFiledAndProtectedReachTheOtherMember) {
    const QString teamId = createTeamWithMarek();
    // Records what would be opened in another program, so the test can look at the file without
    // starting one.
    brelt::test::LauncherDouble launcher;
    TeamsScreenState screenA;
    screenA.setState(&olivia());
    screenA.openTeam(teamId, 2);
    TeamDocumentsTabModel a;
    a.setScreenState(&screenA);
    // Olivia's dialogs: the folder is called Plans, the move goes to the first folder offered.
    QObject::connect(&a, &TeamDocumentsTabModel::inputRequested, &a,
                     [&](int id, const QString&, const QString&) { a.answer(id, QStringLiteral("Plans")); });
    // Choices count from 0. The wait on parentId below depends on this answer being a folder.
    QObject::connect(&a, &TeamDocumentsTabModel::chooseRequested, &a,
                     [&](int id, const QString&, const QStringList&) { a.answer(id, 1); });
    EXPECT_TRUE(settled(olivia()));

    // Stands in for the desktop's file picker and hands over three paths.
    brelt_desktop_channel()->setMethodCallHandler(
        [](const QString&, const QVariant&, DesktopMethodReply reply) {
            // The limit is 50 * 1024 * 1024 = 52,428,800 bytes, so huge.bin is one byte over it.
            // It lies between two small files, which shows that a refused file does not stop the
            // ones after it.
            reply.success(QStringList{sizedUpload("plan.txt", 20), sizedUpload("huge.bin", 52'428'801),
                                      sizedUpload("notes.txt", 10)});
        });
    a.uploadFiles();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screenA.errorNotice().isEmpty(); }, 20000));
    // The handler is taken out once the upload is done, so it cannot answer later calls.
    brelt_desktop_channel()->setMethodCallHandler({});
    EXPECT_EQ(screenA.errorNotice(), "2 documents saved. huge.bin: Team files are limited to 50 MB each.");
    EXPECT_FALSE(a.uploading());

    a.createFolder();
    // Two uploaded files and the new folder: folders are kept in the same list as files.
    EXPECT_TRUE(QTest::qWaitFor([&] { return onlyTeam(olivia()).files.size() == 3; }, 15000));
    QString planId;
    // Ids are given out during the upload, so the file is found by its name.
    for (const TeamFile& f : onlyTeam(olivia()).files)
        if (f.name == "plan.txt") planId = f.id;
    ASSERT_FALSE(planId.isEmpty());
    a.command(planId, QStringLiteral("move"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const TeamFile& f : onlyTeam(olivia()).files)
                if (f.id == planId) return f.parentId.has_value();
            return false;
        },
        15000));
    // One command per entry at a time: the move has ended before the protection.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !a.busy(planId); }, 15000));
    // Protecting the file runs in the background like the move, hence the wait for the flag.
    a.command(planId, QStringLiteral("lock"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const TeamFile& f : onlyTeam(olivia()).files)
                if (f.id == planId) return f.locked;
            return false;
        },
        15000))
        << screenA.errorNotice().toStdString();
    // The upload's summary may still be standing, so an empty notice and that text are both
    // accepted; anything else would come from the move or the protection.
    EXPECT_TRUE(screenA.errorNotice().isEmpty() || screenA.errorNotice().startsWith("2 documents"))
        << screenA.errorNotice().toStdString();

    // Marek sees them after a refresh, may not rename the protected file, opens and downloads it.
    refresh();
    TeamsScreenState screenB;
    screenB.setState(&marek());
    screenB.openTeam(teamId, 2);
    TeamDocumentsTabModel b;
    b.setScreenState(&screenB);
    EXPECT_TRUE(settled(marek()));
    EXPECT_EQ(onlyTeam(marek()).files.size(), 3);
    QStringList words;
    // Each menu entry is a map, and its "command" is the word that command() takes.
    for (const QVariant& item : b.menuItems(planId)) words.append(item.toMap().value("command").toString());
    // Protection takes "rename" away from Marek, a plain member, but leaves reading possible.
    EXPECT_FALSE(words.contains("rename"));
    EXPECT_TRUE(words.contains("open"));

    b.command(planId, QStringLiteral("open"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !launcher.launched.isEmpty(); }, 15000))
        << screenB.errorNotice().toStdString();
    // The file opened is a local copy in a preview folder. Its 20 bytes must be those Olivia
    // uploaded, which proves that the content, and not just the entry, reached Marek.
    const QString opened = launcher.launched.first().toLocalFile();
    EXPECT_TRUE(QFileInfo(opened).absolutePath().contains("brelt-preview-"));
    QFile copy(opened);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray(20, 'a'));

    // Created just before the download, which is the command that asks where to save.
    SaveDialog save;
    save.answer = QDir(QDir::tempPath()).filePath("brelt-upload-test/saved-plan.txt");
    // Removes a file left by an earlier run, so that finding one afterwards proves this download
    // wrote it.
    QFile::remove(*save.answer);
    b.command(planId, QStringLiteral("download"));
    // The entry in the download list is the sign that the download has ended; only then is the
    // file looked for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !marek().storageDownloads().isEmpty(); }, 15000));
    EXPECT_TRUE(QFileInfo::exists(*save.answer));
    // The preview copy lies in a folder apart from the uploads, so two folders are cleared.
    QDir(QFileInfo(opened).absolutePath()).removeRecursively();
    QDir(QDir(QDir::tempPath()).filePath("brelt-upload-test")).removeRecursively();
}

TEST_F(TeamTabsOnline, SessionsShowForTheOtherMemberAndAMergedCopyIsDeletedWhole) {
    const QString teamId = createTeamWithMarek();
    // Counted from today, so the session lies ahead whenever the test runs.
    const QDate day = QDate::currentDate().addDays(2);
    ScheduleBlock walk;
    walk.id = QStringLiteral("session-walk");
    walk.title = QStringLiteral("Site walk");
    walk.date = RecordTime::fromLocal(day.year(), day.month(), day.day());
    walk.startMinutes = 9 * 60;
    walk.durationMinutes = 60;
    walk.location = QStringLiteral("North yard");
    // Same day, time, length and place, and a title that differs only in case and outer spaces: by
    // the merge rule these two records are one session.
    ScheduleBlock copy = walk;
    copy.id = QStringLiteral("session-walk-copy");
    copy.title = QStringLiteral(" site WALK ");
    await(olivia().teamsState().saveTeamSessions(onlyTeam(olivia()), {walk, copy}));
    refresh();

    TeamsScreenState screenB;
    screenB.setState(&marek());
    screenB.openTeam(teamId, 1);
    // The day has to be chosen: when today is a Saturday, two days on is a Monday and falls
    // outside the current week.
    screenB.setScheduleFocusDate(day);
    TeamScheduleTabModel b;
    b.setScreenState(&screenB);
    EXPECT_TRUE(settled(marek()));
    ASSERT_EQ(b.blocks().size(), 1);  // the two stored copies show as one
    // The first of the two records gives the shown session its id, and the commands below go by
    // that id.
    EXPECT_EQ(b.blocks().first().toMap().value("id").toString(), "session-walk");
    // Marek joined as a plain member, so he sees the schedule but may not change it.
    EXPECT_FALSE(b.canManage());

    TeamsScreenState screenA;
    screenA.setState(&olivia());
    screenA.openTeam(teamId, 1);
    // The delete below asks for a confirmation, and without an answer it would not go ahead.
    QObject::connect(&screenA, &TeamsScreenState::confirmRequested, &screenA,
                     [&](int id, const QString&, const QString&) { screenA.answerConfirm(id, true); });
    TeamScheduleTabModel a;
    a.setScreenState(&screenA);
    EXPECT_TRUE(settled(olivia()));
    // Duplicating the merged session adds one session, not one for each record behind it. The new
    // title ends in " copy", so the duplicate does not merge with its source although day, time
    // and place agree.
    a.duplicateSession(QStringLiteral("session-walk"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return a.sessions().blocks.size() == 2; }, 15000))
        << screenA.errorNotice().toStdString();
    EXPECT_EQ(a.sessions().blocks.last().title, "Site walk copy");

    // Deleting by the shown id has to remove both stored records. If only "session-walk" went, its
    // copy would appear in its place and the count would stay at 2.
    a.deleteSession(QStringLiteral("session-walk"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return a.sessions().blocks.size() == 1; }, 15000))
        << screenA.errorNotice().toStdString();
    refresh();
    QStringList left;
    // Reads Marek's stored sessions and not the merged list, so a forgotten copy would show up
    // here under its own title.
    for (const ScheduleBlock& s : marek().sessions())
        if (s.teamId == teamId) left.append(s.title);
    EXPECT_EQ(left, QStringList{"Site walk copy"});
}
