/*
 * Turns a render request and its answer into bytes and back, for the host and the render program
 * to exchange. Each kind of message opens with its own magic number, and both directions set the
 * same stream version. An encoder's field order must match the reading order in its decoder. A
 * decoder gives nullopt for whatever it does not accept in full.
 */
#include "pdf_render_process.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>

namespace host {

namespace {

constexpr quint32 requestMagic = 0x42505251;  // "BPRQ"
constexpr quint32 answerMagic = 0x42505241;   // "BPRA"
constexpr auto streamVersion = QDataStream::Qt_6_4;

}  // namespace

QString pdfRenderProgram() {
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("brelt-pdf-render.exe");
#else
    const QString name = QStringLiteral("brelt-pdf-render");
#endif
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

QByteArray encodePdfRenderRequest(const PdfRenderRequest& request) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(streamVersion);
    out << requestMagic << request.path << qint32(request.page) << qint32(request.width);
    return bytes;
}

std::optional<PdfRenderRequest> decodePdfRenderRequest(const QByteArray& bytes) {
    QDataStream in(bytes);
    in.setVersion(streamVersion);
    quint32 magic = 0;
    PdfRenderRequest request;
    qint32 page = 0;
    qint32 width = 0;
    in >> magic >> request.path >> page >> width;
    // Input that ends too soon leaves a status other than Ok, and atEnd refuses extra bytes after
    // a complete request.
    if (in.status() != QDataStream::Ok || magic != requestMagic || !in.atEnd()) return std::nullopt;
    request.page = page;
    request.width = width;
    return request;
}

QByteArray encodePdfRenderAnswer(const VimraPdfPage& page) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(streamVersion);
    out << answerMagic << qint32(page.pageCount) << qint32(page.pageIndex) << page.error << page.bytes;
    return bytes;
}

std::optional<VimraPdfPage> decodePdfRenderAnswer(const QByteArray& bytes) {
    // Tested before parsing, so an oversized answer is dropped before its fields are copied out.
    if (bytes.size() > maxPdfRenderAnswerBytes) return std::nullopt;
    QDataStream in(bytes);
    in.setVersion(streamVersion);
    quint32 magic = 0;
    qint32 pageCount = 0;
    qint32 pageIndex = 0;
    VimraPdfPage page;
    in >> magic >> pageCount >> pageIndex >> page.error >> page.bytes;
    if (in.status() != QDataStream::Ok || magic != answerMagic || !in.atEnd()) return std::nullopt;
    // Exactly one of image and error must be filled; both or neither is refused. A render that
    // failed before finding its page sends count 0 and index 0, which passes. Count 3 with index 3
    // does not.
    if (pageCount < 0 || pageCount > maxPdfPageCount || pageIndex < 0 ||
        (pageCount > 0 && pageIndex >= pageCount) || page.bytes.size() > maxPngBytes ||
        page.error.size() > 1'000 || page.bytes.isEmpty() == page.error.isEmpty())
        return std::nullopt;
    page.pageCount = pageCount;
    page.pageIndex = pageIndex;
    return page;
}

}  // namespace host
