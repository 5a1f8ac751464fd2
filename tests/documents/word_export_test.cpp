/*
 * Pins the exact HTML that the Word export writes, from single lines of text up to the complete
 * document. The line tests go through body, which replaces the image reader with one that finds
 * nothing, so they touch no files. The document tests pass a fixed date to keep the output
 * repeatable, and compare either the full text or the parts that options change. The image tests
 * write real files into the test data directory and leave the reader at its default, so that
 * reading, checking and embedding run together.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include "documents/word_export.h"
#include "support/temp_app_data.h"

namespace {

// Answers each path with an empty optional, which means no image is available.
const WordImageReader noImages = [](const QString&) { return std::optional<EmbeddedImage>{}; };

// Comparisons made through this helper depend on the text alone, never on what is on disk.
QString body(const QString& text) { return wordExportBody(text, noImages); }

// One input with its exact output; the name is printed on failure to tell the rows apart.
struct LineCase {
    const char* name;
    QString text;
    QString html;
};

TEST(WordExportLines, ConvertsEachKindOfLine) {
    // Headings need the hashes in the first column and a space after them, while a rule may have
    // spaces around it. Text is escaped, slashes included, and an underline written as tags still
    // comes out as a real tag. An emphasis pair must lie wholly inside a link label or wholly
    // outside links: in "[a*](…) mid [*b](…)" the stars sit in different labels and stay plain.
    // The first table row is the header, the dash row is dropped, and short rows are filled up, so
    // "| 1 |" under two headers gains an empty second cell.
    const QList<LineCase> cases = {
        {"empty text is one empty paragraph", "", "<p>&nbsp;</p>"},
        {"headings", "# One\n## Two\n### Three", "<h1>One</h1><h2>Two</h2><h3>Three</h3>"},
        {"indented heading is a paragraph", "  # Not", "<p>  # Not</p>"},
        {"heading needs its space", "#Tag", "<p>#Tag</p>"},
        {"rule", "  ---  ", "<hr />"},
        {"blank line", "   ", "<p>&nbsp;</p>"},
        {"dash bullet", "- first", "<p style=\"margin-left:18pt\">• first</p>"},
        {"dot bullet", "•   second", "<p style=\"margin-left:18pt\">• second</p>"},
        {"dash glued to text is a paragraph", "-first", "<p>-first</p>"},
        {"escapes", "a & b < c > d \" e ' f / g", "<p>a &amp; b &lt; c &gt; d &quot; e &#39; f &#47; g</p>"},
        {"bold and both italics", "**b** *i* _u_", "<p><strong>b</strong> <em>i</em> <em>u</em></p>"},
        {"underline written as tags", "see <u>this</u> now", "<p>see <u>this</u> now</p>"},
        {"https link has escaped slashes", "go [site](https://a.example/x) now",
         "<p>go <a href=\"https:&#47;&#47;a.example&#47;x\">site</a> now</p>"},
        {"file link stays text", "[file](C:\\x)", "<p>[file](C:\\x)</p>"},
        {"emphasis never reaches into an address", "[doc](https://a.example/my_big_file) and _this_",
         "<p><a href=\"https:&#47;&#47;a.example&#47;my_big_file\">doc</a> and <em>this</em></p>"},
        {"emphasis never crosses a link's closing tag", "[a_b](https://x.io/p) _em_",
         "<p><a href=\"https:&#47;&#47;x.io&#47;p\">a_b</a> <em>em</em></p>"},
        {"nor its opening tag", "_x [y_](https://x.io/p)",
         "<p>_x <a href=\"https:&#47;&#47;x.io&#47;p\">y_</a></p>"},
        {"emphasis inside a label", "[**bold** and *it*](https://x.io/p) **out**",
         "<p><a href=\"https:&#47;&#47;x.io&#47;p\"><strong>bold</strong> and <em>it</em></a> "
         "<strong>out</strong></p>"},
        {"stars around two links", "[a*](https://x.io/1) mid [*b](https://x.io/2)",
         "<p><a href=\"https:&#47;&#47;x.io&#47;1\">a*</a> mid <a "
         "href=\"https:&#47;&#47;x.io&#47;2\">*b</a></p>"},
        {"underline around a link stays outside it", "<u>see [a](https://x.io/p)</u>",
         "<p>&lt;u&gt;see <a href=\"https:&#47;&#47;x.io&#47;p\">a</a>&lt;&#47;u&gt;</p>"},
        {"the same link twice", "[a](http://x.example) [a](http://x.example)",
         "<p><a href=\"http:&#47;&#47;x.example\">a</a> <a href=\"http:&#47;&#47;x.example\">a</a></p>"},
        {"bullet keeps inline marks", "- **Fire door** — Due Tue 3 Mar",
         "<p style=\"margin-left:18pt\">• <strong>Fire door</strong> — Due Tue 3 Mar</p>"},
        {"lone bar is a paragraph", "|", "<p>|</p>"},
        {"table with rule row and short row", "| a | b |\n|---|:---:|\n| 1 |",
         "<table><thead><tr><th>a</th><th>b</th></tr></thead><tbody><tr><td>1</td><td></td></tr></tbody></"
         "table>"},
        {"escaped bar stays in its cell", "| a \\| b |",
         "<table><thead><tr><th>a | b</th></tr></thead><tbody></tbody></table>"},
        {"table ends at the next line", "| x |\ntext",
         "<table><thead><tr><th>x</th></tr></thead><tbody></tbody></table><p>text</p>"},
        {"table cells get inline marks", "| **a** | <b> |",
         "<table><thead><tr><th><strong>a</strong></th><th>&lt;b&gt;</th></tr></thead><tbody></tbody></"
         "table>"},
        {"CR LF lines", "one\r\ntwo", "<p>one</p><p>two</p>"},
    };
    // Uses EXPECT so that one failing row does not hide the results of those after it.
    for (const LineCase& c : cases) EXPECT_EQ(body(c.text), c.html) << c.name;
}

// Covers the splitter alone and then the HTML written between pages. Line ends that touch a form
// feed belong to the break, so "one\n\ftwo" gives two paragraphs with no blank one beside the
// break.
TEST(WordExportLines, SplitsPagesAtFormFeedsAndPageBreakComments) {
    const QString pageBreak = QStringLiteral("<div style=\"page-break-after:always\"></div>");
    // Empty text still counts as one page, so callers get a list with one empty string and not an
    // empty list.
    EXPECT_EQ(splitDocumentPages(QString()), QStringList{QString()});
    EXPECT_EQ(splitDocumentPages(QStringLiteral("a\r\n\f\r\nb")), (QStringList{"a", "b"}));
    // The comment form is matched without regard to letter case or to spaces inside the comment
    // markers.
    EXPECT_EQ(splitDocumentPages(QStringLiteral("a<!-- PageBreak -->b<!--pagebreak-->c")),
              (QStringList{"a", "b", "c"}));
    EXPECT_EQ(body(QStringLiteral("one\n\ftwo")), QStringLiteral("<p>one</p>") + pageBreak + "<p>two</p>");
    // A table open at the end of a page is written before the break.
    EXPECT_EQ(body(QStringLiteral("| a |\ftwo")),
              QStringLiteral("<table><thead><tr><th>a</th></tr></thead><tbody></tbody></table>") + pageBreak +
                  "<p>two</p>");
}

// The title holds angle brackets because it is written in three places, the title element, the
// page header and the main heading, and each must escape it. Empty report text still yields one
// blank paragraph between the date and the footer.
TEST(WordExportDocument, DefaultsGiveTheFullEnvelope) {
    const QString doc = buildWordDocument(QStringLiteral("Site <plan>"), QString(), WordExportOptions{},
                                          QDate(2026, 3, 5), noImages);
    // The whole document is compared, so a change to the stylesheet, the spacing or the order of
    // blocks has to be made here too. Adjacent literals are joined by the compiler, so only the
    // written \n marks are line breaks in the output. The date is day first without leading zeros:
    // 5 March 2026 becomes 5/3/2026.
    const QString expected = QStringLiteral(
        "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
        "xmlns:w=\"urn:schemas-microsoft-com:office:word\">\n"
        "<head><meta charset=\"utf-8\"><title>Site &lt;plan&gt;</title>\n"
        "<style>\n"
        "@page{size:A4 portrait;margin:2.2cm}\n"
        "body{font-family:\"Calibri\",Arial,sans-serif;font-size:11pt;line-height:1.5;color:#202020}\n"
        "h1{font-size:22pt;line-height:1.15;color:#205847;margin:0 0 18pt}\n"
        "h2{font-size:16pt;color:#205847;margin:18pt 0 8pt}\n"
        "h3{font-size:13pt;color:#303030;margin:14pt 0 6pt}p{margin:0 0 "
        "8pt}.export-date{color:#666;font-size:10pt}\n"
        ".document-header{font-size:8pt;letter-spacing:1pt;color:#666;border-bottom:1px solid "
        "#ccc;padding-bottom:5pt;"
        "margin-bottom:14pt}\n"
        ".document-footer{font-size:8pt;color:#777;text-align:center;margin-top:18pt}\n"
        ".title-page{height:22cm;display:flex;align-items:center;page-break-after:always;border-top:8pt "
        "solid "
        "#205847}\n"
        ".eyebrow{font-size:9pt;letter-spacing:1.5pt;color:#205847;margin-bottom:12pt}\n"
        "table{border-collapse:collapse;width:100%;margin:8pt 0 14pt}th,td{border:1px solid "
        "#b8b8b8;padding:6pt;"
        "vertical-align:top}th{background:#e8efec;color:#173e33;text-align:left}\n"
        "</style></head>\n"
        "<body><div class=\"document-header\">Brelt · Site &lt;plan&gt;</div><h1>Site &lt;plan&gt;</h1>"
        "<p class=\"export-date\">Exported 5/3/2026</p><p>&nbsp;</p>"
        "<div class=\"document-footer\">Page <span "
        "style=\"mso-field-code:PAGE\">1</span></div></body></html>\n");
    EXPECT_EQ(doc, expected);
}

// Moves each listed option away from the default so that its effect shows in the output.
TEST(WordExportDocument, OptionsShapeStylesAndTitleBlock) {
    // Designated initialisers must follow the declaration order of the fields, so a new option has
    // to be added here at the matching position.
    const WordExportOptions options =
        WordExportOptions{}.copyWith({.preset = QStringLiteral("Classic"),
                                      .font = QStringLiteral("Times New Roman"),
                                      .bodySize = 13,
                                      .pageSize = QStringLiteral("Letter"),
                                      .orientation = QStringLiteral("Landscape"),
                                      .margins = QStringLiteral("Wide"),
                                      .titlePage = true,
                                      .includeDate = false,
                                      .header = false,
                                      .pageNumbers = false});
    const QString doc =
        buildWordDocument(QStringLiteral("T"), QStringLiteral("x"), options, QDate(2026, 12, 31), noImages);
    EXPECT_TRUE(doc.contains("@page{size:Letter landscape;margin:3.2cm}"));
    EXPECT_TRUE(doc.contains("font-family:\"Times New Roman\",Arial,sans-serif;font-size:13pt"));
    // Heading sizes move with the body size. At the default 11 they are 22, 16 and 13 with a 10
    // point date line; at 13 they are 24, 18, 15 and 12, so each grows by the same 2 points.
    EXPECT_TRUE(doc.contains("h1{font-size:24pt;line-height:1.15;color:#2f2f2f"));
    EXPECT_TRUE(doc.contains("h2{font-size:18pt;color:#2f2f2f"));
    EXPECT_TRUE(doc.contains("h3{font-size:15pt;"));
    EXPECT_TRUE(doc.contains(".export-date{color:#666;font-size:12pt}"));
    // The match runs unbroken from the body tag to the end of the document, so it also proves that
    // the page header, the export date and the page number footer are absent. The title block
    // closes before the first paragraph of the report.
    EXPECT_TRUE(
        doc.endsWith("<body><div class=\"title-page\"><div><div class=\"eyebrow\">BRELT "
                     "DOCUMENT</div><h1>T</h1></div></div>"
                     "<p>x</p></body></html>\n"));

    // copyWith keeps what it is not given.
    const WordExportOptions narrow = options.copyWith({.margins = QStringLiteral("Narrow")});
    // The three margin names seen in these tests give different lengths: 1.25cm for Narrow, 3.2cm
    // for Wide and 2.2cm for the default.
    EXPECT_EQ(narrow.marginLength(), QStringLiteral("1.25cm"));
    EXPECT_EQ(narrow.font, QStringLiteral("Times New Roman"));
    EXPECT_TRUE(narrow.titlePage);
}

// Options travel through a map, so values read back may be of the wrong kind or outside the known
// choices. Reading must give usable options in either case.
TEST(WordExportDocument, OptionsMapRoundTripsAndRejectsUnknownValues) {
    const WordExportOptions changed =
        WordExportOptions{}.copyWith({.preset = QStringLiteral("Minimal"), .bodySize = 10});
    const WordExportOptions back = WordExportOptions::fromMap(changed.toMap());
    EXPECT_EQ(back.preset, QStringLiteral("Minimal"));
    EXPECT_EQ(back.bodySize, 10);
    // Each entry is judged by itself. The unknown font and the size of 40 fall back to Calibri and
    // 11, while the valid margin in the same map is still applied.
    const WordExportOptions odd = WordExportOptions::fromMap(
        {{"font", "Comic"}, {"bodySize", 40}, {"header", "yes"}, {"margins", "Wide"}});
    EXPECT_EQ(odd.font, QStringLiteral("Calibri"));
    EXPECT_EQ(odd.bodySize, 11);
    EXPECT_TRUE(odd.header);
    EXPECT_EQ(odd.marginLength(), QStringLiteral("3.2cm"));
}

TEST(WordExportFileName, DropsForbiddenCharactersAndFallsBack) {
    const QList<std::pair<QString, QString>> cases = {
        {"Q3: site/plan?", "Q3 siteplan.doc"},
        {"???", "Brelt document.doc"},
        {"  Fire   risk\tcheck  ", "Fire risk check.doc"},
        {"a\\b*c\"d<e>f|g", "abcdefg.doc"},
        {"", "Brelt document.doc"},
    };
    for (const auto& [title, name] : cases) EXPECT_EQ(wordExportFileName(title), name) << title.toStdString();
}

// Supplies real files for the image tests, since the reader under test takes a path and looks at
// what is stored there.
class WordExportImages : public ::testing::Test {
protected:
    // Returns the full path of the new file. The file object is destroyed on return, which closes
    // it and flushes the bytes before the caller reads them. EXPECT is used because ASSERT cannot
    // appear in a function that returns a value.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = QDir(brelt::test::appDataDir()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Encodes a real 3 by 2 picture in memory, so tests that need a decodable image don't depend
    // on a stored sample.
    static QByteArray png() {
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
};

TEST_F(WordExportImages, EmbedsARealImageWithEscapedAltText) {
    const QByteArray bytes = png();
    const QString path = write("pic.png", bytes);
    // Spaces around the image mark are ignored when it is alone on its line. No reader is passed,
    // so the file is really read.
    const QString html = wordExportBody(QStringLiteral("  ![Door \"A\"](") + path + ")  ");
    // The base64 text is made from the same bytes that were written, so the picture must be
    // embedded unchanged and not encoded again.
    EXPECT_EQ(html, QStringLiteral("<p><img src=\"data:image/png;base64,") +
                        QString::fromLatin1(bytes.toBase64()) +
                        "\" alt=\"Door &quot;A&quot;\" style=\"max-width:100%;height:auto\" /></p>");
}

TEST_F(WordExportImages, AnythingButALocalImageStaysText) {
    // Plain text under an image name: the extension alone must not be enough to embed a file.
    const QString notImage = write("secret.png", "password=hunter2");
    // Begins with the PNG signature but holds no image after it, so recognising the first bytes is
    // not enough either.
    const QString broken = write("broken.png", QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(40, 'x'));
    const QString real = write("real.png", png());
    // The link points to an image that is accepted under its own path, so a refusal here can only
    // come from its being a link.
    const QString link = QDir(brelt::test::appDataDir()).filePath("link.png");
    ASSERT_TRUE(QFile::link(real, link));
    // Besides the three prepared files, the list covers a directory, a name that does not exist
    // and network share paths in both slash styles.
    const QStringList refused = {notImage,
                                 broken,
                                 link,
                                 brelt::test::appDataDir(),
                                 "missing.png",
                                 "\\\\server\\share\\a.png",
                                 "//server/share/a.png"};
    // Each path is tried on the reader directly and then through a complete image line, which must
    // produce no img tag.
    for (const QString& path : refused) {
        EXPECT_FALSE(readEmbeddableImage(path).has_value()) << path.toStdString();
        const QString line = "![x](" + path + ")";
        EXPECT_FALSE(wordExportBody(line).contains("<img")) << path.toStdString();
    }
    // Shows that the reader does accept a good file from this directory, so the refusals above are
    // not caused by the location.
    EXPECT_TRUE(readEmbeddableImage(real).has_value());
}

TEST_F(WordExportImages, RefusesFilesOverTheSizeCap) {
    QByteArray big = png();
    // The file ends up larger than the limit by the length of the PNG itself, so the refusal is
    // due to size and not to content.
    big.append(QByteArray(wordExportImageLimit, '\0'));  // trailing bytes still decode as PNG
    EXPECT_FALSE(readEmbeddableImage(write("big.png", big)).has_value());
}

}  // namespace
