/*
 * Renders small PDFs through RenderPdfPage and checks the returned error, page numbers and PNG
 * bytes. Documents come from the helpers in test_pdf.h or are written by hand when they must be
 * broken, and they land in the test app data directory. Size refusal is checked on renderSize
 * alone, without a file. On success the error is empty; the failing calls give an exact sentence
 * instead.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include "pdf_renderer.h"
#include "support/temp_app_data.h"
#include "test_pdf.h"

namespace {

using host::RenderPdfPage;

const QString general = QStringLiteral(
    "This PDF could not be previewed. It may be password-protected, damaged or unavailable. Open the "
    "original to view it.");

// If the file cannot be opened for writing, the returned path is empty; rendering that path gives
// an error, so the caller's check on page.error stops the test.
QString pdfFile(const QString& name, const QList<QSizeF>& pages) {
    return brelt::test::writePdf(QDir(brelt::test::appDataDir()).filePath(name), pages);
}

// The page is in PDF points, while width and expected are in pixels.
struct SizeCase {
    const char* name;
    QSizeF page;
    int width;
    QSize expected;
};

TEST(PdfRenderer, RendersAtTheRequestedWidthWithinTheHeightCap) {
    // Height follows the page's proportions and is cut, not rounded: 1800 * 841.89 / 595.28 is
    // 2545.7 and gives 2545. The tall page would need 90000 rows, so its height stops at 3200 and
    // the width shrinks to 3200 * 100 / 5000 = 64.
    const SizeCase cases[] = {
        {"letter thumbnail", {612, 792}, 480, {480, 621}},
        {"letter preview", {612, 792}, 1800, {1800, 2329}},
        {"a4 preview", {595.28, 841.89}, 1800, {1800, 2545}},
        {"tall page", {100, 5000}, 1800, {64, 3200}},
        {"small page enlarged", {200, 200}, 2400, {2400, 2400}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = pdfFile(QStringLiteral("page.pdf"), {c.page});
        const host::VimraPdfPage page = RenderPdfPage(path, 0, c.width);
        ASSERT_TRUE(page.error.isEmpty()) << page.error.toStdString();
        EXPECT_EQ(page.pageCount, 1);
        EXPECT_EQ(page.pageIndex, 0);
        EXPECT_TRUE(page.bytes.startsWith("\x89PNG"));
        const QImage image = QImage::fromData(page.bytes, "PNG");
        EXPECT_EQ(image.size(), c.expected);
        // Between the drawn bands the paper shows: opaque white, not transparent.
        const QRgb paper = image.pixel(image.width() / 4, image.height() / 48);
        // The topmost band ends 1/24 of the height below the top edge, so a row at 1/48 lies in
        // the middle of blank paper. qRgb sets full alpha, which makes the comparison check
        // opacity too.
        EXPECT_EQ(paper, qRgb(255, 255, 255)) << std::hex << paper;
    }
}

TEST(PdfRenderer, UnusablePageSizesAreRefused) {
    EXPECT_TRUE(host::renderSize({0, 792}, 480).isEmpty());
    EXPECT_TRUE(host::renderSize({612, -1}, 480).isEmpty());
    EXPECT_TRUE(host::renderSize({qInf(), 792}, 480).isEmpty());
    // NaN compares false with any number, so a plain "zero or less" test would let it through.
    EXPECT_TRUE(host::renderSize({612, qQNaN()}, 480).isEmpty());
}

TEST(PdfRenderer, RendersTheRequestedPageOfALongerDocument) {
    // The middle page has its own shape, so 400 x 200 proves which page was drawn; its neighbours
    // would come out 517 high.
    const QString path = pdfFile(QStringLiteral("three.pdf"), {{612, 792}, {200, 100}, {612, 792}});
    const host::VimraPdfPage page = RenderPdfPage(path, 1, 400);
    ASSERT_TRUE(page.error.isEmpty()) << page.error.toStdString();
    EXPECT_EQ(page.pageCount, 3);
    EXPECT_EQ(page.pageIndex, 1);
    EXPECT_EQ(QImage::fromData(page.bytes, "PNG").size(), QSize(400, 200));

    const host::VimraPdfPage beyond = RenderPdfPage(path, 3, 400);
    EXPECT_EQ(beyond.error, QStringLiteral("This PDF page is not available."));
    EXPECT_TRUE(beyond.bytes.isEmpty());
    EXPECT_EQ(RenderPdfPage(path, -1, 400).error, QStringLiteral("This PDF page is not available."));
}

TEST(PdfRenderer, UnreadableFilesGiveTheGeneralSentence) {
    const QDir dir(brelt::test::appDataDir());
    QFile damaged(dir.filePath(QStringLiteral("damaged.pdf")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // Sixty bytes keep the header and the catalog, 58 bytes together, and lose the page tree, the
    // cross-reference table and the trailer.
    damaged.write(brelt::test::makePdf({{612, 792}}).left(60));
    damaged.close();
    QFile notPdf(dir.filePath(QStringLiteral("notes.pdf")));
    ASSERT_TRUE(notPdf.open(QIODevice::WriteOnly));
    notPdf.write("These are plain notes, not a PDF document at all.");
    notPdf.close();

    for (const QString& path : {damaged.fileName(), notPdf.fileName(),
                                dir.filePath(QStringLiteral("missing.pdf")), QString(), dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        const host::VimraPdfPage page = RenderPdfPage(path, 0, 480);
        EXPECT_EQ(page.error, general);
        EXPECT_TRUE(page.bytes.isEmpty());
    }
}

TEST(PdfRenderer, FilesAboveOneHundredMebibytesAreNotOpened) {
    const QDir dir(brelt::test::appDataDir());
    // Sparse files: the size is what counts, not the contents.
    QFile atLimit(dir.filePath(QStringLiteral("limit.pdf")));
    ASSERT_TRUE(atLimit.open(QIODevice::WriteOnly));
    ASSERT_TRUE(atLimit.resize(host::maxPdfFileBytes));
    atLimit.close();
    QFile above(dir.filePath(QStringLiteral("above.pdf")));
    ASSERT_TRUE(above.open(QIODevice::WriteOnly));
    ASSERT_TRUE(above.resize(host::maxPdfFileBytes + 1));
    above.close();

    // One byte over the limit gives the size sentence, so the bound itself is still allowed.
    EXPECT_EQ(RenderPdfPage(above.fileName(), 0, 480).error,
              QStringLiteral("This PDF is too large for a quick preview. Open the original instead."));
    // At the limit the file is opened (and found not to be a PDF).
    EXPECT_EQ(RenderPdfPage(atLimit.fileName(), 0, 480).error, general);
}

}  // namespace
