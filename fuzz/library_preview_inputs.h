#pragma once

// One input of each Library preview reader, run and checked: a result must keep every bound
// of its reader and a refusal must be one of the reader's own sentences; any other exception
// escapes to the caller. The fuzz targets and the test that replays their corpora share this.

#include "library/document_preview_data.h"
#include "library/library_preview_image.h"
#include "library/zip_fixture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QSet>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

namespace brelt::fuzz {

// What was wrong with the reader's answer, or nothing.
using Problem = std::string;

inline Problem refusalProblem(const BreltError& error, const QSet<QString>& allowed) {
    return allowed.contains(error.message()) ? Problem()
                                             : "unexpected refusal: " + error.message().toStdString();
}

inline Problem docxBoundsProblem(const DocumentPreviewData& data) {
    using namespace documentpreview;
    if (data.blocks.size() > kMaxBlocks) return "more than 1,500 blocks";
    if (!data.notice.startsWith(u"Word reading preview · ")) return "wrong notice";
    qsizetype characters = 0;
    for (const DocumentPreviewBlock& block : data.blocks) {
        if (block.headingLevel < 0 || block.headingLevel > 6) return "heading level out of range";
        if (block.isTable()) {
            if (!block.text.isEmpty() || block.headingLevel != 0 || block.isListItem)
                return "table with text";
            if (block.tableRows.size() > kMaxTableRows) return "more than 200 rows";
            for (const QStringList& row : block.tableRows) {
                if (row.isEmpty() || row.size() > kMaxRowCells) return "row without cells or above 20";
                for (const QString& cell : row) characters += cell.size();
            }
        } else {
            if (block.text.trimmed().isEmpty()) return "blank paragraph block";
            characters += block.text.size();
        }
    }
    if (characters > kCharacterBudget) return "more than 300,000 characters kept";
    return {};
}

inline Problem textBoundsProblem(const DocumentPreviewData& data) {
    using namespace documentpreview;
    if (data.blocks.isEmpty()) return "no block";
    if (!data.notice.isEmpty()) return "a notice for text";
    qsizetype characters = -1;
    for (const DocumentPreviewBlock& block : data.blocks) {
        if (block.isTable() || block.headingLevel != 0 || block.isListItem)
            return "text block with structure";
        if (block.text.count(u'\n') >= kLinesPerTextBlock) return "more than 40 lines in a block";
        characters += block.text.size() + 1;
    }
    if (characters > kCharacterBudget) return "more than 300,000 characters kept";
    return {};
}

inline const QSet<QString>& docxRefusals() {
    static const QSet<QString> sentences{
        QStringLiteral("This Word document is empty, damaged or too large."),
        QStringLiteral("This is not a supported Word document archive."),
        QStringLiteral("This Word document is too complex for a quick preview."),
        QStringLiteral("The Word document archive is damaged."),
        QStringLiteral("This Word document is protected or too large to preview."),
        QStringLiteral("This Word document has too much content for a quick preview."),
        QStringLiteral("This is not a readable .docx Word document."),
        QStringLiteral("This Word document is too large to preview."),
        QStringLiteral("This document uses XML features that are not allowed in preview."),
        QStringLiteral("No readable Word document body was found."),
        QStringLiteral(
            "This Word document could not be read. It may be encrypted, damaged or an unsupported format."),
    };
    return sentences;
}

// The first byte chooses: odd, the rest is the whole .docx file; even, the rest is the text
// of word/document.xml, packed into a sound archive, so mutations reach the XML reading
// rather than dying in the container check.
inline Problem docxPreviewInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return {};
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    const QByteArray file = (data[0] & 1) ? rest : brelt::test::docxPackage(rest);
    try {
        return docxBoundsProblem(parseDocxPreview(file));
    } catch (const DocumentPreviewException& error) {
        return refusalProblem(error, docxRefusals());
    }
}

inline Problem textPreviewInput(const std::uint8_t* data, std::size_t size) {
    static const QSet<QString> refusals{
        QStringLiteral("This file is not UTF-8 or UTF-16 text. Open the original in its usual app."),
        QStringLiteral("This appears to be a binary file, not a text document."),
    };
    try {
        return textBoundsProblem(
            parseTextPreview(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))));
    } catch (const DocumentPreviewException& error) {
        return refusalProblem(error, refusals);
    }
}

// The first two bytes choose the box the picture must fit (up to the viewer's 2,400), the
// rest is the picture file.
inline Problem previewImageInput(const std::uint8_t* data, std::size_t size) {
    static const QSet<QString> refusals{
        QStringLiteral("This image is too large for a quick preview. Open the original instead."),
        QStringLiteral("This image is damaged or uses an unsupported image encoding."),
    };
    if (size < 2) return {};
    const QSize bound(1 + data[0] * previewimage::kViewerEdge / 255,
                      1 + data[1] * previewimage::kViewerEdge / 255);
    QByteArray bytes(reinterpret_cast<const char*>(data) + 2, static_cast<qsizetype>(size - 2));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        const QImage image = decodePreviewImage(buffer, bound);
        if (image.isNull()) return "a null picture";
        if (image.width() > bound.width() || image.height() > bound.height()) return "larger than its box";
        if (qint64(image.width()) * image.height() > previewimage::kPixelLimit) return "above 64 megapixels";
        return {};
    } catch (const ImagePreviewException& error) {
        return refusalProblem(error, refusals);
    }
}

}  // namespace brelt::fuzz
