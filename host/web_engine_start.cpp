/*
 * Starts Qt WebEngine, first turning its sandbox off for root on systems other than Windows. The
 * variable must be set before initialize(); one already set, whatever its value, is kept and gives
 * no note.
 */
#include "web_engine_start.h"

#include <QtGlobal>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <cstdio>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace host {

QString initializeWebEngine() {
    QString note;
#ifndef Q_OS_WIN
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        note = QStringLiteral(
            "Brelt is running as root: the document editor's web engine starts without its sandbox.");
        std::fprintf(stderr, "%s\n", qPrintable(note));
    }
#endif
    QtWebEngineQuick::initialize();
    return note;
}

}  // namespace host
