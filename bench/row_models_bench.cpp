// What one edited job costs the views of a large workspace, against a plain floor.
//
// The workspace shows the dashboard in the main window: the visible models are the
// dashboard's cards and the rail's and header's badges, wired to the state as the root view
// wires them. One iteration changes the title of a job due today and announces it; it ends
// when every visible model has updated. The floor is one plain pass over the jobs' titles,
// in two forms: PlainTitleHashPass reads every title (each one hashed); PlainTitlePass only
// notices the edit, comparing each title with the one seen before (an unchanged title is the
// same shared text, so its characters are never read): the least any pass can do.
//
// The idle refresh is the collaboration refresh's round when nothing is new: its steps
// announce their areas (inbox, teams, contacts) and no model may tell its views anything.
// IdleRefreshOnJobsPage is the round where it costs most, on the Jobs page (compare its
// 100,000 with its 10: goal at most 2x).
//
// Each benchmark takes the number of jobs; compare OneTitleChange with the floors of the same
// size (goal: at most 2x). FullRebuild is every visible list selected again, for scale.

#include "bench_jobs.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

#include <QCoro/QCoroTask>

#include "jobs/jobs_screen_state.h"
#include "shell/page_models.h"
#include "shell/pellivane_app_model.h"
#include "state/app_state.h"

#include "support/state_seed.h"

struct PellivaneStateAccess {
    static void fill(PellivaneState& s, int jobs) {
        StateSeed::setAuthenticated(s, true);
        StateSeed::setProfile(s, QStringLiteral("Morgan Reyes"), QStringLiteral("morgan@example.com"));
        const auto f = RecordTime::now().fields();
        // Due dates spread over three months around today: about one job in ninety is due
        // today (all of them open: the sample archives every third job, and these are never
        // a third one), half are overdue.
        const RecordTime base = RecordTime::fromLocal(f.year, f.month, f.day - 44, 9);
        QList<JobItem> jobList;
        for (int i = 0; i < jobs; ++i) jobList.append(benchmarkJob(i, base));
        QList<ScheduleBlock> sessions;
        for (int i = 0; i < 500; ++i) {
            ScheduleBlock block;
            block.id = QStringLiteral("session-%1").arg(i);
            block.title = QStringLiteral("Site visit %1").arg(i);
            block.date = base + std::chrono::hours(24 * (i % 90));
            block.startMinutes = 540 + (i % 8) * 30;
            block.durationMinutes = 60;
            sessions.append(block);
        }
        QList<LibraryItem> files;
        for (int i = 0; i < 200; ++i) {
            LibraryItem item;
            item.id = QStringLiteral("file-%1").arg(i);
            item.name = QStringLiteral("Survey %1.pdf").arg(i);
            item.addedAt = base + std::chrono::hours(i);
            files.append(item);
        }
        StateSeed::load(s, {{"jobs", seedRecords(jobList)},
                            {"sessions", seedRecords(sessions)},
                            {"libraryItems", seedRecords(files)}});
    }
    // One job retitled in place, as a saved edit is.
    static void retitle(PellivaneState& s, int index, const QString& title) {
        JobItem job = s.jobs()[index];
        job.title = title;
        s.jobsState().putJob(std::move(job));
    }
};

namespace {

using A = PellivaneStateAccess;

// Counts what the visible models tell their views.
struct Told {
    long long heard = 0;
    QObject context;
    void follow(QAbstractItemModel* model) {
        const auto count = [this] { ++heard; };
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &context, count);
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, &context, count);
        QObject::connect(model, &QAbstractItemModel::rowsMoved, &context, count);
        QObject::connect(model, &QAbstractItemModel::modelReset, &context, count);
        QObject::connect(model, &QAbstractItemModel::layoutChanged, &context, count);
        QObject::connect(model, &QAbstractItemModel::dataChanged, &context, count);
    }
};

// The main window over a workspace of `jobs` jobs, on the dashboard.
struct MainWindow {
    PellivaneState* state = new PellivaneState;
    PellivaneAppModel app{state};
    HomeScreenModel dashboard;
    Told told;
    int edited = -1;  // a job due today

    explicit MainWindow(int jobs) {
        state->setParent(&app);
        // Started as the application starts it, so the root view shows the main window.
        QCoro::waitFor(state->initialise());
        A::fill(*state, jobs);
        dashboard.setState(state);
        for (RowModel* model :
             {dashboard.jobs(), dashboard.sessions(), dashboard.documents(), app.shellState()->badges()})
            told.follow(model);
        QObject::connect(&dashboard, &HomeScreenModel::greetingChanged, &told.context,
                         [this] { ++told.heard; });
        QObject::connect(&dashboard, &HomeScreenModel::identityChanged, &told.context,
                         [this] { ++told.heard; });
        QObject::connect(app.shellState(), &PellivaneShellState::factsChanged, &told.context,
                         [this] { ++told.heard; });
        if (dashboard.jobs()->count() > 0) {
            const QString id = dashboard.jobs()->rows().first().id;
            for (int i = 0; i < jobs; ++i)
                if (state->jobs()[i].id == id) edited = i;
        }
    }
};

void OneTitleChange(benchmark::State& bench) {
    MainWindow window(static_cast<int>(bench.range(0)));
    if (window.edited < 0 || !window.app.shellState()) {
        bench.SkipWithError("no job is due today");
        return;
    }
    const QString titles[] = {QStringLiteral("Ladder register review"),
                              QStringLiteral("Ladder register check")};
    long long round = 0;
    window.told.heard = 0;
    for (auto _ : bench) {
        // The edit itself is not timed: only what the views do once it is announced.
        bench.PauseTiming();
        A::retitle(*window.state, window.edited, titles[round++ % 2]);
        bench.ResumeTiming();
        window.state->notifyChanged(Change::Jobs);
    }
    bench.counters["view_signals_per_edit"] = double(window.told.heard) / double(round);
    bench.counters["dashboard_rows"] = window.dashboard.jobs()->count();
}
BENCHMARK(OneTitleChange)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same edit with the Reports page showing instead of the dashboard.
void OneTitleChangeOnReports(benchmark::State& bench) {
    MainWindow window(static_cast<int>(bench.range(0)));
    window.dashboard.setActive(false);
    InsightsScreenModel reports;
    reports.setState(window.state);
    const QString titles[] = {QStringLiteral("Ladder register review"),
                              QStringLiteral("Ladder register check")};
    long long round = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        A::retitle(*window.state, window.edited, titles[round++ % 2]);
        bench.ResumeTiming();
        window.state->notifyChanged(Change::Jobs);
    }
}
BENCHMARK(OneTitleChangeOnReports)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The idle refresh's announcement with the notification centre open over the dashboard.
void IdleRefreshWithNotificationsOpen(benchmark::State& bench) {
    MainWindow window(static_cast<int>(bench.range(0)));
    NotificationCentreModel centre;
    centre.setState(window.state);
    Told told;
    told.follow(centre.notifications());
    for (auto _ : bench) window.state->notifyChanged(Change::Inbox | Change::Teams | Change::Contacts);
    bench.counters["view_signals"] = double(told.heard);
    bench.counters["rows"] = centre.notifications()->count();
}
BENCHMARK(IdleRefreshWithNotificationsOpen)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The floors make the same edit, untimed, and then pass over the state's titles.
void PlainTitlePass(benchmark::State& bench) {
    MainWindow window(static_cast<int>(bench.range(0)));
    QStringList seen;
    for (const JobItem& job : window.state->jobs()) seen << job.title;
    const QString titles[] = {QStringLiteral("Ladder register review"),
                              QStringLiteral("Ladder register check")};
    long long round = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        A::retitle(*window.state, window.edited, titles[round++ % 2]);
        bench.ResumeTiming();
        const QList<JobItem>& jobs = window.state->jobs();
        qsizetype changed = 0;
        for (qsizetype i = 0; i < jobs.size(); ++i)
            if (jobs[i].title != seen[i]) {
                seen[i] = jobs[i].title;
                ++changed;
            }
        benchmark::DoNotOptimize(changed);
    }
}
BENCHMARK(PlainTitlePass)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same pass reading every title's text: each title hashed.
void PlainTitleHashPass(benchmark::State& bench) {
    MainWindow window(static_cast<int>(bench.range(0)));
    const QString titles[] = {QStringLiteral("Ladder register review"),
                              QStringLiteral("Ladder register check")};
    long long round = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        A::retitle(*window.state, window.edited, titles[round++ % 2]);
        bench.ResumeTiming();
        size_t hash = 0;
        for (const JobItem& job : window.state->jobs()) hash ^= qHash(job.title);
        benchmark::DoNotOptimize(hash);
    }
}
BENCHMARK(PlainTitleHashPass)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Every visible list selected again, as an announcement of every area makes them do.
void FullRebuild(benchmark::State& bench) {
    MainWindow window(static_cast<int>(bench.range(0)));
    for (auto _ : bench) {
        window.dashboard.refresh();
        window.app.shellState()->reloadFacts(Change::All);
    }
}
BENCHMARK(FullRebuild)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void IdleRefresh(benchmark::State& bench) {
    MainWindow window(static_cast<int>(bench.range(0)));
    PellivaneShellState* shell = window.app.shellState();
    window.told.heard = 0;
    for (auto _ : bench) {
        QCoro::waitFor(shell->refreshCollaboration());
        window.state->notifyChanged(Change::Inbox | Change::Teams | Change::Contacts);
    }
    bench.counters["view_signals"] = double(window.told.heard);
}
BENCHMARK(IdleRefresh)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same round with the Jobs page shown, where it runs the team mirror and the contact
// sync, over a Jobs page following the state: nothing may be announced, relisted or written.
void IdleRefreshOnJobsPage(benchmark::State& bench) {
    MainWindow window(static_cast<int>(bench.range(0)));
    PellivaneShellState* shell = window.app.shellState();
    shell->navigateTo(WorkspacePage::Jobs);
    JobsScreenState page;
    JobsScreenState::setListInBackgroundFrom(std::numeric_limits<qsizetype>::max());
    page.setState(window.state);
    page.rebuild();
    window.told.follow(page.rows());
    QObject::connect(&page, &JobsScreenState::changed, &window.told.context,
                     [&window] { ++window.told.heard; });
    StateSeed::waitForSaves(*window.state);
    window.told.heard = 0;
    for (auto _ : bench) QCoro::waitFor(shell->refreshCollaboration());
    bench.counters["view_signals"] = double(window.told.heard);
    bench.counters["jobs_listed"] = double(page.rows()->count());
}
BENCHMARK(IdleRefreshOnJobsPage)->Arg(10)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// One job saved as the editor saves it, with the Jobs page shown: the UI thread's part (the
// page lists on a worker at this size). Compare 100,000 with 10 (goal: at most 2x).
void SaveOneJobOnJobsPage(benchmark::State& bench) {
    MainWindow window(static_cast<int>(bench.range(0)));
    window.app.shellState()->navigateTo(WorkspacePage::Jobs);
    JobsScreenState page;
    page.setState(window.state);
    page.rebuild();
    if (!QTest::qWaitFor([&] { return !page.listing(); }, 60000))
        bench.SkipWithError("the listing never ended");
    StateSeed::waitForSaves(*window.state);
    long long round = 0;
    for (auto _ : bench) {
        JobItem job = window.state->jobs()[window.state->jobs().size() / 2];
        job.title = QStringLiteral("Renamed %1").arg(round++);
        window.state->jobsState().operations().saveJob(std::move(job));
        bench.PauseTiming();
        if (!QTest::qWaitFor([&] { return !page.listing(); }, 60000))
            bench.SkipWithError("the listing never ended");
        StateSeed::waitForSaves(*window.state);
        bench.ResumeTiming();
    }
}
BENCHMARK(SaveOneJobOnJobsPage)->Arg(10)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("APPDATA", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
