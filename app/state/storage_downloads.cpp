/*
 * Builds download records from files on disk and merges them into a list by path key. Saving to a
 * known path replaces the old record and moves it to the end: [a, b] with a new a becomes [b, a].
 */
#include "state/storage_downloads.h"

#include "records/errors.h"
#include "records/json_read.h"
#include "records/record_ids.h"
#include "records/record_time.h"
#include "state/storage_files.h"

#include <QFileInfo>

StorageDownload makeDownloadRecord(const QString& path, const QString& name) {
    if (path.isEmpty() || !QFileInfo(path).isFile())
        throw FileSystemError(QStringLiteral("The saved file was not found on disk."), path);
    // Made absolute, so the record does not depend on the working directory.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    StorageDownload record;
    record.id = makeId(u"download");
    record.name = name;
    record.path = absolute;
    record.size = QFileInfo(absolute).size();
    record.savedAt = RecordTime::nowUtc().toIso();
    return record;
}

QList<StorageDownload> withDownloadRecord(const QList<StorageDownload>& list, const StorageDownload& record) {
    // Records without a path share one key.
    const auto keyOf = [](const StorageDownload& r) { return storagePathKey(r.path.value_or(QString())); };
    const QString key = keyOf(record);
    QList<StorageDownload> out;
    for (const auto& existing : list) {
        if (keyOf(existing) != key) out << existing;
    }
    out << record;
    return out;
}
