// The Jobs, Documents and Schedule tabs of an open team, loaded offscreen from the real QML
// over a local team: rows, filters, the inspectors and their buttons, the file actions,
// upload through the chooser's stand-in, the time grid and the session details. Any QML
// warning fails the test. Screenshots land in build/screenshots.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QQuickItem>
#include <QPointer>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTest>

#include "shell/desktop_channel.h"
#include "shell/theme.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/launcher_double.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "support/temp_app_data.h"
#include "teams/team_documents_tab.h"
#include "teams/team_jobs_tab.h"
#include "teams/team_schedule_tab.h"
#include "teams/teams_screen_state.h"
#include "support/view_test.h"
#include "support/test_helpers.h"

using brelt::test::await;
using brelt::test::ViewWindow;

namespace {

TeamMember member(const QString& name, const QString& email, const QString& role = QStringLiteral("Member")) {
    TeamMember m;
    m.id = QStringLiteral("m-") + email;
    m.name = name;
    m.email = email;
    m.status = QStringLiteral("Active");
    m.role = role;
    return m;
}

JobItem teamJob(const QString& id, const QString& title, const QString& status = QStringLiteral("ready")) {
    JobItem j;
    j.id = id;
    j.title = title;
    j.status = status;
    j.origin = QStringLiteral("team");
    j.teamId = QStringLiteral("crew");
    return j;
}

TeamFile entry(const QString& id, const QString& name, bool folder = false,
               std::optional<QString> parent = {}) {
    TeamFile f;
    f.id = id;
    f.name = name;
    f.kind = folder ? QStringLiteral("folder") : QStringLiteral("file");
    f.parentId = std::move(parent);
    f.addedBy = QStringLiteral("Morgan Reyes");
    f.size = 2048;
    f.updatedAt = RecordTime::fromLocal(2026, 3, 4, 9, 5);
    return f;
}

ScheduleBlock session(const QString& id, const QString& title, QDate day, qint64 start, qint64 minutes) {
    ScheduleBlock s;
    s.id = id;
    s.title = title;
    s.date = RecordTime::fromLocal(day.year(), day.month(), day.day());
    s.startMinutes = start;
    s.durationMinutes = minutes;
    s.teamId = QStringLiteral("crew");
    s.teamName = QStringLiteral("Harbour Crew");
    s.visibility = QStringLiteral("team");
    s.location = QStringLiteral("North yard");
    return s;
}

using brelt::test::screenshotDir;

class TeamTabsView : public ::testing::Test {
protected:
    void SetUp() override {
        await(state.initialise());
        StateSeed::setProfile(state, QStringLiteral("Morgan Reyes"), QStringLiteral("me@x.test"));
        StateSeed::load(state, {{"reduceMotion", true}});
        TeamSpace crew;
        crew.id = QStringLiteral("crew");
        crew.name = QStringLiteral("Harbour Crew");
        crew.ownerEmail = QStringLiteral("me@x.test");
        crew.members = {member("Morgan Reyes", "me@x.test", "Owner"), member("Ana Ruiz", "ana@x.test")};
        JobItem claimed = teamJob("team-job-1741000000000002", "Quay edge <b>barriers</b>", "active");
        claimed.claimedByEmail = QStringLiteral("ana@x.test");
        claimed.claimedBy = QStringLiteral("Ana Ruiz");
        JobItem awaiting = teamJob("team-job-1741000000000003", "Crane lift plan", "archived");
        awaiting.approvalStatus = QStringLiteral("pending");
        awaiting.claimedByEmail = QStringLiteral("ana@x.test");
        awaiting.createdByEmail = QStringLiteral("  ME@x.test ");
        JobTemplateField guard;
        guard.id = QStringLiteral("f-guard");
        guard.label = QStringLiteral("Lifting gear tagged?");
        guard.type = QStringLiteral("checkbox");
        JobTemplateSection gear;
        gear.id = QStringLiteral("sec-gear");
        gear.fields = {guard};
        JobTemplate lift;
        lift.id = QStringLiteral("tpl-lift");
        lift.sections = {gear};
        awaiting.templateIds = {lift.id};
        awaiting.templateSnapshots = {lift};
        awaiting.values["tpl-lift:sec-gear:f-guard"] = true;
        crew.jobs = {teamJob("team-job-1741000000000001", "Fire door check"), claimed, awaiting};
        crew.files = {entry("y", "y.pdf", false, QString("B")), entry("x", "x.docx"),
                      entry("B", "B", true, QString("A")), entry("A", "A", true)};
        const QDate today = QDate::currentDate();
        ScheduleBlock walk = session("s1", "Site walk", today, 9 * 60, 90);
        walk.participantEmails = {"ANA@x.test "};
        walk.personalAudience = QStringLiteral("selected");
        ScheduleBlock copy = session("s2", " site WALK", today, 9 * 60, 90);
        copy.participantEmails = {"me@x.test"};
        StateSeed::load(state,
                        {{"teams", seedRecords(QList<TeamSpace>{crew})},
                         {"sessions", seedRecords(QList<ScheduleBlock>{
                                          walk, copy, session("s3", "Toolbox talk", today, 10 * 60, 30)})}});
    }
    void TearDown() override {
        window.reset();
        EXPECT_TRUE(StateSeed::waitForSaves(state));
    }
    void open(int tab, int width = 1400, int height = 900) {
        screen =
            qobject_cast<QQuickItem*>(qml.create("TeamsScreen", {{"state", QVariant::fromValue(&state)}}));
        ASSERT_NE(screen, nullptr) << qml.warnings().join('\n').toStdString();
        window = std::make_unique<ViewWindow>(screen, width, height);
        page = screen->findChild<TeamsScreenState*>();
        ASSERT_NE(page, nullptr);
        page->openTeam(QStringLiteral("crew"), tab);
        window->need(QStringLiteral("team-tab-content-%1").arg(tab));
    }
    QQuickItem* find(const QString& name) const { return window->find(name); }
    QQuickItem* need(const QString& name) { return window->need(name); }
    void click(const QString& name) { window->click(need(name)); }
    bool shown(const QString& name) const {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    // The tab's model, found under its page (tab pages are built by a repeater, outside the
    // screen's object tree).
    template <typename T>
    T* model() {
        QQuickItem* content = need(QStringLiteral("team-tab-content-%1").arg(page->tabIndex()));
        return content ? content->findChild<T*>() : nullptr;
    }
    void screenshot(const QString& name) {
        QTest::qWait(300);
        const QImage image = window->window()->grabWindow();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(screenshotDir() + "/" + name + ".png"));
    }
    // A pop-up of the window by its name, once it is there and its opening motion has ended.
    QObject* popup(const QString& name) {
        QObject* found = nullptr;
        if (!QTest::qWaitFor(
                [&] { return (found = window->window()->contentItem()->findChild<QObject*>(name)); }, 3000))
            return nullptr;
        if (found->property("opened").isValid()) BRELT_WAIT_UNTIL(found->property("opened").toBool());
        return found;
    }
    void clickIn(QObject* popup, const QString& name) {
        auto* item = popup ? qobject_cast<QQuickItem*>(popup->findChild<QObject*>(name)) : nullptr;
        ASSERT_NE(item, nullptr) << name.toStdString();
        window->click(item);
    }
    void gone(const QString& name) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !window->window()->contentItem()->findChild<QObject*>(name); }, 3000))
            << name.toStdString();
    }
    // Answers the screen's confirmation dialog.
    void confirm(bool yes) {
        clickIn(popup("team-confirm-dialog"), yes ? "team-confirm-accept" : "team-confirm-cancel");
        gone("team-confirm-dialog");
    }

    // The views go before the state they show.
    PellivaneState state;
    brelt::test::QmlHarness qml;
    QQuickItem* screen = nullptr;
    TeamsScreenState* page = nullptr;
    std::unique_ptr<ViewWindow> window;
};

}  // namespace

TEST_F(TeamTabsView, AJobsTableOfThousandsMakesOnlyTheRowsItShowsAndMendsThemOnAChange) {
    TeamSpace crew = state.teams().first();
    for (int i = 0; i < 3000; ++i)
        crew.jobs.append(teamJob(QStringLiteral("bulk-%1").arg(i), QStringLiteral("Ladder check %1").arg(i)));
    StateSeed::load(state, {{"teams", seedRecords(QList<TeamSpace>{crew})}});
    open(0);
    TeamJobsTabModel* jobs = model<TeamJobsTabModel>();
    ASSERT_NE(jobs, nullptr);
    EXPECT_EQ(jobs->rows()->count(), 3003);
    QQuickItem* first = need("team-jobs-row-0");
    EXPECT_GT(jobs->madeRows(), 0);
    EXPECT_LT(jobs->madeRows(), 200) << "rows far off the screen were made";
    // A refresh that renames the first listed job mends the row on screen in place.
    const QString firstId = jobs->rows()->rows().first().id;
    for (JobItem& job : crew.jobs)
        if (job.id == firstId) job.title = QStringLiteral("Renamed by the refresh");
    StateSeed::load(state, {{"teams", seedRecords(QList<TeamSpace>{crew})}});
    const int title = RowModel::FirstRole;
    EXPECT_EQ(jobs->rows()->value(0, title).toString(), QStringLiteral("Renamed by the refresh"));
    EXPECT_EQ(need("team-jobs-row-0"), first) << "the row was built again";
    EXPECT_LT(jobs->madeRows(), 200);
}

TEST_F(TeamTabsView, JobsTableFiltersAndTheInspector) {
    open(0);
    TeamJobsTabModel* jobs = model<TeamJobsTabModel>();
    ASSERT_NE(jobs, nullptr);
    EXPECT_EQ(jobs->rows()->count(), 3);
    EXPECT_EQ(jobs->summary(), QString::fromUtf8("2 active · 1 unclaimed · 0 due in the next 7 days"));
    need("team-jobs-row-0");

    page->setJobQuery(QStringLiteral("team-0000003"));
    EXPECT_EQ(jobs->rows()->count(), 1);
    page->setJobQuery({});
    page->setJobStatusFilter(QStringLiteral("Awaiting sign-off"));
    ASSERT_EQ(jobs->rows()->count(), 1);
    // The creator, written in other case and with spaces, may review.
    jobs->selectJob(QStringLiteral("team-job-1741000000000003"));
    need("team-job-approve");
    EXPECT_TRUE(shown("team-job-request-changes"));
    EXPECT_FALSE(shown("team-job-claim"));
    EXPECT_FALSE(shown("team-job-force-release")) << "a completed job has no claim to release";
    screenshot("team-jobs-inspector-wide-light");
    // Approving asks first, in the review dialog that shows the answers under review; cancel
    // leaves the job awaiting sign-off.
    click("team-job-approve");
    QObject* review = popup("reviewJob");
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(need("reviewJobQuestion-0")->property("text").toString(), "Lifting gear tagged?");
    EXPECT_EQ(need("reviewJobAnswer-0")->property("text").toString(), "Yes");
    EXPECT_EQ(need("reviewJobSubmit")->property("text").toString(), "Approve work");
    screenshot("team-jobs-review-dialog-light");
    clickIn(review, "reviewJobCancel");
    gone("reviewJob");
    EXPECT_EQ(state.teams().first().jobs[2].approvalStatus, "pending");

    // A claimed job offers the owner the other "Release claim" and no edit.
    page->setJobStatusFilter(QStringLiteral("All statuses"));
    jobs->selectJob(QStringLiteral("team-job-1741000000000002"));
    need("team-job-force-release");
    EXPECT_FALSE(shown("team-job-edit"));
    EXPECT_EQ(jobs->menuItems(QStringLiteral("team-job-1741000000000002")).size(), 2);  // view, delete
    // The title is shown as plain text.
    EXPECT_EQ(need("team-job-inspector-title")->property("textFormat").toInt(), Qt::PlainText);

    // Edit job details refuses a job that was claimed meanwhile and keeps the sentence.
    try {
        await(jobs->saveJobDetailsTask(QStringLiteral("team-job-1741000000000002"), QStringLiteral("New"), {},
                                       {}));
        FAIL() << "no refusal";
    } catch (const BreltError& e) {
        EXPECT_EQ(e.message(),
                  "This Job was claimed while you were editing it. Its protected details can no longer "
                  "be changed.");
    }
    try {
        await(jobs->saveJobDetailsTask(QStringLiteral("team-job-1741000000000001"), QStringLiteral("  "), {},
                                       {}));
        FAIL() << "no refusal";
    } catch (const BreltError& e) {
        EXPECT_EQ(e.message(), "Enter a Job title.");
    }
    await(jobs->saveJobDetailsTask(QStringLiteral("team-job-1741000000000001"),
                                   QStringLiteral("  Fire doors  "), QStringLiteral(" Level 2 "), {}));
    EXPECT_EQ(state.teams()[0].jobs.first().title, "Fire doors");
    EXPECT_EQ(state.teams()[0].jobs.first().description, "Level 2");

    // Deleting asks first; a delete is undone through the recovery copy.
    jobs->deleteJob(QStringLiteral("team-job-1741000000000002"));
    confirm(true);
    BRELT_WAIT_EQ(state.teams()[0].jobs.size(), 2);
}

// Narrow, both inspectors open over the page with a scrim; Escape or the scrim closes the
// inspector and drops the selection. A failed command's sentence shows in the inspector's
// footer while it is open, and in the banner once it is closed.
TEST_F(TeamTabsView, NarrowInspectorsOpenOverThePageAndCloseWithTheirSelection) {
    open(0, 820, 900);
    EXPECT_FALSE(shown("team-attached-scrim"));  // the first job is selected, but not opened
    click("team-jobs-row-2");
    need("team-attached-scrim");
    EXPECT_EQ(need("team-job-inspector-title")->property("text").toString(), "Crane lift plan");
    window->key(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown("team-attached-scrim"); }, 2000));
    EXPECT_TRUE(page->selectedJobId().isEmpty());

    click("team-tab-2");
    click("team-documents-row-2");
    EXPECT_EQ(page->selectedDocumentId(), "y");
    EXPECT_EQ(need("team-document-inspector-name")->property("text").toString(), "y.pdf");
    click("team-document-open");  // its stored copy is missing
    const QString sentence = QStringLiteral("The local copy is missing. Add the original file again.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->errorNotice() == sentence; }, 3000));
    EXPECT_EQ(need("team-inline-error")->property("message").toString(), sentence);
    EXPECT_FALSE(shown("teams-error-banner"));
    // The scrim's left part, outside the inspector.
    QTest::mouseClick(window->window(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 600));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown("team-attached-scrim"); }, 2000));
    EXPECT_TRUE(page->selectedDocumentId().isEmpty());
    EXPECT_TRUE(shown("teams-error-banner"));
}

TEST_F(TeamTabsView, DocumentsRowsFoldersCommandsAndUpload) {
    brelt::test::LauncherDouble launcher;
    open(2);
    TeamDocumentsTabModel* docs = model<TeamDocumentsTabModel>();
    ASSERT_NE(docs, nullptr);
    const auto names = [&] {
        QStringList out;
        for (const auto& row : docs->rows()->rows()) out.append(row.values[0].toString());
        return out;
    };
    EXPECT_EQ(names(), (QStringList{"A", "x.docx", "y.pdf"}));
    need("team-documents-row-0");
    docs->tapRow(QStringLiteral("A"));
    BRELT_WAIT_EQ(names(), QStringList{"B"});
    EXPECT_TRUE(need("team-documents-back")->property("text").toString().endsWith("A"));
    page->setDocumentQuery(QStringLiteral("y"));
    EXPECT_EQ(names(), QStringList{"y.pdf"});
    page->setDocumentQuery({});
    // A link to y while A is shown opens y's folder B.
    docs->selectDocument(QStringLiteral("y"));
    BRELT_WAIT_EQ(page->documentFolderId(), "B");
    need("team-document-inspector");
    EXPECT_EQ(docs->inspector()->sentence(), "Local pdf document in B.");
    EXPECT_EQ(docs->inspector()->storage(), QString::fromUtf8("This device only · Harbour Crew"));

    // The owner's menu offers every command; the stored file is gone, so opening it fails
    // with the store's sentence in the notice and the inspector.
    QStringList words;
    for (const QVariant& item : docs->menuItems(QStringLiteral("y")))
        words.append(item.toMap().value("command").toString());
    EXPECT_EQ(words, (QStringList{"open", "preview", "download", "rename", "move", "lock", "delete"}));
    docs->command(QStringLiteral("y"), QStringLiteral("open"));
    BRELT_WAIT_EQ(page->errorNotice(), "The local copy is missing. Add the original file again.");
    EXPECT_EQ(docs->inspector()->error(),
              "Document unavailable: The local copy is missing. Add the original file again.");
    EXPECT_TRUE(launcher.launched.isEmpty());

    // Upload through the chooser's stand-in: two files, one over 50 MB.
    const QString dir = brelt::test::appDataDir() + "/outside";
    QDir().mkpath(dir);
    QFile small(dir + "/plan.txt");
    ASSERT_TRUE(small.open(QIODevice::WriteOnly));
    small.write("plan");
    small.close();
    QFile big(dir + "/huge.bin");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(52'428'801));
    big.close();
    brelt_desktop_channel()->setMethodCallHandler(
        [dir](const QString&, const QVariant&, DesktopMethodReply reply) {
            reply.success(QStringList{dir + "/plan.txt", dir + "/huge.bin"});
        });
    click("team-upload-files");
    BRELT_WAIT_EQ(page->errorNotice(), "1 document saved. huge.bin: Team files are limited to 50 MB each.");
    brelt_desktop_channel()->setMethodCallHandler({});
    screenshot("team-documents-light");
}

// Download opens the toolkit's own save dialog over the window, from the row menu and from
// the inspector, and writes the team's copy where the user chose.
TEST_F(TeamTabsView, DownloadSavesTheFileFromTheMenuAndTheInspector) {
    open(2);
    TeamDocumentsTabModel* docs = model<TeamDocumentsTabModel>();
    ASSERT_NE(docs, nullptr);
    const QString dir = brelt::test::appDataDir() + "/outside";
    QDir().mkpath(dir);
    QFile source(dir + "/plan.txt");
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("the plan");
    source.close();
    brelt_desktop_channel()->setMethodCallHandler(
        [dir](const QString&, const QVariant&, DesktopMethodReply reply) {
            reply.success(QStringList{dir + "/plan.txt"});
        });
    click("team-upload-files");
    BRELT_WAIT_UNTIL(!page->selectedDocumentId().isEmpty());
    brelt_desktop_channel()->setMethodCallHandler({});
    const QString id = page->selectedDocumentId();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);

    for (const bool fromMenu : {true, false}) {
        SCOPED_TRACE(fromMenu ? "row menu" : "inspector");
        const QString target = QDir(documents).filePath("plan.txt");
        QFile::remove(target);
        if (fromMenu)
            docs->command(id, QStringLiteral("download"));  // what the menu's item runs
        else
            click("team-document-download");
        QObject* dialog = nullptr;
        BRELT_WAIT_UNTIL([&] {
            for (QObject* child : window->window()->contentItem()->children())
                if (QString::fromLatin1(child->metaObject()->className()).contains("FileDialog") &&
                    child->property("visible").toBool())
                    dialog = child;
            return dialog != nullptr;
        }());
        const QPointer<QObject> shown(dialog);  // it is deleted once answered
        EXPECT_TRUE(page->errorNotice().isEmpty()) << page->errorNotice().toStdString();
        EXPECT_EQ(dialog->property("nameFilters").toStringList(), QStringList{"Text file (*.txt)"});
        QMetaObject::invokeMethod(dialog, "accept");
        BRELT_WAIT_UNTIL(QFileInfo::exists(target) && QFileInfo(target).size() == 8);
        BRELT_WAIT_UNTIL(!shown || !shown->property("visible").toBool());
        BRELT_WAIT_UNTIL(!docs->busy(id));
    }
    EXPECT_TRUE(page->errorNotice().isEmpty()) << page->errorNotice().toStdString();
}

TEST_F(TeamTabsView, ScheduleWeekMonthDetailsAndMergedDelete) {
    open(1, 1100, 900);
    TeamScheduleTabModel* schedule = model<TeamScheduleTabModel>();
    ASSERT_NE(schedule, nullptr);
    EXPECT_EQ(schedule->subtitle(), "2 sessions shared with this team.");
    need("team-calendar-event-s1");
    need("team-calendar-now-line");
    EXPECT_FALSE(shown("team-calendar-event-s2"));  // merged into s1
    screenshot("team-schedule-week-light");

    // A tap at 1100 opens the details dialog.
    click("team-calendar-event-action-s1");
    QObject* dialog = popup("team-session-details-dialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(page->selectedSessionId(), "s1");
    EXPECT_EQ(dialog->findChild<QObject*>("team-session-recipients")->property("text").toString(),
              "Ana Ruiz, Morgan Reyes");
    screenshot("team-schedule-details-dialog-light");
    clickIn(dialog, "team-session-details-close");
    gone("team-session-details-dialog");

    // Delete removes both stored copies of the merged session.
    // Cancel keeps it; Confirm deletes.
    schedule->deleteSession(QStringLiteral("s1"));
    confirm(false);
    EXPECT_EQ(state.sessions().size(), 3);
    schedule->deleteSession(QStringLiteral("s1"));
    confirm(true);
    BRELT_WAIT_EQ(state.sessions().size(), 1);
    QStringList left;
    for (const ScheduleBlock& s : state.sessions()) left.append(s.id);
    EXPECT_EQ(left, QStringList{"s3"});
    BRELT_WAIT_UNTIL(page->selectedSessionId().isEmpty());

    click("team-schedule-view-Month");
    EXPECT_EQ(page->scheduleView(), "Month");
    need("team-month-cell-41");
    screenshot("team-schedule-month-light");
}

// At 150 % text in a 1280 x 720 window the documents table shows every column and each row's
// menu inside its frame, without scrolling sideways.
TEST_F(TeamTabsView, AtLargeTextTheDocumentsTableShowsEveryColumnAndTheRowMenu) {
    ASSERT_NE(qml.createFromText("import QtQuick\nimport Brelt\nItem {}"), nullptr);
    auto* theme = qml.engine().singletonInstance<Theme*>(qmlTypeId("Brelt", 1, 0, "Theme"));
    ASSERT_NE(theme, nullptr);
    theme->setUserTextScale(1.5);
    open(2, 1280, 720);
    QQuickItem* frame = need("team-documents-table");
    QQuickItem* menu = need("team-document-menu-0");
    window->waitForFrame();
    EXPECT_FALSE(need("team-documents-horizontal")->property("interactive").toBool());
    const QRectF inFrame = menu->mapRectToItem(frame, QRectF(0, 0, menu->width(), menu->height()));
    EXPECT_LE(inFrame.right(), frame->width()) << inFrame.right() << " in " << frame->width();
    theme->setUserTextScale(1.0);
}

// Light and dark, wide and narrow: Jobs with the inspector, Documents with the upload's
// progress row and the inspector, Schedule Week with the now line, the session details (side
// panel when wide, dialog when narrow) and Month.
TEST_F(TeamTabsView, Screenshots) {
    // The module's types (the theme among them) are registered once something imports it.
    ASSERT_NE(qml.createFromText("import QtQuick\nimport Brelt\nItem {}"), nullptr);
    auto* theme = qml.engine().singletonInstance<ThemeData*>(qmlTypeId("Brelt", 1, 0, "Theme"));
    ASSERT_NE(theme, nullptr);
    for (const bool dark : {false, true}) {
        // Before the views load, so everything they build starts in this theme.
        theme->setThemeName(dark ? QStringLiteral("dark") : QStringLiteral("light"));
        ASSERT_EQ(theme->dark(), dark);
        for (const int width : {1400, 820}) {
            const QString suffix =
                QStringLiteral("-%1-%2").arg(width > 1000 ? "wide" : "narrow", dark ? "dark" : "light");
            window.reset();
            open(0, width, 900);
            window->window()->setColor(theme->canvas());
            page->setSelectedJobId(QStringLiteral("team-job-1741000000000003"));
            page->setDetailsOpen(true);
            need("team-job-approve");
            screenshot("team-tab-jobs" + suffix);
            if (width > 1000) {
                click("team-job-approve");
                need("reviewJobAnswer-0");
                window->waitPopupsSettled();
                screenshot("team-job-review-dialog" + suffix);
                clickIn(popup("reviewJob"), "reviewJobCancel");
                gone("reviewJob");
            }

            // The upload waits in the chooser, so its progress row stays up.
            page->selectTeamTab(2);
            page->setSelectedDocumentId(QStringLiteral("x"));
            page->setDetailsOpen(true);
            auto chooser = std::make_shared<DesktopMethodReply>();
            brelt_desktop_channel()->setMethodCallHandler(
                [chooser](const QString&, const QVariant&, DesktopMethodReply reply) {
                    *chooser = std::move(reply);
                });
            // The overlay covers the heading when narrow: the upload starts from the model.
            model<TeamDocumentsTabModel>()->uploadFiles();
            need("team-upload-progress");
            need("team-document-open");
            screenshot("team-tab-documents" + suffix);
            chooser->success(QStringList{});
            brelt_desktop_channel()->setMethodCallHandler({});
            EXPECT_TRUE(QTest::qWaitFor([&] { return !shown("team-upload-progress"); }, 3000));

            page->selectTeamTab(1);
            need("team-calendar-now-line");
            screenshot("team-tab-schedule-week" + suffix);
            click("team-calendar-event-action-s1");
            if (width > 1250) {
                need("team-schedule-agenda-card-s1");
                screenshot("team-tab-schedule-details" + suffix);
                page->setSelectedSessionId({});
            } else {
                QObject* dialog = popup("team-session-details-dialog");
                ASSERT_NE(dialog, nullptr);
                screenshot("team-tab-schedule-details" + suffix);
                clickIn(dialog, "team-session-details-close");
                gone("team-session-details-dialog");
            }
            page->setScheduleView(QStringLiteral("Month"));
            need("team-month-cell-41");
            screenshot("team-tab-schedule-month" + suffix);
        }
    }
    theme->setThemeName(QStringLiteral("light"));
}
