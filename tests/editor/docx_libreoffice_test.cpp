// A package from the writer opened by another program: LibreOffice converts it to PDF and
// the PDF shows both pages with their text, header and footer.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPdfDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "documents/word_docx.h"

namespace {

// Returns a picture of one colour as a data URI, so the page HTML carries its images inside itself
// and the writer needs no files.
QString pngUri(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return "data:image/png;base64," + QString::fromLatin1(bytes.toBase64());
}

// Runs the complete chain from page HTML through the DOCX writer and LibreOffice to a PDF, then
// reads the PDF text back. Steps that later ones depend on use ASSERT and end the test at once.
TEST(DocxInLibreOffice, ConvertsToAPdfWithBothPagesAndTheirText) {
    // Looks the program up on the search path; a machine without it fails the test and does not
    // skip it.
    const QString soffice = QStandardPaths::findExecutable("soffice");
    ASSERT_FALSE(soffice.isEmpty()) << "LibreOffice (libreoffice-writer-nogui) is not installed";

    boost::json::object data;
    data["settings"] =
        boost::json::parse(R"({"header":"Northfield depot","footer":"Inspection record","columns":1})");
    // One string per page. Each is short enough to fit on a single sheet, so the PDF must have
    // exactly two pages.
    const QStringList pages = {
        "<h1>Fire door survey</h1><p>Checked on <b>Monday</b> by the site team.</p>"
        "<table><tr><th>Door</th><th>State</th></tr><tr><td>North stair</td><td>Self-closing</td></tr>"
        "<tr><td>Plant room</td><td>Wedged open</td></tr></table>"
        "<p><img src=\"" +
            pngUri(400, 200, QColor(200, 90, 40)) + "\" alt=\"Door photo\"></p>",
        "<h2>Actions</h2><ul><li>Remove the wedge</li><li>Retrain staff</li></ul>"
        "<p><img src=\"" +
            pngUri(120, 120, QColor(40, 90, 200)) + "\"></p>"};
    const QByteArray bytes = buildWordDocumentNow(data, pages);

    // Holds the package, the LibreOffice profile and the PDF, and is deleted with its contents
    // when the test returns.
    QTemporaryDir dir;
    const QString docx = dir.filePath("survey.docx");
    QFile file(docx);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes the data, so the other process finds a complete file.
    file.close();

    QProcess convert;
    // Joins error output to normal output, so the failure message below shows both.
    convert.setProcessChannelMode(QProcess::MergedChannels);
    // A profile of its own, so the conversion never meets another LibreOffice.
    convert.start(soffice,
                  {"-env:UserInstallation=" + QUrl::fromLocalFile(dir.filePath("profile")).toString(),
                   "--headless", "--norestore", "--convert-to", "pdf", "--outdir", dir.path(), docx});
    ASSERT_TRUE(convert.waitForFinished(90000)) << "LibreOffice did not finish";
    // The converter keeps the base name of its input, so survey.docx becomes survey.pdf in the
    // output directory.
    const QString pdfPath = dir.filePath("survey.pdf");
    ASSERT_TRUE(QFile::exists(pdfPath)) << convert.readAll().toStdString();

    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(pdfPath), QPdfDocument::Error::None);
    ASSERT_EQ(pdf.pageCount(), 2);
    const QString first = pdf.getAllText(0).text();
    const QString second = pdf.getAllText(1).text();
    // The last two strings come from the settings and not from the page, and they are looked for
    // on both pages, since header and footer must repeat.
    for (const char* text : {"Fire door survey", "Monday", "North stair", "Wedged open", "Northfield depot",
                             "Inspection record"})
        EXPECT_TRUE(first.contains(text)) << text << "\n" << first.toStdString();
    for (const char* text :
         {"Actions", "Remove the wedge", "Retrain staff", "Northfield depot", "Inspection record"})
        EXPECT_TRUE(second.contains(text)) << text << "\n" << second.toStdString();
    // The table belongs to the first page, so its text here would mean that the content ran over
    // the break.
    EXPECT_FALSE(second.contains("North stair"));

    // Kept beside the screenshots for a person to look at.
    const QString keep = QStringLiteral(BRELT_BIN_DIR "/../screenshots");
    QDir().mkpath(keep);
    // QFile::copy does not overwrite, so a PDF kept from an earlier run has to go first.
    QFile::remove(keep + "/docx-in-libreoffice.pdf");
    QFile::copy(pdfPath, keep + "/docx-in-libreoffice.pdf");
}

}  // namespace
