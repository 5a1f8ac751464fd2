#pragma once

// Renders one PDF page as a PNG image. Runs on any thread: every render opens its own
// document, so renders share nothing with each other or with the UI thread.

#include <QByteArray>
#include <QSize>
#include <QSizeF>
#include <QString>

namespace host {

inline constexpr qint64 maxPdfFileBytes = 104'857'600;
inline constexpr int maxPdfPageCount = 50'000;
inline constexpr int maxRenderHeight = 3'200;
inline constexpr qint64 maxPngBytes = 33'554'432;
inline constexpr int thumbnailWidth = 480;

// The result of one render. On failure the bytes are empty and `error` holds the sentence;
// page count and index are filled once the requested page was found in the document.
struct VimraPdfPage {
    QByteArray bytes;
    int pageCount = 0;
    int pageIndex = 0;
    QString error;
};

// The image size for a page of `pageSize` points rendered `width` pixels wide: exactly that
// wide unless the image would be taller than 3,200 pixels, then 3,200 tall and narrower.
// Small pages are enlarged. An empty size means the page dimensions are unusable.
QSize renderSize(QSizeF pageSize, int width);

// The sentence of a page that could not be drawn, for whatever reason.
QString pdfPreviewFailure();

// Never throws: every failure ends in the error sentence.
VimraPdfPage RenderPdfPage(const QString& path, int page, int width);

}  // namespace host
