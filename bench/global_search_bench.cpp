// One global search keystroke over a large workspace, against the floor it cannot beat: one
// linear pass that joins and lower-cases the same records' texts and tests the query.
// A keystroke is what the search view does: find, group and order every match, then
// describe the rows that fit in the dialog (about a dozen; twenty here). The view runs a
// keystroke only once typing pauses; each benchmark takes the number of jobs (10,000 and
// 100,000), each with a realistic 200-character description. Goal: a keystroke under 10 ms
// at 10,000 jobs and under 50 ms at 100,000. searchKeystroke is a search with nothing known
// of the workspace, searchKeystrokePrepared one as the search view runs it.
//
// The search view runs its searches on a thread of its own; firstKeystrokeOnTheUiThread
// measures what the first keystroke after the view opens (0) or after a change of the
// workspace (1) still costs the UI thread: its longest stretch away from its event loop
// (ui_block_max_ms, goal: under 10 ms at 10,000 jobs and 50 ms at 100,000), against the
// floor's one linear pass (ui_block_per_floor). An open search shares the workspace's lists,
// so a job saved meanwhile copies the list of jobs: save_with_search_open_ms, next to
// save_without_search_ms.

#include <benchmark/benchmark.h>

#include "shell/search/global_search.h"
#include "shell/search/global_search_model.h"
#include "state/app_state.h"
#include "support/state_seed.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

namespace {

const QStringList kWords = {"fire",   "door",   "alarm", "audit",  "north", "yard",    "hose",   "ladder",
                            "safety", "checks", "annex", "boiler", "roof",  "kitchen", "stairs", "exit",
                            "panel",  "reel",   "drill", "site",   "east",  "west",    "vent",   "smoke"};

QString words(QRandomGenerator& random, int count) {
    QStringList out;
    for (int i = 0; i < count; ++i) out << kWords[random.bounded(kWords.size())];
    return out.join(QLatin1Char(' '));
}

struct Workspace {
    QList<ScheduleBlock> sessions;
    QList<JobItem> jobs;
    QList<JobTemplate> templates;
    QList<LibraryItem> library;
    QList<TeamSpace> teams;
    QList<ContactChannel> contacts;
    AccountProfile profile;

    explicit Workspace(int jobCount) {
        QRandomGenerator random(7);
        const RecordTime day = RecordTime::fromLocal(2026, 3, 10);
        profile.email = QStringLiteral("me@x.example");
        for (int i = 0; i < jobCount; ++i) {
            JobItem job;
            job.id = QStringLiteral("job-%1").arg(i);
            job.title = words(random, 3);
            job.description = words(random, 40).left(200);
            job.status = QStringLiteral("ready");
            job.dueDate = day;
            jobs << job;
        }
        for (int i = 0; i < 5000; ++i) {
            ScheduleBlock s;
            s.id = QStringLiteral("session-%1").arg(i);
            s.title = words(random, 3);
            s.location = words(random, 2);
            s.date = day;
            s.startMinutes = 540;
            sessions << s;
        }
        for (int i = 0; i < 2000; ++i) {
            LibraryItem item;
            item.id = QStringLiteral("file-%1").arg(i);
            item.name = words(random, 2) + QStringLiteral(".pdf");
            item.owner = words(random, 1);
            item.tags = {words(random, 1), words(random, 1)};
            item.parentId = QStringLiteral("file-%1").arg(i / 10);
            library << item;
        }
        for (int t = 0; t < 5; ++t) {
            TeamSpace team;
            team.id = QStringLiteral("team-%1").arg(t);
            team.name = words(random, 2);
            for (int m = 0; m < 10; ++m) {
                TeamMember member;
                member.name = words(random, 2);
                member.email = QStringLiteral("member-%1-%2@x.example").arg(t).arg(m);
                team.members << member;
            }
            teams << team;
        }
        for (int i = 0; i < 450; ++i) {
            ContactChannel contact;
            contact.id = QStringLiteral("contact-%1").arg(i);
            contact.peerName = words(random, 2);
            contact.peerEmail = QStringLiteral("contact-%1@x.example").arg(i);
            contacts << contact;
        }
    }
};

const Workspace& workspace(int jobs) {
    static std::map<int, std::unique_ptr<Workspace>> made;
    auto& slot = made[jobs];
    if (!slot) slot = std::make_unique<Workspace>(jobs);
    return *slot;
}

const char* const kQueries[] = {"f", "fire d", "zzz"};

void searchKeystroke(benchmark::State& state) {
    const Workspace& w = workspace(static_cast<int>(state.range(1)));
    const QString query = QString::fromLatin1(kQueries[state.range(0)]);
    const GlobalSearchSources sources{w.sessions, w.jobs,     w.templates, w.library,
                                      w.teams,    w.contacts, w.profile};
    qsizetype found = 0;
    for (auto _ : state) {
        auto results = globalSearchMatches(query, sources);
        for (qsizetype i = 0; i < std::min<qsizetype>(20, results.size()); ++i)
            describeGlobalSearchItem(results[i], sources);
        found = results.size();
        benchmark::DoNotOptimize(results.data());
    }
    state.SetLabel(std::string(kQueries[state.range(0)]) + ", " + std::to_string(found) + " results");
}

// A keystroke in the search view: the view works out what every search of the workspace
// reuses (GlobalSearchMemo::prepare, timed on its own below) on a worker thread as it opens
// and after each change, so the first keystroke costs what this one does.
void searchKeystrokePrepared(benchmark::State& state) {
    const Workspace& w = workspace(static_cast<int>(state.range(1)));
    const QString query = QString::fromLatin1(kQueries[state.range(0)]);
    const GlobalSearchSources sources{w.sessions, w.jobs,     w.templates, w.library,
                                      w.teams,    w.contacts, w.profile};
    const GlobalSearchMemo prepared = GlobalSearchMemo::prepare(sources);
    qsizetype found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        GlobalSearchMemo memo = prepared;
        state.ResumeTiming();
        auto results = globalSearchMatches(query, sources, &memo);
        for (qsizetype i = 0; i < std::min<qsizetype>(20, results.size()); ++i)
            describeGlobalSearchItem(results[i], sources);
        found = results.size();
        benchmark::DoNotOptimize(results.data());
    }
    state.SetLabel(std::string(kQueries[state.range(0)]) + ", " + std::to_string(found) + " results");
}

void prepareSearch(benchmark::State& state) {
    const Workspace& w = workspace(static_cast<int>(state.range(0)));
    const GlobalSearchSources sources{w.sessions, w.jobs,     w.templates, w.library,
                                      w.teams,    w.contacts, w.profile};
    for (auto _ : state) benchmark::DoNotOptimize(GlobalSearchMemo::prepare(sources).isEmpty());
}

// Typing "fire d" a letter at a time, each keystroke narrowing what the last one found, as
// the search view does; the counter is the slowest keystroke (the first, which scans all).
void searchTyping(benchmark::State& state) {
    const Workspace& w = workspace(static_cast<int>(state.range(0)));
    const GlobalSearchSources sources{w.sessions, w.jobs,     w.templates, w.library,
                                      w.teams,    w.contacts, w.profile};
    double slowest = 0;
    for (auto _ : state) {
        GlobalSearchMemo memo;
        for (const char* typed : {"f", "fi", "fir", "fire", "fire ", "fire d"}) {
            QElapsedTimer clock;
            clock.start();
            auto results = globalSearchMatches(QString::fromLatin1(typed), sources, &memo);
            for (qsizetype i = 0; i < std::min<qsizetype>(20, results.size()); ++i)
                describeGlobalSearchItem(results[i], sources);
            benchmark::DoNotOptimize(results.data());
            slowest = std::max(slowest, double(clock.nsecsElapsed()) / 1e6);
        }
    }
    state.counters["slowest_keystroke_ms"] = slowest;
}

// The full result list with every subtitle written, for comparison.
void searchAllSubtitles(benchmark::State& state) {
    const Workspace& w = workspace(static_cast<int>(state.range(1)));
    const QString query = QString::fromLatin1(kQueries[state.range(0)]);
    const GlobalSearchSources sources{w.sessions, w.jobs,     w.templates, w.library,
                                      w.teams,    w.contacts, w.profile};
    for (auto _ : state) benchmark::DoNotOptimize(globalSearchResults(query, sources).size());
    state.SetLabel(kQueries[state.range(0)]);
}

// The floor: one pass that joins, lower-cases and tests every record's text.
qsizetype linearHits(const Workspace& w, const QString& query) {
    const QChar space(QLatin1Char(' '));
    qsizetype hits = 0;
    const auto test = [&](const QString& text) { hits += text.toLower().contains(query); };
    for (const auto& s : w.sessions) test(s.title + space + s.location + space + s.type);
    for (const auto& j : w.jobs) test(j.title + space + j.description + space);
    for (const auto& f : w.library) test(f.name + space + f.owner + space + f.tags.join(space) + space);
    for (const auto& t : w.teams) {
        test(t.name + space + t.description);
        for (const auto& m : t.members) test(m.name + space + m.email + space + m.role);
    }
    for (const auto& c : w.contacts) test(c.peerName + space + c.peerEmail + space);
    return hits;
}

void linearPass(benchmark::State& state) {
    const Workspace& w = workspace(static_cast<int>(state.range(1)));
    const QString query = QString::fromLatin1(kQueries[state.range(0)]);
    for (auto _ : state) benchmark::DoNotOptimize(linearHits(w, query));
    state.SetLabel(kQueries[state.range(0)]);
}

// The bench's workspace in the central state, read through the snapshot decoder.
PellivaneState& stateOf(int jobs) {
    static std::map<int, std::unique_ptr<PellivaneState>> made;
    auto& slot = made[jobs];
    if (!slot) {
        const Workspace& w = workspace(jobs);
        slot = std::make_unique<PellivaneState>();
        StateSeed::load(*slot, {{"jobs", seedRecords(w.jobs)},
                                {"sessions", seedRecords(w.sessions)},
                                {"libraryItems", seedRecords(w.library)},
                                {"teams", seedRecords(w.teams)},
                                {"contacts", seedRecords(w.contacts)}});
        StateSeed::setProfile(*slot, QStringLiteral("Me"), w.profile.email);
    }
    return *slot;
}

// The longest stretch the UI thread spent away from its event loop from `start` until `done`
// holds (a zero timer notes each return), and the whole time.
struct Blocking {
    double longestMs = 0;
    double wholeMs = 0;
};
Blocking watch(const std::function<void()>& start, const std::function<bool()>& done) {
    Blocking out;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    const auto note = [&] {
        const qint64 now = clock.nsecsElapsed();
        out.longestMs = std::max(out.longestMs, double(now - last) / 1e6);
        last = now;
    };
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, note);
    tick.start();
    start();
    note();
    while (!done() && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    note();
    out.wholeMs = double(clock.nsecsElapsed()) / 1e6;
    return out;
}

// The search view's model as the view drives it: the rows that fit in the dialog are
// described as soon as they are shown, in the same turn of the event loop.
std::unique_ptr<GlobalSearchModel> searchView() {
    auto model = std::make_unique<GlobalSearchModel>();
    GlobalSearchModel* m = model.get();
    QObject::connect(m, &GlobalSearchModel::resultsChanged, m, [m] {
        for (int row = 0; row < std::min(20, m->count()); ++row)
            benchmark::DoNotOptimize(m->data(m->index(row), GlobalSearchModel::SubtitleRole));
    });
    return model;
}

void settle(GlobalSearchModel& model) {
    while (!model.isSettled()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// "f" typed the moment the view opens (0), or the moment after a job was saved (1), until its
// rows are shown.
void firstKeystrokeOnTheUiThread(benchmark::State& bench) {
    const bool afterChange = bench.range(0) == 1;
    const int jobs = static_cast<int>(bench.range(1));
    PellivaneState& state = stateOf(jobs);
    const QString query = QStringLiteral("f");
    double floorMs = 1e9;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer clock;
        clock.start();
        benchmark::DoNotOptimize(linearHits(workspace(jobs), query));
        floorMs = std::min(floorMs, double(clock.nsecsElapsed()) / 1e6);
    }
    double longest = 0;
    double shownAfter = 0;
    double editMs = 0;
    long long round = 0;
    const auto save = [&] {
        JobItem job = state.jobs()[7];
        job.title = round++ % 2 ? QStringLiteral("Fire door audit") : QStringLiteral("Fire door check");
        QElapsedTimer edit;
        edit.start();
        state.jobsState().operations().saveJob(std::move(job));
        return double(edit.nsecsElapsed()) / 1e6;
    };
    // The same save with no search open, for comparison: an open search shares the lists.
    double plainEditMs = 0;
    if (afterChange)
        for (int i = 0; i < 3; ++i) {
            plainEditMs = std::max(plainEditMs, save());
            QCoreApplication::processEvents();
        }
    for (auto _ : bench) {
        std::unique_ptr<GlobalSearchModel> model = searchView();
        if (afterChange) {
            model->setState(&state);
            model->setQuery(QStringLiteral("fire"));
            settle(*model);
            editMs = std::max(editMs, save());
        }
        const Blocking b = watch(
            [&] {
                if (!afterChange) model->setState(&state);
                model->setQuery(query);
            },
            [&] { return model->isSettled(); });
        longest = std::max(longest, b.longestMs);
        shownAfter = std::max(shownAfter, b.wholeMs);
        bench.SetIterationTime(b.wholeMs / 1000);
        model.reset();
        globalSearchThread()->waitForDone();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
    bench.counters["ui_block_max_ms"] = longest;
    bench.counters["floor_ms"] = floorMs;
    bench.counters["ui_block_per_floor"] = longest / floorMs;
    bench.counters["rows_shown_after_ms"] = shownAfter;
    if (afterChange) {
        bench.counters["save_with_search_open_ms"] = editMs;
        bench.counters["save_without_search_ms"] = plainEditMs;
    }
    bench.SetLabel(afterChange ? "after a change" : "after opening");
}

void queriesAndSizes(benchmark::internal::Benchmark* b) {
    for (int jobs : {10000, 100000})
        for (int query = 0; query < 3; ++query) b->Args({query, jobs});
}

BENCHMARK(searchKeystroke)->Apply(queriesAndSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(searchKeystrokePrepared)->Apply(queriesAndSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(prepareSearch)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(searchTyping)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(searchAllSubtitles)->Apply(queriesAndSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(linearPass)->Apply(queriesAndSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(firstKeystrokeOnTheUiThread)
    ->ArgsProduct({{0, 1}, {10000, 100000}})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("APPDATA", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
