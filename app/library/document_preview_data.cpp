/*
 * Turns the bytes of a local file into blocks of text for a quick preview, or throws an exception
 * carrying one of the sentences below. readLibraryDocumentBlocking reads the file under a size
 * limit and hands the bytes to the .docx or the plain text parser. A .docx then goes through
 * stages whose order matters: its ZIP directory is checked, the one XML part is inflated, decoded
 * strictly and scanned for forbidden or costly constructs, and BodyCollector turns what is left
 * into paragraphs and tables. Both parsers stop at the same character budget and set a flag when
 * something was left out.
 */
#include "library/document_preview_data.h"

#include "library/document_preview_internal.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>
#include <unzip.h>

#include <algorithm>
#include <optional>
#include <vector>

using namespace documentpreview;

namespace {

const QString kTooLargeToOpen =
    QStringLiteral("This document is too large for a quick preview. Use Open original to view it.");
// For a file whose size was within the limit when it was looked up but which yielded more bytes
// when read.
const QString kGrewWhileReading = QStringLiteral("This document is too large for a quick preview.");
const QString kNotText =
    QStringLiteral("This file is not UTF-8 or UTF-16 text. Open the original in its usual app.");
const QString kBinary = QStringLiteral("This appears to be a binary file, not a text document.");
const QString kArchiveSize = QStringLiteral("This Word document is empty, damaged or too large.");
const QString kUnsupportedArchive = QStringLiteral("This is not a supported Word document archive.");
const QString kTooComplex = QStringLiteral("This Word document is too complex for a quick preview.");
const QString kArchiveDamaged = QStringLiteral("The Word document archive is damaged.");
const QString kProtected = QStringLiteral("This Word document is protected or too large to preview.");
const QString kTooMuchContent =
    QStringLiteral("This Word document has too much content for a quick preview.");
const QString kNotDocx = QStringLiteral("This is not a readable .docx Word document.");
const QString kInflatedTooLarge = QStringLiteral("This Word document is too large to preview.");
const QString kXmlFeatures =
    QStringLiteral("This document uses XML features that are not allowed in preview.");
const QString kNoBody = QStringLiteral("No readable Word document body was found.");
const QString kUnreadableDocx = QStringLiteral(
    "This Word document could not be read. It may be encrypted, damaged or an unsupported format.");
const QString kDocxNotice = QStringLiteral(
    "Word reading preview · Text, headings and basic tables are shown. Exact page layout, embedded "
    "images, headers, footers and comments are not shown. Open original for the complete document.");
const QString kFileUnreadable = QStringLiteral(
    "Brelt could not read this local file. Check that it still exists and that you have permission to "
    "read it.");

// Matched with exact letter case in the directory check and again in the ZIP reader, so both mean
// the same entry.
const QString kDocumentXml = QStringLiteral("word/document.xml");

// The end record of a ZIP file takes 22 bytes without its comment, so anything shorter cannot be
// an archive.
constexpr qint64 kSmallestZip = 22;
// 22 bytes of end record plus the 65,535 bytes that its 16-bit comment length can state; the
// record cannot start further from the end of the file.
constexpr qint64 kEndRecordSearch = 65'557;
constexpr int kMaxEntries = 4'096;
// This limit and the next one are held against the sizes that the directory declares, before
// anything is inflated.
constexpr qint64 kMaxEntrySize = 67'108'864;
constexpr qint64 kMaxTotalSize = 134'217'728;

// Anything that goes wrong while reading a .docx that is not one of the reader's own
// refusals; it becomes the general "could not be read" sentence.
struct DocxReadFailure {};

// ---------------------------------------------------------------------------------------------
// ZIP container

struct ArchiveEntry {
    qint64 uncompressedSize = 0;
};

// Both helpers build the number from single bytes, so neither alignment nor the host's byte order
// matters. They check no bounds: the caller must know that two or four bytes are there. The bytes
// 50 4B give 0x4B50.
quint32 le16(const uchar* p) { return quint32(p[0]) | quint32(p[1]) << 8; }
quint32 le32(const uchar* p) { return le16(p) | le16(p + 2) << 16; }

// The central directory as the check saw it, so the ZIP reader can be held to the same one.
std::vector<ArchiveEntry> walkDocxArchive(const QByteArray& bytes) {
    const qint64 length = bytes.size();
    // Comes first because the search below starts at length - 22 and reads whole records from
    // there.
    if (length < kSmallestZip || length > kDocxFileLimit) throw DocumentPreviewException(kArchiveSize);
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());

    qint64 end = -1;
    // Searches backwards for the end record. The signature alone is not enough: the comment length
    // must also lead exactly to the end of the file, so the same four bytes inside a comment do
    // not pass by themselves. In a file of 1,000 bytes without a comment, pos is 978 and 978 + 22
    // + 0 is 1,000.
    for (qint64 pos = length - 22, last = std::max<qint64>(0, length - kEndRecordSearch); pos >= last;
         --pos) {
        if (le32(data + pos) == 0x06054B50 && pos + 22 + le16(data + pos + 20) == length) {
            end = pos;
            break;
        }
    }
    if (end < 0) throw DocumentPreviewException(kUnsupportedArchive);
    // The number of this disk and of the disk where the directory starts; anything but zero means
    // an archive split over several disks.
    if (le16(data + end + 4) != 0 || le16(data + end + 6) != 0)
        throw DocumentPreviewException(kUnsupportedArchive);

    const qint64 count = le16(data + end + 10);
    const qint64 size = le32(data + end + 12);
    const qint64 offset = le32(data + end + 16);
    // The sum is worked out in 64 bits, so two large 32-bit values cannot wrap round and pass. The
    // directory has to end at or before the end record, which keeps the reads below inside the
    // buffer.
    if (count == 0 || count > kMaxEntries || offset + size > end) throw DocumentPreviewException(kTooComplex);

    const qint64 directoryEnd = offset + size;
    std::vector<ArchiveEntry> entries;
    entries.reserve(count);
    qint64 total = 0;
    qint64 p = offset;
    for (qint64 i = 0; i < count; ++i) {
        // 46 bytes is the fixed part of a directory entry. The room is tested before the signature
        // is read, and the fields below rely on it.
        if (p + 46 > directoryEnd || le32(data + p) != 0x02014B50)
            throw DocumentPreviewException(kArchiveDamaged);
        const quint32 flags = le16(data + p + 8);
        const quint32 method = le16(data + p + 10);
        const qint64 uncompressed = le32(data + p + 24);
        const qint64 nameLength = le16(data + p + 28);
        // The name, the extra field and the comment follow the fixed part, each with its own
        // 16-bit length.
        const qint64 entryEnd = p + 46 + nameLength + le16(data + p + 30) + le16(data + p + 32);
        total += uncompressed;
        // Bit 0 of the flags marks an encrypted entry; methods 0 and 8 are stored and deflated.
        // Testing entryEnd here also guarantees that the name read next lies inside the directory.
        if (entryEnd > directoryEnd || (flags & 1) != 0 || (method != 0 && method != 8) ||
            uncompressed > kMaxEntrySize || total > kMaxTotalSize)
            throw DocumentPreviewException(kProtected);
        const QString name = QString::fromUtf8(bytes.constData() + p + 46, nameLength);
        // Gives an oversized body its own sentence; the later test in inflateDocumentXml would
        // report it as not being a readable .docx.
        if (uncompressed > kDocumentXmlLimit && name == kDocumentXml)
            throw DocumentPreviewException(kTooMuchContent);
        entries.push_back({uncompressed});
        p = entryEnd;
    }
    return entries;
}

// Inflates "word/document.xml" alone, reading no more than one byte past the limit.
QByteArray inflateDocumentXml(const QByteArray& bytes, const std::vector<ArchiveEntry>& checked) {
    // Declared before the ZIP reader that uses it, so it is destroyed after it.
    QBuffer buffer;
    buffer.setData(bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip)) throw DocxReadFailure{};
    // The reader finds the directory on its own; it must be the one that was checked.
    if (zip.getEntriesCount() != static_cast<int>(checked.size())) throw DocxReadFailure{};
    int matches = 0;
    qint64 declared = 0;
    size_t index = 0;
    // Steps through the reader's directory and the checked one side by side. The number of entries
    // and every declared size must agree, or the limits tested earlier would not apply to what is
    // inflated here.
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile(), ++index) {
        QuaZipFileInfo64 info;
        if (index >= checked.size() || !zip.getCurrentFileInfo(&info) ||
            static_cast<qint64>(info.uncompressedSize) != checked[index].uncompressedSize)
            throw DocxReadFailure{};
        if (info.name == kDocumentXml) {
            ++matches;
            declared = static_cast<qint64>(info.uncompressedSize);
        }
    }
    // goToNextFile returns false at the end of the list and on an error alike, so the error code
    // has to tell the two apart.
    if (zip.getZipError() != UNZ_OK || index != checked.size()) throw DocxReadFailure{};
    // Two entries of this name would leave open which one is the document, so exactly one is
    // accepted. The declared size is bounded here because it is reserved below.
    if (matches != 1 || declared > kDocumentXmlLimit) throw DocumentPreviewException(kNotDocx);
    if (!zip.setCurrentFile(kDocumentXml, QuaZip::csSensitive)) throw DocxReadFailure{};

    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly)) throw DocxReadFailure{};
    QByteArray xml;
    xml.reserve(declared);
    char chunk[64 * 1024];
    for (;;) {
        // The limit counts the bytes that really come out, whatever size the entry declares. Once
        // xml holds one byte more than the limit, wanted is 0 and the loop ends; the test below
        // then refuses the document.
        const qint64 wanted = std::min<qint64>(sizeof chunk, kDocumentXmlLimit + 1 - xml.size());
        if (wanted <= 0) break;
        const qint64 n = file.read(chunk, wanted);
        if (n < 0) throw DocxReadFailure{};
        if (n == 0) break;
        xml.append(chunk, n);
    }
    if (xml.size() > kDocumentXmlLimit) throw DocumentPreviewException(kInflatedTooLarge);
    // The checksum is compared when the entry is closed, so the error code must be read after this
    // call.
    file.close();
    if (file.getZipError() != UNZ_OK) throw DocxReadFailure{};  // a wrong checksum, for one
    return xml;
}

// ---------------------------------------------------------------------------------------------
// Text

std::optional<QString> decodeStrictUtf8(const QByteArray& bytes, QStringDecoder::Flags flags) {
    // Stateless makes a sequence cut off at the end of the bytes an error; otherwise the decoder
    // would hold it back for a next call and report nothing.
    QStringDecoder decoder(QStringDecoder::Utf8, flags | QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// White space as a regular expression's \s sees it.
bool isPatternSpace(char16_t c) {
    // Not the same set as QChar::isSpace, which the trimming below uses: U+FEFF counts here and
    // U+0085 does not.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0xFEFF;
}

// "<!" followed by optional white space and DOCTYPE or ENTITY in any case, anywhere in the
// text, comments and character data included.
bool declaresDocumentTypeOrEntity(QStringView text) {
    // Looks at the plain text before any XML parsing, so a document that merely mentions such a
    // declaration is refused too. "<! doctype" matches: the space is skipped and the letters are
    // raised to capitals.
    for (qsizetype i = text.indexOf(u"<!"); i >= 0; i = text.indexOf(u"<!", i + 1)) {
        qsizetype j = i + 2;
        while (j < text.size() && isPatternSpace(text[j].unicode())) ++j;
        const QStringView rest = text.mid(j);
        auto startsWithAscii = [&](QLatin1StringView word) {
            if (rest.size() < word.size()) return false;
            for (qsizetype k = 0; k < word.size(); ++k) {
                char16_t c = rest[k].unicode();
                // Raises ASCII letters alone, so no other character can turn into a letter of the
                // word.
                if (c >= u'a' && c <= u'z') c -= 0x20;
                if (c != char16_t(word[k].unicode())) return false;
            }
            return true;
        };
        if (startsWithAscii(QLatin1StringView("DOCTYPE")) || startsWithAscii(QLatin1StringView("ENTITY")))
            return true;
    }
    return false;
}

// The XML reader compares every attribute of an element with every earlier one, so a tag of
// hundreds of thousands of attributes would keep it busy for minutes. Word writes a few dozen
// at most; a start tag with more than this many is refused before the reader sees it.
constexpr int kMaxAttributesPerElement = 512;

// Counts the "=" outside quotes in every start tag, passing over comments, character data,
// processing instructions and declarations. In well-formed XML that is the number of
// attributes; malformed XML is refused by the reader anyway.
bool hasCrowdedElement(QStringView text) {
    const qsizetype n = text.size();
    auto skipPast = [&](qsizetype from, QStringView end) {
        const qsizetype at = text.indexOf(end, from);
        // A missing end mark gives n, which ends the scan; the XML reader then deals with the
        // malformed text.
        return at < 0 ? n : at + end.size();
    };
    qsizetype i = text.indexOf(u'<');
    while (i >= 0 && i < n) {
        const QStringView rest = text.mid(i);
        // Comments and CDATA sections are tested before the plain "<!" because they begin with it
        // and may hold a ">" that does not end them.
        if (rest.startsWith(u"<!--")) {
            i = skipPast(i + 4, u"-->");
        } else if (rest.startsWith(u"<![CDATA[")) {
            i = skipPast(i + 9, u"]]>");
        } else if (rest.startsWith(u"<?")) {
            i = skipPast(i + 2, u"?>");
        } else if (rest.startsWith(u"<!") || rest.startsWith(u"</")) {
            i = skipPast(i + 2, u">");
        } else {
            int attributes = 0;
            char16_t quote = 0;
            // Quotes hide both "=" and ">". In <a b="x=y" c='>'> two attributes are counted, and
            // the tag ends at the last character.
            for (++i; i < n; ++i) {
                const char16_t c = text[i].unicode();
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == u'"' || c == u'\'') {
                    quote = c;
                } else if (c == u'=') {
                    if (++attributes > kMaxAttributesPerElement) return true;
                } else if (c == u'>') {
                    ++i;
                    break;
                }
            }
        }
        if (i >= n) break;
        i = text.indexOf(u'<', i);
    }
    return false;
}

// Leading white space stays, as it may be an indent. The line feed that the text walk adds after a
// paragraph goes.
QString trimmedRight(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) --end;
    return end == text.size() ? text : text.left(end);
}

// True for an empty text as well.
bool isBlank(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// The name without its prefix: "w:p" and "p" are the same.
QStringView localName(QStringView name) {
    const qsizetype colon = name.indexOf(u':');
    return colon > 0 ? name.mid(colon + 1) : name;
}

// The level of a paragraph style value: the digit after the first "heading" (any case,
// optional white space) that has one, else 0.
int headingLevelOf(QStringView style) {
    // "Heading2" gives 2 and "heading 3" gives 3, while "Heading 7" and an empty value give 0. A
    // "heading" without a fitting digit does not end the search: "Heading heading 4" gives 4.
    for (qsizetype i = style.indexOf(u"heading", 0, Qt::CaseInsensitive); i >= 0;
         i = style.indexOf(u"heading", i + 1, Qt::CaseInsensitive)) {
        qsizetype j = i + 7;
        while (j < style.size() && isPatternSpace(style[j].unicode())) ++j;
        if (j < style.size() && style[j] >= u'1' && style[j] <= u'6') return style[j].unicode() - u'0';
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The body of word/document.xml, read in one pass.
//
// The blocks are defined over the element tree (containers below the body, paragraphs,
// tables, the text walk inside a paragraph or cell), but the tree is never built and
// nothing recurses: each element that matters gets a frame on an explicit stack, and
// everything the collection ignores below a frame is only counted, so the stack never grows
// past the nesting limits whatever the input's nesting.
class BodyCollector {
public:
    // For one document per object: the members start out fresh and are not reset, and the blocks
    // are moved out at the end.
    DocumentPreviewData read(const QString& xml) {
        QXmlStreamReader reader(xml);
        // Leaves names with their prefix, as in "w:p", which localName then strips; an undeclared
        // prefix is no error this way.
        reader.setNamespaceProcessing(false);
        while (!reader.atEnd()) {
            switch (reader.readNext()) {
                case QXmlStreamReader::StartElement:
                    startElement(reader);
                    break;
                case QXmlStreamReader::EndElement:
                    endElement();
                    break;
                case QXmlStreamReader::Characters:
                    characters(reader.text());
                    break;
                case QXmlStreamReader::DTD:
                // An entity that the reader cannot resolve arrives here even though the text
                // declares none, so the scan made before parsing does not cover this case.
                case QXmlStreamReader::EntityReference:
                    throw DocumentPreviewException(kXmlFeatures);
                default:
                    break;
            }
        }
        // A fault anywhere in the XML, even after the body, makes the whole document unreadable.
        if (reader.hasError()) throw DocxReadFailure{};
        if (phase_ == Phase::BeforeBody) throw DocumentPreviewException(kNoBody);
        return {std::move(blocks_), kDocxNotice, truncated_};
    }

private:
    // Moves forward only, so a second "body" element is ignored.
    enum class Phase { BeforeBody, InBody, AfterBody };
    enum class Kind : quint8 { Container, Table, Row, Walk };
    // Decides what becomes of text_ when a walked element closes: Inner leaves it to the frame
    // above, Paragraph makes a block of it and Cell adds it to the row.
    enum class Role : quint8 { Inner, Paragraph, Cell };

    // A frame with open quiet elements gets no child frame, so quiet belongs to the innermost
    // frame alone. The fields are filled by position in the push_back calls, so their order
    // matters.
    struct Frame {
        Kind kind;
        Role role = Role::Inner;
        bool isParagraph = false;    // a walked "p" ends its text with a line feed
        bool quietCollects = false;  // the quiet elements below are a "t" and its content
        int depth = 0;               // container depth, or depth in the text walk
        int quiet = 0;               // open elements below this frame that get no frame of their own
        int count = 0;               // "tr" children of a table, "tc" children of a row
    };

    void startElement(const QXmlStreamReader& reader) {
        const QStringView name = localName(reader.name());
        if (phase_ != Phase::InBody) {
            if (phase_ == Phase::BeforeBody && name == u"body") {
                stack_.push_back({Kind::Container});
                phase_ = Phase::InBody;
            }
            return;
        }
        // Must run before the quiet test: "pStyle" and "numPr" sit inside "pPr", which the text
        // walk passes over as quiet.
        if (inParagraph_) noteParagraphProperty(name, reader);
        // A push onto the stack may move the frames and leave this reference dangling, so each
        // branch finishes with top before it pushes.
        Frame& top = stack_.back();
        // Below an ignored element only the depth is kept. An ignored element with one child takes
        // quiet to 1, 2, 1 and back to 0, after which the frame handles its children again.
        if (top.quiet > 0) {
            ++top.quiet;
            return;
        }
        switch (top.kind) {
            case Kind::Container:
                containerChild(top, name);
                break;
            case Kind::Table:
                // Rows past the limit are still counted, since endElement compares the count to
                // learn that some were dropped. Other children, such as "tblPr", are ignored and
                // not counted.
                if (name == u"tr" && ++top.count <= kMaxTableRows) {
                    if (budget_ == 0) {
                        truncated_ = true;
                        top.quiet = 1;
                    } else {
                        cells_.clear();
                        stack_.push_back({Kind::Row});
                    }
                } else {
                    top.quiet = 1;
                }
                break;
            case Kind::Row:
                if (name == u"tc" && ++top.count <= kMaxRowCells) {
                    // One buffer serves paragraphs and cells because the two walks are never open
                    // together: inside a cell, paragraphs and even nested tables are walked as
                    // Inner frames and add to this same text.
                    text_.clear();
                    stack_.push_back({Kind::Walk, Role::Cell});
                } else {
                    // Marked at once, because closing a row does not look at its count.
                    if (name == u"tc") truncated_ = true;
                    top.quiet = 1;
                }
                break;
            case Kind::Walk:
                walkChild(top, name);
                break;
        }
    }

    void containerChild(Frame& top, QStringView name) {
        // Tested before the kind of element, so once the blocks or the characters are used up,
        // nothing more is opened at this level.
        if (blocks_.size() >= kMaxBlocks || budget_ == 0) {
            truncated_ = true;
            top.quiet = 1;
        } else if (name == u"p") {
            text_.clear();
            headingLevel_ = 0;
            listItem_ = false;
            inParagraph_ = true;
            stack_.push_back({Kind::Walk, Role::Paragraph, true});
        } else if (name == u"tbl") {
            rows_.clear();
            stack_.push_back({Kind::Table});
        } else if (name == u"sdt" || name == u"sdtContent" || name == u"customXml") {
            // The body has depth 0. These wrappers hold ordinary paragraphs and tables, so each
            // becomes a container of its own until the nesting limit.
            if (top.depth + 1 > kMaxContainerDepth) {
                truncated_ = true;
                top.quiet = 1;
            } else {
                Frame frame{Kind::Container};
                frame.depth = top.depth + 1;
                stack_.push_back(frame);
            }
        } else {
            top.quiet = 1;
        }
    }

    // A child of an element that the text walk entered.
    void walkChild(Frame& top, QStringView name) {
        const int depth = top.depth + 1;
        // The same frame may have had a "t" before. Without this reset, the content of an
        // "instrText" that follows it would be collected as text.
        top.quietCollects = false;
        // Leaves out deleted and moved-away text, field instructions and properties. Properties
        // must be skipped whole: "pPr" may hold "tab" elements that define tab stops, and these
        // would otherwise put tab characters into the text.
        if (depth > kMaxTextDepth || text_.size() >= kCharacterBudget || name == u"del" ||
            name == u"moveFrom" || name == u"instrText" || name == u"pPr" || name == u"rPr" ||
            name == u"tblPr" || name == u"tcPr") {
            top.quiet = 1;
        } else if (name == u"t") {
            top.quiet = 1;
            top.quietCollects = true;
        } else if (name == u"tab") {
            text_ += u'\t';
            top.quiet = 1;
        } else if (name == u"br" || name == u"cr") {
            text_ += u'\n';
            top.quiet = 1;
        } else {
            // Runs, links and other unknown elements are entered, so that the "t" elements within
            // them are found.
            Frame frame{Kind::Walk, Role::Inner, name == u"p"};
            frame.depth = depth;
            stack_.push_back(frame);
        }
    }

    // Every element below a paragraph counts for its style and numbering, however deep and
    // whether or not its text is read.
    void noteParagraphProperty(QStringView name, const QXmlStreamReader& reader) {
        if (name == u"pStyle") {
            QStringView value;
            for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                if (localName(attribute.name()) == u"val") {
                    value = attribute.value();
                    break;
                }
            }
            // A style without a value gives 0, and a later "pStyle" in the same paragraph replaces
            // an earlier one.
            headingLevel_ = headingLevelOf(value);
        } else if (name == u"numPr") {
            listItem_ = true;
        }
    }

    // Needs no name: the reader reports mismatched tags as an error, so each end belongs to the
    // innermost open element.
    void endElement() {
        if (phase_ != Phase::InBody) return;
        Frame& top = stack_.back();
        if (top.quiet > 0) {
            --top.quiet;
            return;
        }
        // A copy, because pop_back destroys the frame that top refers to.
        const Frame frame = top;
        stack_.pop_back();
        switch (frame.kind) {
            case Kind::Container:
                // The body's frame lies at the bottom, so the stack runs empty exactly when the
                // body closes.
                if (stack_.empty()) phase_ = Phase::AfterBody;
                break;
            case Kind::Table:
                if (frame.count > kMaxTableRows) truncated_ = true;
                if (!rows_.isEmpty()) {
                    DocumentPreviewBlock block;
                    block.tableRows = std::move(rows_);
                    blocks_.append(std::move(block));
                    // Brings the moved-from list back to a known empty state; cells_ is treated
                    // the same way below.
                    rows_.clear();
                }
                break;
            case Kind::Row:
                if (!cells_.isEmpty()) rows_.append(std::move(cells_));
                cells_.clear();
                break;
            case Kind::Walk:
                // Parts the paragraphs within a cell: "a" and "b" give "a\nb\n", which the right
                // trim turns into "a\nb".
                if (frame.isParagraph) text_ += u'\n';
                if (frame.role == Role::Paragraph) {
                    inParagraph_ = false;
                    QString text = bound(trimmedRight(text_));
                    // Still needed after trimming, since a cut in bound can leave just the leading
                    // white space of a paragraph.
                    if (!isBlank(text)) blocks_.append({std::move(text), headingLevel_, listItem_, {}});
                } else if (frame.role == Role::Cell) {
                    // Empty cells are kept, so later cells stay in their column.
                    cells_.append(bound(trimmedRight(text_)));
                }
                break;
        }
    }

    void characters(QStringView text) {
        if (phase_ != Phase::InBody) return;
        const Frame& top = stack_.back();
        // Text directly in a paragraph or run, such as the line breaks between tags, is dropped;
        // it counts only within a "t".
        if (top.kind == Kind::Walk && top.quiet > 0 && top.quietCollects) text_.append(text);
    }

    // Takes the text's length from the budget that the whole document shares. With 10 left, a text
    // of 12 is cut to 10 and marks the result as truncated; a text of exactly 10 also leaves 0 but
    // marks nothing.
    QString bound(QString text) {
        if (text.size() > budget_) {
            text.truncate(budget_);
            budget_ = 0;
            truncated_ = true;
        } else {
            budget_ -= static_cast<int>(text.size());
        }
        return text;
    }

    Phase phase_ = Phase::BeforeBody;
    std::vector<Frame> stack_;
    QList<DocumentPreviewBlock> blocks_;
    QList<QStringList> rows_;
    QStringList cells_;
    QString text_;  // the text walk of the open paragraph or cell
    int headingLevel_ = 0;
    bool listItem_ = false;
    bool inParagraph_ = false;
    int budget_ = kCharacterBudget;
    bool truncated_ = false;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

LibraryPreviewKind libraryPreviewKind(const QString& name) {
    const QString lower = name.toLower();
    // Without a dot, lastIndexOf gives -1 and the whole name is taken, so a file called "pdf"
    // counts as one. "Report.final.PDF" gives "pdf".
    const QStringView last = QStringView(lower).mid(lower.lastIndexOf(u'.') + 1);
    if (last == u"png" || last == u"jpg" || last == u"jpeg" || last == u"gif" || last == u"bmp" ||
        last == u"webp")
        return LibraryPreviewKind::image;
    if (last == u"pdf") return LibraryPreviewKind::pdf;
    if (last == u"docx") return LibraryPreviewKind::docx;
    if (last == u"txt" || last == u"md" || last == u"markdown" || last == u"csv" || last == u"tsv" ||
        last == u"json" || last == u"log" || last == u"xml" || last == u"yaml" || last == u"yml")
        return LibraryPreviewKind::text;
    return LibraryPreviewKind::unsupported;
}

bool canPreviewLibraryFile(const QString& name) {
    return libraryPreviewKind(name) != LibraryPreviewKind::unsupported;
}

// Runs the directory check alone and drops the list; a refusal reaches the caller as an exception.
void documentpreview::internal::checkDocxArchive(const QByteArray& bytes) { walkDocxArchive(bytes); }

DocumentPreviewData parseDocxPreview(const QByteArray& bytes) {
    try {
        const std::vector<ArchiveEntry> entries = walkDocxArchive(bytes);
        const QByteArray xml = inflateDocumentXml(bytes, entries);
        // The XML must be UTF-8. A part stored as UTF-16 fails here and ends in the general
        // sentence.
        const std::optional<QString> text = decodeStrictUtf8(xml, {});
        if (!text) throw DocxReadFailure{};
        // This scan and the next must come before BodyCollector, whose XML reader would already
        // have done the work they are there to prevent.
        if (declaresDocumentTypeOrEntity(*text)) throw DocumentPreviewException(kXmlFeatures);
        if (hasCrowdedElement(*text)) throw DocxReadFailure{};
        return BodyCollector().read(*text);
    } catch (const DocumentPreviewException&) {
        // The reader's own refusals keep their sentence. Everything else, DocxReadFailure and
        // standard exceptions included, becomes the general one below.
        throw;
    } catch (...) {
        throw DocumentPreviewException(kUnreadableDocx);
    }
}

DocumentPreviewData parseTextPreview(const QByteArray& bytes) {
    QString text;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    // UTF-16 is recognised by its byte order mark alone; without one the bytes are decoded as
    // UTF-8.
    if (bytes.size() >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF))) {
        const bool littleEndian = data[0] == 0xFF;
        // The mark is left out of the count, and so is an odd last byte: 7 bytes give 2 units.
        const qsizetype units = (bytes.size() - 2) / 2;
        text.resize(units);
        char16_t* out = reinterpret_cast<char16_t*>(text.data());
        for (qsizetype i = 0; i < units; ++i) {
            const uchar a = data[2 + 2 * i];
            const uchar b = data[3 + 2 * i];
            // The bytes 41 00 after a little-endian mark give 0x0041, the letter A.
            out[i] = littleEndian ? char16_t(a | b << 8) : char16_t(b | a << 8);
        }
    } else {
        std::optional<QString> decoded = decodeStrictUtf8(bytes, QStringDecoder::Flag::ConvertInitialBom);
        if (!decoded) throw DocumentPreviewException(kNotText);
        text = std::move(*decoded);
        // ConvertInitialBom makes the decoder keep the mark as a character, so it is removed here.
        if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    }
    // Has to wait until after decoding, because plain English text in UTF-16 has a zero in every
    // other byte.
    if (text.contains(QChar(0))) throw DocumentPreviewException(kBinary);

    DocumentPreviewData result;
    // Cuts before the line ends are unified, so a carriage return counts towards the budget too.
    if (text.size() > kCharacterBudget) {
        text.truncate(kCharacterBudget);
        result.truncated = true;
    }
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The lines are views into text, which must stay unchanged until the blocks are built.
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    // Groups the lines into blocks, the last of which may be shorter. An empty file still has one
    // empty line and so gives one empty block.
    for (qsizetype first = 0; first < lines.size(); first += kLinesPerTextBlock) {
        QString block;
        const qsizetype last = std::min<qsizetype>(first + kLinesPerTextBlock, lines.size());
        for (qsizetype i = first; i < last; ++i) {
            if (i > first) block += u'\n';
            block += lines[i];
        }
        result.blocks.append({std::move(block), 0, false, {}});
    }
    return result;
}

DocumentPreviewData readLibraryDocumentBlocking(const QString& path, LibraryPreviewKind kind) {
    // Every kind but docx is handled as text, here and in the last line, so the caller has to keep
    // images and PDFs away.
    const qint64 limit = kind == LibraryPreviewKind::docx ? kDocxFileLimit : kTextFileLimit;
    const QFileInfo info(path);
    // Anything but a regular file (a pipe or a device) could keep a read waiting for ever.
    if (!info.isFile()) throw FileSystemError(kFileUnreadable, path);
    if (info.size() > limit) throw DocumentPreviewException(kTooLargeToOpen);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw FileSystemError(kFileUnreadable, path);
    QByteArray bytes;
    // One byte above the limit, to match the most that the loop below can read.
    bytes.reserve(std::min<qint64>(info.size(), limit) + 1);
    char chunk[256 * 1024];
    // The size looked up earlier may be out of date by now. Reading up to one byte past the limit
    // shows that the file is too large without reading the rest of it.
    while (bytes.size() <= limit) {
        const qint64 n = file.read(chunk, std::min<qint64>(sizeof chunk, limit + 1 - bytes.size()));
        if (n < 0) throw FileSystemError(kFileUnreadable, path);
        if (n == 0) break;
        bytes.append(chunk, n);
    }
    file.close();
    if (bytes.size() > limit) throw DocumentPreviewException(kGrewWhileReading);
    return kind == LibraryPreviewKind::docx ? parseDocxPreview(bytes) : parseTextPreview(bytes);
}
