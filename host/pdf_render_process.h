#pragma once

// PDF pages are drawn by a program of their own, `brelt-pdf-render`, one process per page.
// The PDF library takes one lock for every document in a process, and a file whose page
// tree points at itself spins inside it while holding that lock: in-process, one such file
// would hold every other preview and the exit. A process can always be killed. The host
// writes one request to the program's standard input; the program writes one answer to its
// standard output and ends.

#include <QByteArray>
#include <QString>

#include <optional>

#include "pdf_renderer.h"

namespace host {

// The render program's full path: beside the running program.
QString pdfRenderProgram();

struct PdfRenderRequest {
    QString path;
    int page = 0;
    int width = 0;
};

QByteArray encodePdfRenderRequest(const PdfRenderRequest& request);
std::optional<PdfRenderRequest> decodePdfRenderRequest(const QByteArray& bytes);

// The program's answer is read as untrusted: it drew a file from outside, so anything but a
// well-formed answer of bounded size is no answer.
QByteArray encodePdfRenderAnswer(const VimraPdfPage& page);
std::optional<VimraPdfPage> decodePdfRenderAnswer(const QByteArray& bytes);

// The most an answer may hold: the largest PNG and a little framing.
inline constexpr qint64 maxPdfRenderAnswerBytes = maxPngBytes + 65'536;

}  // namespace host
