// Start-up time: from starting the process to the first frame of the sign-in screen of
// `brelt`, against the same measure for a minimal Qt Quick program built the same way.
// Each iteration starts a fresh process with a fresh application-data folder.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

double startToFirstFrameSeconds(const QString& program, const QString& dataDir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM"))) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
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
            state.SetIterationTime(startToFirstFrameSeconds(program, firstStart ? fresh.path() : shared.path()));
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

void BM_MinimalQtQuickWindow(benchmark::State& state) { run(state, "startup_minimal", false); }
void BM_MinimalQtQuickWindowWithWebEngine(benchmark::State& state) { run(state, "startup_minimal_webengine", false); }
void BM_BreltSignInScreen(benchmark::State& state) { run(state, "brelt", false); }
void BM_BreltSignInScreenFirstStart(benchmark::State& state) { run(state, "brelt", true); }

BENCHMARK(BM_MinimalQtQuickWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_MinimalQtQuickWindowWithWebEngine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BreltSignInScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BreltSignInScreenFirstStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
