#include "library/library_preview_image.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

using namespace previewimage;

namespace {

const QString kTooLarge =
    QStringLiteral("This image is too large for a quick preview. Open the original instead.");
const QString kDamaged = QStringLiteral("This image is damaged or uses an unsupported image encoding.");
const QString kFileUnreadable = QStringLiteral(
    "Brelt could not read this local file. Check that it still exists and that you have permission to "
    "read it.");

// The decoder may allocate no more than a picture of the largest accepted size needs, so a
// header that understates the picture cannot make it allocate more.
constexpr int kAllocationLimitMiB = static_cast<int>((kPixelLimit * 4 + (1 << 20) - 1) >> 20);

bool isPreviewFormat(const QByteArray& format) {
    return format == "png" || format == "jpeg" || format == "jpg" || format == "gif" || format == "bmp" ||
           format == "webp";
}

bool fits(const QSize& size, const QSize& bound) {
    return size.width() <= bound.width() && size.height() <= bound.height();
}

}  // namespace

QSize viewerImageBound() { return {kViewerEdge, kViewerEdge}; }

QSize thumbnailImageBound(const QSize& box) { return box * 2; }

QImage loadPreviewImage(const QString& path, const QSize& bound) {
    const QFileInfo info(path);
    if (!info.isFile()) throw FileSystemError(kFileUnreadable, path);
    if (info.size() > kFileLimit) throw ImagePreviewException(kTooLarge);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw FileSystemError(kFileUnreadable, path);
    return decodePreviewImage(file, bound);
}

QImage decodePreviewImage(QIODevice& device, const QSize& bound) {
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kAllocationLimitMiB);
    // Only the five picture formats of the Library; the toolkit knows more, which a renamed
    // file must not reach.
    if (!isPreviewFormat(reader.format())) throw ImagePreviewException(kDamaged);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) throw ImagePreviewException(kDamaged);
    if (qint64(size.width()) * size.height() > kPixelLimit) throw ImagePreviewException(kTooLarge);

    const QSize limit = bound.expandedTo({1, 1});
    if (!fits(size, limit)) reader.setScaledSize(size.scaled(limit, Qt::KeepAspectRatio).expandedTo({1, 1}));
    QImage image = reader.read();
    if (image.isNull()) throw ImagePreviewException(kDamaged);
    // A turn recorded in the photo's metadata is applied after the scaled decode.
    if (!fits(image.size(), limit))
        image = image.scaled(limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}
