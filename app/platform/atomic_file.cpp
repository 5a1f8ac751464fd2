/*
 * Replaces files by filling a temporary one and renaming it over the target, and reads files back
 * whole or in parts. The overloads for one byte array and for pieces both end in the one taking a
 * fill callback, which writes through a FileSink. Sinks do not report failures to the callback;
 * they remember them in a flag that is checked after filling, before the target is replaced.
 * Outside Windows the finished file's descriptor can pass to a KeptFile for later reads.
 */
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
// One write call may take fewer bytes than asked, so the loop advances by what was accepted. A
// call interrupted by a signal is simply repeated.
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
    writeFileAtomically(
        path,
        [&pieces](FileSink& sink) {
            for (const QByteArray& piece : pieces) sink.write(piece);
        },
        failureMessage, false);
}

// The object is the sole owner of its descriptor, which is why copying is deleted: a copy would
// close it twice.
KeptFile::~KeptFile() {
#ifndef Q_OS_WIN
    ::close(fd_);
#endif
}

// The constructor of KeptFile is private and std::make_shared could not reach it, so this friend
// calls new itself.
struct KeptFileAccess {
    static std::shared_ptr<const KeptFile> make(int fd) {
        return std::shared_ptr<const KeptFile>(new KeptFile(fd));
    }
};

std::shared_ptr<const KeptFile> KeptFile::open(const QString& path) {
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return nullptr;
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return KeptFileAccess::make(fd);
#endif
}

bool KeptFile::read(qint64 at, char* data, qint64 size) const {
#ifdef Q_OS_WIN
    Q_UNUSED(at);
    Q_UNUSED(data);
    return size == 0;
#else
    while (size > 0) {
        // pread takes its own offset and leaves the descriptor's position alone. Zero means end of
        // file, so asking for 100 bytes at 60 in a 100-byte file copies 40 and then returns false.
        const ssize_t n = ::pread(fd_, data, static_cast<size_t>(size), static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        at += n;
        size -= n;
    }
    return true;
#endif
}

namespace {

#ifdef Q_OS_WIN
class SaveFileSink : public FileSink {
public:
    explicit SaveFileSink(QSaveFile& file) : file_(file) {}
    void write(QByteArrayView bytes) override {
        ok = ok && file_.write(bytes.data(), bytes.size()) == bytes.size();
        // Advances even after a failure, so a callback that computes offsets from position() still
        // sees consistent numbers.
        written_ += bytes.size();
    }
    void patch(qint64 at, QByteArrayView bytes) override {
        // QSaveFile has a single position, so the last seek returns to the end; without it the
        // next write would land just after the patched bytes.
        ok = ok && file_.seek(at) && file_.write(bytes.data(), bytes.size()) == bytes.size() &&
             file_.seek(written_);
    }
    qint64 position() const override { return written_; }
    bool ok = true;

private:
    QSaveFile& file_;
    qint64 written_ = 0;
};
#else
class DescriptorSink : public FileSink {
public:
    explicit DescriptorSink(int fd) : fd_(fd) {}
    void write(QByteArrayView bytes) override {
        ok = ok && writeAll(fd_, bytes.data(), bytes.size());
        written_ += bytes.size();
    }
    void patch(qint64 at, QByteArrayView bytes) override {
        qint64 done = 0;
        while (ok && done < bytes.size()) {
            // pwrite does not move the descriptor's offset, so later writes still continue at the
            // end without a seek.
            const ssize_t n = ::pwrite(fd_, bytes.data() + done, static_cast<size_t>(bytes.size() - done),
                                       static_cast<off_t>(at + done));
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            if (ok) done += n;
        }
    }
    qint64 position() const override { return written_; }
    bool ok = true;

private:
    int fd_;
    qint64 written_ = 0;
};
#endif

}  // namespace

std::shared_ptr<const KeptFile> writeFileAtomically(const QString& path,
                                                    const std::function<void(FileSink&)>& fill,
                                                    const QString& failureMessage, bool keepOpen) {
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder)) throw FileSystemError(failureMessage, path);

#ifdef Q_OS_WIN
    Q_UNUSED(keepOpen);
    QSaveFile file(path);
    SaveFileSink sink(file);
    sink.ok = file.open(QIODevice::WriteOnly);
    if (sink.ok) fill(sink);
    if (!sink.ok || !file.commit()) throw FileSystemError(failureMessage, path);
    return nullptr;
#else
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    // Staying in the target's folder keeps the rename within one file system, and the random
    // suffix keeps simultaneous writers apart.
    const QByteArray temp =
        target + ".tmp-" + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    // O_EXCL refuses a name that already exists. Reading is requested too because a KeptFile may
    // later read through this same descriptor.
    const int fd = ::open(temp.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw FileSystemError(failureMessage, path);
    DescriptorSink sink(fd);
    try {
        fill(sink);
    } catch (...) {
        ::close(fd);
        ::unlink(temp.constData());
        throw;
    }
    // The flush must come before the rename; otherwise a crash could leave the target's name
    // pointing at content that never reached the disk.
    bool ok = sink.ok && ::fsync(fd) == 0;
    ok = ok && ::rename(temp.constData(), target.constData()) == 0;
    if (!ok) {
        ::close(fd);
        ::unlink(temp.constData());
        throw FileSystemError(failureMessage, path);
    }
    syncFolder(QFile::encodeName(folder));
    // From here the KeptFile owns the descriptor and closes it; without keepOpen it is closed
    // below.
    if (keepOpen) return KeptFileAccess::make(fd);
    ::close(fd);
    return nullptr;
#endif
}

bool readWholeFile(const QString& path, QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    bytes = file.readAll();
    // readAll returns whatever it got before an error, so only this check tells a complete read.
    // On false, bytes may already have been overwritten.
    return file.error() == QFileDevice::NoError;
}

QString timestampedPathBeside(const QString& file, const QString& label, const QString& suffix) {
    const QFileInfo info(file);
    // completeBaseName drops only the last extension, so "data.tar.gz" contributes "data.tar".
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('-') +
                         label + QLatin1Char('-') +
                         QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = stem + suffix;
    // The first name carries no counter; clashes get -2, -3 and so on before the suffix. The file
    // itself is not created here.
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = stem + QLatin1Char('-') + QString::number(n) + suffix;
    return candidate;
}
