// Throughput of PDF page renders at the preview width, one worker against four, and the
// peak resident memory while they run.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <chrono>
#include <thread>

#include "pdf_renderer.h"
#include "test_pdf.h"

namespace {

constexpr int pages = 50;
constexpr int width = 1800;

// Both statics are set on the first call, so the 50-page PDF is written once and shared by the
// one-worker and four-worker runs; the folder is removed at exit.
QString fixture() {
    static QTemporaryDir dir;
    static const QString path = brelt::test::writePdf(QDir(dir.path()).filePath(QStringLiteral("fifty.pdf")),
                                                      QList<QSizeF>(pages, QSizeF(612, 792)));
    return path;
}

// The second field of statm counts resident pages, so 25600 pages give 102400 KiB. An unreadable
// file gives 0.
long residentKiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * 4 : 0;  // pages of 4 KiB
}

// Samples the resident size every few milliseconds until stopped.
class PeakMemory {
public:
    PeakMemory()
        : thread_([this] {
              while (!stop_) {
                  peak_ = std::max(peak_.load(), residentKiB());
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          }) {}
    // Call exactly once: the thread must be joined before the object is destroyed, and a second
    // join would throw. The last reading catches growth since the final sample.
    long stop() {
        stop_ = true;
        thread_.join();
        return std::max(peak_.load(), residentKiB());
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<long> peak_{0};
    // Declared last because members are initialised in order: the thread reads stop_ and peak_ as
    // soon as it starts.
    std::thread thread_;
};

void BM_RenderFiftyPages(benchmark::State& state) {
    const QString path = fixture();
    QThreadPool pool;
    pool.setMaxThreadCount(static_cast<int>(state.range(0)));
    // Read after the fixture exists, so writing the PDF does not count as growth.
    const long before = residentKiB();
    PeakMemory peak;
    qint64 bytes = 0;
    for (auto _ : state) {
        // At most as many renders in flight as there are workers, as in the host.
        QList<QFuture<host::VimraPdfPage>> inFlight;
        for (int page = 0; page < pages; ++page) {
            inFlight << QtConcurrent::run(&pool,
                                          [path, page] { return host::RenderPdfPage(path, page, width); });
        }
        // Waits in page order. Finished results stay in their futures until the iteration ends, so
        // the peak includes all 50 encoded pages.
        for (auto& future : inFlight) {
            const host::VimraPdfPage result = future.result();
            if (!result.error.isEmpty()) state.SkipWithError(qPrintable(result.error));
            bytes += result.bytes.size();
        }
    }
    const long peakKiB = peak.stop();
    // A rate is divided by elapsed time: 3 iterations make 150 pages, which over 5 s is 30 per
    // second.
    state.counters["pages_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * pages), benchmark::Counter::kIsRate);
    state.counters["peak_rss_MiB"] = peakKiB / 1024.0;
    state.counters["rss_growth_MiB"] = (peakKiB - before) / 1024.0;
    state.counters["png_KiB_per_page"] = bytes / 1024.0 / static_cast<double>(state.iterations() * pages);
}
// Wall time is needed because the rendering happens on pool threads, while this thread mostly
// waits.
BENCHMARK(BM_RenderFiftyPages)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // Must precede the application object, which picks its platform plugin when constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
