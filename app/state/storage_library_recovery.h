#pragma once

#include "records/kept_records.h"

// Library items in the recovery vault: what a deletion, a backup or a clean-up captures,
// and how an entry comes back as the user's own copies, never over a file or an item.

#include "records/library_records.h"
#include "state/storage_repository.h"

#include <QList>
#include <QSet>
#include <QString>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

// The given ids with every item below them, at any depth.
QSet<QString> libraryIdsWithDescendants(const QSet<QString>& ids, const QList<LibraryItem>& items);

// The payload {"items": [...]} and the files (item id -> path) of existing files.
boost::json::object libraryRecoveryPayload(const QList<LibraryItem>& items);
RecoveryFiles libraryRecoveryFiles(const QList<LibraryItem>& items);

QString libraryDeletionLabel(const QList<LibraryItem>& items);
QString libraryUndoLabel(qsizetype count);

struct LibraryRestoreResult {
    QList<LibraryItem> items;
    // Files copied into the Library, to be removed again when the caller cannot keep them.
    QStringList copiedFiles;
    QString sentence;
};

// Rebuilds the items of a Library entry against the current Library, copying each blob
// through the vault into `libraryRoot`. When anything fails, the files copied so far are
// deleted and the error passed on.
QCoro::Task<LibraryRestoreResult> restoreLibraryEntry(std::shared_ptr<StorageRecoveryRepository> vault,
                                                      RecoveryEntry entry, QList<LibraryItem> current,
                                                      QString libraryRoot);

// Deletes files, ignoring failures.
void removeFilesQuietly(const QStringList& paths);

// The records of a "download-records" payload whose files are not listed yet.
QList<StorageDownload> downloadRecordsToRestore(const boost::json::object& payload,
                                                const QList<StorageDownload>& current);

QString downloadRecordsLabel(qsizetype count);

// Items for files of the managed Library that no item lists, for capture before they are
// cleared. Fails when one is listed by an item meanwhile, or is not a managed file.
QList<LibraryItem> unindexedLibraryItems(const QStringList& paths, const QList<LibraryItem>& current,
                                         const QString& libraryRoot);
