#pragma once

// The storage inventory: every file the workspace keeps or points to, merged by path key
// with the files lying in the managed Library folder, each inspected on disk once.

#include "state/storage_repository.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

enum class StorageSource { library, assistant, teams, downloads };

struct StoredFileInfo {
    QString key;
    QString name;
    std::optional<QString> path;
    QList<StorageSource> sources;
    QStringList libraryIds;
    QStringList downloadIds;
    std::optional<qint64> sizeBytes;
    bool exists = false;
    bool managed = false;
    bool remote = false;
    bool unindexed = false;
};

struct StorageInventory {
    QList<StoredFileInfo> files;
    QList<RecoveryEntry> recoveryEntries;
    qint64 workspaceBytes = 0;
    QString libraryRootPath;
    QStringList notices;
};

// One reference of the workspace to a file, in registration order.
struct StorageReference {
    QString name;
    std::optional<QString> path;
    StorageSource source = StorageSource::library;
    QString fallbackId;
    std::optional<QString> libraryId;
    std::optional<QString> downloadId;
    std::optional<qint64> size;
};

struct StorageFileScan {
    QList<StoredFileInfo> files;
    QStringList notices;
};

// Merges the references with the files found below `libraryRoot`, inspects each local file
// and decides whether it is managed (inside the Library folder or the account's team
// documents folder). Works on the file system only, so it may run off the UI thread;
// `unindexed` is left for `markUnindexedStorageFiles`, which needs the Library as it is
// when the scan ends.
StorageFileScan scanStorageFiles(const QList<StorageReference>& references, const QString& libraryRoot,
                                 const QString& teamDocumentRoot);

// Marks managed Library files that no current Library item lists, then sorts by name.
void markUnindexedStorageFiles(QList<StoredFileInfo>& files, const QSet<QString>& libraryPathKeys);

// The name under which a download record without one is listed.
inline QString storageDownloadFallbackName() { return QStringLiteral("Downloaded file"); }
