// The cost of writing and loading a large workspace, next to a plain encode and write (and
// a plain parse) of the same snapshot, and how many writes a burst of changes costs.

#include "bench_jobs.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <boost/json.hpp>

#include "state/app_state.h"
#include "support/state_seed.h"

namespace json = boost::json;

// The bench's workspace, loaded through the snapshot decoder as a stored one would be.
struct BenchWorkspace {
    static void fill(PellivaneState& s) {
        QList<JobItem> jobs;
        QList<ScheduleBlock> sessions;
        QList<TeamSpace> teams;
        const RecordTime base = RecordTime::fromUtc(2026, 1, 5, 8, 0);
        for (int i = 0; i < 10000; ++i) {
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

PellivaneState* sharedState() {
    static PellivaneState* state = [] {
        auto* s = new PellivaneState;
        runTask(s->initialise());
        BenchWorkspace::fill(*s);
        runTask(A::persist(*s));
        return s;
    }();
    return state;
}

void BM_PersistLargeWorkspace(benchmark::State& bench) {
    PellivaneState& state = *sharedState();
    for (auto _ : bench) runTask(A::persist(state));
}
BENCHMARK(BM_PersistLargeWorkspace)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_PlainSerializeAndWrite(benchmark::State& bench) {
    const json::value snapshot = A::snapshot(*sharedState());
    const QString path = A::store(*sharedState())->filePath() + QStringLiteral(".plain");
    std::size_t bytes = 0;
    for (auto _ : bench) {
        const std::string text = json::serialize(snapshot);
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text.data(), qint64(text.size()));
        file.close();
        bytes = text.size();
    }
    bench.counters["snapshot_bytes"] = double(bytes);
}
BENCHMARK(BM_PlainSerializeAndWrite)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_InitialiseLargeWorkspace(benchmark::State& bench) {
    sharedState();
    for (auto _ : bench) {
        PellivaneState state;
        runTask(state.initialise());
        if (state.jobs().size() != 10000) bench.SkipWithError("the workspace did not load");
    }
}
BENCHMARK(BM_InitialiseLargeWorkspace)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_PlainParse(benchmark::State& bench) {
    const std::string text = json::serialize(A::snapshot(*sharedState()));
    for (auto _ : bench) benchmark::DoNotOptimize(json::parse(text));
}
BENCHMARK(BM_PlainParse)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_BurstOfOneThousandChanges(benchmark::State& bench) {
    PellivaneState& state = *sharedState();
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
BENCHMARK(BM_BurstOfOneThousandChanges)->Unit(benchmark::kMillisecond)->Iterations(5);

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
