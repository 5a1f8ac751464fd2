// Capture and restore of a Library folder through the recovery vault, against the floor of
// a plain `cp -r` of the same folder: by default 200 MB in 2,000 files, and the same bytes
// as one file. Copies and digests stream, so the peak resident memory must stay flat
// whatever the file sizes; the counters report its growth.
//
//   storage_bench [FILES [MEGABYTES]]     e.g. storage_bench 8000 200

#include "state/storage_repository.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Decimal megabytes: the default is 200,000,000 bytes for a whole library, not for one file. main
// may replace it, and must do so before the benchmarks run, because makeLibrary divides it among
// the files.
qint64 totalBytes = 200LL * 1000 * 1000;

// The kernel's high-water mark never falls, so a difference between two readings shows only growth
// beyond everything the process reached before. Without a readable mark the result is 0.
qint64 peakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // stoll skips the blanks after the label and stops at the unit.
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
    }
    return 0;
}

RecoveryFiles makeLibrary(const QString& folder, int count) {
    QDir().mkpath(folder);
    // Integer division drops the remainder: 2,000 files get 100,000 bytes each, while a single
    // file gets all 200,000,000.
    const qint64 size = totalBytes / count;
    // One reused 1 MiB block keeps the fixture's own memory flat, even for the single large file.
    const QByteArray chunk(1 << 20, 'q');
    RecoveryFiles files;
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/file-%1.bin").arg(i);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write the bench fixture");
        for (qint64 left = size; left > 0;) {
            // The last write is cut to what is left: 200,000,000 bytes take 190 full blocks and
            // one of 770,560 bytes.
            const qint64 n = std::min<qint64>(left, chunk.size());
            file.write(chunk.constData(), n);
            left -= n;
        }
        files.append({QStringLiteral("item-%1").arg(i), path});
    }
    return files;
}

template <typename T>
T wait(QCoro::Task<T>&& task) {
    // Runs an event loop until the task finishes, so the application object in main must already
    // exist.
    return QCoro::waitFor(std::move(task));
}

double secondsSince(std::chrono::steady_clock::time_point started) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void captureAndRestore(benchmark::State& state, int count) {
    QTemporaryDir temp;
    const QString library = temp.path() + QStringLiteral("/Library");
    const RecoveryFiles files = makeLibrary(library, count);
    // Read after the fixture is written, so that building it does not count as growth.
    const qint64 before = peakResidentKiB();
    double copySeconds = 0;
    double captureSeconds = 0;
    double restoreSeconds = 0;
    for (auto _ : state) {
        // The floor: the same bytes copied by cp.
        const QString plainCopy = temp.path() + QStringLiteral("/PlainCopy");
        auto copyStarted = std::chrono::steady_clock::now();
        if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), library, plainCopy}) != 0)
            qFatal("cp failed");
        copySeconds += secondsSince(copyStarted);

        auto vault =
            std::make_shared<StorageRecoveryRepository>(temp.path() + QStringLiteral("/Recovery/vault"));
        auto started = std::chrono::steady_clock::now();
        const RecoveryEntry entry =
            wait(vault->capture(QStringLiteral("library-backup"), QStringLiteral("bench"), {}, files));
        captureSeconds += secondsSince(started);
        started = std::chrono::steady_clock::now();
        const QString target = temp.path() + QStringLiteral("/Restored");
        // Each restore is awaited before the next begins, so the per-file cost adds up in the
        // total.
        for (const auto& [key, path] : files) {
            benchmark::DoNotOptimize(wait(vault->restoreBlob(entry, key, target + QLatin1Char('/') + key)));
        }
        restoreSeconds += secondsSince(started);
        state.PauseTiming();
        // Both targets must be gone before the next round: cp -r into an existing folder would
        // nest the library inside it.
        QDir(target).removeRecursively();
        QDir(plainCopy).removeRecursively();
        wait(vault->clear());
        state.ResumeTiming();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["cp_s"] = copySeconds / iterations;
    state.counters["capture_s"] = captureSeconds / iterations;
    state.counters["restore_s"] = restoreSeconds / iterations;
    // Dividing the totals gives the same ratio as dividing the means, since the iteration count
    // cancels out.
    state.counters["capture_x_cp"] = captureSeconds / copySeconds;
    state.counters["restore_x_cp"] = restoreSeconds / copySeconds;
    state.counters["peak_rss_growth_MiB"] = static_cast<double>(peakResidentKiB() - before) / 1024.0;
    // Counts the bytes twice, once for capture and once for restore; the cp pass is left out.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * totalBytes * 2);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Takes the benchmark library's own flags out of argv, so the positional arguments can be read
    // by index afterwards.
    benchmark::Initialize(&argc, argv);
    int files = 2000;
    // Text that is not a number becomes 0 and is raised to 1, which keeps makeLibrary from
    // dividing by zero.
    if (argc > 1) files = std::max(1, std::atoi(argv[1]));
    if (argc > 2) totalBytes = std::max<qint64>(1, std::atoll(argv[2])) * 1000 * 1000;
    for (const int count : {files, 1}) {
        // The count is captured by value because the body runs after this loop has ended. Wall
        // time is used since cp works in another process, whose CPU time would not show here.
        benchmark::RegisterBenchmark(("captureAndRestore/files:" + std::to_string(count)).c_str(),
                                     [count](benchmark::State& state) { captureAndRestore(state, count); })
            ->Iterations(2)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
