#pragma once

// Word-HTML export of a plain document text written in light Markdown: one HTML file with
// Word's Office namespaces and print CSS, saved with the extension .doc.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

// The look of an exported document, as chosen in the export options dialog.
struct WordExportOptions {
    QString preset = QStringLiteral("Modern");         // "Modern", "Classic", "Minimal"
    QString font = QStringLiteral("Calibri");          // "Calibri", "Arial", "Georgia", "Times New Roman"
    int bodySize = 11;                                 // 10 .. 13 points
    QString pageSize = QStringLiteral("A4");           // "A4", "Letter"
    QString orientation = QStringLiteral("Portrait");  // "Portrait", "Landscape"
    QString margins = QStringLiteral("Normal");        // "Narrow", "Normal", "Wide"
    bool titlePage = false;
    bool includeDate = true;
    bool header = true;
    bool pageNumbers = true;

    struct Changes {
        std::optional<QString> preset = {};
        std::optional<QString> font = {};
        std::optional<int> bodySize = {};
        std::optional<QString> pageSize = {};
        std::optional<QString> orientation = {};
        std::optional<QString> margins = {};
        std::optional<bool> titlePage = {};
        std::optional<bool> includeDate = {};
        std::optional<bool> header = {};
        std::optional<bool> pageNumbers = {};
    };
    WordExportOptions copyWith(const Changes& changes) const;

    // The map form used by the options dialog; unknown or ill-typed entries keep the default.
    QVariantMap toMap() const;
    static WordExportOptions fromMap(const QVariantMap& map);

    QString accentColour() const;
    QString marginLength() const;
};

// An image file that a document line may embed: its bytes and MIME type.
struct EmbeddedImage {
    QByteArray bytes;
    QString mimeType;
};

// Reads the file an image line names. Returns nothing when the file must not or cannot be
// embedded; the line is then exported as text.
using WordImageReader = std::function<std::optional<EmbeddedImage>(const QString& path)>;

// The default reader: embeds only a local regular file (not a link, not a network path) of
// at most `wordExportImageLimit` bytes whose content is a PNG, GIF, WebP or JPEG image.
std::optional<EmbeddedImage> readEmbeddableImage(const QString& path);
inline constexpr qint64 wordExportImageLimit = 20 * 1024 * 1024;

QString wordExportEscape(const QString& text);
QStringList splitDocumentPages(const QString& text);
QString wordExportInline(const QString& line);
// The HTML of the converted pages, page-break divisions between them.
QString wordExportBody(const QString& text, const WordImageReader& readImage = readEmbeddableImage);
QString buildWordDocument(const QString& title, const QString& text, const WordExportOptions& options,
                          const QDate& today, const WordImageReader& readImage = readEmbeddableImage);
QString wordExportFileName(const QString& title);
