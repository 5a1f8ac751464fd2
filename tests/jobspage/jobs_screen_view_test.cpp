// The Jobs page and its inspector, loaded offscreen from the real QML over a seeded state;
// any QML warning fails the test.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QTcpServer>
#include <QPointer>

#include <QCoro/QCoroTimer>

#include "jobs/form_answers.h"
#include "jobs/jobs_screen_state.h"
#include "records/errors.h"
#include "service/http_error.h"
#include "shell/theme.h"
#include "shell/workspace_intents.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "support/view_test.h"

using brelt::test::ViewWindow;

namespace {

// The profile in SetUp() carries this address, so a job whose claimedByEmail matches it counts as
// the user's own.
const QString kEmail = QStringLiteral("morgan@northfield.example");

// The day is added without a check against the month: on the 3rd, -10 passes day -7, so the helper
// relies on RecordTime::fromLocal to carry it into the month before. The hour is local; a test
// that needs the very start of a day passes 0.
RecordTime daysFromToday(int days, int hour = 10) {
    const auto f = RecordTime::now().fields();
    return RecordTime::fromLocal(f.year, f.month, f.day + days, hour);
}

// The creation day comes from the id, so the default newest-first order is the same on each run.
// The code units are summed, taken modulo 20 and added to 1 January: "a" is 97, gives 17 and lands
// on the 18th, and "b" lands on the 19th. Ids with equal sums, such as "j12" and "j21", share one
// creation time.
JobItem job(const QString& id, const QString& title, const QString& origin = "self",
            const QString& status = "ready") {
    JobItem j;
    j.id = id;
    j.title = title;
    j.origin = origin;
    j.status = status;
    int day = 0;
    for (const QChar c : id) day += c.unicode();
    j.createdAt = RecordTime::fromLocal(2026, 1, 1 + day % 20, 9);
    return j;
}

// One section with one required field, so a job using it stands at 0% until that field is answered
// and is then complete. Each call builds an equal template, which lets a test work out the same
// field key that the seeded copy gives.
JobTemplate formTemplate() {
    JobTemplateField field;
    field.id = "hazard";
    field.label = "Main hazard";
    field.required = true;
    JobTemplateSection section;
    section.id = "s1";
    section.title = "Hazards";
    section.fields = {field};
    JobTemplate tpl;
    tpl.id = "template-check";
    tpl.name = "Hazard check";
    tpl.sections = {section};
    return tpl;
}

// Fixture for tests that drive the real screen. A test seeds its jobs first and then calls open(),
// which fills screen, page and window; the helpers that look up or click items go through window
// and so need open() to have run.
class JobsScreenView : public ::testing::Test {
protected:
    // The state is initialised to the end before anything is seeded into it. The profile comes
    // before the jobs, since the page sorts jobs into tabs by whose they are.
    void SetUp() override {
        brelt::test::await(state.initialise());
        StateSeed::setProfile(state, "Morgan Reyes", kEmail);
        StateSeed::load(state, {{"reduceMotion", true}});
    }
    // The window goes while the state and the QML engine behind its items still exist.
    void TearDown() override { window.reset(); }
    // Announces no change, which suits a call before open(). Tests that alter jobs under an open
    // page call StateSeed::load themselves with Change::Jobs, so that the page hears of it.
    void seed(const QList<JobItem>& jobs, const QList<JobTemplate>& templates = {}) {
        StateSeed::load(state, {{"jobs", seedRecords(jobs)}, {"templates", seedRecords(templates)}});
    }
    // ASSERT_* works only in a function that returns void, so the results come back through the
    // members.
    void open(int width = 1280, int height = 900) {
        screen =
            qobject_cast<QQuickItem*>(qml.create("JobsScreen", {{"state", QVariant::fromValue(&state)}}));
        // The cast gives null both when the QML fails to load and when its root is no QQuickItem;
        // the collected warnings tell which.
        ASSERT_NE(screen, nullptr) << qml.warnings().join('\n').toStdString();
        window = std::make_unique<ViewWindow>(screen, width, height);
        page = screen->findChild<JobsScreenState*>();
        ASSERT_NE(page, nullptr);
        window->waitForFrame();
    }
    // Gives null for an item that does not exist, which is how the tests check that a dialog has
    // gone.
    QQuickItem* find(const QString& name) const { return window->find(name); }
    QQuickItem* needPresent(const QString& name) { return window->needPresent(name); }
    void click(const QString& name) { window->click(window->need(name)); }
    // An item that is missing reads as an empty string, so the test runs on to its comparison
    // instead of following a null pointer. Hidden items can be read too.
    QString text(const QString& name) {
        QQuickItem* item = needPresent(name);
        return item ? item->property("text").toString() : QString();
    }
    // The label of a workspace tab: its name and count.
    QString tabText(const QString& key) { return text("jobsTabLabel-" + key); }
    // Waits for every dialog's closing to finish.
    void settle() { window->waitPopupsSettled(); }

    // Members are destroyed in reverse order, so window, declared last, goes before the state and
    // the QML harness that its items use.
    brelt::test::QmlHarness qml;
    PellivaneState state;
    // This and page are plain pointers, null until open() sets them.
    QQuickItem* screen = nullptr;
    JobsScreenState* page = nullptr;
    std::unique_ptr<ViewWindow> window;
};

// Six jobs give tab counts of 3, 1, 1 and 2, seven in all, because the claimed team job is counted
// under My Jobs as well as under Team Jobs.
TEST_F(JobsScreenView, TabCountsStayWhileChipsAndSearchNarrowTheListAndAClaimedTeamJobShowsTwice) {
    JobItem claimed = job("team-claimed", "Scaffold check", "team", "active");
    claimed.claimedByEmail = " Morgan@Northfield.example";  // the same account, spelt differently
    claimed.teamName = "North Site";
    JobItem teamOther = job("team-other", "Crane lift plan", "team");
    teamOther.claimedByEmail = "sam@northfield.example";
    JobItem done = job("self-done", "Fire drill report", "self", "archived");
    JobItem survey = job("self-open", "Fire door survey");
    // "Seals" stands in the description alone, so finding this job by it shows that the search
    // reads more than the title.
    survey.description = "Closers and seals on every floor";
    seed({survey, done, job("received", "Boiler service", "received"), job("sent", "Roof survey", "sent"),
          claimed, teamOther});
    open(1280);

    EXPECT_EQ(tabText("personal"), "My Jobs  3");
    EXPECT_EQ(tabText("received"), "Received  1");
    EXPECT_EQ(tabText("sent"), "Outgoing  1");
    EXPECT_EQ(tabText("team"), "Team Jobs  2");
    EXPECT_EQ(page->listedIds().size(), 3);
    EXPECT_TRUE(page->listedIds().contains("team-claimed"));

    // The list is read straight after the click, with no wait on listing(): a workspace this small
    // is listed at once rather than on a worker thread.
    click("jobsChip-archived");
    EXPECT_EQ(page->listedIds(), QStringList{"self-done"});
    EXPECT_EQ(tabText("personal"), "My Jobs  3");
    // The chip must be back on "all" here, or the archived filter would still hide the open job
    // searched for next.
    click("jobsChip-all");

    needPresent("jobsSearch")->forceActiveFocus();
    // The spaces and capitals are part of the check: the search trims the text and ignores case.
    window->type("  SEALS ");
    EXPECT_EQ(page->listedIds(), QStringList{"self-open"});
    EXPECT_EQ(tabText("personal"), "My Jobs  3");
    EXPECT_EQ(tabText("team"), "Team Jobs  2");
    // The line counts the listed jobs, 1, while the tab label keeps the tab's whole count, 3.
    EXPECT_EQ(text("jobsStatusLine"), "1 job · organise, complete and hand over work");

    // A search that finds nothing offers to clear the filters, which keeps the tab.
    window->type("zzz");
    EXPECT_EQ(text("jobsEmptyAction"), "Clear filters");
    click("jobsEmptyAction");
    EXPECT_EQ(text("jobsSearch"), "");
    EXPECT_EQ(page->listedIds().size(), 3);

    // The team tab lists the claimed job too; changing tab clears the search and keeps the chip.
    click("jobsChip-active");
    needPresent("jobsSearch")->forceActiveFocus();
    window->type("scaffold");
    click("jobsTab-team");
    EXPECT_EQ(page->searchText(), "");
    EXPECT_EQ(page->statusFilter(), "active");
    // The other team job is "ready", so the chip that was kept leaves just the claimed one.
    EXPECT_EQ(page->listedIds(), QStringList{"team-claimed"});
    EXPECT_EQ(text("jobsRowDetail-team-claimed"), "North Site  ·  In progress");
}

// Two of the jobs are there for their edge cases: one due today at midnight, and an archived one
// whose deadline passed ten days ago.
TEST_F(JobsScreenView, SortMenuAndTheOverdueChip) {
    JobItem yesterday = job("yesterday", "Beta inspection");
    yesterday.dueDate = daysFromToday(-1);
    JobItem today = job("today", "alpha inspection");
    // Midnight today has already passed as a moment, yet the job must not count as overdue:
    // lateness goes by the day, not the hour.
    today.dueDate = daysFromToday(0, 0);
    JobItem undated = job("undated", "Gamma inspection");
    JobItem completed = job("completed", "Delta inspection", "self", "archived");
    completed.dueDate = daysFromToday(-10);
    seed({yesterday, today, undated, completed});
    open();

    click("jobsSort");
    click("jobsSort-deadline");
    // Earliest deadline first, at -10, -1 and 0 days, and the job without a deadline comes last.
    EXPECT_EQ(page->listedIds(), QStringList({"completed", "yesterday", "today", "undated"}));
    click("jobsSort");
    click("jobsSort-title");
    // The order is alpha, Beta, Delta, Gamma. Sorted by raw character codes, the lower-case
    // "alpha" would come last, so this also checks that case is ignored.
    EXPECT_EQ(page->listedIds(), QStringList({"today", "yesterday", "completed", "undated"}));

    click("jobsChip-overdue");
    // The archived job is ten days past its deadline but finished, so it is left out, as are the
    // job due today and the undated one.
    EXPECT_EQ(page->listedIds(), QStringList{"yesterday"});
    EXPECT_TRUE(text("jobsRowDetail-yesterday").startsWith("Ready  ·  Overdue · "));
    EXPECT_EQ(text("jobsStatusLine"), "1 job · organise, complete and hand over work");
}

TEST_F(JobsScreenView, From1000PixelsARowTapSelectsInsteadOfOpeningTheRecord) {
    seed({job("a", "Asbestos survey"), job("b", "Boiler service")});
    // One pixel under the two-pane width, so the tap below opens the record as a dialog.
    open(999);
    EXPECT_FALSE(needPresent("jobsInspectorSlot")->isVisible());
    click("jobsRow-b");
    EXPECT_EQ(text("jobRecordTitle"), "Boiler service");
    QTest::keyClick(window->window(), Qt::Key_Escape);
    // Closing takes time, so the dialog's items may still be found until it has finished.
    settle();
    EXPECT_EQ(find("jobRecordTitle"), nullptr);

    window->resize(1000, 900);
    EXPECT_TRUE(needPresent("jobsInspectorSlot")->isVisible());
    click("jobsRow-b");
    settle();
    EXPECT_EQ(find("jobRecordTitle"), nullptr);
    EXPECT_EQ(page->shownJobId(), "b");
    EXPECT_EQ(text("jobInspectorTitle"), "Boiler service");

    // Filtered out, the selection gives way to the first listed job and comes back after.
    needPresent("jobsSearch")->forceActiveFocus();
    window->type("asbestos");
    EXPECT_EQ(text("jobInspectorTitle"), "Asbestos survey");
    click("jobsSearch");
    // Emptying the search through the page leaves the selection alone. "b" stayed selected while
    // it was filtered out, so the inspector can return to it without another tap.
    page->setSearchText("");
    BRELT_WAIT_EQ(text("jobInspectorTitle"), "Boiler service");
}

TEST_F(JobsScreenView, EmptyWorkspaceOffersToCreateAJobInOnePane) {
    // 1400 pixels is wide enough for two panes, so the hidden inspector below comes from there
    // being no job to show.
    open(1400);
    EXPECT_EQ(text("jobsEmptyAction"), "Create a job");
    // Without a connected contact "Send Job" says so, and leaves the page as it was.
    click("jobsSendJob");
    click("contact-connect-cancel");
    settle();
    EXPECT_EQ(find("contact-connect-cancel"), nullptr);
    EXPECT_EQ(page->workspaceTab(), "personal");
    EXPECT_FALSE(needPresent("jobsInspectorSlot")->isVisible());
    click("jobsEmptyAction");
    EXPECT_NE(needPresent("jobEditorName"), nullptr);
    QTest::keyClick(window->window(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(find("jobEditorName"), nullptr);
    // The toolbar button must lead to the same editor as the empty page's action.
    click("jobsNewJob");
    EXPECT_NE(needPresent("jobEditorName"), nullptr);
}

TEST_F(JobsScreenView, APlainJobStartsAndItsFormJobAsksForTheForm) {
    JobItem plain = job("plain", "Ladder check");
    JobItem withForm = job("form", "Hazard walk");
    withForm.templateIds = {"template-check"};
    // The seeding order matters: the checks below read the plain job as state.jobs()[0].
    seed({plain, withForm}, {formTemplate()});
    open(1400, 1000);
    page->selectJob("plain");
    BRELT_WAIT_EQ(text("jobPrimaryAction"), "Start Job");
    EXPECT_EQ(text("jobStep-workTitle"), "Start work");
    click("jobPrimaryAction");
    // The click returns before the job is stored, so the state is polled. The size is tested first
    // so that index 0 is read only when the list holds both jobs.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return state.jobs().size() == 2 && state.jobs()[0].status == "active"; }));
    EXPECT_EQ(state.jobs()[0].id, "plain");
    ASSERT_TRUE(QTest::qWaitFor([&] { return text("jobPrimaryAction") == "Complete Job"; }));
    EXPECT_EQ(text("jobStep-workTitle"), "Work in progress");

    // Completing a personal job signs it off at once.
    click("jobPrimaryAction");
    needPresent("completeJobNote")->forceActiveFocus();
    window->type("Rungs and feet checked");
    click("completeJobConfirm");
    // The dialog stays while the completion is stored, then closes.
    window->waitPopupsClosed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.jobs()[0].status == "archived"; }));
    // A "self" job has nobody else to review it, so completing it sets the approval too, and the
    // job goes from "active" straight to "archived".
    EXPECT_EQ(state.jobs()[0].approvalStatus, "approved");
    ASSERT_TRUE(QTest::qWaitFor([&] { return needPresent("jobWorkflowComplete")->isVisible(); }));
    EXPECT_FALSE(needPresent("jobPrimaryAction")->isVisible());
    EXPECT_EQ(text("jobStep-signoffTitle"), "Signed off");
    EXPECT_TRUE(needPresent("jobOpenFinalRecord")->isVisible());
    EXPECT_FALSE(needPresent("jobExportWord")->isVisible());
    click("jobInspectorTab-activity");
    EXPECT_TRUE(needPresent("jobAuditRow-0")->isVisible());

    page->selectJob("form");
    BRELT_WAIT_EQ(text("jobPrimaryAction"), "Complete form");
    // One required field without an answer makes the count 1; the same field is the whole form,
    // hence 0%.
    EXPECT_EQ(text("jobStep-formDetail"), "1 required item need attention");
    EXPECT_EQ(text("jobResource-formDetail"), "Form · 0% completed");
    EXPECT_EQ(find("jobDocumentFromForm")->isVisible(), false);
    click("jobInspectorTab-form");
    EXPECT_EQ(text("jobFormRow-0Detail"), "1 field · 0% completed");

    // "Complete form" opens the job's form; once answered the job moves on to its sign-off.
    click("jobPrimaryAction");
    const JobTemplate tpl = formTemplate();
    // The answer field's object name ends in this key, so it must be built from the same template,
    // section and field as the seeded form.
    const QString key = jobFieldKey(tpl, tpl.sections[0].fields[0], tpl.sections[0]);
    needPresent("jobFieldText-" + key)->forceActiveFocus();
    window->type("Falling objects");
    click("jobFormDone");
    settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("jobFormDone") == nullptr; }, 3000));
    // The single answer completes the form, so the next step changes from filling it in to handing
    // it over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return text("jobPrimaryAction") == "Submit for sign-off"; }, 3000));
    EXPECT_EQ(text("jobStep-formTitle"), "Form completed");
    EXPECT_EQ(text("jobStep-formDetail"), "All responses completed");
    // The tab picked before the dialog opened is still picked after the job was updated under the
    // inspector.
    EXPECT_EQ(page->inspectorTab(), "form");
}

// "Delete Job" from "Job options" asks first and deletes the job; the page follows without a
// word in the log, though the options dialog is gone by the time the answer comes.
TEST_F(JobsScreenView, DeletingAJobFromItsOptionsAsksThenDeletes) {
    seed({job("keep", "Ladder check"), job("drop", "Hose reel")});
    open(1400, 1000);
    page->selectJob("drop");
    click("jobMoreOptions");
    click("jobOptionsDelete");
    click("confirmDeleteJobYes");
    BRELT_WAIT_UNTIL(state.jobs().size() == 1);
    EXPECT_EQ(state.jobs()[0].id, "keep");
    window->waitPopupsClosed();
    // Lets work still queued by the closed dialogs run, so that a warning it raises is in the list
    // before the check below.
    brelt::test::processEvents();
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warnings().join('\n').toStdString();
}

TEST_F(JobsScreenView, LargeTextNeedsA1250PixelWindowForTwoPanes) {
    seed({job("a", "Asbestos survey")});
    // Well over the 1000 pixels needed at normal text size, and one short of what large text
    // needs.
    open(1249);
    EXPECT_TRUE(needPresent("jobsInspectorSlot")->isVisible());
    // The theme exists once the screen's module is loaded.
    auto* theme = qml.engine().singletonInstance<ThemeData*>(qmlTypeId("Brelt", 1, 0, "Theme"));
    ASSERT_NE(theme, nullptr);
    theme->setUserTextScale(1.4);  // 14-point text at 19.6 points
    // Scaling the text must fold the page to one pane by itself, without a resize. The width
    // needed does not grow in step with the text: 1.4 times the size asks for 1250 pixels, not
    // 1400.
    BRELT_WAIT_UNTIL(!needPresent("jobsInspectorSlot")->isVisible());
    window->resize(1250, 900);
    EXPECT_TRUE(needPresent("jobsInspectorSlot")->isVisible());
}

TEST_F(JobsScreenView, DocumentFromFormWritesOnlyWhenTheNewestCopyHasNone) {
    const JobTemplate tpl = formTemplate();
    JobItem filled = job("filled", "Hazard walk");
    filled.templateIds = {tpl.id};
    // With the one required field answered beforehand, the form counts as complete, and the job
    // offers its sign-off without a visit to the form.
    filled.values[jobFieldKey(tpl, tpl.sections[0].fields[0], tpl.sections[0]).toStdString()] =
        "Falling objects";
    JobItem empty = job("empty", "Empty walk");
    empty.templateIds = {tpl.id};
    seed({filled, empty}, {tpl});
    open(1400, 1000);
    page->selectJob("filled");
    BRELT_WAIT_UNTIL(needPresent("jobDocumentFromForm")->isVisible());
    EXPECT_EQ(text("jobPrimaryAction"), "Submit for sign-off");

    // Missing answers send the user to the form instead.
    EXPECT_EQ(page->createDocumentFromForm("empty"), "form");
    // An id that matches no job gives an empty string, so there is no view to go to.
    EXPECT_EQ(page->createDocumentFromForm("gone"), "");

    // The result names the view to show and comes back before the document is in the state, which
    // is why the next line polls for it.
    EXPECT_EQ(page->createDocumentFromForm("filled"), "document");
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.jobs()[0].hasDocument(); }));
    const JobItem written = state.jobs()[0];
    EXPECT_EQ(written.id, "filled");
    EXPECT_TRUE(written.documentBody.contains("Falling objects"));
    // Writing the document also starts the job, which was seeded as "ready".
    EXPECT_EQ(written.status, "active");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !find("jobDocumentFromForm")->isVisible(); }));

    // A document written meanwhile (elsewhere) is opened, never written over.
    QList<JobItem> jobs = state.jobs();
    jobs[0].documentBody = "Edited elsewhere";
    StateSeed::load(state, {{"jobs", seedRecords(jobs)}}, Change::Jobs);
    EXPECT_EQ(page->createDocumentFromForm("filled"), "document");
    // Whatever the open wrote has reached the disk.
    ASSERT_TRUE(StateSeed::waitForSaves(state));
    EXPECT_EQ(state.jobs()[0].documentBody, "Edited elsewhere");
}

TEST_F(JobsScreenView, ChangesRequestedOffersResubmitInTheErrorColour) {
    JobItem back = job("back", "Guard rail repair", "received", "active");
    back.approvalStatus = "changes_requested";
    back.reviewNote = "Add the photos.";
    seed({back});
    open(1400, 1000);
    // The page opens on My Jobs, and a received job is listed under its own tab.
    click("jobsTab-received");
    EXPECT_EQ(text("jobPrimaryAction"), "Resubmit for sign-off");
    QQuickItem* title = needPresent("jobStep-signoffTitle");
    EXPECT_EQ(title->property("text").toString(), "Changes requested");
    auto* theme = qml.engine().singletonInstance<ThemeData*>(qmlTypeId("Brelt", 1, 0, "Theme"));
    EXPECT_EQ(title->property("color").value<QColor>(), theme->error());
    // The reviewer's note takes the place of the step's usual detail text.
    EXPECT_EQ(text("jobStep-signoffDetail"), "Add the photos.");
    EXPECT_EQ(text("jobsRowBadge-back"), "Changes requested");
}

TEST_F(JobsScreenView, OneJobChangeUpdatesItsRowThroughTheDiff) {
    QList<JobItem> jobs;
    for (int i = 0; i < 30; ++i) jobs << job(QStringLiteral("j%1").arg(i), QStringLiteral("Job %1").arg(i));
    seed(jobs);
    open();
    RowModel* rows = page->rows();
    // The tester checks the model's signals and indexes as they happen, and Fatal aborts on the
    // first breach of the model rules.
    QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The spies are attached after open(), so the rows inserted for the first listing are not
    // counted.
    QSignalSpy reset(rows, &QAbstractItemModel::modelReset);
    QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(rows, &QAbstractItemModel::rowsMoved);
    page->selectJob("j7");
    // Whatever the selection itself told the rows is dropped, so that the count below belongs to
    // the rename alone.
    changed.clear();

    QList<JobItem> next = state.jobs();
    next[7].title = "Job 7, renamed";
    StateSeed::load(state, {{"jobs", seedRecords(next)}}, Change::Jobs);
    ASSERT_EQ(changed.count(), 1);
    // The row is looked up because the list is ordered by creation time: job 7 in the state need
    // not stand in row 7.
    const int row = rows->indexOf("j7");
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), row);
    // The title role alone is told. A signal naming more roles would make the row read values
    // again that had not changed.
    EXPECT_EQ(changed[0][2].value<QList<int>>(), QList<int>{rows::JobRowTitle});
    EXPECT_EQ(reset.count() + inserted.count() + removed.count() + moved.count(), 0);
    EXPECT_EQ(page->selectedJobId(), "j7");
    EXPECT_EQ(text("jobInspectorTitle"), "Job 7, renamed");

    // A row on the screen reads its values again when told.
    const QString top = rows->rows().first().id;
    next = state.jobs();
    // The top row is used because it is sure to be on the screen. Title and status change
    // together, so the title, tone and detail all have to be read anew.
    for (JobItem& j : next)
        if (j.id == top) {
            j.title = "Top job, renamed";
            j.status = "active";
        }
    StateSeed::load(state, {{"jobs", seedRecords(next)}}, Change::Jobs);
    QQuickItem* shown = needPresent("jobsRow-" + top);
    EXPECT_EQ(shown->property("title").toString(), "Top job, renamed");
    EXPECT_EQ(shown->property("statusTone").toString(), "primary");
    EXPECT_TRUE(text("jobsRowDetail-" + top).contains("In progress"))
        << qPrintable(text("jobsRowDetail-" + top));
}

// A failure to reach the service gets the fixed word "Offline". Other failures show their own
// message without its closing full stop, and both kinds end with the same reassurance about saved
// changes.
TEST(JobsRefresh, StatusLineNamesOfflineOnlyForNetworkFailures) {
    struct Case {
        const char* what;
        std::function<void()> fail;
        const char* line;
    };
    const Case cases[] = {
        {"no connection",
         [] {
             throw ServiceUnreachableError("Brelt is offline. Check your internet connection and try again.");
         },
         "Offline · changes stay saved on this device"},
        {"signed out", [] { throw StateError("Sign in and finish any workspace reset before connecting."); },
         "Sign in and finish any workspace reset before connecting · changes stay saved on this device"},
        {"refused by the service", [] { throw HttpError("Sign in again to reconnect Brelt."); },
         "Sign in again to reconnect Brelt · changes stay saved on this device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PellivaneState state;
        JobsScreenState page;
        page.setState(&state);
        int teamRuns = 0;
        // The sleep suspends the first service before it throws, so refreshJobs() returns with the
        // refresh still running and the busy state and the ignored second call can be seen.
        page.setRefreshServices({[fail = c.fail]() -> QCoro::Task<void> {
                                     co_await QCoro::sleepFor(std::chrono::milliseconds(20));
                                     fail();
                                 },
                                 [&teamRuns]() -> QCoro::Task<void> {
                                     ++teamRuns;
                                     co_return;
                                 }});
        page.refreshJobs();
        EXPECT_TRUE(page.refreshing());
        EXPECT_EQ(page.statusLine(), "Refreshing shared work…");
        page.refreshJobs();  // ignored while one runs
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page.refreshing(); }));
        // One run proves two things: the team sync still runs although the shared jobs failed, and
        // the second call started no refresh of its own.
        EXPECT_EQ(teamRuns, 1);
        EXPECT_EQ(page.statusLine(), QString::fromUtf8(c.line));
    }

    PellivaneState state;
    JobsScreenState page;
    page.setState(&state);
    page.setRefreshServices(
        {[]() -> QCoro::Task<void> { co_return; }, []() -> QCoro::Task<void> { co_return; }});
    brelt::test::await(page.refresh());
    // Both services succeed here, so the line gives the job count and the refresh; only its start
    // is compared.
    EXPECT_TRUE(page.statusLine().startsWith("0 jobs · refreshed "));
}

// The real transport: a service address where nothing listens reads as offline; the same
// request while signed out shows the guard's own sentence.
TEST(JobsRefresh, ARealRequestToAnAbsentServiceReadsOfflineAndSignedOutShowsItsSentence) {
    // Listening without naming a port lets the system pick a free one. Closing the probe then
    // leaves an address on this machine where a connection is refused, with no outside network
    // needed.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    PellivaneState state(QStringLiteral("http://127.0.0.1:%1").arg(port));
    brelt::test::await(state.initialise());
    StateSeed::setProfile(state, "Morgan Reyes", kEmail);
    // The account must count as signed in, or the guard would stop the request before it reached
    // the network.
    StateSeed::setAuthenticated(state, true);
    JobsScreenState page;
    page.setState(&state);
    QPointer<PellivaneState> alive(&state);
    const auto ask = [alive]() -> QCoro::Task<void> {
        auto request =
            alive->serviceClient().collaborationRequest(QStringLiteral("/api/shared-jobs?box=all"));
        co_await request;
    };
    // The team half returns at once, so the outcome comes from the real request alone.
    page.setRefreshServices({ask, []() -> QCoro::Task<void> { co_return; }});
    brelt::test::await(page.refresh());
    EXPECT_EQ(page.statusLine(), "Offline · changes stay saved on this device");

    // The port is still closed, so getting the sign-in sentence instead of "Offline" shows that
    // the guard answers before a connection is tried.
    StateSeed::setAuthenticated(state, false);
    brelt::test::await(page.refresh());
    EXPECT_EQ(page.statusLine(),
              "Sign in and finish any workspace reset before connecting · changes stay saved on this device");
}

}  // namespace
