// The cost of writing and loading a large workspace, next to a plain encode and write (and
// a plain parse) of the same snapshot, how long an edit's write holds the UI thread, how many
// writes a burst of changes costs, and the peak memory of a start and an edit.
//
// Every benchmark takes the number of jobs (10,000 and 100,000); the write benchmarks take
// the number of worker threads as well (1: one core; 0: all). Goals, per size:
//   PersistAfterOneEdit / PlainSerializeAndWrite at most 3 (on one core and on all);
//   PersistAfterOneEdit's ui_block_max_ms at most 16 (ui_busy_cpu_max_ms: the UI thread's own
//   work in its busiest stretch, without the waits for a core of a loaded machine);
//   PeakMemoryOfStartAndEdit's peak_per_snapshot at most 4.
// InitialiseLargeWorkspace's ui_block_max_ms shows what start-up still does on the UI thread.

#include "bench_jobs.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <boost/json.hpp>

#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <map>
#include <memory>

#include "state/app_state.h"
#include "support/state_seed.h"

namespace json = boost::json;

// The bench's workspace, loaded through the snapshot decoder as a stored one would be.
struct BenchWorkspace {
    static void fill(PellivaneState& s, int jobCount) {
        QList<JobItem> jobs;
        QList<ScheduleBlock> sessions;
        QList<TeamSpace> teams;
        const RecordTime base = RecordTime::fromUtc(2026, 1, 5, 8, 0);
        for (int i = 0; i < jobCount; ++i) {
            jobs.append(benchmarkJob(i, base));
        }
        for (int i = 0; i < 5000; ++i) {
            ScheduleBlock block;
            block.id = QStringLiteral("session-%1").arg(1700000000000000LL + i);
            block.title = QStringLiteral("Site visit %1").arg(i);
            block.date = base + std::chrono::hours(24 * (i % 365));
            block.startMinutes = 540 + (i % 8) * 30;
            block.durationMinutes = 60;
            block.location = QStringLiteral("North depot");
            sessions.append(block);
        }
        for (int t = 0; t < 50; ++t) {
            TeamSpace team;
            team.id = QStringLiteral("team-%1").arg(t);
            team.name = QStringLiteral("Site crew %1").arg(t);
            team.ownerEmail = QStringLiteral("owner%1@example.com").arg(t);
            team.token = QStringLiteral("f00dfeedf00dfeedf00dfeedf00dfeedf00dfeedf00dfeed");
            for (int m = 0; m < 200; ++m) {
                TeamMessage message;
                message.id = QStringLiteral("message-%1-%2").arg(t).arg(m);
                message.sender = QStringLiteral("Ana Ruiz");
                message.senderEmail = QStringLiteral("ana@example.com");
                message.body =
                    QStringLiteral("Ladder inspection moved to Thursday; please bring the tag register.");
                message.sentAt = base + std::chrono::minutes(m);
                team.messages.append(message);
            }
            teams.append(team);
        }
        StateSeed::load(s, {{"jobs", seedRecords(jobs)},
                            {"sessions", seedRecords(sessions)},
                            {"teams", seedRecords(teams)}});
    }
    // One job retitled in place, as a saved edit is.
    static void retitle(PellivaneState& s, int index, const QString& title) {
        JobItem job = s.jobs()[index];
        job.title = title;
        s.jobsState().putJob(std::move(job));
    }
};

namespace {

using A = StateSeed;

void runTask(QCoro::Task<void>&& task) {
    QEventLoop loop;
    bool done = false;
    auto runner = [&]() -> QCoro::Task<void> {
        co_await task;
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done) loop.exec();
}

// The longest stretch the UI thread spent without returning to its event loop while `task`
// ran (a zero timer notes each return), next to the whole time. On a loaded machine a
// stretch also holds the time the thread waited for a core, so the thread's own CPU time in
// its busiest stretch is noted as well: that part is the work done on the UI thread.
struct Blocking {
    double longestMs = 0;
    double busiestCpuMs = 0;
    double wholeMs = 0;
};
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}
Blocking runWatched(const std::function<QCoro::Task<void>()>& start) {
    Blocking out;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    double lastCpu = threadCpuMs();
    const auto note = [&] {
        const qint64 now = clock.nsecsElapsed();
        const double cpu = threadCpuMs();
        out.longestMs = std::max(out.longestMs, double(now - last) / 1e6);
        out.busiestCpuMs = std::max(out.busiestCpuMs, cpu - lastCpu);
        last = now;
        lastCpu = cpu;
    };
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, note);
    tick.start();
    // The synchronous part of the start (the edit's own call) counts as blocking too.
    auto task = start();
    runTask(std::move(task));
    note();
    out.wholeMs = double(clock.nsecsElapsed()) / 1e6;
    return out;
}

void useThreads(int threads) {
    static const int all = QThreadPool::globalInstance()->maxThreadCount();
    QThreadPool::globalInstance()->setMaxThreadCount(threads > 0 ? threads : all);
}

struct Shared {
    QTemporaryDir folder;
    PellivaneState* state = nullptr;
};

PellivaneState* sharedState(int jobs) {
    static std::map<int, std::unique_ptr<Shared>> made;
    auto& slot = made[jobs];
    if (!slot) {
        slot = std::make_unique<Shared>();
        qputenv("APPDATA", slot->folder.path().toUtf8());
        qputenv("XDG_DATA_HOME", slot->folder.path().toUtf8());
        slot->state = new PellivaneState;
        runTask(slot->state->initialise());
        BenchWorkspace::fill(*slot->state, jobs);
        runTask(A::persist(*slot->state));
    }
    qputenv("APPDATA", slot->folder.path().toUtf8());
    qputenv("XDG_DATA_HOME", slot->folder.path().toUtf8());
    return slot->state;
}

int jobsOf(const benchmark::State& bench) { return static_cast<int>(bench.range(0)); }

// A full write with nothing kept from an earlier one (the first write after a start).
void BM_PersistWithNothingKept(benchmark::State& bench) {
    const int jobs = jobsOf(bench);
    sharedState(jobs);
    useThreads(static_cast<int>(bench.range(1)));
    for (auto _ : bench) {
        bench.PauseTiming();
        PellivaneState started;
        runTask(started.initialise());
        if (started.jobs().size() != jobs) bench.SkipWithError("the workspace did not load");
        bench.ResumeTiming();
        runTask(A::persist(started));
    }
    useThreads(0);
}

// One job edited, then written: what every edit costs.
void BM_PersistAfterOneEdit(benchmark::State& bench) {
    PellivaneState& state = *sharedState(jobsOf(bench));
    useThreads(static_cast<int>(bench.range(1)));
    const QString titles[] = {QStringLiteral("Ladder register review"),
                              QStringLiteral("Ladder register check")};
    long long round = 0;
    double longest = 0;
    double busiest = 0;
    double editMs = 0;
    for (auto _ : bench) {
        const Blocking blocking = runWatched([&] {
            QElapsedTimer edit;
            edit.start();
            BenchWorkspace::retitle(state, 7, titles[round++ % 2]);
            editMs = std::max(editMs, edit.nsecsElapsed() / 1e6);
            return A::persist(state);
        });
        longest = std::max(longest, blocking.longestMs);
        busiest = std::max(busiest, blocking.busiestCpuMs);
        bench.SetIterationTime(blocking.wholeMs / 1000);
    }
    bench.counters["ui_block_max_ms"] = longest;
    bench.counters["ui_busy_cpu_max_ms"] = busiest;
    // The edit itself, before any write: part of the longest block.
    bench.counters["edit_copy_max_ms"] = editMs;
    useThreads(0);
}

void BM_PlainSerializeAndWrite(benchmark::State& bench) {
    PellivaneState& state = *sharedState(jobsOf(bench));
    const json::value snapshot = A::snapshot(state);
    const QString path = A::store(state)->filePath() + QStringLiteral(".plain");
    std::size_t bytes = 0;
    for (auto _ : bench) {
        const std::string text = json::serialize(snapshot);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) bench.SkipWithError("cannot write");
        file.write(text.data(), qint64(text.size()));
        file.close();
        bytes = text.size();
    }
    bench.counters["snapshot_bytes"] = double(bytes);
}

// The whole start on a stored workspace, and the longest stretch of it that held the UI
// thread (reading, opening, parsing and decoding run on worker threads).
void BM_InitialiseLargeWorkspace(benchmark::State& bench) {
    const int jobs = jobsOf(bench);
    sharedState(jobs);
    double longest = 0;
    double busiest = 0;
    for (auto _ : bench) {
        PellivaneState state;
        const Blocking blocking = runWatched([&] { return state.initialise(); });
        longest = std::max(longest, blocking.longestMs);
        busiest = std::max(busiest, blocking.busiestCpuMs);
        if (state.jobs().size() != jobs) bench.SkipWithError("the workspace did not load");
    }
    bench.counters["ui_block_max_ms"] = longest;
    bench.counters["ui_busy_cpu_max_ms"] = busiest;
}

void BM_PlainParse(benchmark::State& bench) {
    const std::string text = json::serialize(A::snapshot(*sharedState(jobsOf(bench))));
    for (auto _ : bench) benchmark::DoNotOptimize(json::parse(text));
}

void BM_BurstOfOneThousandChanges(benchmark::State& bench) {
    PellivaneState& state = *sharedState(jobsOf(bench));
    int writes = 0;
    for (auto _ : bench) {
        const int before = A::persistRuns(state);
        std::vector<QCoro::Task<void>> pending;
        pending.reserve(1000);
        for (int i = 0; i < 1000; ++i) pending.push_back(A::persist(state));
        for (auto& task : pending) runTask(std::move(task));
        writes = A::persistRuns(state) - before;
    }
    bench.counters["full_writes"] = writes;
}

// A child process starts on the stored workspace, edits one job and writes it; its peak
// resident memory against the size of the snapshot text.
void BM_PeakMemoryOfStartAndEdit(benchmark::State& bench) {
    const int jobs = jobsOf(bench);
    PellivaneState& state = *sharedState(jobs);
    const double snapshotBytes = double(A::snapshotText(state).size());
    double peak = 0;
    double startPeak = 0;
    for (auto _ : bench) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BRELT_STATE_BENCH_CHILD"), QString::number(jobs));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        if (!child.waitForFinished(600000) || child.exitCode() != 0) {
            bench.SkipWithError("the measuring process failed");
            return;
        }
        const QList<QByteArray> peaks = child.readAllStandardOutput().trimmed().split(' ');
        startPeak = peaks.value(0).toDouble();
        peak = peaks.value(1).toDouble();
    }
    bench.counters["snapshot_bytes"] = snapshotBytes;
    bench.counters["start_peak_per_snapshot"] = startPeak / snapshotBytes;
    bench.counters["peak_bytes"] = peak;
    bench.counters["peak_per_snapshot"] = peak / snapshotBytes;
}

// The process's own peak. On Linux the rusage peak of a started process still counts the
// memory of the (large) bench process it was forked from, so the mapping's high-water mark
// is read instead.
long peakBytesSoFar() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong() * 1024;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return long(usage.ru_maxrss) * 1024;
}

// Prints the peak after the start, then the peak after the edit's write.
int childMeasure(int jobs) {
    PellivaneState state;
    runTask(state.initialise());
    if (state.jobs().size() != jobs) return 1;
    const long started = peakBytesSoFar();
    BenchWorkspace::retitle(state, 7, QStringLiteral("Ladder register review"));
    runTask(A::persist(state));
    std::printf("%ld %ld\n", started, peakBytesSoFar());
    return 0;
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int jobs : kBenchSizes) b->Arg(jobs);
}
void sizesAndThreads(benchmark::internal::Benchmark* b) {
    for (int jobs : kBenchSizes)
        for (int threads : {1, 0}) b->Args({jobs, threads});
}

BENCHMARK(BM_PersistAfterOneEdit)
    ->Apply(sizesAndThreads)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_PersistWithNothingKept)->Apply(sizesAndThreads)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainSerializeAndWrite)->Apply(sizes)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_InitialiseLargeWorkspace)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainParse)->Apply(sizes)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_BurstOfOneThousandChanges)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PeakMemoryOfStartAndEdit)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The measuring child starts on the data folder it was given.
    if (qEnvironmentVariableIsSet("BRELT_STATE_BENCH_CHILD"))
        return childMeasure(qEnvironmentVariableIntValue("BRELT_STATE_BENCH_CHILD"));
    QTemporaryDir home;
    qputenv("APPDATA", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
