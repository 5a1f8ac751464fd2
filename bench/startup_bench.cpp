// Start-up time: from starting the process to the first frame of the sign-in screen of
// `brelt`, against the same measure for a minimal Qt Quick program built the same way.
// Each iteration starts a fresh process with a fresh application-data folder.
//
// The first frame of a start over a stored workspace, in this process: from creating the root
// view as the program does (which starts the start-up load) to the first frame on screen,
// whatever screen it shows (the loading screen while a large workspace is still read). Per
// size of the workspace (0, 10,000 and 100,000 jobs); goal: at 100,000 jobs at most 1.2x the
// empty workspace's.
//
// Besides, the signed-in start measured in this process: from creating the central state,
// through its start-up load of the stored workspace, to the first frame of the main window,
// for an empty workspace and for one of 10,000 jobs, next to a plain parse of that
// workspace's text. The large workspace's start should cost at most two plain parses more
// than the empty one's.

#include "bench_jobs.h"
#include "support/state_seed.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <boost/json.hpp>

#include <map>
#include <memory>
#include <stdexcept>

#include "shell/app_entry.h"
#include "shell/pellivane_app_model.h"
#include "state/app_state.h"

namespace json = boost::json;

// The bench's view of the state's private side: the stored workspace is built from real
// records and written by the state's own writer, and the state is signed in as a restored
// session leaves it (the network round trip of that check costs the same for any workspace).
struct BenchWorkspace {
    static void signIn(PellivaneState& s) { StateSeed::setAuthenticated(s, true); }
    static void fill(PellivaneState& s, int count) {
        StateSeed::setProfile(s, QStringLiteral("Morgan Reyes"), QStringLiteral("morgan@example.com"));
        const RecordTime base = RecordTime::fromUtc(2026, 1, 5, 8, 0);
        QList<JobItem> jobs;
        for (int i = 0; i < count; ++i) jobs.append(benchmarkJob(i, base));
        StateSeed::load(s, {{"jobs", seedRecords(jobs)}});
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

void useDataFolder(const QString& path) {
    qputenv("APPDATA", path.toUtf8());
    qputenv("XDG_DATA_HOME", path.toUtf8());
    qputenv("HOME", path.toUtf8());
}

// A data folder holding a signed-in account's workspace of `jobs` jobs, written once.
struct StoredWorkspace {
    QTemporaryDir folder;
    std::string snapshotText;
    explicit StoredWorkspace(int jobs) {
        useDataFolder(folder.path());
        PellivaneState state;
        runTask(state.initialise());
        BenchWorkspace::fill(state, jobs);
        runTask(A::persist(state));
        snapshotText = json::serialize(A::snapshot(state));
    }
};

StoredWorkspace& workspace(int jobs) {
    static std::map<int, std::unique_ptr<StoredWorkspace>> made;
    auto& slot = made[jobs];
    if (!slot) slot = std::make_unique<StoredWorkspace>(jobs);
    return *slot;
}

QQmlEngine& engine() {
    static QQmlEngine* shared = [] {
        auto* e = new QQmlEngine;
        e->addImportPath(QStringLiteral("qrc:/qt/qml"));
        return e;
    }();
    return *shared;
}

struct SignedInStart {
    double seconds = 0;      // start-up load, sign-in and the main window's first frame
    double loadSeconds = 0;  // the start-up load alone
};

SignedInStart signedInFirstFrame(const QString& dataFolder, int expectedJobs) {
    useDataFolder(dataFolder);
    QQuickWindow window;
    window.resize(1280, 720);
    QElapsedTimer clock;
    clock.start();

    auto* model = new PellivaneAppModel(new PellivaneState);
    model->state()->setParent(model);
    runTask(model->state()->initialise());
    const double loadSeconds = clock.nsecsElapsed() / 1e9;
    BenchWorkspace::signIn(*model->state());
    model->state()->notifyChanged(Change::All);
    if (model->screen() != QLatin1String("shell"))
        throw std::runtime_error("The main window was not chosen.");
    if (model->state()->jobs().size() != expectedJobs)
        throw std::runtime_error("The workspace did not load.");

    QQmlComponent component(&engine(), QUrl(QStringLiteral("qrc:/qt/qml/Brelt/PellivaneApp.qml")));
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(
        component.createWithInitialProperties({{QStringLiteral("app"), QVariant::fromValue(model)}})));
    if (!root) throw std::runtime_error("The root view could not be created.");
    model->setParent(root.get());
    root->setParentItem(window.contentItem());
    root->setSize(QSizeF(1280, 720));

    QEventLoop loop;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    window.show();
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    root.reset();
    return {seconds, loadSeconds};
}

void runSignedIn(benchmark::State& state, int jobs) {
    StoredWorkspace& stored = workspace(jobs);
    double loadSeconds = 0;
    try {
        signedInFirstFrame(stored.folder.path(), jobs);  // views compiled once, as in any start
        for (auto _ : state) {
            const SignedInStart start = signedInFirstFrame(stored.folder.path(), jobs);
            state.SetIterationTime(start.seconds);
            loadSeconds += start.loadSeconds;
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    state.counters["snapshot_bytes"] = double(stored.snapshotText.size());
    state.counters["load_ms"] = benchmark::Counter(loadSeconds * 1000, benchmark::Counter::kAvgIterations);
}

double firstFrameSeconds(const QString& dataFolder) {
    useDataFolder(dataFolder);
    QQuickWindow window;
    window.resize(1280, 720);
    QElapsedTimer clock;
    clock.start();
    QString error;
    std::unique_ptr<QQuickItem> root(brelt_create_root(&engine(), {}, &error));
    if (!root) throw std::runtime_error(error.toStdString());
    root->setParentItem(window.contentItem());
    root->setSize(QSizeF(1280, 720));
    QEventLoop loop;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    window.show();
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    // The load goes on after the first frame; let it end before the next start.
    auto* model = root->property("app").value<PellivaneAppModel*>();
    while (model && model->state() && !model->state()->initialised() && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    root.reset();
    return seconds;
}

void BM_FirstFrameOverStoredWorkspace(benchmark::State& state) {
    const int jobs = static_cast<int>(state.range(0));
    StoredWorkspace& stored = workspace(jobs);
    try {
        firstFrameSeconds(stored.folder.path());  // views compiled once, as in any start
        for (auto _ : state) state.SetIterationTime(firstFrameSeconds(stored.folder.path()));
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    state.counters["snapshot_bytes"] = double(stored.snapshotText.size());
}
BENCHMARK(BM_FirstFrameOverStoredWorkspace)
    ->Arg(0)
    ->Arg(kBenchSizes[0])
    ->Arg(kBenchSizes[1])
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_SignedInMainWindowEmptyWorkspace(benchmark::State& state) { runSignedIn(state, 0); }
void BM_SignedInMainWindowTenThousandJobs(benchmark::State& state) { runSignedIn(state, 10000); }
void BM_PlainParseOfTenThousandJobs(benchmark::State& state) {
    const std::string& text = workspace(10000).snapshotText;
    for (auto _ : state) benchmark::DoNotOptimize(json::parse(text));
}

BENCHMARK(BM_SignedInMainWindowEmptyWorkspace)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_SignedInMainWindowTenThousandJobs)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_PlainParseOfTenThousandJobs)->Unit(benchmark::kMillisecond)->MinTime(2);

double startToFirstFrameSeconds(const QString& program, const QString& dataDir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataDir);
    env.insert(QStringLiteral("APPDATA"), dataDir);
    env.insert(QStringLiteral("HOME"), dataDir);
    env.insert(QStringLiteral("BRELT_EXIT_AFTER_FIRST_SCREEN"), QStringLiteral("1"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    if (!process.waitForStarted(10000)) throw std::runtime_error("The program did not start.");
    QByteArray output;
    while (!output.contains("first-screen-frame")) {
        if (!process.waitForReadyRead(30000)) throw std::runtime_error("The program drew no first frame.");
        output += process.readAllStandardOutput();
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    process.waitForFinished(10000);
    return seconds;
}

// `firstStart` gives every run a new data folder (the very first start of the program);
// otherwise one unmeasured run prepares the folder that the measured runs then reuse, as a
// returning user's start does.
void run(benchmark::State& state, const char* name, bool firstStart) {
    const QString program = QStringLiteral(BRELT_BIN_DIR "/") + QLatin1String(name);
    QTemporaryDir shared;
    try {
        if (!firstStart) startToFirstFrameSeconds(program, shared.path());
        for (auto _ : state) {
            QTemporaryDir fresh;
            state.SetIterationTime(
                startToFirstFrameSeconds(program, firstStart ? fresh.path() : shared.path()));
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

void BM_MinimalQtQuickWindow(benchmark::State& state) { run(state, "startup_minimal", false); }
void BM_MinimalQtQuickWindowWithWebEngine(benchmark::State& state) {
    run(state, "startup_minimal_webengine", false);
}
void BM_BreltSignInScreen(benchmark::State& state) { run(state, "brelt", false); }
void BM_BreltSignInScreenFirstStart(benchmark::State& state) { run(state, "brelt", true); }

BENCHMARK(BM_MinimalQtQuickWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_MinimalQtQuickWindowWithWebEngine)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_BreltSignInScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BreltSignInScreenFirstStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
