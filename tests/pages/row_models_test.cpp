// The row model base and the page models built on it: only what changed reaches the views,
// and a change outside a model's areas reaches nothing.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <vector>

#include "page_logic_fixtures.h"
#include "pages_seed.h"
#include "shell/kit/day_start.h"
#include "shell/page_labels.h"
#include "shell/page_models.h"
#include "shell/pellivane_app_model.h"
#include "shell/pellivane_shell_state.h"
#include "support/app_warnings.h"
#include "support/coro.h"

using namespace pagetest;

namespace {

// Everything a model tells its views, counted.
struct Told {
    // These count signals, not rows: three neighbouring rows that arrive together are one
    // rowsInserted and add 1. An expected count of 1 therefore also says that the rows came as a
    // single range.
    int inserted = 0, removed = 0, moved = 0, resets = 0, layouts = 0;
    QList<std::pair<int, QList<int>>> changed;  // row, roles

    QObject context;  // ends the connections with the count

    // Counting starts here, so a Told made after the model is filled leaves the first fill out.
    // The lambdas hold `this`, so the object has to stay at one address while the connections
    // live.
    explicit Told(QAbstractItemModel* model) {
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &context, [this] { ++inserted; });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, &context, [this] { ++removed; });
        QObject::connect(model, &QAbstractItemModel::rowsMoved, &context, [this] { ++moved; });
        QObject::connect(model, &QAbstractItemModel::modelReset, &context, [this] { ++resets; });
        QObject::connect(model, &QAbstractItemModel::layoutChanged, &context, [this] { ++layouts; });
        QObject::connect(model, &QAbstractItemModel::dataChanged, &context,
                         [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                             // One dataChanged may cover several rows. It is spread into an entry
                             // for each row, so a signal for rows 2 to 4 adds three entries and
                             // the size of `changed` is a number of row changes.
                             for (int row = from.row(); row <= to.row(); ++row)
                                 changed.push_back({row, roles});
                         });
    }
    // Zero means the model sent none of the signals counted above, which is how the tests state
    // that a change did not reach the views.
    int total() const {
        return inserted + removed + moved + resets + layouts + static_cast<int>(changed.size());
    }
};

// An empty title falls back to the id. Two rows made from the same id alone thus have equal
// values, and a diff between them has no data change to tell.
RowModel::Row row(const QString& id, const QString& title = {}) {
    return {id, {title.isEmpty() ? id : title}};
}

// Each character becomes the id of one row: "aXb" gives the rows a, X and b, and an empty string
// gives no rows.
QList<RowModel::Row> rowsOf(const QString& ids) {
    QList<RowModel::Row> rows;
    for (const QChar c : ids) rows << row(QString(c));
    return rows;
}

// Joins the ids in model order. With one-letter ids the result can be compared directly with the
// target string, which checks both the content and the order.
QString idsOf(const RowModel& model) {
    QString ids;
    for (const RowModel::Row& r : model.rows()) ids += r.id;
    return ids;
}

// The expected numbers are the smallest edit. "abcd" to "dcba" can keep one row in place, so three
// move. "abcde" to "aXbYe" drops the neighbours c and d as one removal and inserts X and Y at two
// places. "abc" to "cXa" removes b, inserts X and needs one move because a and c change order.
TEST(RowModel, DiffTellsOnlyTheStructuralChangesNeeded) {
    const struct {
        const char* from;
        const char* to;
        int inserted, removed, moved;
    } cases[] = {
        {"", "abc", 1, 0, 0},      {"abc", "", 0, 1, 0},      {"abc", "abc", 0, 0, 0},
        {"abcd", "bcda", 0, 0, 1},  // one row to the end is one move, not three
        {"abcd", "dabc", 0, 0, 1}, {"abcd", "dcba", 0, 0, 3}, {"abcde", "aXbYe", 2, 1, 0},
        {"abc", "cXa", 1, 1, 1},   {"ab", "aab", 0, 0, 0},  // a repeated id keeps its first row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        RowModel model({"title"});
        // The tester listens to the model's signals and checks them against its contents. In Fatal
        // mode an inconsistency ends the run, so a wrong row range cannot pass unnoticed even when
        // the final rows are right.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setRows(rowsOf(QString::fromLatin1(c.from)));
        // Attached between the two setRows calls, so the counts describe the step from `from` to
        // `to` and not the filling of an empty model.
        Told told(&model);
        model.setRows(rowsOf(QString::fromLatin1(c.to)));
        // The target with repeats dropped: "aab" becomes "ab". That equals the starting rows of
        // its case, which is why the case expects no signals at all.
        QString expected;
        for (const QChar ch : QString::fromLatin1(c.to))
            if (!expected.contains(ch)) expected += ch;
        EXPECT_EQ(idsOf(model), expected);
        EXPECT_EQ(told.inserted, c.inserted);
        EXPECT_EQ(told.removed, c.removed);
        EXPECT_EQ(told.moved, c.moved);
        EXPECT_EQ(told.resets + told.layouts, 0);
        // Titles equal ids here, so rows that stay have the same values before and after. A
        // dataChanged would be a needless redraw.
        EXPECT_TRUE(told.changed.isEmpty());
    }
}

TEST(RowModel, ChangedValuesNameTheirRolesAndPersistentIndexesFollowTheirRows) {
    RowModel model({"title", "detail"});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows({{"a", {"A", "1"}}, {"b", {"B", "2"}}, {"c", {"C", "3"}}});
    // Row c starts at row 2. A persistent index is adjusted by the model's move signals, so it
    // shows whether the move was announced properly and not done as a removal and an insertion.
    const QPersistentModelIndex selected = model.index(2);
    Told told(&model);
    EXPECT_TRUE(model.setRows({{"c", {"C", "30"}}, {"a", {"A", "1"}}, {"b", {"B", "2"}}}));
    ASSERT_EQ(told.changed.size(), 1);
    // The row number is the one after the move: c is now row 0. Its title is still "C", so the
    // second role alone is named, for the detail that went from "3" to "30".
    EXPECT_EQ(told.changed[0], (std::pair<int, QList<int>>{0, {RowModel::FirstRole + 1}}));
    EXPECT_EQ(selected.row(), 0) << "the selection moves with its row";
    EXPECT_EQ(selected.data(RowModel::IdRole).toString(), QStringLiteral("c"));
    EXPECT_EQ(model.data(model.index(0), RowModel::FirstRole + 1).toString(), QStringLiteral("30"));
    EXPECT_EQ(model.roleNames().value(RowModel::FirstRole), QByteArrayLiteral("title"));
    EXPECT_EQ(model.roleNames().value(RowModel::IdRole), QByteArrayLiteral("recordId"));
    // The same rows given again: setRows returns false when nothing differs, and true above where
    // something did.
    EXPECT_FALSE(model.setRows({{"c", {"C", "30"}}, {"a", {"A", "1"}}, {"b", {"B", "2"}}}));
}

TEST(RowModel, ARowOfTheWrongWidthIsReportedByEveryWayRowsArrive) {
    const std::vector<std::pair<const char*, std::function<void(RowModel&)>>> ways = {
        {"setRows",
         [](RowModel& m) {
             // Two rows are wrong here, b with one value and c with three. One warning is
             // expected, about b, so the report stops at the first row that does not fit.
             m.setRows({{"a", {"A", "1"}}, {"b", {"B"}}, {"c", {"C", "3", "x"}}});
         }},
        {"replaceRows",
         [](RowModel& m) {
             m.replaceRows({{"a", {"A", "1"}}, {"b", {"B"}}});
         }},
        {"setRowValues",
         [](RowModel& m) {
             // The rows start with the right width, so the one warning comes from setRowValues
             // giving row 1 a single value for two roles.
             m.setRows({{"a", {"A", "1"}}, {"b", {"B", "2"}}});
             m.setRowValues(1, {"B"});
         }},
        {"no values, no source",
         [](RowModel& m) {
             // Empty values are accepted from a model that has a value source. This one has none,
             // so the row counts as having the wrong width.
             m.setRows({{"b", {}}});
         }},
    };
    for (const auto& [way, give] : ways) {
        SCOPED_TRACE(way);
        // Collects the warnings so that the test can inspect them. It has to exist before the rows
        // are given, and a new one is made for each way so that messages do not add up.
        brelt::test::ExpectedAppWarnings warnings;
        RowModel model({"title", "detail"});
        give(model);
        ASSERT_EQ(warnings.messages().size(), 1) << warnings.messages().join(u'\n').toStdString();
        EXPECT_TRUE(warnings.messages()[0].contains(u"row \"b\""));
        EXPECT_TRUE(warnings.messages()[0].contains(u"(title, detail)"));
    }

    // The opposite case: rows with a value for each role, and rows without values in a model that
    // asks a source for them, give no warning.
    brelt::test::ExpectedAppWarnings none;
    RowModel right({"title", "detail"});
    right.setRows({{"a", {"A", "1"}}});
    right.setRowValues(0, {"A", "2"});
    RowModel sourced({"title"});
    // The source has to be set before the rows arrive, since their empty values are right only for
    // a model that has one.
    sourced.setValueSource([](const QString& id, int) { return QVariant(id); });
    sourced.replaceRows({{"a", {}}, {"b", {}}});
    EXPECT_TRUE(none.messages().isEmpty()) << none.messages().join(u'\n').toStdString();
}

TEST(RowModel, ARowOfTheWrongWidthFailsTheTestThatMadeIt) {
    // No ExpectedAppWarnings is in place here, so the warning turns into a test failure. The macro
    // catches that failure and passes if its message contains the given text.
    EXPECT_NONFATAL_FAILURE(
        {
            RowModel model({"title", "detail"});
            model.setRows({{"a", {"A"}}});
        },
        "row \"a\" has 1 values for the 2 roles");
}

TEST(RowModel, RandomEditsAlwaysEndInTheNewRows) {
    RowModel model({"title"});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The fixed seed gives the same edits on each run, so a failure can be repeated from the round
    // number in its message.
    QRandomGenerator random(7);
    QList<RowModel::Row> rows;
    for (int round = 0; round < 300; ++round) {
        QList<RowModel::Row> next = rows;
        // The upper bound is exclusive: a round makes one to five edits before the model sees the
        // result, so a single setRows has to handle mixed changes.
        const int edits = random.bounded(1, 6);
        for (int e = 0; e < edits; ++e) {
            const int kind = random.bounded(4);
            // An empty list has no position to remove, move or change, so it gets an insertion
            // whatever kind was drawn. The position may equal the size, which appends. With 60
            // possible ids repeats do come up, and the model has to drop them.
            if (kind == 0 || next.isEmpty())
                next.insert(random.bounded(static_cast<int>(next.size()) + 1),
                            row(QString::number(random.bounded(60))));
            else if (kind == 1)
                next.removeAt(random.bounded(static_cast<int>(next.size())));
            else if (kind == 2)
                next.move(random.bounded(static_cast<int>(next.size())),
                          random.bounded(static_cast<int>(next.size())));
            else
                next[random.bounded(static_cast<int>(next.size()))].values = {QString::number(round)};
        }
        model.setRows(next);
        // The model keeps the first row of each id, in the new order, with the new values.
        QList<RowModel::Row> expected;
        // Works out the expected rows independently of the model. If a repeat of id 12 was
        // inserted ahead of the older row 12, the new row with its own value is the one that
        // stays.
        QSet<QString> seen;
        for (const RowModel::Row& r : next)
            if (!seen.contains(r.id)) {
                seen.insert(r.id);
                expected << r;
            }
        ASSERT_EQ(model.count(), expected.size()) << round;
        for (int i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(model.rows()[i].id, expected[i].id) << round;
            ASSERT_EQ(model.rows()[i].values, expected[i].values) << round;
        }
        // The next round starts from what the model now holds, without the dropped repeats, so
        // each diff runs between the model's real rows and the edited list.
        rows = expected;
    }
}

// A calendar day is placed by comparing instants; the result must be the calendar rule's.
TEST(DayWindow, AgreesWithTheCalendarForLocalAndUtcTimes) {
    const RecordTime now = at(2026, 3, 29, 14, 30);  // a daylight-saving change in many zones
    // One window is built and used for all the times below, so its bounds must be right for the
    // whole day, including one that is shorter or longer than 24 hours.
    const DayWindow today(now);
    // Covers three days on either side of `now`. A step of 17 minutes does not divide an hour, so
    // the times fall on many different minutes and pass each midnight at another distance.
    for (int minutes = -3 * 24 * 60; minutes <= 3 * 24 * 60; minutes += 17) {
        const RecordTime local = now + std::chrono::minutes(minutes);
        EXPECT_EQ(today.contains(local), pagelabels::sameDay(local, now)) << minutes;
        EXPECT_EQ(today.contains(local.toUtc()), pagelabels::sameDay(local.toUtc(), now)) << minutes;
    }
}

// ---- The page models over a state -------------------------------------------------------

RecordTime todayAt(int hour, int minute = 0) {
    // Takes the date from the clock, since the page models select by the real current day. A fixed
    // date would leave the Today card empty.
    const auto f = RecordTime::now().fields();
    return RecordTime::fromLocal(f.year, f.month, f.day, hour, minute);
}

// Member order matters. `state` comes first because `shell` is built from it, and it is destroyed
// after everything that reads it. `testers` comes last, so the testers go before the models they
// watch.
struct Models {
    PellivaneState state;
    HomeScreenModel home;
    InsightsScreenModel insights;
    NotificationCentreModel centre;
    PellivaneShellState shell{shellServicesFor(state)};
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;

    // The order fixes the index printed by the test that walks over these lists, so index 0 in a
    // failure there is the home page's jobs.
    QList<QAbstractItemModel*> lists() {
        return {home.jobs(),          home.shownJobs(),       home.sessions(),
                home.documents(),     insights.metrics(),     insights.bars(),
                insights.attention(), centre.notifications(), shell.badges()};
    }

    // The testers are attached before the models get their state, so the first fill is checked
    // too. The shell is connected by hand because it is told the changed areas through
    // reloadFacts, while the three page models take the state themselves.
    Models() {
        for (QAbstractItemModel* model : lists())
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                model, QAbstractItemModelTester::FailureReportingMode::Fatal));
        home.setState(&state);
        insights.setState(&state);
        centre.setState(&state);
        QObject::connect(&state, &PellivaneState::areasChanged, &shell,
                         [this](Change::Areas areas) { shell.reloadFacts(areas); });
    }
};

TEST(PageModels, EveryListFollowsTheWorkspaceUnderTheModelTester) {
    Models m;
    const RecordTime morning = todayAt(0, 5);
    pages_test::setWorkspace(m.state,
                             {job("j1", "Fire door", morning), job("j2", "Hose reel", morning, "active")},
                             {session("s1", "Drill", morning, 600), session("s2", "Audit", morning, 540)});
    // Both jobs are due today. With the two sessions they also give the four notifications
    // expected below, and the bell and its badge must show the same number.
    EXPECT_EQ(m.home.jobs()->count(), 2);
    // The sessions were given with s1 first, but s2 starts at minute 540 and s1 at minute 600, so
    // the list is sorted by start.
    EXPECT_EQ(m.home.sessions()->rows()[0].id, QStringLiteral("s2")) << "earliest first";
    EXPECT_EQ(m.insights.bars()->count(), 7);
    EXPECT_EQ(m.centre.notifications()->count(), 4);
    EXPECT_EQ(m.shell.unreadNotifications(), 4);
    EXPECT_EQ(m.shell.badges()->value(0, RowModel::FirstRole).toInt(), 4);

    // A session moves before the other and one job goes: a move and a removal, no reset.
    Told sessions(m.home.sessions()), jobs(m.home.jobs());
    pages_test::setWorkspace(m.state, {job("j2", "Hose reel", morning, "active")},
                             {session("s1", "Drill", morning, 480), session("s2", "Audit", morning, 540)});
    // Session s1 goes from minute 600 to 480 and so passes s2 at 540. The id is kept, so this is a
    // move and not a removal with an insertion.
    EXPECT_EQ(sessions.moved, 1);
    EXPECT_EQ(jobs.removed, 1);
    EXPECT_EQ(sessions.resets + jobs.resets, 0);
    EXPECT_EQ(m.home.sessions()->rows()[0].id, QStringLiteral("s1"));

    // Reading the notifications marks them read: their rows change the read role only.
    Told centre(m.centre.notifications());
    m.centre.markAllRead();
    EXPECT_EQ(m.centre.unreadCount(), 0);
    EXPECT_EQ(m.shell.unreadNotifications(), 0);
    EXPECT_EQ(centre.inserted + centre.removed + centre.resets, 0);
    // The three rows are job j2 and the two sessions; j1 has already gone. A row that was not told
    // would keep its unread look.
    EXPECT_EQ(centre.changed.size(), 3);
    for (const auto& [r, roles] : centre.changed) EXPECT_TRUE(roles.contains(rows::NotificationRead)) << r;
}

TEST(PageModels, OneEditedJobAmongTenThousandIsOneChangedRow) {
    Models m;
    QList<JobItem> jobs;
    // The number is padded to five digits so that title order equals creation order. Without the
    // padding "Inspection 10" would sort before "Inspection 2" and row 4321 would be another job.
    for (int i = 0; i < 10000; ++i)
        jobs << job(QStringLiteral("job-%1").arg(i),
                    QStringLiteral("Inspection %1").arg(i, 5, 10, QChar('0')), todayAt(9));
    pages_test::setWorkspace(m.state, jobs, {});
    ASSERT_EQ(m.home.jobs()->count(), 10000);
    ASSERT_EQ(m.centre.notifications()->count(), 10000);

    Told home(m.home.jobs()), centre(m.centre.notifications());
    QList<JobItem> edited = m.state.jobs();
    // The new title still sorts between 04321 and 04322, so the row keeps its place and the edit
    // can show as one changed role.
    edited[4321].title = QStringLiteral("Inspection 04321, east stair");
    pages_test::editJobs(m.state, edited);

    ASSERT_EQ(home.changed.size(), 1);
    EXPECT_EQ(home.changed[0], (std::pair<int, QList<int>>{4321, {rows::JobTitle}}));
    EXPECT_EQ(home.total(), 1) << "no reset, insert, removal or move";
    EXPECT_EQ(m.home.jobs()->value(4321, rows::JobTitle).toString(),
              QStringLiteral("Inspection 04321, east stair"));
    // The same edit reaches the notification for that job as its title alone. The row number is
    // left unchecked here, as it depends on the centre's own order.
    ASSERT_EQ(centre.changed.size(), 1);
    EXPECT_EQ(centre.changed[0].second, QList<int>{rows::NotificationTitle});
    EXPECT_EQ(centre.total(), 1);
}

TEST(PageModels, TheTodayCardBuildsItsRowsASliceAtATimeInTheCardsOrder) {
    Models m;
    const int slice = HomeScreenModel::kJobRowsPerSlice;
    // Three full slices and five more rows, so the list needs a fourth, partly filled slice to be
    // complete.
    const int due = slice * 3 + 5;
    QList<JobItem> jobs;
    // Titles count down while ids count up: job-0 has the highest number and the last job has 001.
    // The card's order is thus the reverse of the workspace's, and rows built in workspace order
    // would fail.
    for (int i = 0; i < due; ++i)
        jobs << job(QStringLiteral("job-%1").arg(i),
                    QStringLiteral("Inspection %1").arg(due - i, 3, 10, QChar('0')), todayAt(9));
    pages_test::setWorkspace(m.state, jobs, {});
    ASSERT_EQ(m.home.jobs()->count(), due);
    EXPECT_EQ(m.home.shownJobs()->count(), slice) << "only the first slice at once";
    // The full selection is there at once, but the remaining slices are added while the event loop
    // runs, so the test has to wait for them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.home.shownJobs()->count() == due; }, 5000));
    for (int i = 0; i < due; ++i)
        ASSERT_EQ(m.home.shownJobs()->rows()[i].id, m.home.jobs()->rows()[i].id) << i;
    EXPECT_EQ(m.home.shownJobs()->rows()[0].id, QStringLiteral("job-%1").arg(due - 1)) << "title order";

    // Built rows stay built: an edit of one job changes its row in place.
    QSignalSpy inserted(m.home.shownJobs(), &QAbstractItemModel::rowsInserted);
    // With the insertion spy above, this shows that the built rows are kept. Starting the slices
    // again would remove rows and insert them anew.
    QSignalSpy removed(m.home.shownJobs(), &QAbstractItemModel::rowsRemoved);
    QList<JobItem> edited = m.state.jobs();
    // "000, east stair" sorts ahead of 001, so job-0 goes from the end of the order to its start.
    // That is neither an insertion nor a removal, and its row is looked up by id below.
    edited[0].title = QStringLiteral("Inspection 000, east stair");
    pages_test::editJobs(m.state, edited);
    EXPECT_EQ(m.home.shownJobs()->count(), due);
    EXPECT_EQ(inserted.size() + removed.size(), 0);
    EXPECT_EQ(m.home.shownJobs()->value(m.home.shownJobs()->indexOf(QStringLiteral("job-0")), rows::JobTitle),
              QStringLiteral("Inspection 000, east stair"));
}

TEST(PageModels, EachNotificationRowOpensItsOwnNotificationWhenRecordsShareAnId) {
    Models m;
    const RecordTime morning = todayAt(0, 5);
    pages_test::setWorkspace(
        m.state,
        {job("j1", "Fire door", morning), job("j1", "Fire door copy", morning), job("j2", "Hose", morning)},
        {});
    // Two jobs share the id j1, so their notifications share "job:j1" and the row model keeps the
    // first. The unread count still includes both, giving 3 for 2 rows.
    ASSERT_EQ(m.centre.notifications()->count(), 2);
    EXPECT_EQ(m.centre.unreadCount(), 3) << "the count is the full list's, as on the bell";
    EXPECT_EQ(m.shell.unreadNotifications(), 3);
    // Once a repeat is dropped, row numbers and places in the full list can differ. Opening has to
    // go by the row's own record, or it could mark a j1 notification instead of j2.
    const int row = m.centre.notifications()->indexOf(QStringLiteral("job:j2"));
    ASSERT_GE(row, 0);
    m.centre.open(row, nullptr);
    EXPECT_TRUE(m.state.readNotificationIds().contains(QStringLiteral("job:j2")));
    EXPECT_FALSE(m.state.readNotificationIds().contains(QStringLiteral("job:j1")));
}

TEST(PageModels, AHiddenPageCatchesUpWhenShown) {
    Models m;
    const RecordTime morning = todayAt(0, 5);
    m.home.setActive(false);
    Told told(m.home.jobs());
    pages_test::setWorkspace(m.state, {job("j1", "Fire door", morning)}, {});
    EXPECT_EQ(told.total(), 0) << "a hidden page selects nothing";
    m.home.setActive(true);
    // The load was missed while hidden, so becoming active selects again and tells the views about
    // the job then.
    EXPECT_EQ(told.inserted, 1);
    ASSERT_EQ(m.home.jobs()->count(), 1);
    EXPECT_EQ(m.home.jobs()->value(0, rows::JobTitle).toString(), QStringLiteral("Fire door"));
}

TEST(PageModels, AChangeThatTouchesNothingTheyReadUpdatesNoModel) {
    Models m;
    const RecordTime morning = todayAt(0, 5);
    pages_test::setWorkspace(m.state, {job("j1", "Fire door", morning)},
                             {session("s1", "Drill", morning, 600)});
    // Held by pointer because each Told is tied to its address by its connections and cannot be
    // moved when the vector grows.
    std::vector<std::unique_ptr<Told>> told;
    for (QAbstractItemModel* model : m.lists()) told.push_back(std::make_unique<Told>(model));
    QSignalSpy greeting(&m.home, &HomeScreenModel::greetingChanged);
    QSignalSpy identity(&m.home, &HomeScreenModel::identityChanged);
    QSignalSpy unread(&m.centre, &NotificationCentreModel::unreadChanged);
    QSignalSpy facts(&m.shell, &PellivaneShellState::factsChanged);

    // No area, an area no model reads, and every area with nothing different.
    for (const Change::Areas areas :
         {Change::Areas(Change::None), Change::Areas(Change::Inbox) | Change::Storage,
          Change::Areas(Change::All)}) {
        // The state itself is unchanged, only announced. For Change::All the models may select
        // again, but the result equals what they hold, so nothing may be passed on.
        m.state.notifyChanged(areas);
        for (size_t i = 0; i < told.size(); ++i) EXPECT_EQ(told[i]->total(), 0) << i << " " << areas.toInt();
        EXPECT_EQ(greeting.size() + identity.size() + unread.size() + facts.size(), 0) << areas.toInt();
    }
}

// The Today card and the bell as a fresh selection of the same workspace has them.
void expectAsSelectedAfresh(Models& m, const QString& step) {
    // A model without earlier rows selects everything from the current state. Comparing with it
    // shows whether step by step updates have drifted from the full result, in order and in
    // values.
    HomeScreenModel fresh;
    fresh.setState(&m.state);
    ASSERT_EQ(m.home.jobs()->count(), fresh.jobs()->count()) << qPrintable(step);
    for (int i = 0; i < fresh.jobs()->count(); ++i) {
        EXPECT_EQ(m.home.jobs()->rows()[i].id, fresh.jobs()->rows()[i].id)
            << qPrintable(step) << " row " << i;
        EXPECT_EQ(m.home.jobs()->rows()[i].values, fresh.jobs()->rows()[i].values) << qPrintable(step);
    }
    EXPECT_EQ(m.home.jobsKey(), fresh.jobsKey()) << qPrintable(step);
    // A second shell does the same for the bell: reloadFacts without areas reads all its facts
    // anew.
    PellivaneShellState shell{shellServicesFor(m.state)};
    shell.reloadFacts();
    EXPECT_EQ(m.shell.unreadNotifications(), shell.unreadNotifications()) << qPrintable(step);
}

// A save names the job it changed, and the card and the bell follow that job alone: whether
// it leaves the card, joins it, moves within it, ties with another row or only changes what
// the bell counts, they end where a fresh selection ends, and never by a reset.
TEST(PageModels, ASavedJobMovesTheTodayCardAndTheBellAsAFreshSelectionWould) {
    Models m;
    QList<JobItem> jobs;
    // Even numbers are due today and odd ones 60 days later, so 12 of the 24 are on the card and
    // there are jobs both to leave it and to join it.
    for (int i = 0; i < 24; ++i)
        jobs << job(QStringLiteral("job-%1").arg(i),
                    QStringLiteral("Inspection %1").arg(i, 2, 10, QChar('0')),
                    i % 2 ? todayAt(9) + std::chrono::hours(24 * 60) : todayAt(9));
    pages_test::setWorkspace(m.state, jobs, {});
    ASSERT_EQ(m.home.jobs()->count(), 12);
    Told told(m.home.jobs());

    struct Edit {
        const char* step;
        int job;
        std::function<void(JobItem&)> change;
    };
    // The edits add up, each starting from the state the last one left. Job-7 at 8:00 goes ahead
    // of job-0 at 9:00, so due time comes before title, and job-4 as "Inspection 99" ends last
    // among those due at 9:00. "inspection 14" differs from job-14's title in case alone.
    const std::vector<Edit> edits{
        {"retitled to the end", 4, [](JobItem& j) { j.title = QStringLiteral("Inspection 99"); }},
        {"due later: leaves", 6, [](JobItem& j) { j.dueDate = todayAt(9) + std::chrono::hours(24 * 60); }},
        {"due today: joins first", 7, [](JobItem& j) { j.dueDate = todayAt(8); }},
        {"archived: leaves", 8, [](JobItem& j) { j.status = QStringLiteral("archived"); }},
        {"changes requested: the bell only", 10,
         [](JobItem& j) { j.approvalStatus = QStringLiteral("changes_requested"); }},
        {"the same title as another", 12, [](JobItem& j) { j.title = QStringLiteral("inspection 14"); }},
        {"a row's own values", 14, [](JobItem& j) { j.assigneeNames = {QStringLiteral("Sam Ode")}; }},
    };
    for (const Edit& edit : edits) {
        JobItem edited = m.state.jobs()[edit.job];
        edit.change(edited);
        // The job is stored before it is announced, because the models read the state while
        // handling the signal. The comparison below follows at once, without waiting for the event
        // loop.
        m.state.jobsState().putJob(edited);
        m.state.notifyJobsChanged(Change::Jobs, {edited.id});
        expectAsSelectedAfresh(m, QString::fromLatin1(edit.step));
    }
    EXPECT_EQ(told.resets, 0);
    EXPECT_EQ(m.home.jobs()->rows().last().id, QStringLiteral("job-4"));
    EXPECT_EQ(m.home.jobs()->rows().first().id, QStringLiteral("job-7"));

    // Hidden, the card keeps the named changes and a change that named none, and catches up
    // with both when shown.
    m.home.setActive(false);
    // Job-9 was due in 60 days and now joins the card. This change is announced with its id.
    JobItem due = m.state.jobs()[9];
    due.dueDate = todayAt(10);
    m.state.jobsState().putJob(due);
    m.state.notifyJobsChanged(Change::Jobs, {due.id});
    // Copied after job-9 was stored, so loading the list keeps that change. Job-0 loses its due
    // date, and this time no id is named, so following the remembered ids alone would miss it.
    QList<JobItem> edited = m.state.jobs();
    edited[0].dueDate.reset();
    pages_test::editJobs(m.state, edited);
    m.home.setActive(true);
    expectAsSelectedAfresh(m, QStringLiteral("shown again"));
}

// The root view's wiring: the bell follows the areas the notifications read, and only those.
TEST(PageModels, TheRootViewsBellFollowsOnlyItsAreas) {
    auto* state = new PellivaneState;
    PellivaneAppModel app(state);
    // Makes the app the owner, so the state is deleted with it and after the app's own members.
    state->setParent(&app);
    brelt::test::await(state->initialise());
    // Sets the signed-in flag; the Account announcement that follows lets the app react to it. The
    // shell state is then required to exist.
    StateSeed::setAuthenticated(*state, true);
    state->notifyChanged(Change::Account);
    ASSERT_NE(app.shellState(), nullptr);
    PellivaneShellState& shell = *app.shellState();
    QSignalSpy facts(&shell, &PellivaneShellState::factsChanged);
    Told badges(shell.badges());

    pages_test::setWorkspace(*state, {job("j1", "Fire door", todayAt(0, 5))}, {});
    EXPECT_EQ(shell.unreadNotifications(), 1);
    EXPECT_EQ(badges.changed.size(), 1);
    state->notifyChanged(Change::Inbox | Change::Contacts | Change::Storage);
    // Still the one signal from loading the job: these three areas change no fact the shell shows.
    EXPECT_EQ(facts.size(), 1) << "nothing the rail or header shows changed";
    state->markNotificationsRead({QStringLiteral("job:j1")});
    EXPECT_EQ(shell.unreadNotifications(), 0);
    // Marking the notification read takes the count from 1 to 0, which is the second real change.
    EXPECT_EQ(facts.size(), 2);
}

}  // namespace
