/*
 * Tests the search dialog, the bell panel, the reports page and the dashboard as QML views in a
 * shown window, driven by simulated keys and clicks. PageWindow supplies the window, a page, a
 * PellivaneState and the WorkspaceIntents of that page. A test seeds the state, opens a view,
 * finds items by object name and waits for their texts, because views and searches catch up later.
 * Page switches are collected by the page itself and opened jobs by a signal spy. The last test
 * drives GlobalSearchModel directly, without a window.
 */
#include <gtest/gtest.h>

#include <QJSValue>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <functional>

#include "page_logic_fixtures.h"
#include "shell/kit/page_dialogs.h"
#include "shell/page_models.h"
#include "shell/search/global_search_model.h"
#include "shell/workspace_intents.h"
#include "state/app_state.h"
#include "support/qml_harness.h"
#include "support/view_test.h"

using namespace pagetest;

#include "pages_seed.h"

namespace {

// Walks the visual tree depth first and returns the first match. A null start gives null, so a
// lookup inside the result of another lookup needs no check in between.
QQuickItem* findItem(QQuickItem* from, const QString& name) {
    if (!from) return nullptr;
    if (from->objectName() == name) return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* hit = findItem(child, name)) return hit;
    return nullptr;
}

// A page of the main window: an item in a shown window that records page switches.
class PageWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The page collects the index of each openPage signal and opens the search on Ctrl+K. It
        // calls pagesChanged by hand because push alters the array in place, which sends no change
        // signal of its own.
        page = qobject_cast<QQuickItem*>(qml.createFromText(
            "import QtQuick\nimport Brelt\nItem {\n  id: page\n  property var pages: []\n  property var "
            "state: null\n"
            "  Component { id: search; GlobalSearchDialog { state: page.state; context: page } }\n"
            "  Shortcut { sequence: 'Ctrl+K'; onActivated: WorkspaceDialogs.showWorkspaceDialog(search, "
            "page, {}) }\n"
            "  Connections { target: WorkspaceIntents\n"
            "    function onOpenPage(index) { page.pages.push(index); page.pagesChanged() } }\n"
            "  function openSearch(state) { PageDialogs.showGlobalSearch(page, state) }\n"
            "  function openNotifications(state) { PageDialogs.showNotificationCentre(page, state) }\n"
            "}\n"));
        ASSERT_NE(page, nullptr);
        window.resize(1200, 800);
        page->setParentItem(window.contentItem());
        page->setSize(QSizeF(1200, 800));
        window.show();
        // Keys and clicks are sent to this window, so no test may start before it is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        intents = WorkspaceIntents::of(page);
        ASSERT_NE(intents, nullptr);
    }
    void TearDown() override {
        // The window is destroyed before the QML harness, so the page is first taken out of the
        // window's item tree. The page is null when SetUp failed early, and TearDown runs even
        // then.
        if (page) page->setParentItem(nullptr);
    }
    QVariantList pages() const { return page->property("pages").toList(); }
    // Starts at the window's content item and not at the page, so it also finds dialogs shown over
    // the page.
    QQuickItem* find(const QString& name) { return findItem(window.contentItem(), name); }
    // The search dialog takes keys once its field has focus.
    void waitForTheField() {
        // Keys go to the item that has focus, so text typed before this point would miss the
        // field.
        BRELT_WAIT_UNTIL(window.activeFocusItem() && window.activeFocusItem()->inherits("QQuickTextInput"));
    }
    void click(QQuickItem* item) {
        // The wait comes before the centre is worked out, since a position read while a popup is
        // still moving would be out of date at the click.
        brelt::test::ViewWindow::waitForItsPopup(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    void type(const QString& text) {
        // Each character is sent as a single Latin-1 byte, so the text should be plain ASCII.
        for (const QChar c : text) QTest::keyClick(&window, c.toLatin1());
    }
    // Local midnight of today, the start of the day the pages count in.
    static RecordTime startOfToday() {
        // The clock is read once, so year, month and day belong to the same moment even around
        // midnight.
        const RecordTime now = RecordTime::now();
        return RecordTime::fromLocal(now.fields().year, now.fields().month, now.fields().day);
    }
    // The dashboard over the fixture's state, in the page at the window's size; null when the
    // view cannot be made.
    QQuickItem* showHome() {
        // Tests that call this take the view out of the page again at their end.
        auto* home =
            qobject_cast<QQuickItem*>(qml.create("HomeScreen", {{"state", QVariant::fromValue(&state)}}));
        if (!home) return nullptr;
        home->setParentItem(page);
        home->setSize(QSizeF(1200, 800));
        return home;
    }

    // Members are destroyed in reverse order, so the harness, declared first, outlives the window
    // and the state.
    brelt::test::QmlHarness qml;
    QQuickWindow window;
    QQuickItem* page = nullptr;
    WorkspaceIntents* intents = nullptr;
    PellivaneState state;
};

TEST_F(PageWindow, CtrlKSearchFindsAJobAndOpensItsDetailsAfterThePause) {
    const RecordTime today = RecordTime::fromLocal(2026, 3, 10);
    pages_test::setWorkspace(state, {job("j1", "Fire job check", today), job("j2", "Boiler service")},
                             {session("s1", "Fire drill", today, 540)});
    QSignalSpy details(intents, &WorkspaceIntents::openJob);
    // The dialog takes its state from this property of the page, so it has to be set before Ctrl+K
    // opens it.
    page->setProperty("state", QVariant::fromValue(&state));
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    QQuickItem* caption = nullptr;
    // The single equals sign is meant: it keeps the item found, and the wait ends once that is not
    // null.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (caption = find("globalSearchCaption")); }));
    BRELT_WAIT_EQ(caption->property("text").toString(), QStringLiteral("QUICK ACTIONS"));
    waitForTheField();

    // Outer blanks and case must not matter. Only Fire job check contains the word, so the caption
    // counts one result.
    type(QStringLiteral(" JOB "));
    // The search runs once typing pauses.
    ASSERT_TRUE(QTest::qWaitFor([&] { return caption->property("text").toString() == "1 RESULT"; }, 2000));
    ASSERT_NE(find("searchRow-Fire job check"), nullptr);

    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(pages(), QVariantList{WorkspacePage::Jobs}) << "the Jobs page shows at once";
    // This has to be checked before the next wait, during which the pause runs out and the signal
    // arrives.
    EXPECT_EQ(details.size(), 0) << "the details wait for the pause";
    ASSERT_TRUE(QTest::qWaitFor([&] { return details.size() == 1; }, 1000));
    EXPECT_EQ(details.first().at(0).toString(), QStringLiteral("j1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("globalSearchCaption") == nullptr; }));
}

// Enter pressed before the pause acts on everything typed so far, not on the rows of an
// earlier keystroke.
TEST_F(PageWindow, EnterRightAfterTypingOpensTheMatchOfTheWholeQuery) {
    pages_test::setWorkspace(state, {job("j1", "Fire door"), job("j2", "Fire hose")}, {});
    QSignalSpy details(intents, &WorkspaceIntents::openJob);
    QMetaObject::invokeMethod(page, "openSearch", Q_ARG(QVariant, QVariant::fromValue(&state)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("globalSearchCaption") != nullptr; }));
    waitForTheField();
    type(QStringLiteral("fire"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return find("globalSearchCaption")->property("text") == "2 RESULTS"; }));
    // The rows on screen still belong to fire and hold both jobs. The whole query, fire h, matches
    // just Fire hose, so getting j2 shows that Enter did not act on the old rows.
    type(QStringLiteral(" h"));
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return details.size() == 1; }, 2000));
    EXPECT_EQ(details.first().at(0).toString(), QStringLiteral("j2"));
}

TEST_F(PageWindow, SearchWithoutMatchesShowsTheEmptyState) {
    pages_test::setReduceMotion(state, true);
    QMetaObject::invokeMethod(page, "openSearch", Q_ARG(QVariant, QVariant::fromValue(&state)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("globalSearchCaption") != nullptr; }));
    waitForTheField();
    type(QStringLiteral("zzz"));
    // The caption changes only after the typing pause and the search, hence the wait of up to two
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return find("globalSearchCaption")->property("text").toString() == "0 RESULTS"; }, 2000));
    EXPECT_TRUE(find("globalSearchEmpty")->isVisible());
    // Enter with no results does nothing; Escape closes without an action.
    QTest::keyClick(&window, Qt::Key_Return);
    QTest::keyClick(&window, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("globalSearchCaption") == nullptr; }));
    // No page switch was recorded, neither for Enter nor for Escape.
    EXPECT_TRUE(pages().isEmpty());
}

TEST_F(PageWindow, BellPanelMarksEverythingRead) {
    // The panel works from the real clock, so the records are placed on the current day; a fixed
    // date would drop out of the week it covers. The sessions count as unread at any hour, since
    // those of today stay listed after they begin.
    const RecordTime today = startOfToday();
    pages_test::setWorkspace(state, {job("j1", "Hose reel", today)},
                             {session("s1", "Drill", today, 600), session("s2", "Audit", today, 700)});
    QMetaObject::invokeMethod(page, "openNotifications", Q_ARG(QVariant, QVariant::fromValue(&state)));
    QQuickItem* unread = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (unread = find("notificationUnreadText")); }));
    BRELT_WAIT_EQ(unread->property("text").toString(), QStringLiteral("3 unread updates"));
    QQuickItem* markAll = find("markAllRead");
    ASSERT_NE(markAll, nullptr);
    ASSERT_TRUE(markAll->isVisible());
    click(markAll);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return unread->property("text").toString() == "You are all caught up"; }));
    EXPECT_FALSE(markAll->isVisible());
    // The ids are stored in the order of the list, newest first: s2 at 11:40, s1 at 10:00, then
    // the job due at midnight.
    EXPECT_EQ(state.readNotificationIds(), (QStringList{"schedule:s2", "schedule:s1", "job:j1"}));
    EXPECT_NE(find("notificationList"), nullptr);
    // The dot may be gone or merely hidden, and the check accepts both.
    EXPECT_FALSE(find("unreadDot") && find("unreadDot")->isVisible());
}

TEST_F(PageWindow, OpeningAJobNotificationMarksItAndSwitchesToJobs) {
    const RecordTime today = startOfToday();
    pages_test::setWorkspace(state, {job("j1", "Hose reel", today)}, {});
    pages_test::setReduceMotion(state, true);
    QSignalSpy details(intents, &WorkspaceIntents::openJob);
    QMetaObject::invokeMethod(page, "openNotifications", Q_ARG(QVariant, QVariant::fromValue(&state)));
    QQuickItem* row = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (row = find("notification-job:j1")); }));
    click(row);
    // These checks follow the click without a wait. That works because reduce motion removes the
    // pause before the details open.
    EXPECT_EQ(state.readNotificationIds(), QStringList{"job:j1"});
    EXPECT_EQ(pages(), QVariantList{WorkspacePage::Jobs});
    EXPECT_EQ(details.size(), 1) << "with reduce motion the details open at once";
}

}  // namespace

#include "documents/save_file_dialog.h"
#include "documents/word_document_export.h"

namespace {

// Takes the place of the save dialog and keeps the bytes it is handed, so the test can read the
// export without a file on disk.
class KeepBytes : public SaveFileDialog {
public:
    QByteArray bytes;
    QCoro::Task<std::optional<QString>> save(Request request) override {
        bytes = request.bytes;
        co_return std::nullopt;  // the user cancels the location: nothing is written
    }
};

TEST_F(PageWindow, ReportsPageShowsTheFiguresAndExportsTheReport) {
    const RecordTime today = startOfToday();
    // The job due yesterday is open and overdue and the other is archived, which gives 1 still
    // open, 50% complete and 1 overdue. The session lasts 135 minutes, shown as 2h 15m.
    pages_test::setWorkspace(
        state,
        {job("1", "Fire door", today - std::chrono::hours(24)), job("2", "Hose", std::nullopt, "archived")},
        {session("s", "Drill", today, 540, 135)});
    auto* reports =
        qobject_cast<QQuickItem*>(qml.create("InsightsScreen", {{"state", QVariant::fromValue(&state)}}));
    ASSERT_NE(reports, nullptr);
    reports->setParentItem(page);
    reports->setSize(QSizeF(1000, 800));
    QQuickItem* planned = nullptr;
    // The tile can exist before its value does, so the wait covers both before the text is read.
    BRELT_WAIT_UNTIL((planned = find("metric-Planned this week")) && findItem(planned, "metricValue"));
    BRELT_WAIT_EQ(findItem(planned, "metricValue")->property("text").toString(), QStringLiteral("2h 15m"));
    EXPECT_EQ(findItem(find("metric-Jobs completed"), "metricDetail")->property("text").toString(),
              QStringLiteral("1 still open · 50% complete"));
    EXPECT_EQ(find("attentionTitle")->property("text").toString(), QStringLiteral("1 overdue Job"));
    // The tile takes a third of what remains of the view's width: (1000 - 32 - 24) / 3 is about
    // 314.7, allowed to be off by half a unit.
    EXPECT_NEAR(find("metric-Team spaces")->width(), (1000 - 32 - 24) / 3.0, 0.5);

    KeepBytes dialog;
    // Has to be in place before the export is chosen, or the real save dialog would be asked.
    SaveFileDialog::setForTesting(&dialog);
    click(find("exportReport"));
    QQuickItem* choose = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (choose = find("wordExportChoose")); }));
    click(choose);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.bytes.isEmpty(); }));
    const QString html = QString::fromUtf8(dialog.bytes);
    EXPECT_TRUE(html.contains("<title>Brelt progress report</title>"));
    EXPECT_TRUE(html.contains("<h2>Work summary</h2>"));
    // The text ends at Due because the date after it changes with the day of the run.
    EXPECT_TRUE(html.contains("• <strong>Fire door</strong> — Due "));
    // The dialog is a local object, so the pointer to it must not be kept beyond this test.
    SaveFileDialog::setForTesting(nullptr);
    reports->setParentItem(nullptr);
}

TEST_F(PageWindow, DashboardShowsTheDayAndHandsAQuestionToTheAssistant) {
    const RecordTime today = startOfToday();
    pages_test::setWorkspace(state, {job("j1", "Fire door", today + std::chrono::hours(23))},
                             {session("s1", "Drill", today, 0, 1440)});  // all day, its last minute too
    pages_test::setReduceMotion(state, true);
    auto* home = showHome();
    ASSERT_NE(home, nullptr);
    BRELT_WAIT_UNTIL(find("dashboard-greeting") && find("dashboard-job-j1") && find("dashboard-session-s1"));
    // The middle of the greeting is left open, so the check holds at any hour.
    EXPECT_TRUE(find("dashboard-greeting")->property("text").toString().startsWith("Good "));
    EXPECT_TRUE(find("dashboard-greeting")->property("text").toString().endsWith(", Local"));
    EXPECT_NE(find("dashboard-job-j1"), nullptr);
    EXPECT_NE(find("dashboard-session-s1"), nullptr);
    // The session runs from minute 0 to minute 1440, so the present time lies within it whenever
    // the test runs.
    EXPECT_TRUE(find("nowMarker")->isVisible());

    QQuickItem* send = find("dashboard-assistant-send");
    EXPECT_FALSE(send->isEnabled());
    find("dashboard-assistant-input")->forceActiveFocus();
    type(QStringLiteral("   "));
    EXPECT_FALSE(send->isEnabled());
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_TRUE(pages().isEmpty()) << "a blank question does nothing";
    // The three blanks are still in the field, so this question is sent with blanks in front of
    // it. Sending is possible as soon as something other than blanks is there.
    type(QStringLiteral("what is due"));
    EXPECT_TRUE(send->isEnabled());
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(pages(), QVariantList{WorkspacePage::Assistant});
    // The field is emptied once the question is handed over, so it cannot be sent twice by a
    // second Enter.
    EXPECT_EQ(find("dashboard-assistant-input")->property("text").toString(), QString());
    home->setParentItem(nullptr);
}

// A day with hundreds of jobs due lists them all, but builds only the rows near the part of
// the page on screen; scrolling down builds the rows it reaches, down to the last.
TEST_F(PageWindow, TheTodayCardBuildsOnlyTheRowsNearTheScreen) {
    const RecordTime today = startOfToday();
    // Titles are padded to three digits, from Inspection 000 to Inspection 299, so sorting them as
    // text gives the same order as their numbers and j299 comes last.
    QList<JobItem> jobs;
    for (int i = 0; i < 300; ++i)
        jobs << job(QStringLiteral("j%1").arg(i), QStringLiteral("Inspection %1").arg(i, 3, 10, QChar('0')),
                    today);
    pages_test::setWorkspace(state, jobs, {});
    pages_test::setReduceMotion(state, true);
    auto* home = showHome();
    ASSERT_NE(home, nullptr);
    BRELT_WAIT_UNTIL(find("dashboard-job-j0"));
    // Counts visible rows only, so rows that are hidden but still exist are left out. The type is
    // spelled out as std::function because the lambda calls itself, which it could not do through
    // auto.
    const std::function<int(QQuickItem*)> built = [&](QQuickItem* item) {
        int n = item->isVisible() && item->objectName().startsWith(QLatin1String("dashboard-job-")) ? 1 : 0;
        for (QQuickItem* child : item->childItems()) n += built(child);
        return n;
    };
    auto* flick = find("dashboard-scroll");
    ASSERT_NE(flick, nullptr);
    // Every row is listed by the card once its slices are in; few of them are built.
    auto* dashboard = home->findChild<HomeScreenModel*>();
    ASSERT_NE(dashboard, nullptr);
    BRELT_WAIT_EQ(dashboard->shownJobs()->count(), 300);
    // The height of the content has to reflect the long list before rows are counted, or a low
    // count would prove nothing.
    BRELT_WAIT_UNTIL(flick->property("contentHeight").toDouble() > 4 * flick->height());
    // More than 5 rows shows that the visible part is filled, and fewer than 100 of 300 that the
    // rest is not built. The exact number depends on the height of a row and of the window.
    const int first = built(home);
    EXPECT_GT(first, 5);
    EXPECT_LT(first, 100);
    EXPECT_EQ(find("dashboard-job-j299"), nullptr);

    // The content height can change while rows are built, so each poll works out the end again and
    // scrolls there. The lower bound of 0 covers content that is shorter than the view.
    const auto toTheEnd = [&] {
        flick->setProperty("contentY",
                           std::max(0.0, flick->property("contentHeight").toDouble() - flick->height()));
        return find("dashboard-job-j299") != nullptr;
    };
    BRELT_WAIT_UNTIL(toTheEnd());
    BRELT_WAIT_UNTIL(find("dashboard-job-j0") == nullptr);  // rows far above are let go
    EXPECT_LT(built(home), 100);
    home->setParentItem(nullptr);
}

TEST_F(PageWindow, DashboardRowsAreUpdatedInPlace) {
    const RecordTime today = startOfToday();
    pages_test::setWorkspace(state, {job("j1", "Fire door", today), job("j2", "Hose reel", today)}, {});
    pages_test::setReduceMotion(state, true);
    auto* home = showHome();
    ASSERT_NE(home, nullptr);
    BRELT_WAIT_UNTIL(find("dashboard-job-j2"));
    // The item is remembered here so that it can be compared with the one found after the edit.
    QQuickItem* row = find("dashboard-job-j2");
    ASSERT_NE(row, nullptr);
    // A new title keeps the row's delegate and shows in it; a job that is no longer due
    // today takes only its own row away.
    QList<JobItem> edited = state.jobs();
    // The list was seeded as j1, j2, so index 1 is the job that gets the new title and index 0 the
    // one that moves away.
    edited[1].title = QStringLiteral("Hose reel, east stair");
    // 48 hours after today's midnight is the day after tomorrow, so j1 leaves the card.
    edited[0].dueDate = today + std::chrono::hours(48);
    pages_test::editJobs(state, edited);
    BRELT_WAIT_UNTIL(find("dashboard-job-j2") &&
                     find("dashboard-job-j2")->property("title").toString() == u"Hose reel, east stair");
    // Comparing the pointers is what shows that the row was kept, since a rebuilt one would have
    // the same name and title.
    EXPECT_EQ(find("dashboard-job-j2"), row);
    EXPECT_EQ(row->property("title").toString(), QStringLiteral("Hose reel, east stair"));
    // The row for j1 may go later than the new title arrives, so it has a wait of its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return find("dashboard-job-j1") == nullptr; }));
    home->setParentItem(nullptr);
}

}  // namespace

#include "shell/page_models.h"

namespace {

TEST(GlobalSearchModelRows, HeadingsCountTheirGroupAndSubtitlesAreWrittenOnDemand) {
    PellivaneState state;
    const RecordTime day = RecordTime::fromLocal(2026, 3, 3);
    pages_test::setWorkspace(state, {job("j1", "Fire door", day), job("j2", "fire hose")},
                             {session("s1", "Fire drill", day, 540)});
    GlobalSearchModel model;
    model.setState(&state);
    // Without a query the model lists the five quick actions instead of results.
    EXPECT_EQ(model.caption(), QStringLiteral("QUICK ACTIONS"));
    EXPECT_EQ(model.count(), 5);
    // Keystrokes in a burst cost one search, once they pause.
    QSignalSpy reruns(&model, &GlobalSearchModel::resultsChanged);
    for (const char* typed : {"f", "fi", "fir", "fire"}) model.setQuery(QString::fromLatin1(typed));
    // The loop above does not return to the event loop, so no search can have finished yet and the
    // quick actions are still listed.
    EXPECT_EQ(reruns.size(), 0);
    EXPECT_EQ(model.count(), 5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reruns.size() == 1; }, 2000));
    // No second search is due or running: the burst cost one.
    ASSERT_TRUE(globalSearchThread()->waitForDone(5000));
    // The thread may have finished while its result still sits in the event queue. Running the
    // queue first makes sure a second search would show up in the count below.
    brelt::test::processEvents();
    EXPECT_TRUE(model.isSettled());
    EXPECT_EQ(reruns.size(), 1);
    ASSERT_EQ(model.count(), 3);
    // From here on this lambda hides the date builder of the same name.
    const auto at = [&](int row, int role) { return model.data(model.index(row), role).toString(); };
    // The heading stands on the first row of a group with the size of the whole group; the other
    // rows return an empty text. Rows 0 and 1 are the two jobs and row 2 is the session.
    EXPECT_EQ(at(0, GlobalSearchModel::HeadingRole), QStringLiteral("Jobs (2)"));
    EXPECT_EQ(at(1, GlobalSearchModel::HeadingRole), QString());
    EXPECT_EQ(at(2, GlobalSearchModel::HeadingRole), QStringLiteral("Schedules (1)"));
    EXPECT_EQ(at(0, GlobalSearchModel::SubtitleRole),
              QStringLiteral("Ready to begin · Personal · Due Tue 3 Mar"));
    EXPECT_EQ(at(2, GlobalSearchModel::SubtitleRole), QStringLiteral("Tue 3 Mar · 9:00 AM"));
    // A change of the workspace reruns the search after the pause, or at once when asked
    // (Enter acts on what was typed last, once its rows are in).
    pages_test::setWorkspace(state, {}, {});
    // The workspace is already empty, yet the old three rows stay until the new search is done.
    EXPECT_EQ(model.count(), 3);
    // False means that the rows for the current query are not in yet, so the caller has to wait
    // for the model to settle.
    EXPECT_FALSE(model.flush());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.isSettled(); }, 2000));
    EXPECT_EQ(model.caption(), QStringLiteral("0 RESULTS"));
    // The query is set before the job exists, so finding it shows that the search used the
    // workspace as it was after both changes.
    model.setQuery(QStringLiteral("hose"));
    pages_test::setWorkspace(state, {job("j3", "Hose reel")}, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.count() == 1; }, 2000));
    EXPECT_EQ(model.caption(), QStringLiteral("1 RESULT"));
}

}  // namespace
