// The Assistant page loaded offscreen from the real QML over a seeded state; any QML warning
// fails the test.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QFile>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "assistant/assistant_screen_state.h"
#include "assistant/assistant_state.h"
#include "shell/workspace_intents.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/open_file_dialog_double.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "support/view_test.h"

#include <boost/json.hpp>

using brelt::test::ViewWindow;
namespace json = boost::json;

namespace {

// Makes one stored message. The fixed time is what the Activity tab later shows as "Wed 4 Mar ·
// 2:05 PM".
json::object chat(const char* id, const char* role, const char* body, json::object extra = {}) {
    json::object m{
        {"id", id}, {"role", role}, {"model", ""}, {"body", body}, {"sentAt", "2026-03-04T14:05:00.000"}};
    // Assigning by key adds a new field or replaces a default, so a test can override any of the
    // fields above.
    for (const auto& item : extra) m[item.key()] = item.value();
    return m;
}

json::object job(const char* id, const char* title) {
    return json::object{{"id", id}, {"title", title}, {"status", "active"}, {"origin", "self"}};
}

// Holds the state, the loaded page and its window for one test. A test seeds the state, calls
// open() and then works through the window by object names; page and intents are null until open()
// has run.
class AssistantScreenView : public ::testing::Test {
protected:
    void SetUp() override {
        // The state has to finish initialising before anything is seeded. Each test then starts in
        // offline mode with reduced motion.
        brelt::test::await(state.initialise());
        StateSeed::setProfile(state, "Morgan Reyes", "morgan@northfield.example");
        StateSeed::load(state, {{"reduceMotion", true}, {"assistantPreference", "offline"}});
    }
    void TearDown() override {
        // The window goes first, while the state and the QML harness it was built on still exist.
        // The clock is static, so one set by a test would stay in force for the tests after it; an
        // empty function clears it.
        window.reset();
        AssistantScreenState::setClock({});
    }
    // The size is a parameter because the layout depends on the width. The function returns void,
    // as the ASSERT macros in it require.
    void open(int width = 1280, int height = 860) {
        screen = qobject_cast<QQuickItem*>(
            qml.create("AssistantScreen", {{"state", QVariant::fromValue(&state)}}));
        ASSERT_NE(screen, nullptr) << qml.warnings().join('\n').toStdString();
        window = std::make_unique<ViewWindow>(screen, width, height);
        // The page's state object is created inside the QML, so it is looked up in the loaded tree
        // rather than passed in.
        page = screen->findChild<AssistantScreenState*>();
        ASSERT_NE(page, nullptr);
        intents = WorkspaceIntents::of(screen);
        ASSERT_NE(intents, nullptr);
    }
    AssistantState& assistant() { return state.assistantState(); }
    QString text(const QString& name) const { return window->text(name); }
    QString barText() const { return window->property("assistantMessageBar", "text").toString(); }
    // Seeds a conversation whose last answer previews deleting the job j1 and waits for a yes.
    void seedPendingDelete() {
        // The pending action names the job by id, while the message names it by title for the
        // reader. Calling this again brings back a job that an earlier confirmation removed.
        StateSeed::load(
            state, {{"jobs", json::array{job("j1", "Ladder check"), job("j2", "Fire drill")}},
                    {"assistant", json::array{chat("u1", "user", "Remove the ladder check"),
                                              chat("a1", "assistant",
                                                   "I will delete **Ladder check**. Reply yes or no.")}},
                    {"assistantPendingAction",
                     json::object{{"name", "delete_job"}, {"arguments", json::object{{"job_id", "j1"}}}}}});
    }
    bool hasJob(const QString& id) const {
        return std::any_of(state.jobs().cbegin(), state.jobs().cend(),
                           [&](const JobItem& j) { return j.id == id; });
    }

    brelt::test::QmlHarness qml;
    PellivaneState state;
    QQuickItem* screen = nullptr;
    AssistantScreenState* page = nullptr;
    WorkspaceIntents* intents = nullptr;
    std::unique_ptr<ViewWindow> window;
};

TEST_F(AssistantScreenView, ATurnTypedInTheComposerIsAnsweredByTheOfflineAssistant) {
    open();
    // Checks the model's signals against its contents at each change while the turn runs, and
    // aborts the test on a mismatch.
    QAbstractItemModelTester tester(page->messages(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Counts are taken first and compared as differences, so the test does not depend on what the
    // state starts with.
    const qsizetype before = assistant().assistantMessages().size();
    const qsizetype jobsBefore = state.jobs().size();

    // Shift+Enter breaks the line; Enter sends and is never typed.
    window->typeInto("assistant-composer-field", "Create a job called Scaffold inspection");
    window->key(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(page->messageText(), QString("Create a job called Scaffold inspection\n"));
    // Removes the line break again, so the message that is sent equals the typed text.
    window->key(Qt::Key_Backspace);
    window->key(Qt::Key_Return);
    // Not being busy is not enough, since that is also true before the turn has begun. Two more
    // messages, the question and its reply, show that it has run.
    BRELT_WAIT_UNTIL(!assistant().assistantBusy() && assistant().assistantMessages().size() >= before + 2);
    EXPECT_EQ(text("assistant-composer-field"), QString());

    const AssistantChatMessage& reply = assistant().assistantMessages().last();
    // The old count is the index of the first new message, which is the question.
    EXPECT_EQ(assistant().assistantMessages().at(before).body,
              QString("Create a job called Scaffold inspection"));
    EXPECT_TRUE(reply.body.startsWith("Plan updated")) << reply.body.toStdString();
    EXPECT_EQ(state.jobs().size(), jobsBefore + 1);
    // The reply's row shows who answered and its text, the person's bubble its time.
    EXPECT_EQ(text("assistant-model-label-" + reply.id), QString("Brelt local"));
    const QString body = window->property("assistant-message-body-" + reply.id, "text").toString();
    EXPECT_NE(body.indexOf("Plan updated"), -1);
    // The time depends on when the test runs, so its length is checked instead: five characters,
    // as in 14:05.
    EXPECT_EQ(text("assistant-message-time-" + assistant().assistantMessages().at(before).id).size(), 5);
}

TEST_F(AssistantScreenView, OfflineAttachingSaysSoAndOnlineTheNoticeAndTheLimitsHold) {
    // Takes the place of the system's file dialog: it records each request and hands out the
    // prepared answers. It has to exist before the first click that could open a dialog.
    brelt::test::OpenFileDialogDouble chooser;
    open();
    window->click("assistant-add-images");
    BRELT_WAIT_EQ(barText(), QString("Switch to Online AI to attach images and documents."));
    // Offline, the click is turned down before a dialog is asked for.
    EXPECT_TRUE(chooser.requests.isEmpty());

    QTemporaryDir dir;
    // These are real files on disk, because here the page reads them itself. Seven of them go past
    // the limit of five.
    QStringList seven;
    for (int i = 1; i <= 7; ++i) {
        seven << dir.filePath(QStringLiteral("sheet%1.csv").arg(i));
        QFile file(seven.last());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("a,b\n1,2\n");
    }
    // One answer for one dialog, holding all seven paths.
    chooser.answers = {seven};
    window->click("assistant-mode-online");
    // "gpt" is the stored value behind the Online button. The next click has to wait for it, or it
    // would still meet the offline refusal.
    BRELT_WAIT_EQ(page->preference(), QString("gpt"));

    // The first-use notice, ticked: the chooser opens for documents, five files go in.
    window->click("assistant-add-files");
    BRELT_WAIT_EQ(text("assistant-upload-notice-title"), QString("Choose files for Online AI"));
    // The tick takes effect together with the choice: afterwards the state remembers that the
    // notice was dismissed.
    window->click("assistant-upload-notice-dont-show");
    window->click("assistant-upload-notice-choose");
    BRELT_WAIT_EQ(page->pendingCount(), 5);
    // One request proves that the notice led to a single dialog, and makes the index below valid.
    ASSERT_EQ(chooser.requests.size(), 1);
    EXPECT_EQ(chooser.requests[0].title, QString("Attach documents for Brelt to read"));
    EXPECT_TRUE(chooser.requests[0].multiple);
    EXPECT_TRUE(chooser.requests[0].extensions.contains("xlsx"));
    EXPECT_TRUE(assistant().assistantUploadNoticeDismissed());
    BRELT_WAIT_EQ(barText(), QString("Only the first 5 files were added."));
    EXPECT_EQ(text("assistant-pending-note"),
              QString("Brelt will read these files with your next Online AI message."));
    EXPECT_EQ(window->property("assistant-composer-field", "placeholderText").toString(),
              QString("Ask something about the attached files…"));

    // Five pending: refused before any dialog; one removed leaves four.
    window->click("assistant-add-images");
    BRELT_WAIT_EQ(barText(), QString("You can attach up to 5 files at once."));
    // Still the one request from before, so the full list was noticed without opening a second
    // dialog.
    EXPECT_EQ(chooser.requests.size(), 1);
    // Pending files are removed by position, so index 0 is sheet1.csv.
    window->click("assistant-pending-remove-0");
    BRELT_WAIT_EQ(page->pendingCount(), 4);
    window->waitGone("assistant-pending-sheet1.csv");
}

TEST_F(AssistantScreenView, APendingChangeIsConfirmedFromTheMessageOrFromTheActivityTab) {
    // Seeded before the page loads, so the confirm button has to be there from the start.
    seedPendingDelete();
    open();
    // The draft is there to show what the buttons do to it: confirming from the message clears it,
    // and answering from the Activity tab does not.
    window->typeInto("assistant-composer-field", "draft that was typed");
    EXPECT_EQ(window->need("assistant-confirm-changes")->isEnabled(), true);
    window->click("assistant-confirm-changes");
    // The job disappears during the turn, so the test also waits for the turn to end before
    // reading its last message.
    BRELT_WAIT_UNTIL(!hasJob("j1") && !assistant().assistantBusy());
    EXPECT_FALSE(assistant().assistantPendingAction().has_value());
    // The buttons discard the composer's text and are gone with the pending change.
    EXPECT_EQ(page->messageText(), QString());
    window->waitGone("assistant-confirm-changes");
    EXPECT_EQ(assistant().assistantMessages().last().confirmationTitle, QString("Job removed"));

    // The same change waiting again, answered from the Activity tab: the composer stays.
    seedPendingDelete();
    // The state was reseeded under the open page, so the tab has to follow the change without a
    // reload. waitingText holds the raw Markdown, and the item on screen holds its rendered form.
    window->click("assistant-tab-activity");
    BRELT_WAIT_EQ(page->waitingText(), QString("I will delete **Ladder check**. Reply yes or no."));
    // The preview shows as the message view shows it: bold, not asterisks.
    EXPECT_NE(window->need("assistant-activity-waiting-text")
                  ->property("text")
                  .toString()
                  .indexOf("Ladder check</"),
              -1);
    page->setMessageText("keep me");
    window->click("assistant-cancel-action");
    // Cancelling ends the pending action just as confirming does, so the job's survival is what
    // tells the two apart.
    BRELT_WAIT_UNTIL(!assistant().assistantPendingAction().has_value() && !assistant().assistantBusy());
    EXPECT_TRUE(hasJob("j1"));
    EXPECT_EQ(page->messageText(), QString("keep me"));
    window->waitGone("assistant-activity-waiting");
}

TEST_F(AssistantScreenView, CompletedChangesOpenTheirRecordsOrSayTheyAreGone) {
    // The job tj1 exists inside the team alone, so opening it below proves that team jobs are
    // searched too.
    const json::object team{{"id", "team-1"},           {"name", "Site crew"},
                            {"description", ""},        {"ownerEmail", "morgan@northfield.example"},
                            {"members", json::array{}}, {"jobs", json::array{job("tj1", "Team audit")}}};
    // The first message has one record for each case: "gone" matches no job, tj1 exists, and the
    // third was deleted. The second message has no confirmation title, and its record has no
    // change.
    StateSeed::load(
        state,
        {{"teams", json::array{team}},
         {"assistant",
          json::array{
              chat("done", "assistant", "Done.",
                   json::object{{"confirmationTitle", "Job created"},
                                {"activityRecords", json::array{json::object{{"kind", "job"},
                                                                             {"id", "gone"},
                                                                             {"title", "Old"},
                                                                             {"change", "Created"}},
                                                                json::object{{"kind", "job"},
                                                                             {"id", "tj1"},
                                                                             {"title", "Team audit"},
                                                                             {"change", "Updated"}},
                                                                json::object{{"kind", "schedule"},
                                                                             {"id", "s9"},
                                                                             {"title", "Walk"},
                                                                             {"change", "Deleted"}}}}}),
              chat("local", "assistant", "Plan updated\nMoved.",
                   json::object{{"activityRecords",
                                 json::array{json::object{
                                     {"kind", "team"}, {"id", "team-1"}, {"title", "Site crew"}}}}})}}});
    open();
    window->click("assistant-tab-activity");
    // Latest first; an offline change without a title reads "Workspace updated".
    EXPECT_EQ(text("assistant-completed-title-local"), QString("Workspace updated"));
    // A record without a change reads "Updated".
    EXPECT_EQ(text("assistant-record-subtitle-local-0"), QString("Updated · team"));
    EXPECT_EQ(text("assistant-completed-when-done"), QString("Wed 4 Mar · 2:05 PM"));
    // A deleted record has nothing to open, so its button is hidden.
    EXPECT_EQ(window->find("assistant-record-open-done-2")->isVisible(), false);

    // The page does not navigate itself but sends an intent with the record's id. The spies catch
    // these, so no shell is needed.
    QSignalSpy jobs(intents, &WorkspaceIntents::openJob);
    QSignalSpy teams(intents, &WorkspaceIntents::openTeam);
    window->click("assistant-record-open-done-0");
    BRELT_WAIT_EQ(barText(), QString("This record is no longer available."));
    // Checked after the message has appeared, when the click has been handled: a missing record
    // sends no intent.
    EXPECT_EQ(jobs.count(), 0);
    window->click("assistant-record-open-done-1");
    BRELT_WAIT_EQ(jobs.count(), 1);
    EXPECT_EQ(jobs.at(0).at(0).toString(), QString("tj1"));
    window->click("assistant-record-open-local-0");
    BRELT_WAIT_EQ(teams.count(), 1);
    // Opening a team also selects it in the state; the seeded team is the first, at index 0.
    EXPECT_EQ(state.selectedTeamIndex(), 0);
}

TEST_F(AssistantScreenView, TheDirectoryGroupsSearchesShowsMoreAndAsksBeforeDeleting) {
    // Grouping and times depend on today's date, so the clock is fixed before the page loads.
    AssistantScreenState::setClock([] { return RecordTime::fromLocal(2026, 3, 9, 18, 0); });
    json::array conversations{json::object{{"id", "c-today"},
                                           {"title", "Site Visit Plan"},
                                           {"createdAt", "2026-03-09T00:07:00.000"},
                                           {"updatedAt", "2026-03-09T00:07:00.000"},
                                           {"messages", json::array{}}}};
    // Single digits keep the pasted dates valid, from 1 to 6 March. They are seeded oldest first,
    // while the directory lists the newest first, so the sixth place, hidden behind "Show more",
    // falls to c-old-1.
    for (int i = 1; i <= 6; ++i)
        conversations.push_back(json::object{{"id", "c-old-" + std::to_string(i)},
                                             {"title", "Older " + std::to_string(i)},
                                             {"createdAt", "2026-03-0" + std::to_string(i) + "T10:00:00.000"},
                                             {"updatedAt", "2026-03-0" + std::to_string(i) + "T10:00:00.000"},
                                             {"messages", json::array{}}});
    StateSeed::load(
        state, {{"assistantConversations", conversations}, {"selectedAssistantConversationId", "c-today"}});
    open();
    // Watches the directory's model through expanding, searching and deleting, and aborts on an
    // inconsistent change.
    QAbstractItemModelTester tester(page->directory(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(text("assistant-history-time-c-today"), QString("12:07"));
    EXPECT_EQ(text("assistant-history-time-c-old-5"), QString("5 Mar"));
    EXPECT_EQ(text("assistant-history-more"), QString("Show more"));
    EXPECT_EQ(window->find("assistant-history-row-c-old-1"), nullptr);
    window->click("assistant-history-more");
    BRELT_WAIT_EQ(text("assistant-history-more"), QString("Show less"));
    window->need("assistant-history-row-c-old-1");

    window->typeInto("assistant-history-search", "nothing like it");
    window->need("assistant-history-empty");
    // Clears the search so that the rows are back for the clicks below.
    page->setSearchText(QString());

    // A right-click asks first; Cancel keeps the conversation, Delete removes it.
    const auto rightClick = [&](const QString& name) {
        QQuickItem* row = window->need(name);
        QTest::mouseClick(window->window(), Qt::RightButton, {},
                          row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    };
    rightClick("assistant-history-row-c-old-6");
    BRELT_WAIT_EQ(text("assistant-question-text"), QString("“Older 6” will be removed from this device."));
    window->click("assistant-question-no");
    // The question has to be closed completely, or the next right-click could land on it instead
    // of on the row.
    window->waitPopupsClosed();
    // One conversation of today and six older ones: cancelling removed none.
    EXPECT_EQ(assistant().assistantConversations().size(), 7);
    rightClick("assistant-history-row-c-old-6");
    window->click("assistant-question-yes");
    BRELT_WAIT_EQ(assistant().assistantConversations().size(), 6);
}

TEST_F(AssistantScreenView, RepliesShowImagesOnlyWhenAskedAndTheContextPanelFollowsTheWidth) {
    // One image is http and the other https, and the review gives the context panel a person and a
    // title to show.
    StateSeed::load(
        state, {{"assistant",
                 json::array{chat("img", "assistant",
                                  "See ![floor plan](http://plans.example/a.png) and "
                                  "![](https://plans.example/b.png)",
                                  json::object{{"reviewData", json::object{{"kind", "job"},
                                                                           {"title", "Fire drill"},
                                                                           {"deadline", "2025-11-02"},
                                                                           {"assignee", "Sam Carter"}}}})}}});
    // One pixel narrower than the width at which the context panel appears.
    open(1039, 800);
    const QString body = window->property("assistant-message-body-img", "text").toString();
    EXPECT_NE(body.indexOf("floor plan"), -1);
    EXPECT_EQ(body.indexOf("<img"), -1);
    // The https image gets the one load button, numbered among the loadable images and not by its
    // place in the text, so it is 0. The http image leaves just its alt text.
    window->need("assistant-load-image-img-0");
    EXPECT_EQ(window->find("assistant-load-image-img-1"), nullptr);
    EXPECT_EQ(text("assistant-review-title"), QString("Fire drill"));
    // Review values are numbered in ranked order: the assignee is 0 and the deadline is 1,
    // although the deadline was seeded first.
    EXPECT_EQ(text("assistant-review-value-1"), QString("2 November 2025"));

    EXPECT_EQ(window->find("assistant-context")->isVisible(), false);
    window->resize(1040, 800);
    window->need("assistant-context");
    // No team is selected in this state, so the panel says so. The person comes from the review's
    // assignee and the reference from its title.
    EXPECT_EQ(text("assistant-context-team"), QString("No team selected"));
    EXPECT_EQ(text("assistant-context-people"), QString("Sam Carter"));
    EXPECT_EQ(text("assistant-context-reference"), QString("Fire drill"));
    EXPECT_DOUBLE_EQ(window->need("assistant-directory")->width(), 279);
    // The directory is 279 wide at 1040 and narrows to 248 at 849. The wait allows the layout time
    // to follow the new size.
    window->resize(849, 800);
    BRELT_WAIT_EQ(window->need("assistant-directory")->width(), 248.0);
}

}  // namespace

TEST_F(AssistantScreenView, ALongConversationShowsEveryMessageRenderedTheOlderOnesFromAWorker) {
    json::array messages;
    std::vector<std::string> ids, bodies;
    // Each body has both emphasis and a raw tag. Asterisks left in a row's HTML mean that it is
    // not rendered yet, and an escaped tag shows that it is shown as text.
    for (int i = 0; i < 40; ++i) {
        ids.push_back("m" + std::to_string(i));
        bodies.push_back("Block **" + std::to_string(i) + "** <done>");
    }
    // Even numbers are the user's messages and odd ones the assistant's, so the latest, m39, is a
    // reply.
    for (int i = 0; i < 40; ++i)
        messages.push_back(chat(ids[i].c_str(), i % 2 ? "assistant" : "user", bodies[i].c_str()));
    StateSeed::load(state, {{"assistant", messages}});
    open();
    RowModel* rows = page->messages();
    QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::Warning);
    // Finds the row by id on each call, so it reads the current value wherever the row stands. The
    // local pointer named rows does not hide the namespace, because a name before "::" is looked
    // up among namespaces and types.
    const auto html = [&](const std::string& id) {
        return rows->value(rows->indexOf(QString::fromStdString(id)), rows::AssistantMessageHtml).toString();
    };
    // The latest message is rendered at once: its emphasis is markup, its raw HTML stays text.
    EXPECT_FALSE(html("m39").contains(u"**"));
    EXPECT_TRUE(html("m39").contains(u"&lt;done&gt;"));
    // The older ones follow, each rendered the same way, and their raw HTML is never markup.
    for (const std::string& id : ids) {
        // Checked before the wait, so a row that the worker has not reached yet must already have
        // its tag escaped. The wait then holds until the emphasis of that row is rendered.
        EXPECT_TRUE(html(id).contains(u"&lt;done&gt;")) << id;
        BRELT_WAIT_UNTIL(!html(id).contains(u"**"));
    }
}
