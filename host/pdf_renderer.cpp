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

}  // namespace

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

        const QImage image = document.render(page, size);
        if (image.isNull()) throw RenderFailure{generalFailure};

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
