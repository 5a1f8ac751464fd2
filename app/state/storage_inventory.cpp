/*
 * Builds one row per distinct file from two inputs: the references the workspace holds and a walk
 * of the Library folder. References go in first, so their names and ids win and the walk adds just
 * the paths that have no row yet. The merged rows are then checked on disk one by one, and a check
 * that throws becomes a notice instead of ending the scan. The unindexed mark and the name order
 * come from a second call, which relies on the managed flag and the sources set by the scan.
 */
#include "state/storage_inventory.h"

#include "state/storage_files.h"
#include "teams/team_document_rules.h"

#include <QDirIterator>
#include <QHash>

#include <algorithm>
#include <vector>

using namespace storage_files;

namespace {

const QString kListingNotice = QStringLiteral("Some managed Library files could not be listed.");
const QString kInspectNotice = QStringLiteral("Some local files could not be inspected.");

struct StorageAccumulator {
    QString key;
    QString name;
    std::optional<QString> path;
    bool remote = false;
    std::optional<qint64> sizeBytes;
    QList<StorageSource> sources;
    QStringList libraryIds;
    QStringList downloadIds;
};

// Linear search, which keeps the values in first-seen order.
template <typename T>
void addOnce(QList<T>& list, const T& value) {
    if (!list.contains(value)) list.append(value);
}

}  // namespace

StorageFileScan scanStorageFiles(const QList<StorageReference>& references, const QString& libraryRoot,
                                 const QString& teamDocumentRoot) {
    StorageFileScan scan;
    QList<StorageAccumulator> table;
    QHash<QString, qsizetype> byKey;

    const auto add = [&](const StorageReference& ref) {
        const QString path = ref.path.value_or(QString());
        // A Teams reference without a path counts as remote too; from other sources an empty path
        // is a local row with nothing to inspect.
        const bool remote = path.startsWith(QStringLiteral("http://")) ||
                            path.startsWith(QStringLiteral("https://")) ||
                            (path.isEmpty() && ref.source == StorageSource::teams);
        // Rows without a local path are keyed by fallback id, so two references to one web address
        // stay separate unless their fallback ids match.
        const QString key =
            (path.isEmpty() || remote) ? QStringLiteral("reference:") + ref.fallbackId : storagePathKey(path);
        auto found = byKey.constFind(key);
        if (found == byKey.constEnd()) {
            // The first reference to a key fixes the name, path and size; later ones add just
            // their source and ids.
            StorageAccumulator acc;
            acc.key = key;
            acc.name = ref.name;
            acc.path = ref.path;
            acc.remote = remote;
            acc.sizeBytes = ref.size;
            // The map holds an index because appending may move the rows. It must be taken before
            // the append: with 3 rows, index 3 is stored and the new row then lands there.
            found = byKey.insert(key, table.size());
            table.append(acc);
        }
        StorageAccumulator& acc = table[*found];
        addOnce(acc.sources, ref.source);
        if (ref.libraryId) addOnce(acc.libraryIds, *ref.libraryId);
        if (ref.downloadId) addOnce(acc.downloadIds, *ref.downloadId);
    };

    for (const StorageReference& ref : references) add(ref);

    bool rootIsFolder = false;
    try {
        rootIsFolder = isFolder(libraryRoot);
    } catch (const std::exception&) {
        scan.notices << kListingNotice;
    }
    if (rootIsFolder) {
        // Links below the Library folder are listed as entries but never descended into.
        QDirIterator it(libraryRoot, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // A file that already has a row is skipped, not given the library source. One known
            // just from downloads therefore keeps that single source and is not marked unindexed
            // later.
            if (!byKey.contains(storagePathKey(file))) {
                StorageReference ref;
                ref.name = lastSegment(file);
                ref.path = file;
                ref.source = StorageSource::library;
                add(ref);
            }
        }
        // The iterator reports no error for a folder it cannot read, it just yields nothing, so
        // readability is asked separately.
        if (!QFileInfo(libraryRoot).isReadable()) scan.notices << kListingNotice;
    }

    for (const StorageAccumulator& acc : table) {
        StoredFileInfo info;
        info.key = acc.key;
        info.name = acc.name;
        info.path = acc.path;
        info.sources = acc.sources;
        info.libraryIds = acc.libraryIds;
        info.downloadIds = acc.downloadIds;
        info.remote = acc.remote;
        if (acc.remote || !acc.path) {
            info.sizeBytes = acc.remote ? acc.sizeBytes : std::nullopt;
        } else {
            try {
                info.exists = isRegularFile(*acc.path);
                if (info.exists) info.sizeBytes = fileSize(*acc.path);
                info.managed = isManagedPath(*acc.path, libraryRoot) ||
                               team_documents::isManagedTeamDocumentPathUnder(acc.path, teamDocumentRoot);
            } catch (const std::exception&) {
                // Added once per failing file, so the same notice can appear several times. The
                // managed flag is forced off, since the checks behind it did not finish.
                scan.notices << kInspectNotice;
                info.managed = false;
            }
        }
        scan.files.append(info);
    }
    return scan;
}

void markUnindexedStorageFiles(QList<StoredFileInfo>& files, const QSet<QString>& libraryPathKeys) {
    for (StoredFileInfo& file : files) {
        file.unindexed = file.managed && file.sources.contains(StorageSource::library) &&
                         !libraryPathKeys.contains(file.key);
    }
    // Each name is lower-cased once, not at every comparison, and the records move once: a
    // Library of 100,000 files sorted by its names' lower-cased copies made seconds of copies.
    struct Place {
        QString name;
        qsizetype at;
    };
    // Sorts names with their old positions, and the stable sort keeps scan order for equal names.
    // For "b", "A", "a" the positions become 1, 2, 0. Each position occurs once, so no record is
    // read after it was moved from.
    std::vector<Place> order;
    order.reserve(std::size_t(files.size()));
    for (qsizetype i = 0; i < files.size(); ++i) order.push_back({files[i].name.toLower(), i});
    std::stable_sort(order.begin(), order.end(),
                     [](const Place& a, const Place& b) { return a.name < b.name; });
    QList<StoredFileInfo> sorted;
    sorted.reserve(files.size());
    for (const Place& place : order) sorted.append(std::move(files[place.at]));
    files = std::move(sorted);
}
