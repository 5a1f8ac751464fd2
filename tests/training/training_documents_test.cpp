// The guides and workbooks shipped inside the app: each opens as a PDF, has the pages its
// text lays out to, holds every step title, and is the same bytes as a fresh build of it; in
// the guides every address is a link and copies out letter for letter.

#include "training/training_catalogue.h"
#include "training/training_documents.h"

#include <QBuffer>
#include <QFile>
#include <QHashSeed>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QHash>
#include <QMap>
#include <QRectF>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Reads the PDFs built into the app's resources and compares them with the catalogue they were
// made from, by way of Qt's PDF reader and a small parser of the raw bytes. The reader gives page
// counts, text and selections; the parser finds the link annotations and the characters a copy
// would yield. A missing file comes back from this method as empty bytes, which the callers treat
// as a failure.
QByteArray shipped(const QString& asset) {
    QFile file(QStringLiteral(":/") + asset);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Turns each run of white space, line breaks included, into one blank. Titles break across lines
// in a PDF, so both sides of a comparison go through this: "Your\n role" and "Your role" become
// equal.
QString flat(QString text) {
    return text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

QString allText(QPdfDocument& document) {
    QString text;
    // The blank after each page keeps its last word from running into the first word of the next.
    for (int page = 0; page < document.pageCount(); ++page) text += document.getAllText(page).text() + u' ';
    return flat(text);
}

TEST(TrainingDocuments, EveryShippedPdfOpensWithItsPagesAndItsStepTitles) {
    for (const TrainingPath& path : trainingCatalogue()) {
        for (const bool workbook : {false, true}) {
            const QString asset = workbook ? path.workbookAsset() : path.guideAsset();
            SCOPED_TRACE(asset.toStdString());
            const QByteArray bytes = shipped(asset);
            ASSERT_FALSE(bytes.isEmpty());
            // The document reads from the buffer while it is in use, so the buffer is declared
            // first and is destroyed last. Its data must be set before it is opened.
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            QPdfDocument document;
            document.load(&buffer);
            ASSERT_EQ(document.status(), QPdfDocument::Status::Ready);
            // The text is laid out afresh from the current catalogue, so a shipped file left
            // behind by an edit that changes the page count fails below.
            const QString html = workbook ? trainingWorkbookHtml(path) : trainingGuideHtml(path);
            // A cover page and one page or more per step.
            EXPECT_EQ(document.pageCount(), trainingPdfPageCount(html));
            // One cover and 5 steps give at least 6 pages.
            EXPECT_GE(document.pageCount(), 6);
            const QString text = allText(document);
            for (const TrainingStep& step : path.steps)
                EXPECT_TRUE(text.contains(flat(step.title))) << step.title.toStdString();
            if (workbook) {
                for (int section = 1; section <= 5; ++section)
                    EXPECT_TRUE(text.contains(QStringLiteral("Section %1").arg(section)));
                EXPECT_TRUE(text.contains("Notes"));
            } else {
                EXPECT_TRUE(text.contains("not a certificate"));
                EXPECT_TRUE(text.contains(flat(path.limits)));
                // Long addresses wrap anywhere.
                QString joined = text;
                // A wrapped address has white space in the middle. allText() has already reduced
                // each run to one blank, so removing the blanks joins the address up again.
                joined.remove(u' ');
                for (const TrainingSource& source : path.sources)
                    EXPECT_TRUE(joined.contains(source.address));
            }
        }
    }
}

// The link annotations of a PDF as its writer lays them out: page by page (in the order of
// the page tree), each with its rectangle in points from the bottom left and its address.
struct PdfLink {
    // Counted from 0, as the PDF reader counts its pages.
    int page = 0;
    QRectF rect;
    // The text between the brackets as it stands in the file, with any escapes left in.
    QString uri;
};

// Follows references from the page tree to each page, to its list of annotations and to each
// annotation. The patterns match the exact spacing and line breaks of the writer's output, so this
// does not read PDFs in general. Latin-1 maps each byte to one character, so nothing is lost in
// the binary parts.
QList<PdfLink> pdfLinks(const QByteArray& pdf) {
    const QString text = QString::fromLatin1(pdf);
    // Returns the body of a numbered object, or nothing when it is absent. The number has to start
    // a line, so asking for 12 does not find "112 0 obj".
    const auto object = [&](const QString& number) {
        const QRegularExpression start(QStringLiteral("(?:^|\\n)") + number + QStringLiteral(" 0 obj\\n"));
        const QRegularExpressionMatch m = start.match(text);
        if (!m.hasMatch()) return QString();
        const qsizetype end = text.indexOf(QStringLiteral("endobj"), m.capturedEnd());
        return text.mid(m.capturedEnd(), end - m.capturedEnd());
    };
    static const QRegularExpression reference(QStringLiteral("(\\d+) 0 R"));
    const auto references = [&](const QString& body) {
        QStringList out;
        for (auto it = reference.globalMatch(body); it.hasNext();) out << it.next().captured(1);
        return out;
    };
    static const QRegularExpression kids(QStringLiteral("/Type /Pages\\n/Kids \\n?\\[([^\\]]*)\\]"));
    static const QRegularExpression annots(QStringLiteral("/Annots (\\d+) 0 R"));
    static const QRegularExpression rect(QStringLiteral("/Rect \\[([-0-9. ]+)\\]"));
    // A backslash is taken together with the character after it, so an escaped bracket does not
    // end the address.
    static const QRegularExpression uri(QStringLiteral("/URI \\(((?:\\\\.|[^\\\\)])*)\\)"));
    QList<PdfLink> links;
    // The entries are taken as pages directly, so their position in this list is the page index. A
    // tree with nested page groups would need another step here.
    const QStringList pages = references(kids.match(text).captured(1));
    for (int page = 0; page < pages.size(); ++page) {
        const QRegularExpressionMatch list = annots.match(object(pages[page]));
        // A page without links has no annotation list and is passed over.
        if (!list.hasMatch()) continue;
        for (const QString& number : references(object(list.captured(1)))) {
            const QString annotation = object(number);
            const QStringList corners = rect.match(annotation).captured(1).split(u' ', Qt::SkipEmptyParts);
            // An object with no readable rectangle of four numbers is not a link that can be
            // placed, so it is skipped.
            if (corners.size() != 4) continue;
            PdfLink link;
            link.page = page;
            // The two corners may come in either order. After normalising, top() is the smaller y,
            // which is the lower edge on the page because PDF measures upwards.
            link.rect = QRectF(QPointF(corners[0].toDouble(), corners[1].toDouble()),
                               QPointF(corners[2].toDouble(), corners[3].toDouble()))
                            .normalized();
            link.uri = uri.match(annotation).captured(1);
            links << link;
        }
    }
    return links;
}

// What a reader copies out of a PDF: the glyphs of every text object, in the order they are
// drawn, each read through its font's ToUnicode map (a ligature glyph reads as one character
// such as U+FB01, whatever letters it stands for).
class CopiedText {
public:
    // Indexes the file once by object number, so later lookups need no search. The positions found
    // in the Latin-1 text are also byte positions, which is why they can cut the raw bytes.
    explicit CopiedText(const QByteArray& pdf) : pdf_(pdf) {
        static const QRegularExpression start(QStringLiteral("(?:^|\\n)(\\d+) 0 obj\\n"));
        const QString latin = QString::fromLatin1(pdf);
        for (auto it = start.globalMatch(latin); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const qsizetype end = pdf.indexOf("endobj", m.capturedEnd());
            objects_.insert(m.captured(1), pdf.mid(m.capturedEnd(), end - m.capturedEnd()));
        }
    }

    QString text() const {
        QString out;
        static const QRegularExpression kids(QStringLiteral("/Type /Pages\\n/Kids \\n?\\[([^\\]]*)\\]"));
        for (const QString& page : references(kids.match(QString::fromLatin1(pdf_)).captured(1))) {
            const QString dict = body(page);
            // Font names are looked up through each page's own resources, so one name may stand
            // for different fonts on different pages.
            const QHash<QString, QHash<uint, QString>> fonts = fontsOf(dict);
            const QString content = QString::fromLatin1(stream(refAfter(dict, "/Contents")));
            // Matches either a font selection or a piece of text written as hex glyph codes. They
            // are read in the order drawn, because a piece of text uses the font selected before
            // it.
            static const QRegularExpression op(QStringLiteral("/(\\w+) [-0-9.]+ Tf|<([0-9A-Fa-f]+)> Tj"));
            QHash<uint, QString> font;
            for (auto it = op.globalMatch(content); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                if (!m.captured(1).isEmpty()) {
                    // An unknown font name gives an empty map, so its glyphs come out as "?" and
                    // the address checks fail visibly.
                    font = fonts.value(m.captured(1));
                    continue;
                }
                const QString codes = m.captured(2);
                // A glyph code takes 4 hex digits: "00240025" is read as 0x24 and then 0x25. A
                // shorter rest at the end is ignored.
                for (qsizetype i = 0; i + 4 <= codes.size(); i += 4)
                    out += font.value(codes.mid(i, 4).toUInt(nullptr, 16), QStringLiteral("?"));
            }
            out += u' ';
        }
        return out;
    }

private:
    static QStringList references(const QString& text) {
        static const QRegularExpression reference(QStringLiteral("(\\d+) 0 R"));
        QStringList out;
        for (auto it = reference.globalMatch(text); it.hasNext();) out << it.next().captured(1);
        return out;
    }
    // An unknown number gives an empty body, so a broken reference leads to empty results further
    // on.
    QString body(const QString& number) const { return QString::fromLatin1(objects_.value(number)); }
    // Gives the object number that follows a key: for "/Contents 12 0 R" the result is "12". The
    // key is escaped so that it is matched as plain text.
    QString refAfter(const QString& dict, const char* key) const {
        const QRegularExpression ref(QRegularExpression::escape(QString::fromLatin1(key)) +
                                     QStringLiteral(" (\\d+) 0 R"));
        return ref.match(dict).captured(1);
    }
    // The bytes of an object's stream, inflated when it is compressed.
    QByteArray stream(const QString& number) const {
        const QByteArray object = objects_.value(number);
        // The 7 skips "stream" and its line break. When the word is missing, indexOf gives -1 and
        // the sum is 6, which the check below catches.
        const qsizetype from = object.indexOf("stream\n") + 7;
        // The search runs from the end, so the same bytes inside the data do not cut the stream
        // short.
        const qsizetype to = object.lastIndexOf("\nendstream");
        if (from < 7 || to < from) return {};
        const QByteArray data = object.mid(from, to - from);
        if (!object.left(from).contains("/FlateDecode")) return data;
        // qUncompress expects the unpacked size in front of the data, as 4 bytes with the highest
        // first. The real size is not known here, so a generous 64 MiB is given: 0x04000000, or
        // the bytes 4, 0, 0, 0.
        QByteArray sized(4, '\0');
        const quint32 limit = 64 * 1024 * 1024;
        for (int i = 0; i < 4; ++i) sized[i] = char((limit >> (24 - 8 * i)) & 0xff);
        return qUncompress(sized + data);
    }
    QHash<QString, QHash<uint, QString>> fontsOf(const QString& page) const {
        QHash<QString, QHash<uint, QString>> fonts;
        const QString resources = body(refAfter(page, "/Resources"));
        static const QRegularExpression entry(QStringLiteral("/(\\w+) (\\d+) 0 R"));
        const qsizetype at = resources.indexOf(QStringLiteral("/Font"));
        if (at < 0) return fonts;
        // The font list ends at the first ">>" after its key, which keeps references to other
        // resources out of it.
        const QString list = resources.mid(at, resources.indexOf(QStringLiteral(">>"), at) - at);
        for (auto it = entry.globalMatch(list); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // The path runs from the font's name to its object and on to its ToUnicode stream,
            // which is decoded into a map from glyph to text.
            fonts.insert(m.captured(1), toUnicode(refAfter(body(m.captured(2)), "/ToUnicode")));
        }
        return fonts;
    }
    QHash<uint, QString> toUnicode(const QString& number) const {
        QHash<uint, QString> map;
        const QString cmap = QString::fromLatin1(stream(number));
        // Reads hex as UTF-16 units of 4 digits each, so one glyph can stand for several
        // characters: "00660069" gives "fi".
        const auto unicode = [](const QString& hex) {
            QString out;
            for (qsizetype i = 0; i + 4 <= hex.size(); i += 4)
                out += QChar(char16_t(hex.mid(i, 4).toUInt(nullptr, 16)));
            return out;
        };
        // A range has a first and a last glyph, followed either by a bracketed list with one text
        // per glyph or by a single text for the first glyph.
        static const QRegularExpression range(
            QStringLiteral("<([0-9A-Fa-f]+)> <([0-9A-Fa-f]+)> (?:\\[([^\\]]*)\\]|<([0-9A-Fa-f]+)>)"));
        static const QRegularExpression code(QStringLiteral("<([0-9A-Fa-f]+)>"));
        for (auto it = range.globalMatch(cmap); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const uint first = m.captured(1).toUInt(nullptr, 16);
            const uint last = m.captured(2).toUInt(nullptr, 16);
            if (!m.captured(3).isEmpty()) {
                uint glyph = first;
                // Stops at the end of the list or of the range, whichever comes first, so a list
                // of the wrong length cannot map glyphs outside the range.
                for (auto c = code.globalMatch(m.captured(3)); c.hasNext() && glyph <= last; ++glyph)
                    map.insert(glyph, unicode(c.next().captured(1)));
            } else {
                const QString base = unicode(m.captured(4));
                // The last character counts up along the range and any before it stay the same.
                // With glyphs 3 to 5 and the text "A", glyph 3 maps to "A", 4 to "B" and 5 to "C".
                for (uint glyph = first; glyph <= last && !base.isEmpty(); ++glyph)
                    map.insert(glyph, base.left(base.size() - 1) +
                                          QChar(char16_t(base.back().unicode() + (glyph - first))));
            }
        }
        return map;
    }

    // Kept whole because text() looks for the page tree in it; objects_ holds the body of each
    // object under its number written as text.
    QByteArray pdf_;
    QHash<QString, QByteArray> objects_;
};

// Each address a guide prints (its sources and its providers) is a link to itself: the text
// under every link annotation is part of its address, the pieces of each address join up to
// it, and nothing in the guide copies out with a ligature glyph in place of "fi" or "fl".
TEST(TrainingDocuments, EveryAddressInAGuideIsALinkThatCopiesOutLetterForLetter) {
    for (const TrainingPath& path : trainingCatalogue()) {
        SCOPED_TRACE(path.guideAsset().toStdString());
        const QByteArray bytes = shipped(path.guideAsset());
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument document;
        document.load(&buffer);
        ASSERT_EQ(document.status(), QPdfDocument::Status::Ready);
        QString copied = CopiedText(bytes).text();
        // Wrapped lines and page ends put white space into an address, so it is all removed before
        // the search.
        copied.remove(QRegularExpression(QStringLiteral("\\s")));

        QMap<QString, QString> underLinks;  // address -> the text under its links, joined
        for (const PdfLink& link : pdfLinks(bytes)) {
            // The annotation is measured from the bottom of the page and the selection from the
            // top. On a page 842 points high, a link from 100 to 112 becomes 730 to 742, with its
            // middle at 736.
            const qreal height = document.pagePointSize(link.page).height();
            // The annotation's corners in the page's top-left coordinates, a little inside.
            const QRectF box(QPointF(link.rect.left(), height - link.rect.bottom()),
                             QPointF(link.rect.right(), height - link.rect.top()));
            // The selection runs along the middle of the line and starts and ends half a point
            // inside the box, so it does not pick up a neighbouring character or line.
            const QPointF from(box.left() + 0.5, box.center().y());
            const QPointF to(box.right() - 0.5, box.center().y());
            QString under = document.getSelection(link.page, from, to).text();
            under.remove(QRegularExpression(QStringLiteral("\\s")));
            EXPECT_FALSE(under.isEmpty()) << link.uri.toStdString();
            // A wrapped address has one link per line, each covering a part of it, so a piece is
            // checked for being contained and not for being equal.
            EXPECT_TRUE(link.uri.contains(under))
                << under.toStdString() << " under " << link.uri.toStdString();
            // The pieces are joined in the order of the annotations, which has to follow the
            // reading order for the whole address to appear.
            underLinks[link.uri] += under;
        }
        QStringList addresses;
        for (const TrainingSource& source : path.sources) addresses << source.address;
        for (const TrainingProvider& provider : path.providers) addresses << provider.address;
        for (const QString& address : addresses) {
            EXPECT_TRUE(copied.contains(address)) << address.toStdString() << " does not copy out whole";
            // Fatal, as a missing link would leave nothing to compare in the next check.
            ASSERT_TRUE(underLinks.contains(address)) << "no link to " << address.toStdString();
            // Containing is enough, because an address that is printed twice has its text joined
            // twice under the same key.
            EXPECT_TRUE(underLinks.value(address).contains(address))
                << address.toStdString() << " reads " << underLinks.value(address).toStdString();
        }
    }
}

// The order in which a QHash is walked depends on the seed, so a random one could change the order
// of what is written. The seed is therefore fixed before the first document is built.
TEST(TrainingDocuments, WritingTwiceGivesTheShippedBytes) {
    // As the build writes them.
    QHashSeed::setDeterministicGlobalSeed();
    const TrainingPath& path = *trainingPath("coshh");
    const QByteArray once =
        trainingPdf(trainingWorkbookHtml(path), path.title + QStringLiteral(" · Practice workbook"));
    const QByteArray twice =
        trainingPdf(trainingWorkbookHtml(path), path.title + QStringLiteral(" · Practice workbook"));
    // Rules out anything that changes between two runs in one process, such as a time stamp,
    // before the result is compared with the shipped file.
    EXPECT_EQ(once, twice);
    // A change to this path's workbook text or layout fails here until the shipped file is built
    // again.
    EXPECT_EQ(once, shipped(path.workbookAsset()));
    // The seed is global to the process, so it is made random again for the tests that follow.
    QHashSeed::resetRandomGlobalSeed();
}

}  // namespace
