/*
 * Turns Library items and download records into backup data and back. On the way out, items become
 * a JSON payload and a separate list of files that still exist, joined by item id. On the way
 * back, restoreLibraryEntry settles the ids first, then copies the stored files and builds items
 * that point at the copies, while downloadRecordsToRestore drops records already listed. The
 * functions return new lists and leave storing them to the caller, who must delete copiedFiles if
 * that fails; removeFilesQuietly does so without throwing.
 */
#include "state/storage_library_recovery.h"

#include "records/errors.h"
#include "records/json_read.h"
#include "records/record_ids.h"
#include "shell/kit/count_label.h"
#include "state/storage_files.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

using namespace storage_files;

// Repeats passes until one adds nothing, because a child may be listed before its parent. With C
// under B listed before B under A, and A given, the first pass adds B, the second adds C and the
// third ends the loop. An id is added once at most, so a parent cycle cannot keep it running.
QSet<QString> libraryIdsWithDescendants(const QSet<QString>& ids, const QList<LibraryItem>& items) {
    QSet<QString> all = ids;
    for (bool added = true; added;) {
        added = false;
        for (const LibraryItem& item : items) {
            if (item.parentId && all.contains(*item.parentId) && !all.contains(item.id)) {
                all.insert(item.id);
                added = true;
            }
        }
    }
    return all;
}

boost::json::object libraryRecoveryPayload(const QList<LibraryItem>& items) {
    boost::json::array list;
    for (const LibraryItem& item : items) list.push_back(item.toJson());
    boost::json::object payload;
    payload["items"] = std::move(list);
    return payload;
}

// An item whose file is missing or is a link gets no entry here but still stands in the payload,
// so a later restore brings it back as a placeholder. A path that cannot be inspected raises an
// error instead of being skipped.
RecoveryFiles libraryRecoveryFiles(const QList<LibraryItem>& items) {
    RecoveryFiles files;
    for (const LibraryItem& item : items) {
        if (item.isFolder() || !item.path || item.path->isEmpty()) continue;
        if (isRegularFile(*item.path)) files.append({item.id, *item.path});
    }
    return files;
}

QString libraryDeletionLabel(const QList<LibraryItem>& items) {
    if (items.size() == 1) return items.first().name;
    return QStringLiteral("%1 Library items").arg(items.size());
}

QString libraryUndoLabel(qsizetype count) {
    return QStringLiteral("Moved %1 to Recovery").arg(countLabel(count, QStringLiteral("item")));
}

namespace {

// Works on UTF-16 units, so a character outside the basic plane becomes two underscores.
// "Été/1.pdf" gives "_t__1.pdf"; replacing the slash keeps the name a single path segment.
QString safeFileName(const QString& name) {
    QString safe;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                          u == '.' || u == '_' || u == ' ' || u == '-';
        safe += keep ? c : QLatin1Char('_');
    }
    return safe;
}

qint64 nowMicros() { return storageNow().time_since_epoch().count(); }

}  // namespace

void removeFilesQuietly(const QStringList& paths) {
    for (const QString& path : paths) {
        // The try sits inside the loop so that one failure does not leave the remaining files
        // behind. The existence check can throw as well.
        try {
            if (existsAtAll(path)) removeFile(path);
        } catch (...) {}
    }
}

// The parameters are taken by value because the coroutine suspends at each blob copy, and
// references could dangle by then.
QCoro::Task<LibraryRestoreResult> restoreLibraryEntry(std::shared_ptr<StorageRecoveryRepository> vault,
                                                      RecoveryEntry entry, QList<LibraryItem> current,
                                                      QString libraryRoot) {
    QList<LibraryItem> captured;
    // A payload without "items" restores nothing and is no error; one whose "items" is not an
    // array is refused.
    if (const auto* list = entry.payload.if_contains("items"); list && list->is_array()) {
        for (const auto& element : list->as_array()) captured << LibraryItem::fromJson(element);
    } else if (entry.payload.if_contains("items")) {
        throw FormatError(QStringLiteral("This Library backup is incomplete."));
    }

    QSet<QString> taken;
    QSet<QString> currentFolders;
    for (const LibraryItem& item : current) {
        taken.insert(item.id);
        if (item.isFolder()) currentFolders.insert(item.id);
    }
    // Ids for the whole backup are settled before an item is built, since a child may come before
    // its parent and needs the parent's new id.
    QHash<QString, QString> assigned;
    QList<QString> newIds;
    for (const LibraryItem& item : captured) {
        QString id = item.id;
        // The running number keeps ids apart when several are made in the same microsecond: the
        // third item, if its id is taken, ends in "-2".
        if (taken.contains(id)) id = QStringLiteral("recovered-%1-%2").arg(nowMicros()).arg(newIds.size());
        newIds << id;
        assigned.insert(item.id, id);
    }

    LibraryRestoreResult result;
    int copied = 0;
    int placeholders = 0;
    try {
        for (qsizetype i = 0; i < captured.size(); ++i) {
            const LibraryItem& item = captured[i];
            std::optional<QString> path;
            qint64 size = item.size;
            bool placeholder = false;
            if (!item.isFolder()) {
                // Blobs are filed under the captured id, so the lookup must not use the new one.
                if (entry.blobs.if_contains(json_read::toJsonString(item.id))) {
                    // Time and index keep two items of the same name from sharing a target.
                    const QString target = join(libraryRoot, QStringLiteral("restored-%1-%2_%3")
                                                                 .arg(nowMicros())
                                                                 .arg(i)
                                                                 .arg(safeFileName(item.name)));
                    auto restoring = vault->restoreBlob(entry, item.id, target);
                    const QString written = co_await restoring;
                    // Noted before the size is read, so that the copy is also removed if reading
                    // the size fails.
                    result.copiedFiles << written;
                    path = written;
                    size = fileSize(written);
                    ++copied;
                } else {
                    size = 0;
                    placeholder = true;
                    ++placeholders;
                }
            }
            // A parent from the same backup comes first, so children follow the restored folder
            // even when the old one still exists. Otherwise a current folder with that id is used,
            // and failing that the item moves to the top level.
            std::optional<QString> parent;
            if (item.parentId) {
                if (assigned.contains(*item.parentId))
                    parent = assigned.value(*item.parentId);
                else if (currentFolders.contains(*item.parentId))
                    parent = item.parentId;
            }
            const QString id = newIds[i];
            // Starting from the captured JSON keeps the fields that are not overwritten below.
            boost::json::object json = item.toJson();
            json["id"] = json_read::toJsonString(id);
            json["parentId"] =
                parent ? boost::json::value(json_read::toJsonString(*parent)) : boost::json::value(nullptr);
            // The suffix marks just the items that had to take a new id.
            json["name"] = json_read::toJsonString(
                id == item.id ? item.name : item.name + QStringLiteral(" (recovered)"));
            json["path"] =
                path ? boost::json::value(json_read::toJsonString(*path)) : boost::json::value(nullptr);
            json["size"] = size;
            json["collection"] = "mine";
            json["sharedWith"] = boost::json::array();
            json["updatedAt"] = json_read::toJsonString(RecordTime::nowUtc().toIso());
            json["lastActivity"] = placeholder ? "Recovered record only; original file was unavailable"
                                               : "Recovered locally; newer copies were not overwritten";
            result.items << LibraryItem::fromJson(json);
        }
    } catch (...) {
        removeFilesQuietly(result.copiedFiles);
        throw;
    }
    // Folders count in the plain sentence but not in the other one. One folder, two copied files
    // and one file without a blob report 2 files and 1 record, though 4 items come back.
    if (placeholders == 0) {
        result.sentence =
            countLabel(result.items.size(), QStringLiteral("item")) + QStringLiteral(" restored to Library.");
    } else {
        result.sentence =
            countLabel(copied, QStringLiteral("file")) + QStringLiteral(" restored. ") +
            countLabel(placeholders, QStringLiteral("record")) +
            (placeholders == 1
                 ? QStringLiteral(" had no original file bytes and was restored as an unavailable "
                                  "placeholder.")
                 : QStringLiteral(" had no original file bytes and were restored as unavailable "
                                  "placeholders."));
    }
    co_return result;
}

QList<StorageDownload> downloadRecordsToRestore(const boost::json::object& payload,
                                                const QList<StorageDownload>& current) {
    const auto* records = payload.if_contains("records");
    if (!records || !records->is_array())
        throw FormatError(QStringLiteral("This download-record backup is incomplete."));
    // The whole list is checked before a record is converted, which also makes the as_object calls
    // below valid.
    for (const auto& record : records->as_array()) {
        if (!record.is_object())
            throw FormatError(QStringLiteral("This download-record backup is incomplete."));
    }
    // Current records pass through toJson so that both sides derive their key from the same text
    // form. A record without a path gets the key of an empty path.
    const auto keyOf = [](const boost::json::object& record) {
        const auto* path = record.if_contains("path");
        return storagePathKey(path ? json_read::textFormOf(*path) : QString());
    };
    QSet<QString> listed;
    for (const StorageDownload& record : current) listed.insert(keyOf(record.toJson()));
    QList<StorageDownload> restored;
    for (const auto& record : records->as_array()) {
        const auto& object = record.as_object();
        const QString key = keyOf(object);
        if (listed.contains(key)) continue;
        // Adding the key at once means a path repeated in the backup is restored once, from its
        // first record.
        listed.insert(key);
        restored << StorageDownload::fromJson(object);
    }
    return restored;
}

QString downloadRecordsLabel(qsizetype count) { return countLabel(count, QStringLiteral("download record")); }

QList<LibraryItem> unindexedLibraryItems(const QStringList& paths, const QList<LibraryItem>& current,
                                         const QString& libraryRoot) {
    QSet<QString> listed;
    for (const LibraryItem& item : current) {
        if (item.path) listed.insert(storagePathKey(*item.path));
    }
    // One prefix serves the whole batch, and the position in the list makes each id distinct.
    const QString prefix = makeId(u"unindexed");
    QList<LibraryItem> items;
    for (const QString& path : paths) {
        if (listed.contains(storagePathKey(path)))
            throw StateError(
                QStringLiteral("The Library changed. Refresh Storage before clearing these files."));
        // Passing this check also means the path is a regular file, which the time and size reads
        // below depend on. An error on one path discards the whole batch.
        if (!isManagedPath(path, libraryRoot))
            throw FileSystemError(
                QStringLiteral("Only files inside Brelt\u2019s managed Library can be cleared."));
        LibraryItem item;
        item.id = QStringLiteral("%1-%2").arg(prefix).arg(items.size());
        item.name = lastSegment(path);
        item.kind = QStringLiteral("file");
        item.addedAt = RecordTime(lastModified(path), false);
        item.path = path;
        item.size = fileSize(path);
        item.owner.clear();
        item.contentType.clear();
        item.lastActivity.clear();
        item.collection = QStringLiteral("mine");
        items << item;
    }
    return items;
}
