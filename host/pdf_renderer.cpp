#include "pdf_renderer.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPdfDocument>

#include <algorithm>
#include <cmath>
#include <exception>

namespace host {

namespace {

const QString generalFailure = QStringLiteral(
    "This PDF could not be previewed. It may be password-protected, damaged or unavailable. Open the "
    "original to view it.");

struct RenderFailure {
    QString sentence;
};

// The page is drawn on a transparent image; a viewer on a dark background would lose black
// text, so it is laid on white paper as a printed page would be. Done in place: a second
// full-page image per render would double the memory of every render in flight.
void onWhitePaper(QImage& image) {
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const int paper = 255 - qAlpha(p);  // premultiplied: each channel is at most alpha
            line[x] = qRgb(qRed(p) + paper, qGreen(p) + paper, qBlue(p) + paper);
        }
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
}

}  // namespace

QString pdfPreviewFailure() { return generalFailure; }

QSize renderSize(QSizeF pageSize, int width) {
    const double w = pageSize.width();
    const double h = pageSize.height();
    if (!std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0 || width <= 0) return {};
    const double scale = std::min(maxRenderHeight / h, width / w);
    // The tiny allowance keeps 612 × (1800 / 612) from flooring to 1,799.
    const double destWidth = std::max(std::floor(w * scale + 1e-9), 1.0);
    const double destHeight = std::max(std::floor(h * scale + 1e-9), 1.0);
    if (destWidth > width || destHeight > maxRenderHeight) return {};
    return {static_cast<int>(destWidth), static_cast<int>(destHeight)};
}

VimraPdfPage RenderPdfPage(const QString& path, int page, int width) {
    VimraPdfPage result;
    try {
        const QFileInfo file(path);
        if (file.size() > maxPdfFileBytes) {
            throw RenderFailure{
                QStringLiteral("This PDF is too large for a quick preview. Open the original instead.")};
        }
        if (path.isEmpty() || !file.isFile()) throw RenderFailure{generalFailure};

        // The document reads the file in blocks as it needs them; nothing holds it whole.
        QPdfDocument document;
        if (document.load(path) != QPdfDocument::Error::None) throw RenderFailure{generalFailure};

        const int pageCount = document.pageCount();
        if (pageCount <= 0 || pageCount > maxPdfPageCount || page < 0 || page >= pageCount) {
            throw RenderFailure{QStringLiteral("This PDF page is not available.")};
        }
        result.pageCount = pageCount;
        result.pageIndex = page;

        const QSize size = renderSize(document.pagePointSize(page), width);
        if (size.isEmpty()) throw RenderFailure{QStringLiteral("This PDF has invalid page dimensions.")};

        QImage image = document.render(page, size);
        if (image.isNull()) throw RenderFailure{generalFailure};
        onWhitePaper(image);

        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(image)) throw RenderFailure{generalFailure};
        buffer.close();
        if (png.isEmpty() || png.size() > maxPngBytes) {
            throw RenderFailure{QStringLiteral("This PDF page is too large to preview safely.")};
        }
        result.bytes = std::move(png);
    } catch (const RenderFailure& failure) {
        result.bytes.clear();
        result.error = failure.sentence;
    } catch (const std::exception&) {
        result.bytes.clear();
        result.error = generalFailure;
    }
    return result;
}

}  // namespace host
