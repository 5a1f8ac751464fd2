// Building a .docx package of many pages (text, a table per page and 20 PNG and JPEG
// pictures) against the floor it cannot beat: zipping the same parts with the same ZIP
// writer. Each run builds the package, unzips its parts and zips them again; the counter
// `ratio` is build time over zip time (at most 2 is the goal). The argument is the number
// of pages (50 by default).

#include "documents/word_docx.h"
#include "documents/word_writer.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>

#include <quazip.h>
#include <quazipfile.h>

#include <chrono>

namespace {

// Seed and hues come from n alone, so one build draws the same pictures on every run and timings
// stay comparable. Odd n gives a JPEG and even n a PNG, which puts both formats in the package.
QString pictureUri(int n) {
    QImage image(640, 420, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 640, 420);
    // The modulo keeps the hue within 0 to 359, as HSV colours need: n = 10 gives 370 % 360 = 10
    // here and 460 % 360 = 100 for the other end.
    gradient.setColorAt(0, QColor::fromHsv((n * 37) % 360, 120, 220));
    gradient.setColorAt(1, QColor::fromHsv((n * 37 + 90) % 360, 160, 120));
    painter.fillRect(image.rect(), gradient);
    QRandomGenerator random(static_cast<quint32>(n));
    // Random lines over the gradient leave the encoders detail that does not shrink to almost
    // nothing.
    for (int i = 0; i < 400; ++i) {
        painter.setPen(QColor::fromRgb(random.generate()));
        painter.drawLine(random.bounded(640), random.bounded(420), random.bounded(640), random.bounded(420));
    }
    // Painting has to be finished before the writer reads the image.
    painter.end();
    const bool jpeg = n % 2 == 1;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, jpeg ? "jpeg" : "png");
    // Set for JPEG only, because Qt's PNG writer takes the quality value as a compression setting.
    if (jpeg) writer.setQuality(85);
    writer.write(image);
    return QStringLiteral("data:image/%1;base64,").arg(jpeg ? "jpeg" : "png") +
           QString::fromLatin1(bytes.toBase64());
}

QStringList makePages(int count) {
    const QString sentence = QStringLiteral(
        "The fire door on the north stair closes fully and the intumescent strips are intact; "
        "the plant room door was found <b>wedged open</b> and the wedge was removed. ");
    QStringList pages;
    // Counts across all pages, so each picture gets its own n. Picture k lands on the first page p
    // where k * count <= p * 20: with 50 pages, picture 1 waits for page index 3 (50 <= 60) and
    // picture 19 for index 48 (950 <= 960). From 20 pages up, all 20 find a page.
    int picture = 0;
    for (int p = 0; p < count; ++p) {
        QString page = QStringLiteral("<h1>Section %1</h1>").arg(p + 1);
        for (int i = 0; i < 8; ++i)
            page += QStringLiteral("<p style=\"line-height:150%\">") + sentence.repeated(3) +
                    QStringLiteral("<a href=\"https://example.com/%1\">guidance</a></p>").arg(i);
        page +=
            QStringLiteral("<table><tr><th style=\"width:30%\">Item</th><th>State</th><th>Owner</th></tr>");
        for (int r = 0; r < 6; ++r)
            page += QStringLiteral("<tr><td>Door %1</td><td>Checked</td><td>Site team</td></tr>").arg(r);
        page += QStringLiteral("</table><ul><li>Remove wedges</li><li>Retrain staff</li></ul>");
        // 20 pictures spread over the pages.
        while (picture < 20 && picture * count <= p * 20)
            page += QStringLiteral("<p><img src=\"%1\"></p>").arg(pictureUri(picture++));
        pages << page;
    }
    return pages;
}

// Returns the parts in archive order as name and content pairs, the form WordWriter::zip takes, so
// the floor zips exactly what the build produced.
QList<QPair<QString, QByteArray>> unzip(const QByteArray& package) {
    QList<QPair<QString, QByteArray>> parts;
    // QBuffer needs a non-const array; the copy shares its bytes with the package until one of
    // them is written to.
    QByteArray copy = package;
    QBuffer buffer(&copy);
    QuaZip zip(&buffer);
    zip.open(QuaZip::mdUnzip);
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        // An entry reads whichever file the archive currently stands on, so it is made after the
        // move and closed by its destructor before the next one.
        QuaZipFile entry(&zip);
        entry.open(QIODevice::ReadOnly);
        parts.append({zip.getCurrentFileName(), entry.readAll()});
    }
    return parts;
}

void BM_BuildDocxAgainstZipping(benchmark::State& state) {
    // Made before the loop, so drawing and encoding the pictures is in neither measure.
    const QStringList pages = makePages(static_cast<int>(state.range(0)));
    boost::json::object data;
    data["settings"] = boost::json::parse(R"({"header":"Northfield depot","footer":"Inspection"})");
    double buildSeconds = 0;
    double zipSeconds = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        const QByteArray package = buildWordDocumentNow(data, pages);
        buildSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        bytes = package.size();
        // Keeps unzipping out of the library's own time, which therefore covers build plus zip;
        // the two sums here have their own clock readings around each call.
        state.PauseTiming();
        const auto parts = unzip(package);
        state.ResumeTiming();
        started = std::chrono::steady_clock::now();
        // Keeps the compiler from dropping a result that nothing else uses.
        benchmark::DoNotOptimize(WordWriter::zip(parts));
        zipSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    const double n = static_cast<double>(state.iterations());
    // Mean per iteration in milliseconds: 1.2 s over 5 iterations gives 240. The ratio divides the
    // sums directly, since the iteration count would cancel out.
    state.counters["build_ms"] = buildSeconds / n * 1000;
    state.counters["zip_ms"] = zipSeconds / n * 1000;
    state.counters["ratio"] = buildSeconds / zipSeconds;
    state.counters["package_MiB"] = static_cast<double>(bytes) / 1024 / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    // Stays 50 when the first argument is missing, zero, negative or not a number, since toInt
    // gives 0 for text; such an argument is left in place for the libraries.
    int pages = 50;
    // A plain number as the first argument is the page count; the rest goes to the bench.
    if (argc > 1 && QByteArray(argv[1]).toInt() > 0) {
        pages = QByteArray(argv[1]).toInt();
        // Closes the gap left by the page count: {program, 100, flag} becomes {program, flag},
        // with argc going from 3 to 2.
        for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
        --argc;
    }
    QGuiApplication app(argc, argv);
    // Registered at run time because the page count is known only now, and before the run call,
    // which looks through the registered benchmarks.
    benchmark::RegisterBenchmark("BuildDocxAgainstZipping", BM_BuildDocxAgainstZipping)
        ->Arg(pages)
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
