/*
 * File operations for storage, built on std::filesystem and QFile. Failures they detect become a
 * FileSystemError that names the action, the system's reason and the path. The path check at the
 * end combines the others: pathType rules out links, resolveParent settles the folder, and
 * storagePathKey makes the two paths comparable.
 */
#include "state/storage_files.h"

#include "records/errors.h"
#include "state/storage_repository.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <system_error>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace storage_files {

namespace {

// Copies read 1 MiB at a time (1 << 20 bytes), so memory use does not grow with the file.
constexpr qint64 kChunk = 1 << 20;

QString systemText(const std::error_code& error) {
    QString text = QString::fromLocal8Bit(error.message().c_str()).trimmed();
    if (text.isEmpty()) text = QStringLiteral("Unknown error");
    return text;
}

[[noreturn]] void fail(const QString& what, const std::error_code& error, const QString& path) {
    throw FileSystemError(QStringLiteral("%1 failed: %2.").arg(what, systemText(error)), path);
}

// The template ends with its own full stop, so one at the end of Qt's text is cut: "Access
// denied." does not end in two.
[[noreturn]] void failQt(const QString& what, const QFile& file) {
    QString text = file.errorString().trimmed();
    if (text.isEmpty()) text = QStringLiteral("Unknown error");
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    throw FileSystemError(QStringLiteral("%1 failed: %2.").arg(what, text), file.fileName());
}

// Qt's buffer must be flushed first, since fsync only covers bytes the system already has.
void syncOpenFile(QFile& file) {
    file.flush();
#if defined(Q_OS_UNIX)
    ::fsync(file.handle());
#endif
}

}  // namespace

// Windows paths are wide text; elsewhere the name becomes the bytes Qt itself uses for file names,
// so both libraries reach the same file.
fs::path toFsPath(const QString& path) {
#if defined(Q_OS_WIN)
    return fs::path(path.toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

QString fromFsPath(const fs::path& path) {
#if defined(Q_OS_WIN)
    return QString::fromStdWString(path.wstring());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
#endif
}

// Looks at the path itself and does not follow a link, so a link is a Link even when its target is
// gone.
PathType pathType(const QString& path) {
    if (path.isEmpty()) return PathType::Missing;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(toFsPath(path), error);
    if (error) {
        // A path that runs through a plain file, such as a.txt/b, cannot exist either, so it
        // counts as missing. Other errors, such as denied access, throw and are not taken for
        // absence.
        if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
            return PathType::Missing;
        fail(QStringLiteral("Inspecting a file"), error, path);
    }
    switch (status.type()) {
        case fs::file_type::not_found:
            return PathType::Missing;
        case fs::file_type::regular:
            return PathType::File;
        case fs::file_type::directory:
            return PathType::Folder;
        case fs::file_type::symlink:
            return PathType::Link;
        // Devices, pipes and sockets end up here.
        default:
            return PathType::Other;
    }
}

qint64 fileSize(const QString& path) {
    std::error_code error;
    const auto size = fs::file_size(toFsPath(path), error);
    if (error) fail(QStringLiteral("Reading a file size"), error, path);
    return static_cast<qint64>(size);
}

UtcMicros lastModified(const QString& path) {
    std::error_code error;
    const auto time = fs::last_write_time(toFsPath(path), error);
    if (error) fail(QStringLiteral("Reading a modification time"), error, path);
    // The file clock may count from another epoch, so the time is moved to the system clock first.
    // Floor rounds towards the past, also for times before 1970.
    return std::chrono::floor<std::chrono::microseconds>(std::chrono::file_clock::to_sys(time));
}

QString join(const QString& folder, const QString& name) {
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))) return folder + name;
    return folder + QLatin1Char('/') + name;
}

// Trailing slashes are dropped first, so "a/b//" gives "b". A lone "/" is kept by the loop and
// gives an empty name.
QString lastSegment(const QString& path) {
    QString p = QDir::fromNativeSeparators(path);
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? p : p.mid(slash + 1);
}

QString parentOf(const QString& path) { return QFileInfo(path).absolutePath(); }

// Folders that already exist are not an error, so callers need not check first.
void makeFolders(const QString& path) {
    std::error_code error;
    fs::create_directories(toFsPath(path), error);
    if (error) fail(QStringLiteral("Creating a folder"), error, path);
}

// Deletes a folder with all it holds. A missing path is no error, and a link is removed without
// touching its target.
void removeTree(const QString& path) {
    std::error_code error;
    fs::remove_all(toFsPath(path), error);
    if (error) fail(QStringLiteral("Deleting"), error, path);
}

void removeFile(const QString& path) {
    std::error_code error;
    fs::remove(toFsPath(path), error);
    if (error) fail(QStringLiteral("Deleting a file"), error, path);
}

void renamePath(const QString& from, const QString& to) {
    std::error_code error;
    fs::rename(toFsPath(from), toFsPath(to), error);
    if (error) fail(QStringLiteral("Renaming"), error, from);
}

// Copies to a target that must not exist yet and returns the SHA-256 of the copied bytes in hex,
// computed in the same pass. On failure the partial target is removed.
QString copyNew(const QString& source, const QString& target, bool sync) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) failQt(QStringLiteral("Opening a file"), in);
    QFile out(target);
    // NewOnly refuses an existing file, and this happens before the try block, so the cleanup
    // below can only delete a file that this call created.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) failQt(QStringLiteral("Creating a file"), out);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer;
    try {
        for (;;) {
            buffer = in.read(kChunk);
            // An empty read means either the end or a failure; only the error state tells them
            // apart.
            if (buffer.isEmpty()) {
                if (in.error() != QFileDevice::NoError) failQt(QStringLiteral("Reading a file"), in);
                break;
            }
            hash.addData(buffer);
            if (out.write(buffer) != buffer.size()) failQt(QStringLiteral("Writing a file"), out);
        }
        if (sync) syncOpenFile(out);
        // Buffered bytes may fail only when flushed, after write has already reported success, so
        // the error state is checked again.
        if (out.error() != QFileDevice::NoError) failQt(QStringLiteral("Writing a file"), out);
        out.close();
    } catch (...) {
        // Closed before removal, because Windows does not normally delete a file that is open.
        out.close();
        QFile::remove(target);
        throw;
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString sha256File(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) failQt(QStringLiteral("Opening a file"), file);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) failQt(QStringLiteral("Reading a file"), file);
    return QString::fromLatin1(hash.result().toHex());
}

void writeFileSynced(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        failQt(QStringLiteral("Writing a file"), file);
    if (file.write(bytes) != bytes.size()) failQt(QStringLiteral("Writing a file"), file);
    syncOpenFile(file);
    file.close();
}

void syncFile(const QString& path) {
    QFile file(path);
    // Append gives a writable handle without cutting the existing contents.
    if (!file.open(QIODevice::Append)) failQt(QStringLiteral("Opening a file"), file);
    syncOpenFile(file);
    file.close();
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) failQt(QStringLiteral("Reading a file"), file);
    return file.readAll();
}

// Resolves links in the folder only and keeps the last name as given, so a link is not swapped for
// its target. When the folder does not exist, the result is the cleaned absolute path.
QString resolveParent(const QString& path) {
    const QFileInfo info(path);
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (parent.isEmpty()) return QDir::cleanPath(info.absoluteFilePath());
    return join(parent, info.fileName());
}

// True for an existing regular file below `root`, at any depth. A link fails the first type check
// wherever it points, and a missing file or root gives false; an error while inspecting either one
// throws.
bool isManagedPath(const QString& path, const QString& root) {
    if (path.isEmpty() || root.isEmpty()) return false;
    if (pathType(path) != PathType::File) return false;
    if (pathType(root) != PathType::Folder) return false;
    const QString resolvedRoot = QFileInfo(root).canonicalFilePath();
    if (resolvedRoot.isEmpty()) return false;
    const QString fileKey = storagePathKey(resolveParent(path));
    QString rootKey = storagePathKey(resolvedRoot);
    const QChar separator = QDir::separator();
    // The closing separator keeps siblings apart: without it, /data/store2/a would pass as lying
    // in /data/store.
    if (!rootKey.endsWith(separator)) rootKey += separator;
    return fileKey.startsWith(rootKey) && fileKey.size() > rootKey.size();
}

}  // namespace storage_files
