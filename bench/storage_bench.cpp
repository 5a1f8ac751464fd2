// Capture and restore of a Library folder through the recovery vault: 200 MB in 2,000
// files, and the same 200 MB as one file. Copies and digests stream, so the peak resident
// memory must stay flat whatever the file sizes; the counters report its growth.

#include "state/storage_repository.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr qint64 kTotalBytes = 200LL * 1000 * 1000;

qint64 peakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
    }
    return 0;
}

RecoveryFiles makeLibrary(const QString& folder, int count) {
    QDir().mkpath(folder);
    const qint64 size = kTotalBytes / count;
    const QByteArray chunk(1 << 20, 'q');
    RecoveryFiles files;
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/file-%1.bin").arg(i);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write the bench fixture");
        for (qint64 left = size; left > 0;) {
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
    return QCoro::waitFor(std::move(task));
}

void captureAndRestore(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    QTemporaryDir temp;
    const RecoveryFiles files = makeLibrary(temp.path() + QStringLiteral("/Library"), count);
    const qint64 before = peakResidentKiB();
    double captureSeconds = 0;
    double restoreSeconds = 0;
    for (auto _ : state) {
        auto vault =
            std::make_shared<StorageRecoveryRepository>(temp.path() + QStringLiteral("/Recovery/vault"));
        auto started = std::chrono::steady_clock::now();
        const RecoveryEntry entry =
            wait(vault->capture(QStringLiteral("library-backup"), QStringLiteral("bench"), {}, files));
        captureSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        started = std::chrono::steady_clock::now();
        const QString target = temp.path() + QStringLiteral("/Restored");
        for (const auto& [key, path] : files) {
            benchmark::DoNotOptimize(
                wait(vault->restoreBlob(entry.id, key, target + QLatin1Char('/') + key)));
        }
        restoreSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.PauseTiming();
        QDir(target).removeRecursively();
        wait(vault->clear());
        state.ResumeTiming();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["capture_s"] = captureSeconds / iterations;
    state.counters["restore_s"] = restoreSeconds / iterations;
    state.counters["peak_rss_growth_MiB"] = static_cast<double>(peakResidentKiB() - before) / 1024.0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTotalBytes * 2);
}

}  // namespace

BENCHMARK(captureAndRestore)->Arg(2000)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
