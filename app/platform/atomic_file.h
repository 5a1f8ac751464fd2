#pragma once

// Whole-file writes that never leave a half-written file behind: the bytes go to a
// temporary file in the same folder, are flushed to the disk, and only then replace the
// target by a rename. A crash at any moment leaves either the old file or the new one.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

// Writes `bytes` to `path`, creating missing parent folders. The file is readable and
// writable by the current user only. Throws FileSystemError with `failureMessage` (and the
// path) when any step fails; the target keeps its old content then.
void writeFileAtomically(const QString& path, const QByteArray& bytes, const QString& failureMessage);
// The same, for a file given as consecutive pieces (large values are written without first
// being copied into one buffer).
void writeFileAtomically(const QString& path, const QList<QByteArray>& pieces, const QString& failureMessage);

// A file held open for reading, so that parts of it can be read later, even after another
// write has replaced it at its path (where the system allows it; never on Windows).
class KeptFile {
public:
    KeptFile(const KeptFile&) = delete;
    KeptFile& operator=(const KeptFile&) = delete;
    ~KeptFile();
    // None when the file cannot be opened, or files cannot be kept open here.
    static std::shared_ptr<const KeptFile> open(const QString& path);
    // Reads `size` bytes at `at`; false when they cannot all be read.
    bool read(qint64 at, char* data, qint64 size) const;

private:
    friend struct KeptFileAccess;
    explicit KeptFile(int fd) : fd_(fd) {}
    int fd_;
};

// Where `writeFileAtomically` writes: bytes in order, and bytes written again over ones
// already written (at positions counted from the start of the file).
class FileSink {
public:
    virtual ~FileSink() = default;
    virtual void write(QByteArrayView bytes) = 0;
    virtual void patch(qint64 at, QByteArrayView bytes) = 0;
    virtual qint64 position() const = 0;
};
// The same, for a file that `fill` writes through the sink; an exception from `fill` leaves
// the target as it was and propagates. With `keepOpen`, the new file is returned held open
// (none where files cannot be kept open).
std::shared_ptr<const KeptFile> writeFileAtomically(const QString& path,
                                                    const std::function<void(FileSink&)>& fill,
                                                    const QString& failureMessage, bool keepOpen);

// Reads a whole file. Returns false when it does not exist or cannot be read.
bool readWholeFile(const QString& path, QByteArray& bytes);

// A path in the folder of `file` for a copy set aside: the file's base name, "-", `label`,
// "-", the current UTC time (yyyyMMdd-HHmmss) and `suffix`; a counter is added when such a
// file exists already.
QString timestampedPathBeside(const QString& file, const QString& label, const QString& suffix);
