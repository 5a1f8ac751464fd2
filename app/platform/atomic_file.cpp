#include "platform/atomic_file.h"

#include "records/errors.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_WIN
#include <QSaveFile>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifndef Q_OS_WIN
bool writeAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Makes the rename itself durable; a failure here is not worth failing the write for, as
// the file content is already complete on disk.
void syncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}
#endif

}  // namespace

void writeFileAtomically(const QString& path, const QByteArray& bytes, const QString& failureMessage) {
    writeFileAtomically(path, QList<QByteArray>{bytes}, failureMessage);
}

void writeFileAtomically(const QString& path, const QList<QByteArray>& pieces,
                         const QString& failureMessage) {
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder)) throw FileSystemError(failureMessage, path);

#ifdef Q_OS_WIN
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    for (const QByteArray& piece : pieces) ok = ok && file.write(piece) == piece.size();
    if (!ok || !file.commit()) throw FileSystemError(failureMessage, path);
#else
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    const QByteArray temp =
        target + ".tmp-" + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw FileSystemError(failureMessage, path);
    bool ok = true;
    for (const QByteArray& piece : pieces) ok = ok && writeAll(fd, piece.constData(), piece.size());
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.constData(), target.constData()) == 0;
    if (!ok) {
        ::unlink(temp.constData());
        throw FileSystemError(failureMessage, path);
    }
    syncFolder(QFile::encodeName(folder));
#endif
}

bool readWholeFile(const QString& path, QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

QString timestampedPathBeside(const QString& file, const QString& label, const QString& suffix) {
    const QFileInfo info(file);
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('-') +
                         label + QLatin1Char('-') +
                         QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = stem + suffix;
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = stem + QLatin1Char('-') + QString::number(n) + suffix;
    return candidate;
}
