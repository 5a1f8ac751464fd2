// The Jobs page lists a large workspace on a worker thread and takes each result in one step.

#include <gtest/gtest.h>

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include "jobs/jobs_screen_state.h"
#include "state/app_state.h"
#include "support/state_seed.h"

namespace {

QList<JobItem> workspace(int count) {
    QList<JobItem> jobs;
    for (int i = 0; i < count; ++i) {
        JobItem j;
        j.id = QStringLiteral("job-%1").arg(i);
        j.title = (i % 3 ? QStringLiteral("Ladder survey %1") : QStringLiteral("Boiler check %1")).arg(i);
        j.status = QStringLiteral("ready");
        j.origin = QStringLiteral("self");
        j.createdAt = RecordTime::fromUtc(2026, 1, 5, 8, 0) + std::chrono::minutes(i);
        jobs << j;
    }
    return jobs;
}

// Newest first: the ids of the jobs whose title holds `text`, ignoring case.
QStringList expected(const QList<JobItem>& jobs, const QString& text) {
    QStringList ids;
    for (const JobItem& j : jobs)
        if (j.title.contains(text, Qt::CaseInsensitive)) ids << j.id;
    std::reverse(ids.begin(), ids.end());
    return ids;
}

bool listingEnded(const JobsScreenState& page) {
    return QTest::qWaitFor([&] { return !page.listing(); }, 20000);
}

// A page listing 3,000 jobs on a worker thread, as a large workspace is listed.
struct ListedWorkspace {
    ListedWorkspace() { JobsScreenState::setListInBackgroundFrom(0); }
    ~ListedWorkspace() { JobsScreenState::setListInBackgroundFrom(5000); }
    // True once the first listing has been taken.
    bool start() {
        StateSeed::setProfile(state, QStringLiteral("Morgan Reyes"), QStringLiteral("morgan@example.com"));
        StateSeed::load(state, {{"jobs", seedRecords(workspace(3000))}});
        page.setState(&state);
        return listingEnded(page);
    }
    PellivaneState state;
    JobsScreenState page;
};

// A burst of keystrokes while listings run hands over the newest listing only: none of the
// older results, whichever finishes last, ever replaces it. An edit that lands while a
// listing runs is in the listing that follows.
TEST(JobsListing, OnlyTheNewestListingIsTakenAndAnEditMeanwhileIsListed) {
    JobsScreenState::setListInBackgroundFrom(0);
    const auto restore = qScopeGuard([] { JobsScreenState::setListInBackgroundFrom(5000); });
    PellivaneState state;
    StateSeed::setProfile(state, QStringLiteral("Morgan Reyes"), QStringLiteral("morgan@example.com"));
    const QList<JobItem> jobs = workspace(3000);
    StateSeed::load(state, {{"jobs", seedRecords(jobs)}});
    JobsScreenState page;
    QSignalSpy taken(&page, &JobsScreenState::listed);
    page.setState(&state);
    page.rebuild();
    ASSERT_TRUE(listingEnded(page));
    EXPECT_EQ(page.rows()->count(), 3000);
    EXPECT_EQ(page.tabCount(QStringLiteral("personal")), 3000);

    taken.clear();
    for (const char* text : {"b", "bo", "boi", "boil", "boile", "boiler", "boiler 1", "boiler 12"})
        page.setSearchText(QString::fromLatin1(text));
    EXPECT_TRUE(page.listing());
    ASSERT_TRUE(listingEnded(page));
    EXPECT_EQ(taken.count(), 1);
    EXPECT_EQ(page.listedIds(), expected(jobs, QStringLiteral("boiler 12")));
    EXPECT_EQ(page.rows()->count(), page.listedIds().size());

    // Widening the search again, and an edit made while that listing runs.
    taken.clear();
    page.setSearchText(QStringLiteral("boiler"));
    JobItem renamed = state.jobs()[1];  // a ladder survey
    renamed.title = QStringLiteral("Boiler check, moved");
    state.jobsState().putJob(renamed);
    state.notifyChanged(Change::Jobs);
    ASSERT_TRUE(listingEnded(page));
    EXPECT_EQ(taken.count(), 1);
    EXPECT_TRUE(page.listedIds().contains(renamed.id));
    const int row = page.rows()->indexOf(renamed.id);
    ASSERT_GE(row, 0);
    EXPECT_EQ(page.rows()->value(row, rows::JobRowTitle).toString(), renamed.title);
    EXPECT_EQ(page.listedIds().size(), expected(state.jobs(), QStringLiteral("boiler")).size());
}

// A saved job's row changes where it stands: no listing, one changed row, every other row
// as it was. A save that takes the job out of the search lists the page again.
TEST(JobsListing, ASavedJobChangesItsOwnRowInPlace) {
    ListedWorkspace workspaceListed;
    ASSERT_TRUE(workspaceListed.start());
    PellivaneState& state = workspaceListed.state;
    JobsScreenState& page = workspaceListed.page;
    const QStringList listed = page.listedIds();
    const QList<RowModel::Row> rowsBefore = page.rows()->rows();

    QList<std::pair<int, QList<int>>> changed;
    int structural = 0;
    RowModel* rows = page.rows();
    QObject::connect(rows, &QAbstractItemModel::dataChanged, rows,
                     [&](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                         for (int r = from.row(); r <= to.row(); ++r) changed.push_back({r, roles});
                     });
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        QObject::connect(rows, signal, rows, [&] { ++structural; });
    QObject::connect(rows, &QAbstractItemModel::rowsMoved, rows, [&] { ++structural; });
    QObject::connect(rows, &QAbstractItemModel::modelReset, rows, [&] { ++structural; });

    JobItem renamed = state.jobs()[10];
    renamed.title = QStringLiteral("Ladder survey 10, north wing");
    state.jobsState().operations().saveJob(renamed);
    EXPECT_FALSE(page.listing()) << "no listing for one saved row";
    EXPECT_EQ(page.listedIds(), listed);
    const int row = page.rows()->indexOf(renamed.id);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], (std::pair<int, QList<int>>{row, {rows::JobRowTitle}}));
    EXPECT_EQ(structural, 0);
    EXPECT_EQ(page.rows()->value(row, rows::JobRowTitle).toString(), renamed.title);
    for (int i = 0; i < rowsBefore.size(); ++i) {
        if (i != row) {
            ASSERT_EQ(page.rows()->rows()[i].values, rowsBefore[i].values) << i;
        }
    }
    EXPECT_EQ(page.tabCount(QStringLiteral("personal")), 3000);

    page.setSearchText(QStringLiteral("boiler"));
    ASSERT_TRUE(listingEnded(page));
    JobItem moved = state.jobs()[0];  // a boiler check
    moved.title = QStringLiteral("Ladder survey 0");
    state.jobsState().operations().saveJob(moved);
    EXPECT_TRUE(page.listing()) << "a job that leaves the search is listed again";
    ASSERT_TRUE(listingEnded(page));
    EXPECT_FALSE(page.listedIds().contains(moved.id));
    EXPECT_EQ(page.listedIds(), expected(state.jobs(), QStringLiteral("boiler")));
}

// Picking a row and the page's rebuild after a dialog list nothing again while the list
// stands for the jobs as they are, a save mended in place included; a change of the jobs that
// nobody announced is still found by the rebuild.
TEST(JobsListing, ASelectionOrARebuildListsAgainOnlyWhenTheJobsChanged) {
    ListedWorkspace workspaceListed;
    ASSERT_TRUE(workspaceListed.start());
    PellivaneState& state = workspaceListed.state;
    JobsScreenState& page = workspaceListed.page;

    const QString picked = state.jobs()[42].id;
    page.selectJob(picked);
    EXPECT_FALSE(page.listing());
    EXPECT_EQ(page.shownJobId(), picked);
    page.rebuild();
    EXPECT_FALSE(page.listing());

    JobItem renamed = state.jobs()[42];
    renamed.title = QStringLiteral("Ladder survey 42, roof");
    state.jobsState().operations().saveJob(renamed);
    EXPECT_FALSE(page.listing());
    page.rebuild();
    EXPECT_FALSE(page.listing()) << "the save was mended in place";
    EXPECT_EQ(page.inspector()->title(), renamed.title);

    QList<JobItem> unannounced = state.jobs();
    unannounced.removeAt(7);
    state.jobsState().setJobs(std::move(unannounced));
    page.selectJob(state.jobs()[3].id);
    EXPECT_TRUE(page.listing());
    ASSERT_TRUE(listingEnded(page));
    EXPECT_EQ(page.rows()->count(), 2999);
    EXPECT_EQ(page.shownJobId(), state.jobs()[3].id);
    page.rebuild();
    EXPECT_FALSE(page.listing());
}

// The rows hold no values: each is read from its job when asked. While a listing runs after a
// new job moved every other one down the state's list, each row still reads its own job; a
// save while a listing runs tells the rows it changed when the listing is taken, and a saved
// status or badge mended in place tells just the roles that show it.
TEST(JobsListing, RowsReadTheirOwnJobsAndTellWhatASaveChanged) {
    ListedWorkspace workspaceListed;
    ASSERT_TRUE(workspaceListed.start());
    PellivaneState& state = workspaceListed.state;
    JobsScreenState& page = workspaceListed.page;
    RowModel* rows = page.rows();
    QHash<QString, QList<int>> told;  // roles told per job id
    QObject::connect(rows, &QAbstractItemModel::dataChanged, rows,
                     [&](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                         for (int r = from.row(); r <= to.row(); ++r) told[rows->rows()[r].id] += roles;
                     });
    const auto titleOf = [&](const QString& id) {
        for (const JobItem& j : state.jobs())
            if (j.id == id) return j.title;
        return QString();
    };

    JobItem added = workspace(1)[0];
    added.id = QStringLiteral("job-new");
    added.title = QStringLiteral("Boiler check, new");
    added.createdAt = RecordTime::fromUtc(2026, 2, 1, 8, 0);
    state.jobsState().putJob(added);
    state.notifyChanged(Change::Jobs);
    ASSERT_TRUE(page.listing());
    for (int r = 0; r < rows->count(); ++r)
        ASSERT_EQ(rows->value(r, rows::JobRowTitle).toString(), titleOf(rows->rows()[r].id)) << r;
    // Saved while the listing runs: it is listed again rather than mended.
    JobItem started = state.jobs()[20];
    started.status = QStringLiteral("active");
    state.jobsState().operations().saveJob(started);
    ASSERT_TRUE(listingEnded(page));
    EXPECT_EQ(page.listedIds().first(), added.id);
    EXPECT_EQ(told.value(started.id), (QList<int>{rows::JobRowDetail, rows::JobRowTone}));
    EXPECT_EQ(told.size(), 1);
    int row = rows->indexOf(started.id);
    EXPECT_EQ(rows->value(row, rows::JobRowTone).toString(), QStringLiteral("primary"));
    EXPECT_TRUE(rows->value(row, rows::JobRowDetail).toString().contains(QStringLiteral("In progress")));

    told.clear();
    JobItem reviewed = state.jobs()[30];
    reviewed.approvalStatus = QStringLiteral("approved");
    state.jobsState().operations().saveJob(reviewed);
    EXPECT_FALSE(page.listing());
    EXPECT_EQ(told.value(reviewed.id), (QList<int>{rows::JobRowBadge, rows::JobRowBadgeTone}));
    EXPECT_EQ(told.size(), 1);
    row = rows->indexOf(reviewed.id);
    EXPECT_EQ(rows->value(row, rows::JobRowBadge).toString(), QStringLiteral("Approved"));
    EXPECT_EQ(rows->value(row, rows::JobRowBadgeTone).toString(), QStringLiteral("green"));
    EXPECT_EQ(rows->value(row, rows::JobRowTitle).toString(), reviewed.title);
}

// The search and the title sort over letters beyond ASCII, with a search across the title and
// the description, list what the lower-cased texts give.
TEST(JobsListing, SearchAndTitleOrderFollowTheTexts) {
    const char* titles[] = {"Prüfung Kessel", "prüfung kessel", "PRÜFUNG", "Zaun",
                            "Ärger 🔥 Dach",   "Ｆｕｌｌ width", "ärger",   "Ölung der Tür"};
    QList<JobItem> jobs;
    for (int i = 0; i < int(std::size(titles)); ++i) {
        JobItem j;
        j.id = QStringLiteral("job-%1").arg(i);
        j.title = QString::fromUtf8(titles[i]);
        j.description = i % 2 ? QString::fromUtf8("Tür und Tor") : QStringLiteral("door and gate");
        j.status = QStringLiteral("ready");
        j.origin = QStringLiteral("self");
        j.createdAt = RecordTime::fromUtc(2026, 1, 5, 8, 0) + std::chrono::minutes(i);
        jobs << j;
    }
    PellivaneState state;
    StateSeed::setProfile(state, QStringLiteral("Morgan Reyes"), QStringLiteral("morgan@example.com"));
    StateSeed::load(state, {{"jobs", seedRecords(jobs)}});
    JobsScreenState page;
    page.setState(&state);
    for (const char* needle : {"ü", "PRÜF", "kessel tür", "kessel door", "🔥 d", "ｕｌｌ", "  tür  ", "xyz"}) {
        page.setSearchText(QString::fromUtf8(needle));
        QStringList want;
        for (const JobItem& j : jobs)
            if (jobSearchText(j).contains(jobSearchNeedle(QString::fromUtf8(needle)))) want << j.id;
        std::reverse(want.begin(), want.end());
        EXPECT_EQ(page.listedIds(), want) << needle;
    }
    page.clearFilters();
    page.chooseSort(QStringLiteral("title"));
    QList<JobItem> byTitle = jobs;
    std::stable_sort(byTitle.begin(), byTitle.end(), [](const JobItem& a, const JobItem& b) {
        return a.title.toLower().compare(b.title.toLower()) < 0;
    });
    QStringList want;
    for (const JobItem& j : byTitle) want << j.id;
    EXPECT_EQ(page.listedIds(), want);
}

}  // namespace
