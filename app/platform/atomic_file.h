#pragma once

// Whole-file writes that never leave a half-written file behind: the bytes go to a
// temporary file in the same folder, are flushed to the disk, and only then replace the
// target by a rename. A crash at any moment leaves either the old file or the new one.

#include <QByteArray>
#include <QList>
#include <QString>

// Writes `bytes` to `path`, creating missing parent folders. The file is readable and
// writable by the current user only. Throws FileSystemError with `failureMessage` (and the
// path) when any step fails; the target keeps its old content then.
void writeFileAtomically(const QString& path, const QByteArray& bytes, const QString& failureMessage);
// The same, for a file given as consecutive pieces (large values are written without first
// being copied into one buffer).
void writeFileAtomically(const QString& path, const QList<QByteArray>& pieces, const QString& failureMessage);

// Reads a whole file. Returns false when it does not exist or cannot be read.
bool readWholeFile(const QString& path, QByteArray& bytes);

// A path in the folder of `file` for a copy set aside: the file's base name, "-", `label`,
// "-", the current UTC time (yyyyMMdd-HHmmss) and `suffix`; a counter is added when such a
// file exists already.
QString timestampedPathBeside(const QString& file, const QString& label, const QString& suffix);
