#include <gtest/gtest.h>

#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include "page_logic_fixtures.h"
#include "shell/search/global_search_model.h"
#include "state/app_state.h"
#include "support/view_test.h"

#include "pages_seed.h"

#include <functional>
#include <memory>

using namespace pagetest;

namespace {

// Holds the search thread until released, so that searches and preparations asked for
// meanwhile queue up behind it.
class SearchThreadHold {
public:
    SearchThreadHold() {
        globalSearchThread()->start([gate = gate_] { gate->acquire(); });
    }
    ~SearchThreadHold() { release(); }
    void release() {
        if (released_) return;
        released_ = true;
        gate_->release();
    }

private:
    std::shared_ptr<QSemaphore> gate_ = std::make_shared<QSemaphore>();
    bool released_ = false;
};

const RecordTime kDay = at(2026, 3, 3);
const QList<JobItem> kBefore = {job("j1", "Fire door", kDay), job("j2", "Hose reel")};
const QList<JobItem> kAfter = {job("k1", "Fire hose", at(2026, 4, 9), QStringLiteral("archived"))};

struct Search {
    PellivaneState state;
    std::unique_ptr<GlobalSearchModel> model = std::make_unique<GlobalSearchModel>();
    std::unique_ptr<SearchThreadHold> hold;
    // Every set of rows shown, as its caption and titles.
    QStringList shown;

    explicit Search(bool holdFirst = false) {
        pages_test::setWorkspace(state, kBefore, {});
        if (holdFirst) hold = std::make_unique<SearchThreadHold>();
        model->setState(&state);
        QObject::connect(model.get(), &GlobalSearchModel::resultsChanged, [this] { shown << rows(); });
    }
    QString rows() const {
        QStringList titles;
        for (int row = 0; row < model->count(); ++row)
            titles << model->data(model->index(row), GlobalSearchModel::TitleRole).toString();
        return model->caption() + ": " + titles.join(QStringLiteral(", "));
    }
    // A keystroke searched at once, as Enter asks for it.
    void type(const char* query) {
        model->setQuery(QString::fromUtf8(query));
        model->flush();
    }
    void holdSearches() { hold = std::make_unique<SearchThreadHold>(); }
    void release() { hold.reset(); }
    bool settle() {
        return QTest::qWaitFor([&] { return model->isSettled(); }, 5000);
    }
};

// Whatever order keystrokes, changes and finished searches come in, rows found for an older
// query never replace newer ones, rows of a workspace that has changed are never shown, and
// the rows that stay are those of the query as typed in the workspace as it is.
TEST(GlobalSearchModelOrder, OlderQueriesAndGoneWorkspacesNeverReplaceNewerRows) {
    struct Case {
        const char* name;
        bool holdFirst;
        std::function<void(Search&)> steps;
        QStringList shown;
    };
    const Case cases[] = {
        {"searches that end one after the other are each shown",
         false,
         [](Search& s) {
             s.type("fire");
             ASSERT_TRUE(s.settle());
             s.type("hose");
         },
         {"1 RESULT: Fire door", "1 RESULT: Hose reel"}},
        {"a keystroke before the workspace is prepared waits for the preparation",
         true,
         [](Search& s) {
             s.type("fire");
             s.release();
         },
         {"1 RESULT: Fire door"}},
        {"a newer keystroke while the older search waits",
         false,
         [](Search& s) {
             s.holdSearches();
             s.type("fire");
             s.type("hose");
             s.release();
         },
         {"1 RESULT: Hose reel"}},
        {"a cleared field while a search waits",
         false,
         [](Search& s) {
             s.holdSearches();
             s.type("fire");
             s.type("");
             s.release();
         },
         {"QUICK ACTIONS: Add a schedule block, Create a Job, Build a template, Ask Brelt Assistant, "
          "Open My Team"}},
        {"a change of the workspace while a search waits",
         false,
         [](Search& s) {
             s.holdSearches();
             s.type("fire");
             pages_test::setWorkspace(s.state, kAfter, {});
             s.release();
         },
         {"1 RESULT: Fire hose"}},
        {"a change of the workspace after the rows were shown",
         false,
         [](Search& s) {
             s.type("fire");
             ASSERT_TRUE(s.settle());
             s.holdSearches();
             pages_test::setWorkspace(s.state, kAfter, {});
             s.type("fire ");
             s.release();
         },
         {"1 RESULT: Fire door", "1 RESULT: Fire hose"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Search s(c.holdFirst);
        c.steps(s);
        s.release();
        EXPECT_TRUE(s.settle());
        // Every search still running ends and says what it found before the rows are read.
        EXPECT_TRUE(globalSearchThread()->waitForDone(5000));
        brelt::test::processEvents();
        EXPECT_EQ(s.shown, c.shown);
        // What stays is what a search of the workspace as it is finds now.
        const QList<GlobalSearchItem> fresh =
            globalSearchResults(s.model->query(), {s.state.sessions(), s.state.jobs(), s.state.templates(),
                                                   s.state.libraryItems(), s.state.teams(),
                                                   s.state.contactsState().contacts(), s.state.profile()});
        EXPECT_EQ(s.model->count(), fresh.size());
        if (s.model->count() != fresh.size()) continue;
        for (int row = 0; row < s.model->count(); ++row) {
            const auto at = [&](int role) { return s.model->data(s.model->index(row), role).toString(); };
            EXPECT_EQ(at(GlobalSearchModel::TitleRole), fresh[row].title);
            EXPECT_EQ(at(GlobalSearchModel::SubtitleRole), fresh[row].subtitle);
        }
    }
}

// Until the search runs again after a change, the rows shown still describe the records they
// were found as, not whatever now sits at their place in the changed lists.
TEST(GlobalSearchModelOrder, RowsShownBeforeAChangeDescribeTheirOwnRecords) {
    Search s;
    s.type("fire");
    ASSERT_TRUE(s.settle());
    ASSERT_EQ(s.model->count(), 1);
    pages_test::setWorkspace(s.state, kAfter, {});
    EXPECT_FALSE(s.model->isSettled());
    EXPECT_EQ(s.model->data(s.model->index(0), GlobalSearchModel::SubtitleRole).toString(),
              QStringLiteral("Ready to begin · Personal · Due Tue 3 Mar"));
    // The workspace may go altogether.
    pages_test::setWorkspace(s.state, {}, {});
    EXPECT_EQ(s.model->data(s.model->index(0), GlobalSearchModel::TitleRole).toString(),
              QStringLiteral("Fire door"));
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(s.model->caption(), QStringLiteral("0 RESULTS"));
}

// A search in flight outlives its model and its state without touching either.
TEST(GlobalSearchModelOrder, ASearchInFlightOutlivesItsModelAndState) {
    auto s = std::make_unique<Search>();
    s->holdSearches();
    s->type("fire");
    auto hold = std::move(s->hold);
    s.reset();
    hold.reset();
    ASSERT_TRUE(globalSearchThread()->waitForDone(5000));
    // The finished search's reply is delivered to nobody.
    brelt::test::processEvents();
    SUCCEED();
}

// Enter waits for the rows of what was typed: flush tells whether they are shown already,
// and `settled` follows once they are.
TEST(GlobalSearchModelOrder, FlushSaysWhetherTheRowsAreThoseOfTheQueryAsTyped) {
    Search s;
    QSignalSpy settled(s.model.get(), &GlobalSearchModel::settled);
    s.model->setQuery(QStringLiteral("hose"));
    EXPECT_FALSE(s.model->isSettled());
    EXPECT_FALSE(s.model->flush());
    ASSERT_TRUE(settled.wait(5000));
    EXPECT_TRUE(s.model->flush());
    EXPECT_EQ(s.model->caption(), QStringLiteral("1 RESULT"));
    // A blank query shows the quick actions at once.
    s.model->setQuery(QString());
    EXPECT_TRUE(s.model->flush());
    EXPECT_EQ(s.model->caption(), QStringLiteral("QUICK ACTIONS"));
}

// New rows are written over the ones shown, the count changing only by what is inserted or
// removed at the end: a copy of the list kept from the model's signals alone always equals
// the model, and the view is never told to throw every row away.
TEST(GlobalSearchModelOrder, NewRowsReplaceTheShownOnesInPlace) {
    Search s;
    QStringList mirror;
    const auto titleAt = [&](int row) {
        return s.model->data(s.model->index(row), GlobalSearchModel::TitleRole).toString();
    };
    for (int row = 0; row < s.model->count(); ++row) mirror << titleAt(row);
    int resets = 0;
    QObject::connect(s.model.get(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(
        s.model.get(), &QAbstractItemModel::rowsAboutToBeRemoved,
        [&](const QModelIndex&, int first, int last) { mirror.remove(first, last - first + 1); });
    QObject::connect(s.model.get(), &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) {
                         for (int row = first; row <= last; ++row) mirror.insert(row, titleAt(row));
                     });
    QObject::connect(s.model.get(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to) {
                         for (int row = from.row(); row <= to.row(); ++row) mirror[row] = titleAt(row);
                     });
    // Longer, shorter, none, the same count with other rows, and back to the quick actions.
    for (const char* query : {"o", "fire", "zzz", "hose", "fire", "", "e"}) {
        s.type(query);
        ASSERT_TRUE(s.settle()) << query;
        QStringList titles;
        for (int row = 0; row < s.model->count(); ++row) titles << titleAt(row);
        EXPECT_EQ(mirror, titles) << query;
    }
    EXPECT_EQ(resets, 0);
}

}  // namespace
