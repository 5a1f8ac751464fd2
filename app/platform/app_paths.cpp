/*
 * Takes the first non-empty variable from a platform-specific list, tried in order, else a
 * fallback path. Every folder returned passes through cleanPath, which gives forward slashes and
 * removes redundant separators and dots.
 */
#include "platform/app_paths.h"

#include <QDir>
#include <QtGlobal>

QString environmentValue(const char* name) { return qEnvironmentVariable(name); }

QString applicationDataFolder() {
#ifdef Q_OS_WIN
    for (const char* name : {"APPDATA", "LOCALAPPDATA"}) {
        const QString value = environmentValue(name);
        if (!value.isEmpty()) return QDir::cleanPath(value);
    }
    return QDir::cleanPath(QDir::currentPath());
#else
    for (const char* name : {"APPDATA", "XDG_DATA_HOME"}) {
        const QString value = environmentValue(name);
        if (!value.isEmpty()) return QDir::cleanPath(value);
    }
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.local/share"));
#endif
}
