/*
 * Checks the Word writer by building .docx packages in memory, opening them again and searching
 * the XML and media inside. Settings arrive as JSON and pages as HTML strings; small helpers paint
 * pictures, turn them into data URIs and pass everything through one build-and-open step. A table
 * of cases covers the mapping from settings and HTML to markup, while separate tests cover
 * pictures, failures, very deep nesting, the awaited variant and the unit conversions. The last
 * test replays stored inputs and accepts either a finished package or a FormatError with a
 * message.
 */
#include <cctype>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include "docx_package.h"
#include "documents/word_docx.h"
#include "documents/word_writer.h"
#include "records/errors.h"
#include "support/coro.h"
#include "support/fuzz_corpus.h"

using brelt::test::DocxPackage;
using brelt::test::occurrences;
using brelt::test::openDocxPackage;

namespace {

// QBuffer writes straight into bytes, so the array is complete once write returns. The check is
// EXPECT because ASSERT can only be used in a function returning void. If Qt has no writer for the
// format, the test is marked as failed and the caller still gets whatever was written.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << format << ": " << writer.errorString().toStdString();
    return bytes;
}

// One flat colour is enough, since the tests compare sizes, names and whole files and do not look
// at pixels.
QImage filled(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 90, 40));
    return image;
}

// A 1 x 1 GIF: Qt reads GIF but cannot write it.
const char* kGif = "data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7";

// The type is not checked against the bytes, so callers must name the format they encoded with.
QString dataUri(const char* type, const QByteArray& bytes) {
    return QStringLiteral("data:image/%1;base64,").arg(QLatin1String(type)) +
           QString::fromLatin1(bytes.toBase64());
}

// Width and height are pixels, which the writer turns into 9525 EMU each: a picture 100 wide comes
// out as 952500.
QString png(int w, int h) { return dataUri("png", encoded(filled(w, h), "png")); }

// Parsing throws on malformed JSON, so a typing error in a case ends that test instead of quietly
// building with defaults.
boost::json::object withSettings(const char* settingsJson) {
    boost::json::object data;
    data["settings"] = boost::json::parse(settingsJson);
    return data;
}

// Uses the synchronous entry, so a FormatError from the writer comes straight out to the test.
DocxPackage build(const boost::json::object& data, const QStringList& pages) {
    return openDocxPackage(buildWordDocumentNow(data, pages));
}

// One row of the mapping table: build from the settings and pages, then look at one part of the
// package. Rows are braced lists, so the order of the fields matters, and absent comes last with a
// default so that rows can leave it out.
struct Case {
    const char* name;
    const char* settings;  // JSON of the settings map
    QStringList pages;
    // A path inside the zip, such as word/styles.xml. The other parts are not looked at, so a row
    // proves nothing about them.
    QString part;  // the part to search
    // Each string must occur in the part as exact text, attribute order and spacing included.
    // Neither the order of the strings nor the number of hits is checked.
    QStringList expected;
    // Needed where a wrong result would add markup and not lose it, such as a negative indent or a
    // PAGE field that was switched off.
    QStringList absent = {};
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class WordDocxCases : public ::testing::TestWithParam<Case> {};

// Builds once per row and tests all strings against the same text. The expectations do not stop at
// the first miss, so one run lists every string that is missing or unwanted.
TEST_P(WordDocxCases, WritesTheMappedXml) {
    const Case& c = GetParam();
    const DocxPackage package = build(withSettings(c.settings), c.pages);
    const QString text = package.text(c.part);
    for (const QString& needle : c.expected)
        EXPECT_TRUE(text.contains(needle))
            << c.name << ": missing " << needle.toStdString() << "\nin " << text.toStdString();
    for (const QString& needle : c.absent)
        EXPECT_FALSE(text.contains(needle)) << c.name << ": unexpected " << needle.toStdString();
}

// Page sizes, margins, indents and spacing in this part are twentieths of a point: 12pt gives 240,
// and 20px, being 15pt, gives 300. Table widths of type pct are fiftieths of a percent, so 30%
// gives 1500. Line heights are 240ths of a line unless the rule is exact: 150% gives 360, while
// 18px is 13.5pt and gives 270.
const QString D = QStringLiteral("word/document.xml");

// A4 less two margins of 25 mm leaves 160 mm, about 9071 twentieths of a point, so cells of 30%
// and 70% get 2721 and 6350. A margin of 12.5 is in millimetres and gives 709. Font sizes are half
// points, so 10.5pt gives 21. The text "false" is not the boolean, so the page field stays. In
// rgb(300, 0 ,16) the 300 is capped at 255, giving FF0010. An inner 12pt replaces the outer 14px
// but keeps its place ahead of the bold mark. Two zero widths must not end in a division by zero.
INSTANTIATE_TEST_SUITE_P(
    Writer, WordDocxCases,
    ::testing::Values(
        Case{"default settings",
             "{}",
             {"<p>x</p>"},
             D,
             {"<w:pgSz w:w=\"11906\" w:h=\"16838\"/>",
              "<w:pgMar w:top=\"1417\" w:right=\"1417\" w:bottom=\"1417\" w:left=\"1417\" w:header=\"300\" "
              "w:footer=\"300\" w:gutter=\"0\"/><w:cols w:num=\"1\" w:space=\"567\"/>"}},
        Case{"default fonts",
             "{}",
             {},
             "word/styles.xml",
             {"<w:rFonts w:ascii=\"Aptos\" w:hAnsi=\"Aptos\"/><w:sz w:val=\"22\"/>"}},
        Case{"empty header has no rule", "{}", {}, "word/header.xml", {"<w:pPr></w:pPr>"}, {"pBdr"}},
        Case{"header with a rule",
             R"({"header":" Site A "})",
             {},
             "word/header.xml",
             {"<w:pBdr><w:bottom w:val=\"single\" w:sz=\"3\" w:color=\"DDDAD3\"/></w:pBdr>",
              "<w:t> Site A </w:t>"}},
        Case{"footer with the page field",
             "{}",
             {},
             "word/footer.xml",
             {"<w:t xml:space=\"preserve\">   </w:t></w:r><w:fldSimple w:instr=\"PAGE\"/>"}},
        Case{"pageNumbers as text keeps the field",
             R"({"pageNumbers":"false","footer":"F"})",
             {},
             "word/footer.xml",
             {"F   </w:t>", "PAGE"}},
        Case{"pageNumbers false drops the field",
             R"({"pageNumbers":false})",
             {},
             "word/footer.xml",
             {},
             {"PAGE"}},
        Case{"a typed tab is a tab stop",
             "{}",
             {"<p>Item<span style=\"white-space:pre\">\t</span>State\tdone</p>"},
             D,
             {"<w:t xml:space=\"preserve\">Item</w:t></w:r>", "<w:tab/></w:r>",
              "<w:t xml:space=\"preserve\">State</w:t><w:tab/><w:t xml:space=\"preserve\">done</w:t>"},
             {"\t"}},
        Case{"letter landscape",
             R"({"size":"Letter","orientation":"Landscape"})",
             {},
             D,
             {"<w:pgSz w:w=\"15840\" w:h=\"12240\" w:orient=\"landscape\"/>"}},
        Case{"margins as text and numbers",
             R"({"top":"20mm","left":30,"right":12.5,"bottom":null})",
             {},
             D,
             {"w:top=\"1134\" w:right=\"709\" w:bottom=\"1417\" w:left=\"1701\""}},
        Case{"font and size",
             R"({"font":"Georgia & Co","fontSize":"10.5pt"})",
             {},
             "word/styles.xml",
             {"w:ascii=\"Georgia &amp; Co\"", "<w:sz w:val=\"21\"/>"}},
        Case{"columns below one count as one", R"({"columns":0})", {}, D, {"<w:cols w:num=\"1\""}},
        Case{"two columns", R"({"columns":2})", {}, D, {"<w:cols w:num=\"2\""}},
        Case{"two pages, one break",
             "{}",
             {"<p>a</p><div class=\"break\"><br></div>", "<p>b</p>"},
             D,
             {"<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>"}},
        Case{"indents",
             "{}",
             {"<p style=\"margin-left:12pt\">a</p><p style=\"margin-left:20px\">b</p>"
              "<p style=\"margin-left:-4px\">c</p><p style=\"margin-left:0\">d</p>"},
             D,
             {"<w:ind w:left=\"240\"/>", "<w:ind w:left=\"300\"/>"},
             {"<w:ind w:left=\"-", "<w:ind w:left=\"0\""}},
        Case{"block quotes indent each level",
             "{}",
             {"<blockquote><p>a</p><blockquote><p>b</p></blockquote></blockquote>"},
             D,
             {"<w:ind w:left=\"600\"/></w:pPr><w:r>"},
             {"<w:ind w:left=\"1200\"/>"}},
        Case{"heading spacing",
             R"({"after":6})",
             {"<h1>a</h1><h2>b</h2><table><tr><td>c</td></tr></table>"},
             D,
             {"<w:pStyle w:val=\"Heading1\"/><w:spacing w:before=\"0\" w:after=\"280\" w:line=\"288\" "
              "w:lineRule=\"auto\"/>",
              "<w:pStyle w:val=\"Heading2\"/><w:spacing w:before=\"280\" w:after=\"120\" w:line=\"288\"",
              "<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"336\" w:lineRule=\"auto\"/>"}},
        Case{"line heights",
             "{}",
             {"<p style=\"line-height:150%\">a</p><p style=\"line-height:18px\">b</p><p>c</p>"},
             D,
             {"w:line=\"360\" w:lineRule=\"auto\"", "w:line=\"270\" w:lineRule=\"exact\"",
              "w:after=\"160\" w:line=\"336\" w:lineRule=\"auto\""}},
        Case{"colours",
             "{}",
             {"<p><span style=\"color:#abc\">a</span><span style=\"color:rgba(0,0,0,0)\">b</span>"
              "<span style=\"color:rebeccapurple\">c</span><span style=\"background-color:rgb(300, 0 "
              ",16)\">d</span>"
              "<font color=\"Grey\">e</font></p>"},
             D,
             {"<w:rPr><w:color w:val=\"AABBCC\"/></w:rPr>", "<w:rPr></w:rPr><w:t xml:space=\"preserve\">b",
              "<w:rPr></w:rPr><w:t xml:space=\"preserve\">c",
              "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"FF0010\"/>", "<w:color w:val=\"808080\"/>"}},
        Case{"sizes and marks keep their first place",
             "{}",
             {"<p><span style=\"font-size:14px;color:red\"><b style=\"font-size:12pt\">a</b></span>"
              "<s><i><u>b</u></i></s><span style=\"font-weight:700;font-family:&quot;Times New Roman&quot;, "
              "serif\">c</span></p>"},
             D,
             {"<w:rPr><w:color w:val=\"FF0000\"/><w:sz w:val=\"24\"/><w:b/></w:rPr>",
              "<w:rPr><w:strike/><w:i/><w:u w:val=\"single\"/></w:rPr>",
              "<w:rPr><w:b/><w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\"/></w:rPr>"}},
        Case{"links",
             "{}",
             {"<p><a href=\"https://a.example/?q=1&amp;r=2\">one</a> <a href=\"http://b.example\">two</a> "
              "<a href=\"mailto:x@example.com\">mail</a></p>"},
             D,
             {"<w:hyperlink r:id=\"link0\">", "<w:hyperlink r:id=\"link1\">", "mail</w:t>"},
             {"link2"}},
        Case{"link ids count pictures before them",
             "{}",
             {"<p><img src=\"" + png(4, 4) + "\"><a href=\"https://a.example\">one</a></p>"},
             D,
             {"<w:hyperlink r:id=\"link1\">", "r:embed=\"image1\""}},
        Case{
            "lists",
            "{}",
            {"<ul><li>a<ul><li>deep</li></ul></li></ul><ol><li>b</li></ol>"},
            D,
            {"<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:rPr></w:rPr><w:t "
             "xml:space=\"preserve\">a</w:t></w:r><w:r><w:rPr></w:rPr><w:t xml:space=\"preserve\">deep",
             "<w:numId w:val=\"2\"/>"}},
        Case{"alignment from the picture",
             "{}",
             {"<p style=\"text-align:justify\">a</p><p><img data-align=\"Centre\" src=\"" + png(2, 2) +
              "\"></p>"},
             D,
             {"<w:jc w:val=\"both\"/>", "<w:jc w:val=\"center\"/>"}},
        Case{"table widths",
             "{}",
             {"<table><tr><td style=\"width:30%\">a</td><td style=\"width:70%\">b</td></tr></table>"
              "<table style=\"width:50%;margin-left:auto;margin-right:auto\"><tr><th>h</th></tr></table>"},
             D,
             {"<w:jc w:val=\"left\"/><w:tblW w:w=\"5000\" w:type=\"pct\"/>",
              "<w:gridCol w:w=\"2721\"/><w:gridCol w:w=\"6350\"/>", "<w:tcW w:w=\"1500\" w:type=\"pct\"/>",
              "<w:tcW w:w=\"3500\" w:type=\"pct\"/>",
              "<w:jc w:val=\"center\"/><w:tblW w:w=\"2500\" w:type=\"pct\"/>", "<w:shd w:fill=\"F2F0EB\"/>"}},
        Case{"cells",
             "{}",
             {"<table><tr style=\"height:20pt\"><td colspan=\"2\" style=\"vertical-align:middle;padding:4px "
              "8px;"
              "padding-left:3pt\">a</td></tr></table>"},
             D,
             {"<w:trPr><w:trHeight w:val=\"400\" w:hRule=\"atLeast\"/></w:trPr>", "<w:gridSpan w:val=\"2\"/>",
              "<w:vAlign w:val=\"center\"/><w:tcMar><w:top w:w=\"720\" w:type=\"dxa\"/><w:left w:w=\"60\" "
              "w:type=\"dxa\"/>"}},
        Case{"widths that add up to nothing share equally",
             "{}",
             {"<table><tr><td style=\"width:0\">a</td><td style=\"width:0\">b</td></tr></table>"},
             D,
             {"<w:gridCol w:w=\"4535\"/><w:gridCol w:w=\"4535\"/>"},
             {"nan", "inf"}},
        Case{"a nested table ends its cell with a paragraph",
             "{}",
             {"<table><tr><td><p>x</p><table><tr><td>in</td></tr></table></td><td>y</td></tr></table>"},
             D,
             {"</w:tbl><w:p/><w:p/></w:tc>"}},
        Case{"characters XML forbids are dropped",
             R"({"header":"a\u0001b\ufffec\"d"})",
             {},
             "word/header.xml",
             {"<w:t>abc&quot;d</w:t>"}},
        Case{"zero-width spaces are dropped", "{}", {QStringLiteral("<p>c\u200Bd</p>")}, D, {">cd</w:t>"}}),
    [](const ::testing::TestParamInfo<Case>& info) {
        // Case names read as sentences; test names take letters, digits and underscores only.
        std::string name;
        // The case "two pages, one break" becomes two_pages__one_break. Names that differ only in
        // punctuation would turn into the same test name, which GoogleTest refuses, so tell them
        // apart by letters or digits. The cast is needed because isalnum is undefined for a
        // negative char.
        for (const char* c = info.param.name; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// The section properties carry the page size and margins, so they are written even for an empty
// document. The check reads directly behind the opening tag: 8 is the length of <w:body> and 10
// that of <w:sectPr>, so a stray empty paragraph would show up as different text.
TEST(WordDocx, NoPagesAndNoHtmlGiveABodyOfSectionPropertiesOnly) {
    const DocxPackage package = build({}, {});
    const QString document = package.document();
    const qsizetype body = document.indexOf("<w:body>") + 8;
    EXPECT_EQ(document.mid(body, 10), QStringLiteral("<w:sectPr>"));
}

// The html key is a fallback and not an extra page: once the list holds a page, html is left out
// altogether.
TEST(WordDocx, HtmlOfTheDataIsTheOnlyPageWhenNoPagesAreGiven) {
    boost::json::object data;
    data["html"] = "<p>from html</p>";
    EXPECT_TRUE(build(data, {}).document().contains("from html"));
    EXPECT_FALSE(build(data, {"<p>page</p>"}).document().contains("from html"));
}

// Numbering runs on across pages in document order. The web address and the image/jpg source stand
// at the end to show that neither stops the build, although AAAA is no picture.
TEST(WordDocx, PicturesAreNumberedInOrderAndGifBecomesOnePngType) {
    const QString jpeg = dataUri("jpeg", encoded(filled(8, 4), "jpeg"));
    const QString webp = dataUri("webp", encoded(filled(6, 3), "webp"));
    const DocxPackage package = build({}, {"<p><img src=\"" + QString::fromLatin1(kGif) +
                                               "\" alt='a \"b\"'><img src=\"" + png(3, 3) + "\"></p>",
                                           "<p><img src=\"" + jpeg + "\"><img src=\"" + webp +
                                               "\"><img src=\"http://x.example/a.png\">"
                                               "<img src=\"data:image/jpg;base64,AAAA\"></p>"});
    // GIF and WebP are written as PNG while JPEG keeps its format, hence the mixed extensions. The
    // media files must be the first entries of the package, which mid relies on.
    EXPECT_EQ(package.names.mid(0, 4), (QStringList{"word/media/image1.png", "word/media/image2.png",
                                                    "word/media/image3.jpeg", "word/media/image4.png"}));
    const QString types = package.text("[Content_Types].xml");
    // The content types part may declare an extension only once, although three PNG files are in
    // this package. The declarations follow first use, so PNG stands before JPEG.
    EXPECT_EQ(occurrences(types, "Extension=\"png\""), 1);
    EXPECT_LT(types.indexOf("Extension=\"png\""), types.indexOf("Extension=\"jpeg\""));
    EXPECT_TRUE(package.document().contains("descr=\"a &quot;b&quot;\""));
    EXPECT_EQ(QImage::fromData(package.parts["word/media/image4.png"], "png").size(), QSize(6, 3));
    // JPEG data has to pass through byte for byte, as encoding it again would cost quality and
    // change the file.
    EXPECT_EQ(package.parts["word/media/image3.jpeg"], encoded(filled(8, 4), "jpeg"));
}

// Extents are in EMU, 9525 to a pixel and 36000 to a millimetre. The default column is 160 mm, or
// 5760000, and a picture 2000 pixels wide is scaled down to it. Two columns with a 10 mm gap leave
// 75 mm each, or 2700000. Forty columns leave less than nothing, so the width stops at one pixel,
// 9525, and its half, 4762.5, rounds up to 4763.
TEST(WordDocx, PictureSizes) {
    struct Size {
        const char* name;
        const char* settings;
        int w, h;
        // Inline CSS of the img element. When empty, only the picture's pixel size and the column
        // width decide the result.
        QString style;
        // Width and height are compared together, so each row also proves the proportions:
        // max-height 100px on a picture of 100 x 1000 shrinks the width to 10 pixels, or 95250.
        QString extent;
    };
    const Size sizes[] = {
        {"2000 x 1000 fits the column", "{}", 2000, 1000, "", "<wp:extent cx=\"5760000\" cy=\"2880000\"/>"},
        {"small pictures keep their size", "{}", 100, 50, "", "<wp:extent cx=\"952500\" cy=\"476250\"/>"},
        {"CSS width in pixels", "{}", 100, 50, "width:200px", "<wp:extent cx=\"1905000\" cy=\"952500\"/>"},
        {"maximum height", "{}", 100, 1000, "max-height:100px", "<wp:extent cx=\"95250\" cy=\"952500\"/>"},
        {"two columns", R"({"columns":2})", 2000, 1000, "", "<wp:extent cx=\"2700000\" cy=\"1350000\"/>"},
        {"a width of 0 keeps the picture's own", "{}", 100, 50, "width:0",
         "<wp:extent cx=\"952500\" cy=\"476250\"/>"},
        {"a column narrower than the gap", R"({"columns":40})", 100, 50, "",
         "<wp:extent cx=\"9525\" cy=\"4763\"/>"},
    };
    for (const Size& s : sizes) {
        const QString page = "<p><img style=\"" + s.style + "\" src=\"" + png(s.w, s.h) + "\"></p>";
        const QString document = build(withSettings(s.settings), {page}).document();
        EXPECT_TRUE(document.contains(s.extent)) << s.name << "\n" << document.toStdString();
        // The searched text is the start of a negative attribute value. The forty-column row is
        // the likely source of one, because its 39 gaps of 10 mm need 390 mm where 160 mm are
        // available.
        EXPECT_FALSE(document.contains("=\"-")) << s.name;
    }
}

TEST(WordDocx, PictureSourcesElsewhereStayAsWritten) {
    // Picture payloads are set aside while a page is parsed; text and other attributes that
    // look like picture sources must come out as written.
    const QString picture = png(5, 5);
    // A source may lack the closing = signs of its base64, so the first picture is written without
    // them.
    QString unpadded = picture;
    while (unpadded.endsWith('=')) unpadded.chop(1);
    // Two real src values are mixed with three lookalikes: plain text, an alt text and a data-src
    // attribute. The real ones must take the first two media names, and the text and the alt text
    // must come out escaped but otherwise unchanged.
    const QString page =
        "<p>src=\"data:image/png;base64,QUJD\" and \uE000 kept</p>"
        "<p><img alt='src=\"data:image/png;base64,QUJD\"' src=\"" +
        unpadded +
        "\">"
        "<img data-src=\"" +
        picture + "\" src=\"" + picture + "\"></p>";
    const DocxPackage package = build({}, {page});
    const QString document = package.document();
    EXPECT_TRUE(document.contains("src=&quot;data:image/png;base64,QUJD&quot; and \uE000 kept</w:t>"));
    EXPECT_TRUE(document.contains("descr=\"src=&quot;data:image/png;base64,QUJD&quot;\""));
    EXPECT_EQ(package.names.mid(0, 2), (QStringList{"word/media/image1.png", "word/media/image2.png"}));
    EXPECT_EQ(QImage::fromData(package.parts["word/media/image1.png"], "png").size(), QSize(5, 5));
    // The same page without the private-use character takes the other path to the same result.
    QString plainPage = page;
    // The spaces on both sides of the character remain, which is why the text expected below has
    // two spaces before "kept".
    plainPage.replace(QChar(0xE000), QString());
    const DocxPackage stashed = build({}, {plainPage});
    EXPECT_TRUE(stashed.document().contains("src=&quot;data:image/png;base64,QUJD&quot; and  kept</w:t>"));
    EXPECT_TRUE(stashed.document().contains("descr=\"src=&quot;data:image/png;base64,QUJD&quot;\""));
    // The first picture was decoded above, so equality here means a readable picture on both paths
    // and not two empty results.
    EXPECT_EQ(stashed.parts["word/media/image1.png"], package.parts["word/media/image1.png"]);
    EXPECT_EQ(stashed.parts["word/media/image2.png"], package.parts["word/media/image2.png"]);
}

TEST(WordDocx, EqualInputGivesEqualBytes) {
    const QStringList pages = {"<h1>T</h1><p><img src=\"" + png(10, 10) + "\"><img src=\"" +
                               QString::fromLatin1(kGif) + "\"></p>"};
    // Anything that varies from one build to the next, such as the current time in a zip entry,
    // can break this.
    EXPECT_EQ(buildWordDocumentNow({}, pages), buildWordDocumentNow({}, pages));
}

// One bad setting or picture rejects the whole document, so no package with a gap is produced. The
// messages are compared in full because the editor shows them to the user as they stand.
TEST(WordDocx, InvalidInputFailsTheWholeBuildWithASentence) {
    struct Bad {
        const char* data;
        // Empty in the settings rows, so that only the settings can be the reason for the failure.
        QString page;
        const char* message;
    };
    // Broken base64 and unreadable pictures give different sentences. The text @@@ uses characters
    // outside the alphabet, iVBO=Rw0 has a padding sign in the middle, and iVBORw0KG has 9
    // characters, one more than two groups of four, and a single character cannot make a byte. The
    // last two rows are valid base64, but what they hold is not a complete picture.
    const Bad cases[] = {
        {R"({"settings":"A4"})", "", "The page settings are not valid."},
        {R"({"settings":{"left":"20"}})", "", "The page setting \"left\" must be a number."},
        {R"({"settings":{"after":true}})", "", "The page setting \"after\" must be a number."},
        {R"({"settings":{"columns":1.5}})", "", "The page setting \"columns\" must be a whole number."},
        {"{}", "<img src=\"data:image/png;base64,@@@\">", "A picture in the document is not valid base64."},
        {"{}", "<img src=\"data:image/png;base64,iVBO=Rw0\">",
         "A picture in the document is not valid base64."},
        {"{}", "<img src=\"data:image/png;base64,iVBORw0KG\">",
         "A picture in the document is not valid base64."},
        {"{}", "<img src=\"data:image/png;base64,AAAAAAAA\">",
         "A picture in the document could not be read."},
        {"{}", "<img src=\"data:image/gif;base64,R0lGODlh\">",
         "A picture in the document could not be read."},
    };
    for (const Bad& bad : cases) {
        try {
            buildWordDocumentNow(boost::json::parse(bad.data).as_object(), {bad.page});
            // Reached only when nothing was thrown, so input that is wrongly accepted cannot pass
            // unnoticed.
            ADD_FAILURE() << bad.data << " built";
        } catch (const FormatError& error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(bad.message));
        }
    }
}

// Nesting far past any real document is written as its text, on the worker as on the caller.
TEST(WordDocx, DeeplyNestedContentIsWrittenAsItsText) {
    // Every div is closed again, so depth alone is under test. A walk that calls itself for each
    // level would need 20000 nested calls here, which can exhaust a thread's stack.
    const int depth = 20000;
    const QString deep = "<p>top</p>" + QString("<div>").repeated(depth) + "<b>deep text</b>" +
                         QString("</div>").repeated(depth);
    boost::json::object data;
    data["html"] = deep.toStdString();
    // The first build is synchronous and takes the text as a page, the second is awaited and takes
    // it as html, so both ways in meet the same nesting.
    for (const QByteArray& bytes :
         {buildWordDocumentNow({}, {deep}), brelt::test::await(buildWordDocument(data, {}))}) {
        const QString document = openDocxPackage(bytes).document();
        EXPECT_TRUE(document.contains(">top<"));
        EXPECT_TRUE(document.contains("deep text"));
    }
}

// The awaited build must hand back the finished bytes and carry failures over as well: settings
// given as a list raise a FormatError inside the build, and awaiting it has to throw that same
// type.
TEST(WordDocx, BuildsOffTheCallingThread) {
    boost::json::object data;
    data["html"] = "<p>async</p>";
    const QByteArray bytes = brelt::test::await(buildWordDocument(data, {}));
    EXPECT_TRUE(openDocxPackage(bytes).document().contains("async"));
    EXPECT_THROW(
        brelt::test::await(buildWordDocument(boost::json::parse(R"({"settings":[]})").as_object(), {})),
        FormatError);
}

// Calls the writer's static helpers directly, without building a package. The second argument of
// number is a fallback, returned for missing text, for text without a number and for 1.2.3, which
// is not one number.
TEST(WordDocx, Conversions) {
    // The digits of the whole text are read as one number, so "4px 8px" is 48. The table row with
    // cell padding shows the effect: 48 pixels are 36 points, or 720 twentieths.
    EXPECT_EQ(WordWriter::number(QString("4px 8px"), 1), 48);
    EXPECT_EQ(WordWriter::number(QString("auto"), 7), 7);
    EXPECT_EQ(WordWriter::number(std::nullopt, 3), 3);
    EXPECT_EQ(WordWriter::number(QString("1.2.3"), 5), 5);
    // There are 72 points to an inch and 25.4 mm to an inch, so 10mm is about 28.35 points.
    EXPECT_DOUBLE_EQ(WordWriter::points(QString("10mm"), 0), 10 * 72 / 25.4);
    EXPECT_DOUBLE_EQ(WordWriter::points(QString("1in"), 0), 72);
    EXPECT_DOUBLE_EQ(WordWriter::points(QString("2cm"), 0), 2 * 72 / 2.54);
    // A colour comes back as six hex digits without the # sign. An alpha of 0.5 is dropped, and a
    // form that is not understood, such as four hex digits, gives no colour at all.
    EXPECT_EQ(WordWriter::colour(" #ABCDEF "), QString("ABCDEF"));
    EXPECT_EQ(WordWriter::colour("rgba(1, 2, 3, 0.5)"), QString("010203"));
    EXPECT_EQ(WordWriter::colour("#abcd"), std::nullopt);
    // Escaping these four characters is enough for text and for attributes in double quotes, so
    // the apostrophe and the slash stay.
    EXPECT_EQ(WordWriter::x("a'/&<>\""), QString("a'/&amp;&lt;&gt;&quot;"));
    // A lone surrogate goes; a pair stays.
    EXPECT_EQ(WordWriter::x(QString(QChar(0xD800)) + "a" + QString::fromUtf8("\xF0\x9F\x98\x80")),
              QString("a") + QString::fromUtf8("\xF0\x9F\x98\x80"));
    HtmlNode node;
    node.kind = HtmlNode::Kind::Element;
    node.attributes = {{"style", "Color: red; bogus; color : blue ;font-size:"}};
    // Names are trimmed and compared in lower case, and the later colour replaces the earlier one.
    // An entry without a colon is dropped, while one with nothing behind its colon is kept with an
    // empty value.
    EXPECT_EQ(WordWriter::css(&node), (WordWriter::Css{{"color", "blue"}, {"font-size", ""}}));
}

}  // namespace

namespace {

// The writer's fuzz seeds (and any input that once failed, kept beside them) build a package
// or fail with the writer's own sentence.
TEST(WordDocx, FuzzCorpusBuildsOrFailsWithASentence) {
    // An input that opens with a brace carries the document data as a JSON object up to its first
    // line feed, and the rest is HTML with form feeds between the pages. Other inputs are pages
    // only and are built with default settings.
    brelt::test::forEachFuzzInput(
        QStringLiteral("word_docx_fuzz"),
        [](const QString& name, const std::uint8_t* bytes, std::size_t size) {
            QByteArray input(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
            boost::json::object data;
            if (input.startsWith('{')) {
                const qsizetype end = input.indexOf('\n');
                // Parsed outside the try block, so a damaged seed is not mistaken for the writer
                // refusing its input.
                data = boost::json::parse(input.left(end).toStdString()).as_object();
                input = input.mid(end + 1);
            }
            try {
                // The package is opened too, so the finished bytes are read back and not only
                // produced. Text without a form feed makes a single page.
                openDocxPackage(buildWordDocumentNow(data, QString::fromUtf8(input).split(QChar(u'\f'))));
            } catch (const FormatError& error) {
                EXPECT_FALSE(error.message().isEmpty()) << name.toStdString();
            }
        });
}

}  // namespace
