/*
 * Checks how library files are turned into preview blocks, from the choice of a kind by file name
 * to the reading of files from disk. Text is decoded and split into blocks; a Word package passes
 * the archive check, then the unpacking of its document.xml, then a scan for forbidden
 * declarations and crowded tags, and only then the XML reader. The tests follow that path and pin
 * the exact sentence of each refusal, so a case also shows which stage stopped it. Most are tables
 * of named cases, with limits tried at the last accepted value and one past it. Too much content
 * sets the truncated flag and keeps what fits, while a broken or forbidden input throws.
 */
#include "library/document_preview_data.h"
#include "library/document_preview_internal.h"

#include "library/zip_fixture.h"
#include "support/coro.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <optional>

// Prints blocks readably in failed comparisons. The text is cut to 80 characters because some
// cases hold 300,000, and a table shows only its number of rows, so two tables that differ in
// their cells print alike.
void PrintTo(const DocumentPreviewBlock& block, std::ostream* os) {
    *os << "{\"" << block.text.left(80).toStdString() << "\" h" << block.headingLevel
        << (block.isListItem ? " list" : "") << " rows " << block.tableRows.size() << "}";
}

namespace {

using brelt::test::buildZip;
using brelt::test::documentXml;
using brelt::test::docxPackage;
using brelt::test::docxWithBody;
using brelt::test::paragraph;
using brelt::test::ZipEntry;
using brelt::test::ZipLayout;

// Kept apart from the general "could not be read" sentence, so a test can tell a refusal made
// before parsing from an error found by the XML reader.
const QString kXmlFeatures =
    QStringLiteral("This document uses XML features that are not allowed in preview.");
// Shared by bad checksums, broken compressed data, malformed XML and crowded tags.
const QString kUnreadable = QStringLiteral(
    "This Word document could not be read. It may be encrypted, damaged or an unsupported format.");

// The sentence a reader refused with, or nothing when it accepted.
std::optional<QString> refusal(const std::function<void()>& read) {
    // Only preview refusals are caught. An exception of another type passes through and fails the
    // test, so it cannot be mistaken for a refusal.
    try {
        read();
    } catch (const DocumentPreviewException& error) {
        return error.message();
    }
    return std::nullopt;
}

// Expected block of plain text. The values are in the order text, heading level, list flag, table
// rows; level 0 means no heading.
DocumentPreviewBlock text(const QString& t, int level = 0, bool list = false) { return {t, level, list, {}}; }
// Expected table block: its text stays empty and the content is in the rows, each a list of cell
// texts.
DocumentPreviewBlock table(QList<QStringList> rows) { return {QString(), 0, false, std::move(rows)}; }

// Only what follows the last dot counts, so "a.b.webp" is an image and "ends with." has an empty
// ending and no preview. A name without a dot is taken whole, which makes plain "pdf" a PDF.
TEST(LibraryPreviewKind, FollowsTheLastPieceOfTheNameInAnyCase) {
    const struct {
        const char* name;
        LibraryPreviewKind kind;
    } cases[] = {
        {"report.PDF", LibraryPreviewKind::pdf},          {"photo.JPEG", LibraryPreviewKind::image},
        {"scan.bmp", LibraryPreviewKind::image},          {"a.b.webp", LibraryPreviewKind::image},
        {"notes.Markdown", LibraryPreviewKind::text},     {"data.yml", LibraryPreviewKind::text},
        {"Method.docx", LibraryPreviewKind::docx},        {"Quote.doc", LibraryPreviewKind::unsupported},
        {"ends with.", LibraryPreviewKind::unsupported},  {"pdf", LibraryPreviewKind::pdf},
        {"archive.zip", LibraryPreviewKind::unsupported}, {"", LibraryPreviewKind::unsupported},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(libraryPreviewKind(QString::fromUtf8(c.name)), c.kind) << c.name;
        // The yes-or-no question has to agree with the kind for each name, or a file could be
        // offered for preview without a reader for it.
        EXPECT_EQ(canPreviewLibraryFile(QString::fromUtf8(c.name)),
                  c.kind != LibraryPreviewKind::unsupported);
    }
}

// ---------------------------------------------------------------------------------------------
// Text files

QByteArray utf16(const QString& text, bool littleEndian) {
    // Writes the byte order mark and then each 16-bit unit by hand, so the result does not depend
    // on the machine's own byte order. "L" (U+004C) becomes 4C 00 in little-endian and 00 4C in
    // big-endian.
    QByteArray out = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (QChar c : text) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        out.append(littleEndian ? lo : hi);
        out.append(littleEndian ? hi : lo);
    }
    return out;
}

// A byte order mark decides between UTF-16 and UTF-8; without one the bytes must be strict UTF-8.
// Either the text or the error is set in each case, and an empty file is a success with one block
// of empty text.
TEST(TextPreview, DecodesByByteOrderMarkOrStrictUtf8) {
    const QString bad =
        QStringLiteral("This file is not UTF-8 or UTF-16 text. Open the original in its usual app.");
    // A NUL is valid UTF-8, so "L\0a\0d\0" decodes without an error and is refused afterwards as
    // binary. Such literals need their length given, as they would otherwise end at the first NUL.
    const QString binary = QStringLiteral("This appears to be a binary file, not a text document.");
    const struct {
        const char* what;
        QByteArray bytes;
        std::optional<QString> text;  // the first block's text
        std::optional<QString> error;
    } cases[] = {
        {"plain UTF-8", "Fire door\nchecks", QStringLiteral("Fire door\nchecks"), {}},
        {"UTF-8 with a byte order mark",
         "\xEF\xBB\xBF"
         "caf\xC3\xA9",
         QStringLiteral("café"),
         {}},
        {"only one mark is removed", "\xEF\xBB\xBF\xEF\xBB\xBFx", QStringLiteral("\uFEFFx"), {}},
        {"UTF-16 little-endian, odd byte dropped",
         utf16(QStringLiteral("Zoë ✓"), true) + "\x41",
         QStringLiteral("Zoë ✓"),
         {}},
        {"UTF-16 big-endian", utf16(QStringLiteral("Ladder"), false), QStringLiteral("Ladder"), {}},
        {"UTF-16 without a mark is read as UTF-8", QByteArray("L\0a\0d\0", 6), {}, binary},
        {"an empty file", "", QString(), {}},
        {"invalid byte", "abc\xFF", {}, bad},
        {"overlong form", "\xC0\xAF", {}, bad},
        {"encoded surrogate", "\xED\xA0\x80", {}, bad},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", {}, bad},
        {"cut-off sequence at the end", "ok \xE2\x82", {}, bad},
        {"NUL inside UTF-8", QByteArray("a\0b", 3), {}, binary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<DocumentPreviewData> data;
        const auto error = refusal([&] { data = parseTextPreview(c.bytes); });
        EXPECT_EQ(error, c.error);
        // Refused inputs leave no data to look at.
        if (!c.text) continue;
        ASSERT_TRUE(data.has_value());
        ASSERT_EQ(data->blocks.size(), 1);
        EXPECT_EQ(data->blocks[0].text, *c.text);
        EXPECT_EQ(data->notice, QString());
        EXPECT_FALSE(data->truncated);
    }
}

// The 85 lines fall into blocks of 40, 40 and 5. Inside a block, lines are joined by line feeds,
// so a full block of 40 holds 39 of them.
TEST(TextPreview, GroupsFortyLinesPerBlockAndCutsAtTheCharacterLimit) {
    QByteArray lines;
    for (int i = 1; i <= 85; ++i) lines += "line " + QByteArray::number(i) + "\r\n";
    lines.chop(2);
    const DocumentPreviewData data = parseTextPreview(lines + "\rtail");
    ASSERT_EQ(data.blocks.size(), 3);
    EXPECT_EQ(data.blocks[0].text.count(u'\n'), 39);
    EXPECT_TRUE(data.blocks[0].text.startsWith(u"line 1\nline 2\n"));
    EXPECT_TRUE(data.blocks[1].text.startsWith(u"line 41\n"));
    EXPECT_EQ(data.blocks[2].text, QStringLiteral("line 81\nline 82\nline 83\nline 84\nline 85\rtail"));
    for (const auto& block : data.blocks)
        EXPECT_FALSE(block.isTable() || block.isListItem || block.headingLevel);

    // One character past the limit sets the flag and is cut off; exactly 300,000 characters pass
    // whole and unflagged.
    const DocumentPreviewData cut = parseTextPreview(QByteArray(300'001, 'x'));
    EXPECT_TRUE(cut.truncated);
    ASSERT_EQ(cut.blocks.size(), 1);
    EXPECT_EQ(cut.blocks[0].text.size(), 300'000);
    EXPECT_FALSE(parseTextPreview(QByteArray(300'000, 'x')).truncated);
}

// ---------------------------------------------------------------------------------------------
// The ZIP container

TEST(DocxArchive, RefusesArchivesBeforeAnythingIsInflated) {
    // The base for the cases below is a small valid package. Each case changes one thing in it, so
    // the sentence it gets belongs to that change.
    const QByteArray xml = documentXml(paragraph("Hello"));
    const ZipEntry contentTypes{"[Content_Types].xml", "<Types/>"};
    const ZipEntry document{"word/document.xml", xml};
    auto withDocument = [&](ZipEntry changed) { return buildZip({contentTypes, changed}); };
    ZipEntry encrypted = document;
    // The lowest flag bit marks a ZIP entry as encrypted. The content itself stays plain, so the
    // refusal rests on the header alone.
    encrypted.flags = 1;
    ZipEntry bzip2 = document;
    bzip2.method = 12;
    ZipEntry declaredTooMuch = document;
    // One byte above 6 MiB (6 x 1,048,576 = 6,291,456). Only the declared size changes; the real
    // content stays tiny, so the check has to go by what the directory claims.
    declaredTooMuch.declaredSize = 6'291'457;
    ZipEntry declaredLimit = document;
    declaredLimit.declaredSize = 6'291'456;
    ZipEntry hugeMedia{"word/media/a.bin", "x"};
    hugeMedia.declaredSize = 67'108'865;
    ZipEntry bigMedia{"word/media/b.bin", "x"};
    // Exactly 64 MiB, which one entry may have. Two of them make 134,217,728 bytes, exactly 128
    // MiB, and the small document beside them takes the sum over the limit.
    bigMedia.declaredSize = 67'108'864;
    QList<ZipEntry> tooMany;
    for (int i = 0; i < 4'097; ++i) tooMany.append({"f" + QByteArray::number(i), "", false});
    // 4,095 empty entries and the document make 4,096, the largest accepted number.
    QList<ZipEntry> manyAllowed = tooMany.mid(0, 4'095);
    manyAllowed.append(document);

    QByteArray cutDirectory = buildZip({contentTypes, document});
    // The end record claims a directory that overlaps it.
    const qsizetype end = cutDirectory.size() - 22;
    // Byte 12 of the 22-byte end record is the low byte of the directory's size. A directory
    // header takes 46 bytes plus its name, so these two entries need 65 + 63 = 128 bytes; claiming
    // 255 runs into the end record.
    cutDirectory[end + 12] = char(0xFF);
    QByteArray wrongSignature = buildZip({contentTypes, document});
    // Changes the first directory header only. The entry count and the sizes still fit, so the
    // signature is what gets noticed.
    wrongSignature.replace(wrongSignature.indexOf("PK\x01\x02"), 4, "PK\x01\x03");
    ZipEntry runsPast = document;
    runsPast.comment = "c";
    QByteArray entryPastDirectory = buildZip({runsPast});
    // The real comment is one byte long. With 127 claimed instead, the entry would end 126 bytes
    // further on, past the directory.
    entryPastDirectory[entryPastDirectory.indexOf("PK\x01\x02") + 32] = char(0x7F);  // comment length
    QByteArray withFarEnd = withDocument(document);
    // An archive comment can have at most 65,535 bytes, so an end record starts no more than 22 +
    // 65,535 = 65,557 bytes before the end. The appended bytes put it one byte farther away.
    withFarEnd.append(QByteArray(65'536, ' '));

    // The size cases sit just outside the accepted range: 21 bytes is one less than an end record,
    // and 26,214,401 is one more than 25 MiB. The pairs that differ by one entry or one byte fix
    // each limit from both sides.
    const struct {
        const char* what;
        QByteArray bytes;
        std::optional<QString> error;  // nothing: accepted by the check
    } cases[] = {
        {"a plain package", withDocument(document), {}},
        {"21 bytes", QByteArray(21, 'x'),
         QStringLiteral("This Word document is empty, damaged or too large.")},
        {"above 25 MiB", QByteArray(26'214'401, 'x'),
         QStringLiteral("This Word document is empty, damaged or too large.")},
        {"no end record", QByteArray(100, 'x'),
         QStringLiteral("This is not a supported Word document archive.")},
        {"bytes after the end record", buildZip({contentTypes, document}, {{}, {}, 0, "junk"}),
         QStringLiteral("This is not a supported Word document archive.")},
        {"end record beyond the search window", withFarEnd,
         QStringLiteral("This is not a supported Word document archive.")},
        {"a comment of 65,535 bytes", buildZip({contentTypes, document}, {QByteArray(65'535, 'c')}), {}},
        {"a second disk", buildZip({contentTypes, document}, {{}, {}, 1}),
         QStringLiteral("This is not a supported Word document archive.")},
        {"no entries", buildZip({}),
         QStringLiteral("This Word document is too complex for a quick preview.")},
        {"4,097 entries", buildZip(tooMany),
         QStringLiteral("This Word document is too complex for a quick preview.")},
        {"4,096 entries", buildZip(manyAllowed), {}},
        {"directory overlapping the end record", cutDirectory,
         QStringLiteral("This Word document is too complex for a quick preview.")},
        {"more entries claimed than present", buildZip({contentTypes, document}, {{}, 3}),
         QStringLiteral("The Word document archive is damaged.")},
        {"wrong header signature", wrongSignature, QStringLiteral("The Word document archive is damaged.")},
        {"an entry running past the directory", entryPastDirectory,
         QStringLiteral("This Word document is protected or too large to preview.")},
        {"encrypted", withDocument(encrypted),
         QStringLiteral("This Word document is protected or too large to preview.")},
        {"bzip2", withDocument(bzip2),
         QStringLiteral("This Word document is protected or too large to preview.")},
        {"an entry above 64 MiB", buildZip({hugeMedia, document}),
         QStringLiteral("This Word document is protected or too large to preview.")},
        {"64 MiB each, above 128 MiB together", buildZip({bigMedia, bigMedia, document}),
         QStringLiteral("This Word document is protected or too large to preview.")},
        {"document.xml declared above 6 MiB", withDocument(declaredTooMuch),
         QStringLiteral("This Word document has too much content for a quick preview.")},
        {"document.xml declared at 6 MiB", withDocument(declaredLimit), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Calls the check on its own first, to show that the verdict needs nothing but the
        // archive's directory and end record.
        EXPECT_EQ(refusal([&] { documentpreview::internal::checkDocxArchive(c.bytes); }), c.error);
        // The reader refuses with the check's sentence before it reads any entry.
        if (c.error) {
            EXPECT_EQ(refusal([&] { parseDocxPreview(c.bytes); }), c.error);
        }
    }
}

// Covers what the archive check lets through and the unpacking has to catch: a missing, doubled or
// differently spelt document.xml, and content that does not match its header. The name must match
// in case too.
TEST(DocxArchive, ReadsOnlyOneDocumentXmlAndStopsPastItsLimit) {
    const QByteArray xml = documentXml(paragraph("Hello"));
    ZipEntry document{"word/document.xml", xml};
    // Declared as 1 KB, but the stream inflates to 7 MiB: reading stops, nothing is parsed.
    ZipEntry bomb{"word/document.xml", documentXml(paragraph(QString(7 << 20, u'a')))};
    // The false size gets the entry past the check of declared sizes, so the limit has to be
    // applied again while inflating.
    bomb.declaredSize = 1'024;
    QByteArray corrupted = buildZip({document});
    // The checksum is changed in the same way in both headers. They agree with each other, and
    // only the unpacked content can show that they are wrong.
    corrupted[corrupted.indexOf("PK\x03\x04") + 14] ^= 0x55;  // the local checksum
    corrupted[corrupted.indexOf("PK\x01\x02") + 16] ^= 0x55;  // and the directory's

    const struct {
        const char* what;
        QByteArray bytes;
        // A list, because the entry with the false size may be stopped either by the size limit or
        // by the unpacker noticing the mismatch; both outcomes are right.
        QStringList allowed;  // refusals that are right for the case
    } cases[] = {
        {"no document.xml",
         buildZip({{"word/other.xml", xml}}),
         {"This is not a readable .docx Word document."}},
        {"two document.xml", buildZip({document, document}), {"This is not a readable .docx Word document."}},
        {"a name differing in case",
         buildZip({{"Word/Document.xml", xml}}),
         {"This is not a readable .docx Word document."}},
        {"declared 1 KB, inflating past 6 MiB",
         buildZip({bomb}),
         {"This Word document is too large to preview.", kUnreadable}},
        {"a wrong checksum", corrupted, {kUnreadable}},
        {"not deflate data", buildZip({{"word/document.xml", xml, false, {}, 8}}), {kUnreadable}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QElapsedTimer timer;
        timer.start();
        const auto error = refusal([&] { parseDocxPreview(c.bytes); });
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(c.allowed.contains(*error)) << error->toStdString();
        // Guards against the reader inflating or parsing far more than the limit before it gives
        // up.
        EXPECT_LT(timer.elapsed(), 2'000);
    }
    // The unchanged entry is read, so the refusals above come from the changes. It also shows that
    // document.xml alone is enough, without a content types entry.
    EXPECT_EQ(parseDocxPreview(buildZip({document})).blocks, QList{text("Hello")});
}

// ---------------------------------------------------------------------------------------------
// The document body

TEST(DocxBody, GivesParagraphsHeadingsListsAndTables) {
    // A paragraph with its properties in the first place and its text in the second, for the cases
    // where only those two matter.
    const QString p = QStringLiteral("<w:p><w:pPr>%1</w:pPr><w:r><w:t>%2</w:t></w:r></w:p>");
    auto styled = [&](const QString& style, const QString& t) {
        // Both places are filled in a single call, so a percent sign in the first value is not
        // taken for a placeholder.
        return p.arg(QStringLiteral("<w:pStyle w:val=\"%1\"/>").arg(style), t);
    };
    // A heading level comes from "heading" and a digit from 1 to 6 anywhere in the style name, in
    // any case: "MyHeading6x" gives 6, while "Heading7" and "Title" stay plain. Element names
    // count without their prefix, so the last case reads the same as the others. An empty list of
    // blocks means the content is dropped without an error.
    const struct {
        const char* what;
        QString body;
        QList<DocumentPreviewBlock> blocks;
    } cases[] = {
        {"heading styles",
         styled("Heading1", "A") + styled("heading 2", "B") + styled("Title", "C") +
             styled("MyHeading6x", "D") + styled("Heading7", "E"),
         {text("A", 1), text("B", 2), text("C"), text("D", 6), text("E")}},
        {"the last style wins",
         p.arg("<w:pStyle w:val=\"Heading1\"/><w:pStyle w:val=\"Normal\"/>", "x"),
         {text("x")}},
        {"a style without a value", p.arg("<w:pStyle/>", "x"), {text("x")}},
        {"a plain style attribute", p.arg("<w:pStyle val=\"Heading3\"/>", "x"), {text("x", 3)}},
        {"numbering", p.arg("<w:numPr><w:ilvl w:val=\"0\"/></w:numPr>", "Item"), {text("Item", 0, true)}},
        {"empty and blank paragraphs",
         "<w:p/><w:p><w:r><w:t xml:space=\"preserve\">   </w:t></w:r></w:p>",
         {}},
        {"leading space kept, trailing removed",
         "<w:p><w:r><w:t xml:space=\"preserve\">  Lead </w:t></w:r></w:p>",
         {text("  Lead")}},
        {"runs, tabs and breaks",
         "<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t><w:cr/><w:t>d</w:t></w:r></w:p>",
         {text("a\tb\nc\nd")}},
        {"deleted, moved-away and field text never appears, inserted text does",
         "<w:p><w:del><w:r><w:delText>gone</w:delText><w:t>gone</w:t></w:r></w:del>"
         "<w:ins><w:r><w:t>new</w:t></w:r></w:ins><w:moveFrom><w:r><w:t>old</w:t></w:r></w:moveFrom>"
         "<w:r><w:instrText>PAGE</w:instrText><w:t> text</w:t></w:r></w:p>",
         {text("new text")}},
        {"entities and character data inside text",
         "<w:p><w:r><w:t>A &amp; B &#x2713; <![CDATA[<c>]]></w:t></w:r></w:p>",
         {text("A & B ✓ <c>")}},
        {"text outside t contributes nothing",
         "<w:p>loose<w:r>also<w:t>kept</w:t></w:r></w:p>",
         {text("kept")}},
        {"nested paragraphs end with a line feed",
         "<w:p><w:r><w:txbxContent><w:p><w:r><w:t>inner</w:t></w:r></w:p></w:txbxContent><w:t>after</w:t></"
         "w:r></w:p>",
         {text("inner\nafter")}},
        {"content controls and custom Xml are read",
         "<w:sdt><w:sdtPr/><w:sdtContent>" + paragraph("in control") +
             "</w:sdtContent></w:sdt><w:customXml>" + paragraph("custom") + "</w:customXml>",
         {text("in control"), text("custom")}},
        {"other containers are skipped",
         "<w:bookmarkStart/><w:sectPr>" + paragraph("no") + "</w:sectPr><w:ins>" + paragraph("no") +
             "</w:ins>" + paragraph("yes"),
         {text("yes")}},
        {"a table: cells trimmed, empty cells kept, empty rows dropped",
         "<w:tbl><w:tblPr><w:tblStyle w:val=\"Grid\"/></w:tblPr><w:tr><w:tc><w:tcPr/>" + paragraph("A1 ") +
             "</w:tc><w:tc/><w:tc>" + paragraph("C1") + paragraph("C1b") +
             "</w:tc></w:tr><w:tr/><w:tr><w:tc>" + paragraph("A2") + "</w:tc></w:tr></w:tbl>",
         {table({{"A1", "", "C1\nC1b"}, {"A2"}})}},
        {"a table without cells gives no block", "<w:tbl><w:tr/></w:tbl>", {}},
        {"a table inside a cell is read as its text",
         "<w:tbl><w:tr><w:tc><w:tbl><w:tr><w:tc>" + paragraph("inner") +
             "</w:tc></w:tr></w:tbl></w:tc></w:tr></w:tbl>",
         {table({{"inner"}})}},
        {"unprefixed names",
         "<p><pPr><pStyle val=\"Heading 4\"/></pPr><r><t>plain</t></r></p>",
         {text("plain", 4)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DocumentPreviewData data = parseDocxPreview(docxWithBody(c.body));
        // Compares the whole list, so a block too many, such as one for a blank paragraph, fails
        // as well as a wrong text.
        EXPECT_EQ(data.blocks, c.blocks);
        EXPECT_FALSE(data.truncated);
        // Only the start of the notice is fixed here; more may follow it.
        EXPECT_TRUE(
            data.notice.startsWith(u"Word reading preview · Text, headings and basic tables are shown."));
    }
}

// Unlike the cases before, these give the whole document.xml, because they are about what
// surrounds the body. Only the first body is shown, yet the XML after it must still be well
// formed: an unclosed tag there refuses the document although the text has already been found.
TEST(DocxBody, FindsTheFirstBodyAndRefusesBrokenXml) {
    // A made-up namespace is enough, since elements are recognised by their local names. This is
    // also why an undeclared prefix does no harm.
    const QByteArray w = "xmlns:w=\"urn:w\"";
    const struct {
        const char* what;
        QByteArray xml;
        std::optional<QString> error;
        QList<DocumentPreviewBlock> blocks;
    } cases[] = {
        {"a body anywhere",
         "<w:document " + w + "><x><w:body><w:p><w:r><w:t>deep</w:t></w:r></w:p></w:body></x></w:document>",
         {},
         {text("deep")}},
        {"only the first body",
         "<d><body><p><r><t>one</t></r></p></body><body><p><r><t>two</t></r></p></body></d>",
         {},
         {text("one")}},
        {"no body",
         "<w:document " + w + "><w:p/></w:document>",
         QStringLiteral("No readable Word document body was found."),
         {}},
        {"malformed after the body", "<d><body><p><r><t>x</t></r></p></body><oops></d>", kUnreadable, {}},
        {"not UTF-8", "<d><body><p><r><t>caf\xE9</t></r></p></body></d>", kUnreadable, {}},
        {"an undeclared entity", "<d><body><p><r><t>&nbsp;</t></r></p></body></d>", kUnreadable, {}},
        {"an undeclared prefix is fine", "<q:d><body><p><r><t>ok</t></r></p></body></q:d>", {}, {text("ok")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<DocumentPreviewData> data;
        // The data is set only when the reader returns, so a refused case leaves it empty and its
        // blocks are not compared.
        EXPECT_EQ(refusal([&] { data = parseDocxPreview(docxPackage(c.xml)); }), c.error);
        if (data) {
            EXPECT_EQ(data->blocks, c.blocks);
        }
    }
}

// The XML reader's attribute check grows with the square of an element's attributes, so a
// tag crowded with them is refused before the reader sees it.
TEST(DocxBody, TagsCrowdedWithAttributesAreRefusedQuickly) {
    auto attributes = [](int n, const QByteArray& value = "v") {
        QByteArray out;
        // The names are numbered, a0, a1 and so on, because a repeated attribute would make the
        // XML malformed and the refusal would prove nothing about the count.
        for (int i = 0; i < n; ++i) out += " a" + QByteArray::number(i) + "=\"" + value + "\"";
        return out;
    };
    const QByteArray run = "<r><t>ok</t></r>";
    // 512 attributes on one tag is the last accepted number. The case with equals signs has 500
    // attributes whose values hold two more each, 1,500 signs in one tag, and a ">" and a quote
    // besides, so the count has to follow the quoting instead of counting characters.
    const struct {
        const char* what;
        QByteArray xml;
        bool read;
    } cases[] = {
        {"512 attributes", "<d><body><p" + attributes(512) + ">" + run + "</p></body></d>", true},
        {"513 attributes", "<d><body><p" + attributes(513) + ">" + run + "</p></body></d>", false},
        {"a crowded tag after the body", "<d><body><p>" + run + "</p></body><x" + attributes(513) + "/></d>",
         false},
        {"equals signs in values, comments and text do not count",
         "<d><!--" + QByteArray(2'000, '=') + "--><body><p" + attributes(500, "a=b>c='") + ">" + "<r><t>" +
             QByteArray(2'000, '=') + "</t></r></p></body></d>",
         true},
        {"200,000 attributes", "<d><body><p" + attributes(200'000) + "/></body></d>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QElapsedTimer timer;
        timer.start();
        const auto error = refusal([&] { parseDocxPreview(docxPackage(c.xml)); });
        EXPECT_EQ(error, c.read ? std::nullopt : std::optional<QString>(kUnreadable));
        // With 200,000 attributes, comparing each with all the earlier ones would take about 20
        // billion steps, so a late refusal would show up here.
        EXPECT_LT(timer.elapsed(), 2'000);
    }
}

// The scan covers the document as plain bytes. Letter case and blanks after "<!" make no
// difference, and a declaration inside a comment is refused as well, although an XML reader would
// ignore it.
TEST(DocxBody, RefusesDocumentTypesAndEntitiesBeforeParsing) {
    const char* declarations[] = {
        "<!DOCTYPE d>",          "<!doctype d [<!ENTITY a \"b\">]>", "<!  DocType d>",
        "<!\t\nENTITY x \"y\">", "<!-- <!ENTITY in a comment> -->",
    };
    for (const char* declaration : declarations) {
        SCOPED_TRACE(declaration);
        // The declaration is the only thing wrong with this document; the rest is well formed and
        // has a body.
        const QByteArray xml = QByteArray("<?xml version=\"1.0\"?>") + declaration + "<d><body/></d>";
        EXPECT_EQ(refusal([&] { parseDocxPreview(docxPackage(xml)); }), kXmlFeatures);
    }
    // A classic expansion attack never gets as far as the XML reader.
    QByteArray lol = "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\">";
    for (int i = 1; i < 10; ++i)
        lol += "<!ENTITY a" + QByteArray::number(i) + " \"" + QByteArray("&a").repeated(10) + ";\">";
    lol += "]><d><body><p><r><t>&a9;</t></r></p></body></d>";
    EXPECT_EQ(refusal([&] { parseDocxPreview(docxPackage(lol)); }), kXmlFeatures);
}

// Each limit comes with a case that just fits. That one must not set the flag, which stands for
// content left out and not for a limit reached.
TEST(DocxBody, LimitsSetTruncatedAndKeepWhatFits) {
    auto repeated = [](const QString& part, int n) {
        QString out;
        for (int i = 0; i < n; ++i) out += part;
        return out;
    };
    const QString cell = QStringLiteral("<w:tc><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc>");
    const QString row = "<w:tr>" + cell + "</w:tr>";
    QString nested = paragraph("top");
    // Each turn adds two containers, so 41 turns put the paragraph 82 deep, well below the 40 that
    // are followed.
    for (int i = 0; i < 41; ++i) nested = "<w:sdt><w:sdtContent>" + nested + "</w:sdtContent></w:sdt>";
    // 40 containers below the body: sdt and sdtContent each count, so 20 pairs still show.
    QString shallow = paragraph("kept");
    for (int i = 0; i < 20; ++i) shallow = "<w:sdt><w:sdtContent>" + shallow + "</w:sdtContent></w:sdt>";

    const struct {
        const char* what;
        QString body;
        bool truncated;
        // What to look at differs by case: the number of blocks, rows or cells, or the text that
        // was cut.
        std::function<void(const DocumentPreviewData&)> check;
    } cases[] = {
        {"2,000 paragraphs keep 1,500", repeated(paragraph("p"), 2'000), true,
         [](const auto& d) { EXPECT_EQ(d.blocks.size(), 1'500); }},
        {"exactly 1,500 paragraphs", repeated(paragraph("p"), 1'500), false,
         [](const auto& d) { EXPECT_EQ(d.blocks.size(), 1'500); }},
        {"250 rows keep 200", "<w:tbl>" + repeated(row, 250) + "</w:tbl>", true,
         [](const auto& d) { EXPECT_EQ(d.blocks.value(0).tableRows.size(), 200); }},
        {"200 rows", "<w:tbl>" + repeated(row, 200) + "</w:tbl>", false,
         [](const auto& d) { EXPECT_EQ(d.blocks.value(0).tableRows.size(), 200); }},
        {"25 cells keep 20", "<w:tbl><w:tr>" + repeated(cell, 25) + "</w:tr></w:tbl>", true,
         [](const auto& d) { EXPECT_EQ(d.blocks.value(0).tableRows.value(0).size(), 20); }},
        {"the character budget cuts a paragraph",
         paragraph(QString(299'990, u'a')) + paragraph("0123456789AB") + paragraph("never"), true,
         [](const auto& d) {
             // The first paragraph uses 299,990 of the 300,000 characters, so the second keeps its
             // first 10, "0123456789", and the third gets no block at all. The ASSERT leaves only
             // the lambda, but it does so before a missing block is read.
             ASSERT_EQ(d.blocks.size(), 2);
             EXPECT_EQ(d.blocks[1].text, QStringLiteral("0123456789"));
         }},
        {"the budget spent exactly, nothing after", paragraph(QString(300'000, u'a')), false,
         [](const auto& d) { EXPECT_EQ(d.blocks.size(), 1); }},
        {"a spent budget stops the rows of a table",
         "<w:tbl><w:tr><w:tc>" + paragraph(QString(300'000, u'a')) + "</w:tc></w:tr>" + row + "</w:tbl>",
         true,
         [](const auto& d) {
             // The budget is shared by the whole document, tables included. The first row spends
             // it on one cell, so the second row is dropped, and the table is still given with the
             // row it has.
             ASSERT_EQ(d.blocks.size(), 1);
             EXPECT_EQ(d.blocks[0].tableRows.size(), 1);
         }},
        {"content below 40 containers is dropped", nested, true,
         [](const auto& d) { EXPECT_TRUE(d.blocks.isEmpty()); }},
        {"content at 40 containers is shown", shallow, false,
         [](const auto& d) { EXPECT_EQ(d.blocks, QList{text("kept")}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DocumentPreviewData data = parseDocxPreview(docxWithBody(c.body));
        EXPECT_EQ(data.truncated, c.truncated);
        c.check(data);
    }
}

// Going too deep drops only the text down there. The same paragraph goes on afterwards, which is
// why "shallow" appears without "out" before it.
TEST(DocxBody, TextDeeperThanSixtyLevelsIsLeftOutWithoutRecursion) {
    // Puts the content inside the given number of nested runs.
    auto wrapped = [](int levels, const QString& inner) {
        return QString("<w:r>").repeated(levels) + inner + QString("</w:r>").repeated(levels);
    };
    // The paragraph is level 0, so a "t" at level 60 is read and one at 61 is not.
    const QString body = "<w:p>" + wrapped(59, "<w:t>in</w:t>") + "</w:p><w:p>" +
                         wrapped(60, "<w:t>out</w:t>") + "<w:r><w:t>shallow</w:t></w:r></w:p>";
    EXPECT_EQ(parseDocxPreview(docxWithBody(body)).blocks, (QList{text("in"), text("shallow")}));

    // Nesting far beyond any limit, as deep as a few megabytes allow, reads in one pass on a
    // small stack: a recursive reader would overflow it.
    const int levels = 200'000;
    // A pair of run tags takes 11 characters and a pair of sdt tags 15, so 200,000 of each make
    // about 2.2 and 3.0 million. Together they stay under the 6 MiB allowed for document.xml, so
    // the depth is what gets tested.
    const QString deep = "<w:p>" + wrapped(levels, "<w:t>x</w:t>") + "<w:r><w:t>end</w:t></w:r></w:p>" +
                         QString("<w:sdt>").repeated(levels) + QString("</w:sdt>").repeated(levels) +
                         paragraph("after");
    const QByteArray docx = docxWithBody(deep);
    std::optional<DocumentPreviewData> data;
    // The worker writes into a local variable of this test, so the variable may only be read once
    // wait() has returned.
    QThread* worker = QThread::create([&] { data = parseDocxPreview(docx); });
    // Has to be set before the thread starts. 256 KB for 200,000 levels is little more than one
    // byte per level, far less than any function call needs.
    worker->setStackSize(256 * 1024);
    worker->start();
    ASSERT_TRUE(worker->wait(60'000));
    delete worker;
    ASSERT_TRUE(data.has_value());
    // The text after each deep part is still found, so the reader keeps count of the levels
    // correctly all the way back up.
    EXPECT_EQ(data->blocks, (QList{text("end"), text("after")}));
    EXPECT_TRUE(data->truncated);
}

// ---------------------------------------------------------------------------------------------
// Reading the file

TEST(ReadLibraryDocument, ReadsUpToTheLimitOffTheUiThread) {
    QTemporaryDir dir;
    // The file is closed when the lambda returns, so its bytes are on disk before a reader opens
    // it. The directory and its files go away with the test.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // 2,097,152 bytes is 2 MiB, the most a text file may have; the next file is one byte larger.
    // For a .docx the limit is 25 MiB, and the big one below is one byte over it.
    const QString atLimit = write("limit.txt", QByteArray(2'097'152, 'a'));
    const QString overLimit = write("over.txt", QByteArray(2'097'153, 'a'));
    const QString docx = write("plan.docx", docxWithBody(paragraph("Site plan")));
    const QString bigDocx = write("big.docx", QByteArray(26'214'401, 'x'));

    // The size limit and the character limit are separate: this file is small enough to be read,
    // and its text is then cut to 300,000 characters.
    const DocumentPreviewData plain =
        brelt::test::await(readLibraryDocument(atLimit, LibraryPreviewKind::text));
    EXPECT_TRUE(plain.truncated);  // more than 300,000 characters
    EXPECT_EQ(brelt::test::await(readLibraryDocument(docx, LibraryPreviewKind::docx)).blocks,
              QList{text("Site plan")});

    // Differs from the sentence the .docx parser has for the same size, so it shows that the file
    // reader refused before the content was parsed.
    const QString tooLarge =
        QStringLiteral("This document is too large for a quick preview. Use Open original to view it.");
    EXPECT_EQ(refusal([&] { brelt::test::await(readLibraryDocument(overLimit, LibraryPreviewKind::text)); }),
              tooLarge);
    EXPECT_EQ(refusal([&] { brelt::test::await(readLibraryDocument(bigDocx, LibraryPreviewKind::docx)); }),
              tooLarge);
    // A .docx limit does not apply to text.
    EXPECT_EQ(refusal([&] { brelt::test::await(readLibraryDocument(overLimit, LibraryPreviewKind::docx)); }),
              QStringLiteral("This is not a supported Word document archive."));

    // A missing file and a directory are failures of reading, not of content. They throw
    // FileSystemError, which refusal() does not catch, so the loop has its own try block.
    for (const QString& path : {dir.filePath("missing.txt"), dir.path()}) {
        try {
            brelt::test::await(readLibraryDocument(path, LibraryPreviewKind::text));
            // Reached only when the read did not throw, which would otherwise pass unnoticed.
            ADD_FAILURE() << "read " << path.toStdString();
        } catch (const FileSystemError& error) {
            EXPECT_TRUE(error.message().startsWith(u"Brelt could not read this local file."));
        }
    }
}

}  // namespace
