#pragma once

// The one decoder of the Library's picture previews, for the viewer and the thumbnail alike.
// It reads the image's size from its header first and refuses a picture too large to hold,
// then decodes it already scaled to the size it will be shown at, so a large photo never
// costs its full-size memory.

#include "records/errors.h"

#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QString>

#include <QCoro/QCoroTask>

// A picture that cannot be previewed; the message is shown to the user as it stands.
class ImagePreviewException : public BreltError {
public:
    using BreltError::BreltError;
};

namespace previewimage {

inline constexpr qint64 kFileLimit = 41'943'040;  // bytes
inline constexpr qint64 kPixelLimit = 64'000'000;
inline constexpr int kViewerEdge = 2'400;

}  // namespace previewimage

// The viewer shows a picture at most 2,400 pixels on either side.
QSize viewerImageBound();
// A thumbnail is decoded at twice its box, enough for a high-density screen.
QSize thumbnailImageBound(const QSize& box);

// Decodes a png, jpeg, gif (first frame), bmp or webp file to fit `bound`, keeping its aspect
// ratio and never enlarging it. Throws ImagePreviewException ("too large", or "damaged or
// unsupported") or FileSystemError when the file cannot be read. Blocks: call it off the UI
// thread, or use the background form.
QImage loadPreviewImage(const QString& path, const QSize& bound);
QCoro::Task<QImage> loadPreviewImageInBackground(QString path, QSize bound);
// The same decode of a picture already open for reading, whose length the caller has
// checked against previewimage::kFileLimit. Throws ImagePreviewException only.
QImage decodePreviewImage(QIODevice& device, const QSize& bound);
