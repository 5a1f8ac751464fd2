/*
 * Checks how a job's document is turned into plain text, read into a tree of nodes, and chosen
 * when the editor opens. The choice compares the job's text with the stored map: on a match the
 * map comes back whole, otherwise new HTML is made from the text, read as Markdown. Normalised
 * plain text is what both sides are compared in, so its rules decide whether stored formatting
 * survives. The functions that return tasks are run to their end through await, which lets each
 * test compare plain values.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

#include "documents/html_fragment.h"
#include "documents/rich_document.h"
#include "support/coro.h"

using rich_document_detail::normaliseDocumentPlain;

namespace {

// Returns the object by value, so it doesn't depend on the parsed temporary. Text that isn't valid
// JSON throws and fails the test.
boost::json::object stored(const char* json) { return boost::json::parse(json).as_object(); }

// The map must hold a string under "html"; at() throws when the key is absent.
QString html(const boost::json::object& map) {
    const auto& value = map.at("html").as_string();
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

TEST(RichDocument, NormalisingPlainText) {
    // Both "\r\n" and a lone "\r" become "\n", the no-break space becomes a plain space, and the
    // blank run after "d" is dropped.
    EXPECT_EQ(normaliseDocumentPlain("a\r\nb\rc\u00A0d \t\n\n"), QString("a\nb\nc d"));
    EXPECT_EQ(normaliseDocumentPlain(""), QString());
}

TEST(RichDocument, PlainTextOfEditorHtml) {
    // The line break splits "a" and "b", and the zero-width space vanishes. Every cell leaves a
    // tab behind it, the last one too, so the row reads "1\t2\t", and a blank line parts the table
    // from the list. The closing no-break space and space are trimmed.
    EXPECT_EQ(
        richDocumentPlain("<h1>Title</h1><p>a<br>b\u200B</p><table><tr><td>1</td><th>2</th></tr></table>"
                          "<ul><li>x</li></ul><span>s</span>&nbsp; "),
        QString("Title\na\nb\n1\t2\t\n\nx\ns"));
    EXPECT_EQ(richDocumentPlain(""), QString());
}

// A long document takes the parser through many of its memory blocks and through pieces
// larger than one block (a long text, a long attribute); every element, attribute and text
// must come back whole and in order.
TEST(RichDocument, ALongDocumentIsReadWhole) {
    const QString longText(200000, u'w');
    const QString longTitle(90000, u't');
    QString source = QStringLiteral("<p title=\"%1\">%2</p>").arg(longTitle, longText);
    const int rows = 3000;
    // arg() fills every %1 at once, so row 7 carries 7 in its class, its attribute and both texts,
    // and a mixed-up row shows in the checks below.
    for (int row = 0; row < rows; ++row)
        source += QStringLiteral("<p class=\"c%1\" data-n=\"%1\">row %1<b>bold %1</b></p>").arg(row);
    const std::unique_ptr<HtmlNode> tree = parseHtmlFragment(source);
    // The long paragraph is child 0, so row n is child n + 1 and the total is 3001.
    ASSERT_EQ(tree->children.size(), std::size_t(rows + 1));
    const HtmlNode& first = *tree->children.front();
    EXPECT_EQ(first.attribute(u"title"), longTitle);
    ASSERT_EQ(first.children.size(), 1u);
    EXPECT_EQ(first.children.front()->text, longText);
    for (int row = 0; row < rows; ++row) {
        const HtmlNode& p = *tree->children[std::size_t(row + 1)];
        ASSERT_TRUE(p.isElement(u"p")) << row;
        ASSERT_TRUE(p.hasClass(QStringLiteral("c%1").arg(row))) << row;
        ASSERT_EQ(p.attribute(u"data-n"), QString::number(row));
        ASSERT_EQ(p.children.size(), 2u) << row;
        ASSERT_EQ(p.children[0]->text, QStringLiteral("row %1").arg(row));
        ASSERT_EQ(p.children[1]->children.at(0)->text, QStringLiteral("bold %1").arg(row));
    }
}

// A document nested far past any real one (as another person can hand over) is read as its
// text instead of exhausting the stack, both as stored HTML and as Markdown.
TEST(RichDocument, DeeplyNestedContentIsReadAsItsText) {
    const int depth = 20000;
    const QString deepHtml =
        QString("<div>").repeated(depth) + "deep text" + QString("</div>").repeated(depth);
    EXPECT_EQ(richDocumentPlain("<p>top</p>" + deepHtml), QString("top\ndeep text"));

    // The job still opens: its stored map is checked against its text and kept.
    boost::json::object document;
    // With no "plain" in the map, the match has to be decided by reading the deep HTML itself.
    document["html"] = deepHtml.toStdString();
    EXPECT_EQ(brelt::test::await(initialRichDocument(document, "deep text", {})), document);

    const QString quoted = QString("> ").repeated(depth) + "quoted";
    const QString legacy = brelt::test::await(legacyDocumentHtml(quoted, {}));
    // A lower bound: quoting must survive to at least this depth, while the exact cut-off stays
    // free to change.
    EXPECT_GE(legacy.count("<blockquote>"), 256);
    // Exact equality also shows that no unread "> " markers leak into the text.
    EXPECT_EQ(richDocumentPlain(legacy).trimmed(), QString("quoted"));
}

TEST(RichDocument, AStoredMapThatStillMatchesTheTextIsUsedWhole) {
    // The HTML says "other", so the match can come only from "plain", which normalises to "Line
    // one\nLine two". The unknown key "x" must survive too.
    const char* json =
        R"({"html":"<p>other</p>","plain":"Line one\r\nLine\u00A0two  \n","settings":{"size":"Letter"},"x":1})";
    const auto map = brelt::test::await(initialRichDocument(stored(json), "Line one\nLine two", {}));
    EXPECT_EQ(map, stored(json));

    // Without `plain`, the text of its HTML decides.
    const char* noPlain = R"({"html":"<p>Line one</p><p>Line two</p>","settings":{"size":"Letter"}})";
    EXPECT_EQ(brelt::test::await(initialRichDocument(stored(noPlain), "Line one\nLine two\n", {})),
              stored(noPlain));
}

// A caller that parsed the stored html already hands over its tree: the choice is the same.
TEST(RichDocument, AParsedTreeChoosesAsTheStoredHtmlDoes) {
    // In order: a match through the HTML, no match, a match through "plain" despite different
    // HTML, and an empty document with empty text.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"html":"<p>Line one</p><p>Line two</p>"})", "Line one\nLine two\n"},
        {R"({"html":"<p>old</p>","settings":{"size":"Letter"}})", "# New\n\nText"},
        {R"({"html":"<p>other</p>","plain":"x"})", "x"},
        {R"({"html":""})", ""},
    };
    for (const auto& [json, text] : cases) {
        const boost::json::object map = stored(json);
        const std::shared_ptr<const HtmlNode> tree = parseHtmlFragment(html(map));
        EXPECT_EQ(brelt::test::await(initialRichDocument(map, text, {}, tree)),
                  brelt::test::await(initialRichDocument(map, text, {})))
            << json;
    }
}

TEST(RichDocument, AMapThatNoLongerMatchesStartsFromTheTextAlone) {
    const auto map = brelt::test::await(initialRichDocument(
        stored(R"({"html":"<p>old</p>","plain":"old","settings":{"size":"Letter"}})"), "# New\n\nText", {}));
    // The old settings go as well; just "html" is left.
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(html(map), QString("<h1>New</h1>\n<p>Text</p>\n\n"));
    // No HTML at all counts as no match either.
    EXPECT_EQ(html(brelt::test::await(initialRichDocument(stored(R"({"plain":"x"})"), "x", {}))),
              QString("<p>x</p>\n\n"));
}

TEST(RichDocument, LegacyHtmlPagesAndEmptyText) {
    using brelt::test::await;
    EXPECT_EQ(await(legacyDocumentHtml("", {})), QString("<p><br></p>"));
    // Two empty pages are still two pages.
    EXPECT_EQ(await(legacyDocumentHtml(" \n\f\n", {})), QString("\n<div class=\"break\"><br></div>\n"));
    EXPECT_EQ(await(legacyDocumentHtml("one\n\ftwo", {})),
              QString("<p>one</p>\n\n<div class=\"break\"><br></div><p>two</p>\n\n"));
    // The page break comment splits pages exactly as the form feed above does.
    EXPECT_EQ(await(legacyDocumentHtml("one<!-- pagebreak -->two", {})),
              QString("<p>one</p>\n\n<div class=\"break\"><br></div><p>two</p>\n\n"));
    const QString gfm =
        await(legacyDocumentHtml("| a | b |\n|---|---|\n| 1 | 2 |\n\n~~gone~~ www.example.com", {}));
    EXPECT_TRUE(gfm.contains("<table>")) << gfm.toStdString();
    EXPECT_TRUE(gfm.contains("<del>gone</del>"));
    EXPECT_TRUE(gfm.contains("<a href=\"http://www.example.com\">"));
}

TEST(RichDocument, FilePicturesAreInlinedOnlyFromTheLibraryFolder) {
    QTemporaryDir root;
    const QString library = root.filePath("Library");
    ASSERT_TRUE(QDir().mkpath(library));
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString inside = library + "/ok image.png";
    ASSERT_TRUE(image.save(inside, "png"));
    // The explicit format wins over the suffix, so this file holds JPEG data under a PNG name. It
    // must be inlined as image/jpeg, by its content.
    const QString jpegNamedPng = library + "/photo.PNG";
    ASSERT_TRUE(image.save(jpegNamedPng, "jpeg"));
    const QString outside = root.filePath("outside.png");
    ASSERT_TRUE(image.save(outside, "png"));
    const QString notAPicture = library + "/notes.png";
    {
        QFile f(notAPicture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    // The link's own path is inside the Library but its target isn't, so comparing the path alone
    // would let it through.
    const QString link = library + "/link.png";
    ASSERT_TRUE(QFile::link(outside, link));
    const QString tooLarge = library + "/large.png";
    {
        QFile f(tooLarge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray bytes;
        QFile source(inside);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        bytes = source.readAll();
        // Starts with a valid picture and is padded to one byte over the limit, so size is the one
        // reason to refuse it.
        bytes.append(QByteArray(kRichDocumentImageLimit + 1 - bytes.size(), '\0'));
        f.write(bytes);
    }

    const auto md = [](const QString& path) {
        // Full encoding turns the space in "ok image.png" into %20; a bare space would end the
        // Markdown address.
        return "![p](" + QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + ")\n\n";
    };
    const QString text = md(inside) + md(jpegNamedPng) + md(outside) + md(notAPicture) + md(link) +
                         md(tooLarge) + md(library + "/missing.png") + "![w](https://example.com/a.png)";
    const QString out = brelt::test::await(legacyDocumentHtml(text, library));
    EXPECT_EQ(out.count("<img src=\"data:image/png;base64,"), 1) << out.toStdString();
    EXPECT_EQ(out.count("<img src=\"data:image/jpeg;base64,"), 1);
    // The outside, non-picture, linked, oversized and missing files keep their addresses: 5 of the
    // 7 local pictures, the other 2 being inlined.
    EXPECT_EQ(out.count("src=\"file:"), 5);
    EXPECT_TRUE(out.contains("src=\"https://example.com/a.png\""));
    // Without a Library folder nothing is read.
    EXPECT_EQ(brelt::test::await(legacyDocumentHtml(md(inside), {})).count("data:"), 0);
}

}  // namespace
