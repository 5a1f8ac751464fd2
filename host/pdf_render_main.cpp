// `brelt-pdf-render`: draws one PDF page for the host. Reads one request from standard input,
// writes one answer to standard output and ends; see pdf_render_process.h for why a page is
// drawn here and not inside the host.

#include <QCoreApplication>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "pdf_render_process.h"
#include "pdf_renderer.h"

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif
#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// The host kills a render long before this; it is the backstop for a host that is gone
// without doing so, so that no stuck render outlives it for long.
constexpr std::chrono::seconds longestLife{120};

}  // namespace

int main(int argc, char* argv[]) {
#ifdef Q_OS_LINUX
    // Ends with the host, however the host ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    std::thread([] {
        std::this_thread::sleep_for(longestLife);
        std::_Exit(3);
    }).detach();
#ifdef Q_OS_WIN
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    QCoreApplication application(argc, argv);

    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) return 2;
    const std::optional<host::PdfRenderRequest> request = host::decodePdfRenderRequest(input.read(1 << 20));
    if (!request) return 2;

    const host::VimraPdfPage page = host::RenderPdfPage(request->path, request->page, request->width);

    QFile output;
    if (!output.open(stdout, QIODevice::WriteOnly)) return 2;
    const QByteArray answer = host::encodePdfRenderAnswer(page);
    if (output.write(answer) != answer.size() || !output.flush()) return 2;
    return 0;
}
