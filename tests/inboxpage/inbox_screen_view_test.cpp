// The Inbox page loaded offscreen from the real QML over a seeded state; any QML warning
// fails the test.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>

#include <chrono>

#include "inbox/inbox_detail.h"
#include "inbox/inbox_local_messages.h"
#include "inbox/inbox_screen_state.h"
#include "shell/theme.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "support/view_test.h"
#include "inboxpage/inbox_seed.h"

#include <boost/json.hpp>

using brelt::test::ViewWindow;

namespace {

// Runs the Inbox page end to end over an in-memory account: a test seeds the state, calls open()
// to build the screen on it, then acts by clicks or by direct calls on the page state. Results are
// read both from the drawn items, through the window, and from the page's row model. One entry id
// ties the two together: "dm:c1" is the row id and also the tail of object names such as
// "inbox-unread-dm:c1". Effects that arrive through the event loop are waited for, while those
// checked straight after a call must happen inside that call. The last two tests count model
// signals and rows made instead of looking at content.
const QString kEmail = QStringLiteral("morgan@northfield.example");

// Members are destroyed in reverse order, so the state goes before the QML harness declared above
// it. The theme, screen and page pointers do not own what they point to; they stay null until
// open() has found each one.
class InboxScreenView : public ::testing::Test {
protected:
    void SetUp() override {
        // Initialising is awaited first, so the profile and settings are put into a state that has
        // finished starting.
        brelt::test::await(state.initialise());
        StateSeed::setProfile(state, "Morgan Reyes", kEmail);
        StateSeed::load(state, {{"reduceMotion", true}});
    }
    void TearDown() override {
        // The window goes first, so the text scale is put back with no test window left showing
        // the page. The theme is null if open() ended before finding it.
        window.reset();
        if (theme) theme->setProperty("userTextScale", 1.0);
    }
    void seedEveryKind() { seedInboxOfEveryKind(state); }
    // Tests that need entries seed them before calling this, so the page's first listing already
    // holds them. It has to return void, because the ASSERT macros leave the function with a bare
    // return.
    void open(int width = 1280, int height = 900) {
        screen =
            qobject_cast<QQuickItem*>(qml.create("InboxScreen", {{"state", QVariant::fromValue(&state)}}));
        ASSERT_NE(screen, nullptr) << qml.warnings().join('\n').toStdString();
        theme = qml.engine().singletonInstance<Theme*>(qmlTypeId("Brelt", 1, 0, "Theme"));
        ASSERT_NE(theme, nullptr);
        window = std::make_unique<ViewWindow>(screen, width, height);
        page = screen->findChild<InboxScreenState*>();
        ASSERT_NE(page, nullptr);
        // The welcome entry and the samples come once the page's store has loaded.
        BRELT_WAIT_UNTIL(page->localLoaded());
    }
    QString text(const QString& name) const { return window->text(name); }

    brelt::test::QmlHarness qml;
    PellivaneState state;
    Theme* theme = nullptr;
    QQuickItem* screen = nullptr;
    InboxScreenState* page = nullptr;
    std::unique_ptr<ViewWindow> window;
};

TEST_F(InboxScreenView, EveryKindSitsInItsSectionWithItsCardLines) {
    seedEveryKind();
    open();
    // In Fatal mode the tester aborts the run as soon as the model's signals and its contents
    // disagree. It watches for as long as it lives, so it is created before the rows are read.
    QAbstractItemModelTester tester(page->rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);

    const QStringList ids = page->listedIds();
    ASSERT_GE(ids.size(), 4);
    // Replies first, then the conversation, then updates; the welcome entry and the samples last.
    EXPECT_EQ(ids.mid(0, 4), (QStringList{"contact:cr1", "job:shared-1", "dm:c1", "event:ev1"}));
    EXPECT_EQ(ids.value(4), inbox_local::welcomeId);

    EXPECT_EQ(text("inbox-card-context-dm:c1"),
              QStringLiteral("Direct message · Private conversation · 2 new messages"));
    EXPECT_EQ(text("inbox-card-initials-contact:cr1"), QString::fromUtf8("AL"));
    EXPECT_EQ(text("inbox-card-context-job:shared-1"), QStringLiteral("Job request · Sam Carter"));
    EXPECT_EQ(text("inbox-card-time-" + inbox_local::welcomeId), QStringLiteral("Brelt"));
    EXPECT_EQ(text("inbox-card-accept-job:shared-1"), QStringLiteral("Accept job"));
    EXPECT_TRUE(window->need("inbox-unread-dm:c1")->isVisible());
    EXPECT_EQ(window->find("inbox-unread-" + inbox_local::welcomeId)->isVisible(), false);
    // The total takes in the welcome entry and the samples as well as the seeded entries, so it is
    // compared with the listed ids and not with a fixed number.
    EXPECT_EQ(text("inbox-list-count"), QStringLiteral("%1 messages").arg(ids.size()));

    // The section headers and their counts, in list order.
    const RowModel* rows = page->rows();
    // Only rows flagged as a section start give a header, and such a row carries the title and
    // count of its whole section. "Needs your reply 2" therefore stands for contact:cr1 and
    // job:shared-1, though only the first of them contributes a line here.
    QStringList sections;
    for (int i = 0; i < rows->count(); ++i)
        if (rows->value(i, rows::InboxCardSectionStart).toBool())
            sections << rows->value(i, rows::InboxCardSectionTitle).toString() + " " +
                            rows->value(i, rows::InboxCardSectionCount).toString();
    EXPECT_EQ(sections.mid(0, 4), (QStringList{"Needs your reply 2", "Messages 1", "Updates & decisions 1",
                                               "Getting started 1"}));
    EXPECT_TRUE(sections.value(4).startsWith("Sample requests "));

    // The overview beside the list: messages count unread conversations, the other kinds
    // what needs a reply (samples included).
    const auto count = [&](const QString& key) { return text("inbox-overview-count-" + key).toInt(); };
    // The count is of conversations, not of messages: dm:c1 has 2 new messages and still adds just
    // 1.
    EXPECT_EQ(count("messages"), 1);
    EXPECT_EQ(count("contacts") >= 1, true);
    EXPECT_EQ(window->need("inbox-overview-needs-reply")->property("value").toString(),
              QString::number(page->needsReplyCount()));
}

TEST_F(InboxScreenView, TheSidePanelNeedsNineHundredEightyLogicalPixels) {
    seedEveryKind();
    // One pixel below the limit, so together with the resize to 980 this pins the exact width at
    // which the panel appears.
    open(979, 800);
    EXPECT_FALSE(screen->property("wide").toBool());
    window->resize(980, 800);
    BRELT_WAIT_UNTIL(screen->property("wide").toBool());
    window->need("inbox-inspector-pane");

    // The limit grows with the text scale: 980 × 1.5 = 1470. At 1469 the page is far wider than
    // the unscaled limit, so turning narrow there shows that the scale is taken into account.
    theme->setProperty("userTextScale", 1.5);
    window->resize(1469, 800);
    BRELT_WAIT_UNTIL(!screen->property("wide").toBool());
    window->resize(1470, 800);
    BRELT_WAIT_UNTIL(screen->property("wide").toBool());
    EXPECT_DOUBLE_EQ(window->need("inbox-inspector-pane")->property("defaultWidth").toDouble(), 390);
}

TEST_F(InboxScreenView, AnOfferedJobShowsItsPriceAndTemplatesInTheInspector) {
    seedEveryKind();
    open();
    window->click("inbox-card-title-job:shared-1");
    BRELT_WAIT_EQ(page->selectedId(), QStringLiteral("job:shared-1"));
    BRELT_WAIT_EQ(text("inbox-detail-title"), QStringLiteral("Scaffold inspection"));
    // The lines are taken from the page state, not from the drawn text, and flattened to
    // "label=value" so that one string comparison checks both halves.
    const InboxDetailValues detail = page->detailFor("job:shared-1");
    QStringList lines;
    for (const InboxDetailLine& line : detail.lines) lines << line.label + "=" + line.value;
    EXPECT_TRUE(lines.contains(QString::fromUtf8("Offered price=£120.00"))) << lines.join("; ").toStdString();
    EXPECT_TRUE(lines.contains("Templates=2 included"));
    EXPECT_TRUE(lines.contains("Priority=high"));
    // The joined text is searched for a substring, so a due date line is caught whatever its
    // value; contains() on the list would match only a whole line.
    EXPECT_FALSE(lines.join(";").contains("Due="));
    EXPECT_EQ(detail.notice,
              QStringLiteral(
                  "Accepting moves the offer into your Jobs workflow. You can continue working on it from "
                  "Jobs; no document is submitted by this button."));
    window->need("inbox-accept-job:shared-1");
    window->need("inbox-decline-job:shared-1");
}

TEST_F(InboxScreenView, TheDetailsPaneShowsItsEntryAndTellsOnlyOfWhatChanged) {
    seedEveryKind();
    open();
    window->click("inbox-card-title-job:shared-1");
    BRELT_WAIT_EQ(page->selectedId(), QStringLiteral("job:shared-1"));
    InboxDetail* detail = nullptr;
    // The screen may hold several detail objects, so the right one is picked by its entry id. The
    // lambda is called in place because the macro evaluates its expression again on each pass, and
    // the search has to be repeated until the object exists and has found its entry.
    BRELT_WAIT_UNTIL([&] {
        for (InboxDetail* d : screen->findChildren<InboxDetail*>())
            if (d->entryId() == QStringLiteral("job:shared-1")) detail = d;
        return detail != nullptr && detail->found();
    }());
    QAbstractItemModelTester tester(detail->lines(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(detail->values(), page->detailFor("job:shared-1"));
    ASSERT_EQ(detail->lines()->count(), detail->values().lines.size());
    EXPECT_EQ(detail->lines()->data(detail->lines()->index(0), RowModel::FirstRole).toString(),
              QStringLiteral("Type"));

    // Another order of the list leaves the entry as it was: the pane hears nothing.
    QSignalSpy told(detail, &InboxDetail::changed);
    // Negating the current order makes this a real change whichever way the list starts out;
    // choosing the same order again would prove nothing about the silence.
    page->chooseSort(!page->oldestFirst());
    EXPECT_EQ(told.count(), 0);

    // Another entry: the pane reads it at once.
    window->click("inbox-card-title-contact:cr1");
    BRELT_WAIT_EQ(detail->entryId(), QStringLiteral("contact:cr1"));
    // The spy was at 0 after the sort, so any signal counted now comes from the new selection.
    // More than one is allowed.
    EXPECT_GE(told.count(), 1);
    EXPECT_EQ(detail->title(), page->detailFor("contact:cr1").title);
    BRELT_WAIT_EQ(text("inbox-detail-title"), detail->title());
}

TEST_F(InboxScreenView, DecliningAsksFirstAndKeepingTheRequestLeavesItUntouched) {
    seedEveryKind();
    // Answers to contact requests are blocked while signed out, so the decline has to be made from
    // a signed-in state for the question to appear.
    StateSeed::setAuthenticated(state, true);
    open();
    window->click("inbox-card-decline-contact:cr1");
    EXPECT_EQ(text("inbox-confirm-title"), QStringLiteral("Decline this request?"));
    EXPECT_EQ(
        text("inbox-confirm-text"),
        QString::fromUtf8("Decline “ana l\xc3\xb3pez wants to connect”? The decision will be sent to the "
                          "collaboration service."));
    EXPECT_EQ(text("inbox-confirm-decline"), QStringLiteral("Decline"));
    // The card counts as busy from the moment the question opens, before any decision is made.
    // Keeping the request has to release it again, which is what the wait after the "no" click
    // checks.
    EXPECT_TRUE(page->rows()->value(page->rows()->indexOf("contact:cr1"), rows::InboxCardBusy).toBool());
    window->click("inbox-confirm-no");
    window->waitGone("inbox-confirm-text");
    BRELT_WAIT_UNTIL(
        !page->rows()->value(page->rows()->indexOf("contact:cr1"), rows::InboxCardBusy).toBool());
    EXPECT_EQ(page->rows()->value(page->rows()->indexOf("contact:cr1"), rows::InboxCardError).toString(),
              QString());
    // The request is still in the state itself, so the card has not merely been redrawn.
    EXPECT_EQ(state.inboxState().incomingContactRequests().size(), 1);
}

TEST_F(InboxScreenView, BlockedAnswersSayWhyAndWriteNothing) {
    seedEveryKind();
    open();  // signed out: collaboration answers are blocked
    const int row = page->rows()->indexOf("contact:cr1");
    EXPECT_FALSE(page->rows()->value(row, rows::InboxCardCanRespond).toBool());
    EXPECT_EQ(page->rows()->value(row, rows::InboxCardBlockedReason).toString(),
              QStringLiteral("Sign in to answer this request."));
    EXPECT_FALSE(window->need("inbox-card-accept-contact:cr1")->isEnabled());
    // Calling respond() directly goes past the disabled button, so this checks that the page state
    // refuses too. The empty result means there is no question to confirm.
    EXPECT_TRUE(page->respond("contact:cr1", true).isEmpty());
    EXPECT_FALSE(page->busy(page->allEntries().first()));
}

TEST_F(InboxScreenView, ASearchThatMatchesNothingOffersToClearTheFilters) {
    seedEveryKind();
    open();
    window->typeInto("inbox-search", "zebra crossing");
    BRELT_WAIT_EQ(page->emptyState(), QStringLiteral("nothingMatches"));
    window->need("inbox-empty");
    window->click("inbox-clear-filters");
    BRELT_WAIT_EQ(page->searchText(), QString());
    BRELT_WAIT_UNTIL(page->listedIds().contains("contact:cr1"));

    // Hiding the welcome entry and the samples on an empty inbox leaves the caught-up state,
    // whose button brings them back.
    StateSeed::load(state, {{"incomingContactRequests", json::array{}},
                            {"jobs", json::array{}},
                            {"inboxItems", json::array{}},
                            {"contacts", json::array{}}});
    // The seeded entries are gone and the search is cleared, so only the local messages are left.
    // Hiding them must give "caughtUp" and not "nothingMatches", since no filter is what empties
    // the list.
    page->changeLocalMessages("hide");
    BRELT_WAIT_EQ(page->emptyState(), QStringLiteral("caughtUp"));
    window->click("inbox-show-samples");
    BRELT_WAIT_UNTIL(page->listedIds().contains(inbox_local::welcomeId));
}

TEST_F(InboxScreenView, ANewAccountSeesTheWelcomeEntrySelectedWithoutADialog) {
    // Nothing is seeded, so the welcome entry is chosen by default; with other entries present the
    // page starts with no selection.
    open(1280, 800);
    BRELT_WAIT_EQ(page->selectedId(), inbox_local::welcomeId);
    BRELT_WAIT_EQ(text("inbox-detail-title"), page->detailFor(inbox_local::welcomeId).title);
    window->need("inbox-local-open-" + inbox_local::welcomeId);
}

TEST_F(InboxScreenView, NarrowPagesShowDetailsInADialogWhoseActionsStayWithinAThird) {
    seedEveryKind();
    open(700, 600);
    EXPECT_EQ(page->selectedId(), QString());  // the welcome entry is not chosen with entries present
    window->click("inbox-card-title-dm:c1");
    BRELT_WAIT_UNTIL(page->detailsOpen());
    BRELT_WAIT_EQ(text("inbox-detail-title"), QStringLiteral("Lee Park"));
    QQuickItem* actions = window->need("inbox-inspector-actions-dm:c1");
    // A third of the 600 pixel page is 200, so the 192 limit keeps the actions within it.
    EXPECT_LE(actions->height(), 192.0);
    window->need("inbox-open-conversation-c1");
    window->click("inbox-inspector-close");
    BRELT_WAIT_UNTIL(!page->detailsOpen());
    window->waitGone("inbox-inspector-close");
}

}  // namespace

// Another tab, view or search lays the list out afresh in one step, however its rows
// interleave; a refresh keeps the rows that stay, and their delegates with them.
TEST_F(InboxScreenView, ANewViewOfTheListIsLaidOutInOneStepAndARefreshKeepsItsRows) {
    // Times start 72 hours back and rise by a minute per item, so item-299 is still well in the
    // past and a higher number is always newer. Every third item is a team update, which mixes the
    // two kinds all through the list.
    const auto items = [](int count) {
        json::array out;
        const RecordTime start = RecordTime::now() - std::chrono::hours(72);
        for (int i = 0; i < count; ++i)
            out.emplace_back(
                json::object{{"id", QStringLiteral("item-%1").arg(i).toStdString()},
                             {"kind", i % 3 ? "service_notice" : "team_update"},
                             {"title", QStringLiteral("Update %1").arg(i).toStdString()},
                             {"body", "The schedule for next week changed."},
                             {"status", "unread"},
                             {"createdAt", (start + std::chrono::minutes(i)).toIso().toStdString()}});
        return out;
    };
    StateSeed::load(state, {{"inboxItems", items(300)}});
    open();
    RowModel* rows = page->rows();
    BRELT_WAIT_UNTIL(rows->count() >= 300);
    // Row steps count signals, not rows: one insertion signal covering several rows would add 1.
    int resets = 0, rowSteps = 0;
    QObject::connect(rows, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(rows, &QAbstractItemModel::rowsRemoved, [&] { ++rowSteps; });
    QObject::connect(rows, &QAbstractItemModel::rowsInserted, [&] { ++rowSteps; });
    QObject::connect(rows, &QAbstractItemModel::rowsMoved, [&] { ++rowSteps; });
    const auto shownIds = [&] {
        QStringList ids;
        for (const RowModel::Row& row : rows->rows()) ids << row.id;
        return ids;
    };

    for (const char* category : {"teams", "updates", "all"}) {
        resets = rowSteps = 0;
        page->chooseCategory(QString::fromLatin1(category));
        // Checked with no wait in between, so the reset has to be done before chooseCategory()
        // returns.
        EXPECT_EQ(resets, 1) << category;
        EXPECT_EQ(rowSteps, 0) << category;
        EXPECT_EQ(shownIds(), page->listedIds()) << category;
    }
    resets = rowSteps = 0;
    page->setSearchText(QStringLiteral("update 1"));
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(rowSteps, 0);
    EXPECT_EQ(shownIds(), page->listedIds());
    page->clearSearch();
    // The whole list has to be back before the refresh, or the rows restored by clearing the
    // search would blur the count of one insertion.
    ASSERT_EQ(shownIds(), page->listedIds());

    // A refresh that brings one new item inserts that row alone.
    resets = rowSteps = 0;
    // The first 300 items keep their ids and their relative order, although their times are worked
    // out afresh, so item-300 is the only difference the rows should show.
    StateSeed::load(state, {{"inboxItems", items(301)}});
    BRELT_WAIT_UNTIL(page->listedIds().contains(QStringLiteral("event:item-300")));
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(rowSteps, 1);
    EXPECT_EQ(shownIds(), page->listedIds());
}

// Of a long list only the rows near the screen are worked out: on opening, on each new tab,
// view or search, and on a refresh, which makes again only the rows it has shown.
TEST_F(InboxScreenView, OnlyTheRowsInViewAreMade) {
    json::array items;
    const RecordTime start = RecordTime::now() - std::chrono::hours(72);
    for (int i = 0; i < 400; ++i)
        items.emplace_back(
            json::object{{"id", QStringLiteral("item-%1").arg(i).toStdString()},
                         {"kind", i % 3 ? "service_notice" : "team_update"},
                         {"title", QStringLiteral("Update %1").arg(i).toStdString()},
                         {"body", "The schedule for next week changed."},
                         {"status", "unread"},
                         {"createdAt", (start + std::chrono::minutes(i)).toIso().toStdString()}});
    StateSeed::load(state, {{"inboxItems", items}});
    open();
    RowModel* rows = page->rows();
    BRELT_WAIT_UNTIL(rows->count() >= 400);
    auto* list = window->find("inbox-request-list");
    ASSERT_NE(list, nullptr);
    // What one screenful asks for: the rows laid out, and a few beyond them.
    const auto madeBy = [&](const std::function<void()>& step) {
        // rowsMade() is a running total, so the cost of a step is the difference across it.
        const int before = page->rowsMade();
        step();
        // The list lays its rows out after the step returns. Waiting for a content height and then
        // handling pending events lets those rows be asked for before the total is read again.
        BRELT_WAIT_UNTIL(list->property("count").toInt() > 0 &&
                         list->property("contentHeight").toDouble() > 0);
        brelt::test::processEvents();
        return page->rowsMade() - before;
    };
    EXPECT_LT(page->rowsMade(), 40) << "opening";
    // Guards the upper bound: a counter that never moved would pass that one too.
    EXPECT_GT(page->rowsMade(), 0);
    struct Step {
        const char* what;
        std::function<void()> run;
    };
    // The steps build on each other, so their order matters: "all" undoes the "updates" tab, while
    // the unread view, the oldest-first order and the search stay in force for the refresh, which
    // marks the oldest item as read.
    const QList<Step> steps = {
        {"a tab", [&] { page->chooseCategory(QStringLiteral("updates")); }},
        {"another tab", [&] { page->chooseCategory(QStringLiteral("all")); }},
        {"a view", [&] { page->chooseView(QStringLiteral("unread")); }},
        {"an order", [&] { page->chooseSort(true); }},
        {"a search", [&] { page->setSearchText(QStringLiteral("update")); }},
        {"a refresh",
         [&] {
             StateSeed::load(state, {{"readNotificationIds", json::array{"event:item-0"}}});
         }},
    };
    for (const Step& step : steps) {
        const int made = madeBy(step.run);
        EXPECT_GT(made, 0) << step.what;
        EXPECT_LT(made, 40) << step.what;
    }
    // Every row is still there to be asked for: the last one is made when it is.
    QString lastTitle;
    // The title comes from the entries, because asking the row model for it would make the row and
    // spoil the count below.
    for (const InboxEntry& e : page->allEntries())
        if (e.id == page->listedIds().constLast()) lastTitle = e.title;
    const int before = page->rowsMade();
    EXPECT_EQ(rows->data(rows->index(rows->count() - 1), rows::InboxCardTitle).toString(), lastTitle);
    // Exactly one more shows two things: the last row had not been made by any earlier step, and
    // asking for it makes no other row.
    EXPECT_EQ(page->rowsMade(), before + 1);
}
