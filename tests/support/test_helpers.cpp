/*
 * Writes test files and provides the screenshot folder, making missing folders on the way.
 */
#include "support/test_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace brelt::test {

QString writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    // A short or failed write counts as failure, so a returned path means that write() accepted
    // every byte.
    if (file.write(bytes) != bytes.size()) return {};
    return QFileInfo(path).absoluteFilePath();
}

QString screenshotDir() {
    const QString dir = QStringLiteral(BRELT_BIN_DIR "/../screenshots");
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

}  // namespace brelt::test
