// Library previews.
//
// docxPreview/PAGES: the whole .docx reading preview of a document of PAGES pages (archive
// check, inflate, decoding, the XML read and the blocks) against a plain floor: the XML
// reader reading the already inflated word/document.xml token by token and nothing else.
// The ratio must stay at or below 2.
//
// imageThumbnail/MEGAPIXELS: a photo's thumbnail decoded off the UI thread. Reports the peak
// memory the thumbnail decode adds against the peak of decoding the same photo at full size
// (the ratio must stay below 0.25), and the longest the UI thread's event loop went without
// running while the thumbnail was made (it must stay within one frame, 16 ms).

#include "library/document_preview_data.h"
#include "library/library_preview_image.h"
#include "library/zip_fixture.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>

#include <QCoro/QCoroTask>

#include <chrono>
#include <fstream>
#include <string>

namespace {

// ---------------------------------------------------------------------------------------------
// A Word document as Word writes one: properties on every paragraph and run, a heading per
// page, ten paragraphs of about 180 characters, and a table on every fifth page.

QString words(int seed, int count) {
    static const char* kWords[] = {"fire",    "door",   "inspection", "assessment", "the",
                                   "site",    "of",     "and",        "hazard",     "control",
                                   "measure", "review", "escape",     "route",      "signage",
                                   "alarm",   "staff",  "training",   "emergency",  "lighting"};
    QString out;
    for (int i = 0; i < count; ++i) {
        if (i) out += u' ';
        out += QLatin1String(kWords[(seed * 7 + i * 13) % 20]);
    }
    return out;
}

QString run(const QString& text, bool bold) {
    return QStringLiteral(
               "<w:r w:rsidRPr=\"00A1B2C3\"><w:rPr><w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" "
               "w:cs=\"Calibri\"/>%1<w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/><w:lang "
               "w:val=\"en-GB\"/></w:rPr>"
               "<w:t xml:space=\"preserve\">%2</w:t></w:r>")
        .arg(bold ? QStringLiteral("<w:b/><w:bCs/>") : QString(), text);
}

QString paragraph(const QString& style, const QString& runs) {
    return QStringLiteral(
               "<w:p w:rsidR=\"00A1B2C3\" w:rsidRDefault=\"00D4E5F6\" w:rsidP=\"00A1B2C3\"><w:pPr><w:pStyle "
               "w:val=\"%1\"/><w:spacing w:after=\"120\" w:line=\"276\" w:lineRule=\"auto\"/><w:jc "
               "w:val=\"both\"/></w:pPr>%2</w:p>")
        .arg(style, runs);
}

QByteArray documentXmlOfPages(int pages) {
    QString body;
    for (int page = 0; page < pages; ++page) {
        body += paragraph(QStringLiteral("Heading1"),
                          run(QStringLiteral("Section %1 ").arg(page + 1) + words(page, 4), false));
        for (int p = 0; p < 10; ++p) {
            const int seed = page * 10 + p;
            body += paragraph(QStringLiteral("BodyText"), run(words(seed, 12) + u' ', false) +
                                                              run(words(seed + 1, 3) + u' ', true) +
                                                              run(words(seed + 2, 12), false));
        }
        if (page % 5 == 4) {
            body += QStringLiteral(
                "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"0\" "
                "w:type=\"auto\"/></w:tblPr>"
                "<w:tblGrid><w:gridCol w:w=\"2254\"/><w:gridCol w:w=\"2254\"/><w:gridCol w:w=\"2254\"/>"
                "<w:gridCol w:w=\"2254\"/></w:tblGrid>");
            for (int r = 0; r < 6; ++r) {
                body += QStringLiteral("<w:tr w:rsidR=\"00A1B2C3\">");
                for (int c = 0; c < 4; ++c)
                    body += QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"2254\" w:type=\"dxa\"/></w:tcPr>") +
                            paragraph(QStringLiteral("TableText"), run(words(r * 4 + c, 3), false)) +
                            QStringLiteral("</w:tc>");
                body += QStringLiteral("</w:tr>");
            }
            body += QStringLiteral("</w:tbl>");
        }
    }
    body += QStringLiteral(
        "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" "
        "w:bottom=\"1440\" w:left=\"1440\"/></w:sectPr>");
    return brelt::test::documentXml(body);
}

void docxPreview(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const QByteArray xml = documentXmlOfPages(pages);
    QList<brelt::test::ZipEntry> entries{
        {"[Content_Types].xml", QByteArray(1'200, ' ')},
        {"_rels/.rels", QByteArray(600, ' ')},
        {"word/document.xml", xml},
        {"word/styles.xml", QByteArray(30'000, ' ')},
        {"word/media/image1.png", QByteArray(200'000, 'p'), false},
    };
    const QByteArray docx = brelt::test::buildZip(entries);

    std::chrono::nanoseconds preview{0}, floor{0};
    qsizetype blocks = 0;
    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        const DocumentPreviewData data = parseDocxPreview(docx);
        preview += std::chrono::steady_clock::now() - started;
        blocks = data.blocks.size();
        benchmark::DoNotOptimize(data.blocks.data());

        started = std::chrono::steady_clock::now();
        QXmlStreamReader reader(xml);
        qsizetype tokens = 0;
        while (!reader.atEnd()) {
            reader.readNext();
            ++tokens;
        }
        floor += std::chrono::steady_clock::now() - started;
        benchmark::DoNotOptimize(tokens);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["preview_ms"] = std::chrono::duration<double, std::milli>(preview).count() / n;
    state.counters["xml_only_ms"] = std::chrono::duration<double, std::milli>(floor).count() / n;
    state.counters["ratio"] = static_cast<double>(preview.count()) / static_cast<double>(floor.count());
    state.SetLabel(std::to_string(xml.size() / 1024) + " KiB of XML, " + std::to_string(blocks) + " blocks");
}

// ---------------------------------------------------------------------------------------------

qint64 statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::string(field).size()));
    }
    return 0;
}

// Starts a new peak: the kernel's high-water mark becomes the present resident size.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The peak memory a piece of work adds above what the process held before it.
template <typename Work>
double peakMiB(Work work) {
    resetPeak();
    const qint64 before = statusKiB("VmRSS:");
    work();
    return static_cast<double>(statusKiB("VmHWM:") - before) / 1024.0;
}

void imageThumbnail(benchmark::State& state) {
    const double megapixels = static_cast<double>(state.range(0));
    const int width = static_cast<int>(std::sqrt(megapixels * 1e6 * 3.0 / 2.0));
    const int height = static_cast<int>(megapixels * 1e6 / width);
    QTemporaryDir dir;
    const QString path = dir.filePath("site.jpg");
    {
        QImage photo(width, height, QImage::Format_RGB32);
        QPainter painter(&photo);
        QLinearGradient gradient(0, 0, width, height);
        gradient.setColorAt(0, QColor(40, 90, 160));
        gradient.setColorAt(1, QColor(220, 180, 60));
        painter.fillRect(photo.rect(), gradient);
        for (int i = 0; i < 4'000; ++i)
            painter.fillRect((i * 7919) % width, (i * 104729) % height, 60, 40,
                             QColor::fromHsv(i % 360, 160, 200));
        painter.end();
        photo.save(path, "jpeg", 90);
    }
    const QSize box(360, 228);

    double thumbnailPeak = 0, fullPeak = 0, longestStall = 0;
    for (auto _ : state) {
        QSize thumbnailSize;
        thumbnailPeak = peakMiB([&] {
            // The UI thread's event loop keeps turning while the worker decodes.
            QElapsedTimer sinceTick;
            sinceTick.start();
            QTimer tick;
            tick.setInterval(1);
            QObject::connect(&tick, &QTimer::timeout, [&] {
                longestStall = std::max(longestStall, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
                sinceTick.restart();
            });
            tick.start();
            const QImage thumbnail =
                QCoro::waitFor(loadPreviewImageInBackground(path, thumbnailImageBound(box)));
            thumbnailSize = thumbnail.size();
        });
        fullPeak = peakMiB([&] {
            QImageReader reader(path);
            reader.setAllocationLimit(0);
            const QImage full = reader.read();
            benchmark::DoNotOptimize(full.constBits());
        });
        state.SetLabel(std::to_string(width) + "x" + std::to_string(height) + " photo, thumbnail " +
                       std::to_string(thumbnailSize.width()) + "x" + std::to_string(thumbnailSize.height()));
    }
    state.counters["thumbnail_peak_MiB"] = thumbnailPeak;
    state.counters["full_decode_peak_MiB"] = fullPeak;
    state.counters["ratio"] = thumbnailPeak / fullPeak;
    state.counters["ui_longest_stall_ms"] = longestStall;
}

}  // namespace

BENCHMARK(docxPreview)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(imageThumbnail)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
