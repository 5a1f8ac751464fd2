// The Library's operations on the central state: import, new folder, rename, move, share,
// save a copy and the folder opened last.

#include "library/library_file_rules.h"
#include "library/library_state.h"
#include "shell/kit/count_label.h"

#include "records/errors.h"
#include "records/record_ids.h"
#include "state/app_state.h"
#include "state/storage_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <filesystem>

using namespace storage_files;

namespace {

// These texts become the messages of the FileSystemError exceptions thrown below.
const QString kSourceMissing = QStringLiteral("That file is no longer available.");
const QString kNotAFile = QStringLiteral("Only files can be added to the Library.");
const QString kOnlyFiles = QStringLiteral("Only files can be exported.");
const QString kUnavailable = QStringLiteral("That Library file is unavailable.");
const QString kInsideLibrary = QStringLiteral("Choose a folder outside the Brelt Library for the copy.");
const QString kIntoItself = QStringLiteral("A folder cannot be moved into itself.");
const QString kIntoDescendant = QStringLiteral("A folder cannot be moved inside a descendant.");
const QString kFolderGone = QStringLiteral("That folder is no longer available.");
const QString kCopyFailed = QStringLiteral("The file could not be copied.");

// A regular file, following a link the user picked: a folder, pipe or device is none.
enum class SourceKind { Missing, File, Other };
SourceKind sourceKind(const QString& path) {
    // With an error code the status call reports failure instead of throwing. Any error, not just
    // an absent file, is treated as Missing.
    std::error_code error;
    const auto status = std::filesystem::status(toFsPath(path), error);
    if (error || !std::filesystem::exists(status)) return SourceKind::Missing;
    return std::filesystem::is_regular_file(status) ? SourceKind::File : SourceKind::Other;
}

// A temporary name beside `target` that no other file has.
QString temporaryBeside(const QString& target) {
    // Staying in the target's folder lets the final step be a rename instead of a second copy
    // across volumes. section with -1 takes the part after the last hyphen, so an id such as
    // tmp-9f2 adds "9f2".
    const QString base = target + QStringLiteral(".part-") + makeId(u"tmp").section(u'-', -1);
    QString candidate = base;
    // If the name is taken, a counter is appended to the same base: base, then base1, then base2.
    for (int n = 1; existsAtAll(candidate); ++n) candidate = base + QString::number(n);
    return candidate;
}

// Copies `source` to a new file at `target` through a temporary file in the same folder; an
// existing `target` is never replaced. Returns the copy's size.
qint64 copyIntoLibrary(const QString& source, const QString& target) {
    makeFolders(parentOf(target));
    const QString temporary = temporaryBeside(target);
    copyNew(source, temporary, true);
    // QFile::rename refuses to replace an existing file.
    if (existsAtAll(target) || !QFile::rename(temporary, target)) {
        // Whether the target exists already or the rename fails, the temporary copy goes, so no
        // partial file stays in the Library folder.
        QFile::remove(temporary);
        throw FileSystemError(kCopyFailed);
    }
    // Measured on the finished copy, so the record's size describes the managed file and not the
    // source, which may change later.
    return fileSize(target);
}

// Writes a copy at `destination` through a temporary file; the user chose to replace an
// existing file there in the save dialog.
void copyReplacing(const QString& source, const QString& destination) {
    makeFolders(parentOf(destination));
    const QString temporary = temporaryBeside(destination);
    copyNew(source, temporary, true);
    try {
        // The copy is complete before the destination is touched, so a copy that fails part way
        // leaves the file already there as it was.
        renamePath(temporary, destination);
    } catch (...) {
        // The rename failed, so the temporary file is removed before the same exception goes on to
        // the caller.
        QFile::remove(temporary);
        throw;
    }
}

// Whether `path`, its parent folders' links resolved, lies in or below `root`.
bool liesInside(const QString& path, const QString& root) {
    // canonicalFilePath is empty for a path that does not exist; the root is then compared by its
    // cleaned absolute path.
    const QString resolvedRoot = QFileInfo(root).canonicalFilePath();
    const QString rootPath =
        resolvedRoot.isEmpty() ? QDir::cleanPath(QFileInfo(root).absoluteFilePath()) : resolvedRoot;
    // The nearest folder of the destination that exists, resolved.
    QString folder = QFileInfo(path).absolutePath();
    QString rest;
    // Only an existing folder can be resolved, so missing levels are moved into `rest`. If only
    // /home/a exists, /home/a/new/x.pdf gives folder /home/a and rest "/new", which are joined
    // again below.
    while (!QFileInfo::exists(folder) && folder != QDir::rootPath() && !folder.isEmpty()) {
        rest.prepend(u'/' + QFileInfo(folder).fileName());
        folder = QFileInfo(folder).absolutePath();
    }
    const QString resolved = QFileInfo(folder).canonicalFilePath() + rest;
#ifdef Q_OS_WIN
    // Case is ignored on Windows, where paths differing only in case usually name the same folder.
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    // The added slash keeps a sibling such as /data/Library2 from counting as inside
    // /data/Library. The equality test covers a file placed directly in the root.
    return resolved.compare(rootPath, cs) == 0 || resolved.startsWith(rootPath + u'/', cs);
}

// An empty id and no id both mean the top level. The operations below pass ids through here so
// that records hold only the second form.
std::optional<QString> nonEmpty(std::optional<QString> id) {
    if (id && id->isEmpty()) return std::nullopt;
    return id;
}

}  // namespace

void LibraryState::removeLibraryItems(const QSet<QString>& ids) {
    // Changes the list in memory only; saving and notifying are left to the caller. Children of a
    // removed folder stay unless their ids are in the set too.
    libraryItems_.removeIf([&](const LibraryItem& item) { return ids.contains(item.id); });
}

// The pointer leads into libraryItems_, which the operations replace as a whole, so it must not be
// kept across a co_await.
const LibraryItem* LibraryState::item(const QString& id) const {
    for (const LibraryItem& it : libraryItems_)
        if (it.id == id) return &it;
    return nullptr;
}

// Gives a path only for a file record whose path storage recognises as managed; a folder or a
// missing or empty path gives none.
std::optional<QString> LibraryState::managedFile(const LibraryItem& item) const {
    if (item.isFolder() || !item.path || item.path->isEmpty()) return std::nullopt;
    if (!core_.state().storage().isManagedLibraryPath(*item.path)) return std::nullopt;
    return item.path;
}

// The file is copied first, then the record is added and saved, so a saved record never points to
// a copy that was not finished. The arguments are taken by value because the coroutine may outlive
// the caller's variables.
QCoro::Task<LibraryItem> LibraryState::importLibraryFile(QString sourcePath, QString name,
                                                         std::optional<QString> parentId) {
    auto change =
        core_.storageGate().mutate([this, sourcePath, name, parentId]() -> QCoro::Task<LibraryItem> {
            switch (sourceKind(sourcePath)) {
                case SourceKind::Missing:
                    throw FileSystemError(kSourceMissing);
                case SourceKind::Other:
                    throw FileSystemError(kNotAFile);
                case SourceKind::File:
                    break;
            }
            // The id is made before the copy because the managed file name is built from it; the
            // record then carries the same id.
            const QString id = makeId(u"library-file");
            const QString target = join(core_.state().libraryRoot(), managedLibraryFileName(id, name));
            // The work off the thread gets only its own copies of two strings and never touches
            // the state's members.
            auto copying = offThread([sourcePath, target] { return copyIntoLibrary(sourcePath, target); });
            const qint64 size = co_await copying;

            const QString owner = core_.state().profile().name;
            LibraryItem record;
            record.id = id;
            record.name = name;
            record.kind = QStringLiteral("file");
            record.addedAt = RecordTime::now();
            record.parentId = nonEmpty(parentId);
            record.path = target;
            record.size = size;
            record.owner = owner;
            record.updatedAt = RecordTime::now();
            record.contentType = libraryContentType(name);
            record.tags = librarySuggestedTags(name);
            record.collection = QStringLiteral("mine");
            record.lastActivity = QStringLiteral("Uploaded by ") + owner;

            // Taken after the copy has finished, so a change made to the list during that wait is
            // part of the snapshot and survives a rollback.
            const QList<LibraryItem> previous = libraryItems_;
            QList<LibraryItem> next = previous;
            next << record;
            libraryItems_ = next;
            try {
                auto written = core_.persist();
                co_await written;
            } catch (...) {
                // Without a saved record nothing would refer to the copied file, so the list and
                // the file are both undone before the error is passed on.
                libraryItems_ = previous;
                QFile::remove(target);
                throw;
            }
            // Reached only after the write succeeded, so listeners hear of an item that is already
            // saved.
            core_.notifyChanged(Change::Library);
            co_return record;
        });
    LibraryItem record = co_await change;
    co_return record;
}

QCoro::Task<void> LibraryState::createLibraryFolder(QString name, std::optional<QString> parentId) {
    auto change = core_.storageGate().mutate([this, name, parentId]() -> QCoro::Task<void> {
        const QString trimmed = name.trimmed();
        // A blank name ends quietly without a change, while a name that breaks the rules is
        // reported as an error.
        if (trimmed.isEmpty()) co_return;
        if (const auto problem = libraryNameProblem(trimmed)) throw StateError(*problem);
        const QString owner = core_.state().profile().name;
        LibraryItem folder;
        folder.id = makeId(u"library-folder");
        folder.name = trimmed;
        folder.kind = QStringLiteral("folder");
        folder.addedAt = RecordTime::now();
        folder.parentId = nonEmpty(parentId);
        folder.owner = owner;
        folder.updatedAt = RecordTime::now();
        folder.contentType = QStringLiteral("Folder");
        folder.collection = QStringLiteral("mine");
        folder.lastActivity = QStringLiteral("Created by ") + owner;
        const QList<LibraryItem> previous = libraryItems_;
        libraryItems_ = previous + QList<LibraryItem>{folder};
        // The closure holds its own copy of the earlier list and can put it back if the write
        // fails.
        auto written =
            core_.persistOrRollBack([this, previous] { libraryItems_ = previous; }, Change::Library);
        co_await written;
        core_.notifyChanged(Change::Library);
    });
    co_await change;
}

QCoro::Task<void> LibraryState::renameLibraryItem(QString id, QString name) {
    auto change = core_.storageGate().mutate([this, id, name]() -> QCoro::Task<void> {
        const QString trimmed = name.trimmed();
        QList<LibraryItem> matched;
        for (const LibraryItem& it : libraryItems_)
            if (it.id == id) matched << it;
        // The empty test must come before first(), which needs an element. An unchanged name stops
        // here too, so it creates no version, write or undo offer.
        if (trimmed.isEmpty() || matched.isEmpty() || matched.first().name == trimmed) co_return;
        if (const auto problem = libraryNameProblem(trimmed)) throw StateError(*problem);
        const QString oldName = matched.first().name;
        // Captured while the records still have the old name. If this throws, the list has not
        // been touched yet.
        auto capturing = core_.state().storage().captureLibraryItems(
            matched, QStringLiteral("library-version"), QStringLiteral("Before renaming ") + oldName);
        co_await capturing;

        const QString owner = core_.state().profile().name;
        // Read again after the wait above, so the new list is built from the current records and
        // not from those matched earlier.
        const QList<LibraryItem> previous = libraryItems_;
        QList<LibraryItem> next;
        next.reserve(previous.size());
        for (const LibraryItem& it : previous) {
            if (it.id != id) {
                next << it;
                continue;
            }
            LibraryItem::Changes changes;
            changes.name = trimmed;
            changes.updatedAt = RecordTime::now();
            changes.lastActivity = QStringLiteral("Renamed by ") + owner;
            next << it.copyWith(changes);
        }
        libraryItems_ = next;
        auto written =
            core_.persistOrRollBack([this, previous] { libraryItems_ = previous; }, Change::Library);
        co_await written;
        // Offered only once the rename is saved. The closure keeps the id and the old name, not
        // the old list.
        core_.undo().offer(QStringLiteral("Renamed to \u201C") + trimmed + QStringLiteral("\u201D"),
                           [this, id, oldName]() -> QCoro::Task<void> {
                               QList<LibraryItem> restored;
                               // Works on the list as it is when undo runs, so later changes to
                               // other items are kept and an item deleted since does not come
                               // back. Only the name is set; the time and activity of the rename
                               // are not reset.
                               for (const LibraryItem& it : libraryItems_) {
                                   LibraryItem::Changes changes;
                                   if (it.id == id) changes.name = oldName;
                                   restored << (it.id == id ? it.copyWith(changes) : it);
                               }
                               libraryItems_ = restored;
                               auto undoWrite = core_.persist();
                               co_await undoWrite;
                               core_.notifyChanged(Change::Library);
                           });
        core_.notifyChanged(Change::Library);
    });
    co_await change;
}

QCoro::Task<void> LibraryState::moveLibraryItems(QSet<QString> ids, std::optional<QString> targetId) {
    auto change = core_.storageGate().mutate([this, ids, targetId]() -> QCoro::Task<void> {
        // No target means a move to the top level, which skips the folder checks below.
        const std::optional<QString> target = nonEmpty(targetId);
        QList<LibraryItem> moving;
        // Keeps the records as they were before the move, for the captured version and for the
        // parents that undo restores.
        for (const LibraryItem& it : libraryItems_)
            if (ids.contains(it.id)) moving << it;
        // Tested ahead of the walk, which starts at the target and would otherwise report this
        // case with the descendant message.
        if (target && ids.contains(*target)) throw FileSystemError(kIntoItself);
        if (target) {
            QSet<QString> visited;
            std::optional<QString> current = target;
            // Climbs from the target to the top: moving A into C, where C is in B and B in A,
            // visits C, B and A and is refused at A. `visited` ends a looping chain, and a missing
            // record ends the climb as well.
            while (current) {
                if (visited.contains(*current)) break;
                visited.insert(*current);
                if (ids.contains(*current)) throw FileSystemError(kIntoDescendant);
                const LibraryItem* record = item(*current);
                current = record ? record->parentId : std::nullopt;
            }
            // A folder deleted meanwhile would leave the moved items in no folder at all.
            const LibraryItem* folder = item(*target);
            // The walk above accepts a missing record, so the target itself is checked here. It
            // must exist, be a folder and lie outside the shared collection.
            if (!folder || !folder->isFolder() || folder->collection == u"shared")
                throw FileSystemError(kFolderGone);
        }
        if (!moving.isEmpty()) {
            // All refusals have been made by now, so a rejected move captures no version.
            auto capturing = core_.state().storage().captureLibraryItems(
                moving, QStringLiteral("library-version"),
                QStringLiteral("Before moving ") + countLabel(moving.size(), QStringLiteral("Library item")));
            co_await capturing;
        }
        const QString owner = core_.state().profile().name;
        const QList<LibraryItem> previous = libraryItems_;
        QList<LibraryItem> next;
        next.reserve(previous.size());
        for (const LibraryItem& it : previous) {
            if (!ids.contains(it.id)) {
                next << it;
                continue;
            }
            LibraryItem::Changes changes;
            changes.parentId = target;
            // An unset parentId also stands for a field that is not being changed, as in the
            // rename. clearParent is what sends an item to the top level.
            changes.clearParent = !target;
            changes.updatedAt = RecordTime::now();
            changes.lastActivity = QStringLiteral("Moved by ") + owner;
            next << it.copyWith(changes);
        }
        libraryItems_ = next;
        auto written =
            core_.persistOrRollBack([this, previous] { libraryItems_ = previous; }, Change::Library);
        co_await written;
        if (!moving.isEmpty()) {
            // Parents are kept per item because the moved items may come from different folders.
            QHash<QString, std::optional<QString>> parents;
            for (const LibraryItem& it : moving) parents.insert(it.id, it.parentId);
            const qsizetype count = moving.size();
            core_.undo().offer(QStringLiteral("Moved ") + countLabel(count, QStringLiteral("item")),
                               [this, parents]() -> QCoro::Task<void> {
                                   QList<LibraryItem> restored;
                                   for (const LibraryItem& it : libraryItems_) {
                                       // Only the moved items get their old parent back;
                                       // everything else stays as it is when undo runs.
                                       if (!parents.contains(it.id)) {
                                           restored << it;
                                           continue;
                                       }
                                       LibraryItem::Changes changes;
                                       changes.parentId = parents.value(it.id);
                                       // An item that came from the top level has no stored
                                       // parent, so it needs clearParent to return there.
                                       changes.clearParent = !parents.value(it.id);
                                       restored << it.copyWith(changes);
                                   }
                                   libraryItems_ = restored;
                                   auto undoWrite = core_.persist();
                                   co_await undoWrite;
                                   core_.notifyChanged(Change::Library);
                               });
        }
        core_.notifyChanged(Change::Library);
    });
    co_await change;
}

QCoro::Task<void> LibraryState::shareLibraryItems(QStringList ids, QStringList recipients) {
    QStringList names;
    for (const QString& name : recipients) {
        const QString trimmed = name.trimmed();
        // Repeats are dropped after trimming and the first order is kept: " Ann ", "Ann" and ""
        // leave just "Ann".
        if (!trimmed.isEmpty() && !names.contains(trimmed)) names << trimmed;
    }
    // With no usable recipient the items keep their time and activity, and nothing is written.
    if (names.isEmpty()) co_return;
    const QString owner = core_.state().profile().name;
    // Nothing is awaited between reading the list and replacing it, so no other coroutine on this
    // thread can change it in between.
    QList<LibraryItem> next;
    next.reserve(libraryItems_.size());
    for (const LibraryItem& it : libraryItems_) {
        if (!ids.contains(it.id)) {
            next << it;
            continue;
        }
        QStringList shared = it.sharedWith;
        // Sharing only adds: an item shared with Ann and now offered to Bo and Ann ends with Ann,
        // Bo. Names already present keep their place.
        for (const QString& name : names)
            if (!shared.contains(name)) shared << name;
        LibraryItem::Changes changes;
        changes.sharedWith = shared;
        changes.updatedAt = RecordTime::now();
        changes.lastActivity = QStringLiteral("Shared by ") + owner;
        next << it.copyWith(changes);
    }
    libraryItems_ = next;
    auto written = core_.persist();
    co_await written;
    core_.notifyChanged(Change::Library);
}

// `item` is a copy, so the export goes on with the same record even if the list changes while the
// file is written.
QCoro::Task<QString> LibraryState::exportLibraryFile(LibraryItem item, QString destination) {
    if (item.isFolder() || !item.path) throw FileSystemError(kOnlyFiles);
    // Only the managed copy itself is copied: never a file a link in the Library points to.
    const std::optional<QString> source = managedFile(item);
    if (!source) throw FileSystemError(kUnavailable);
    // A copy into the Library folder could replace a managed copy.
    if (liesInside(destination, core_.state().libraryRoot())) throw FileSystemError(kInsideLibrary);
    const QString from = *source;
    // Only the two paths go to the other thread; the record and the state stay behind.
    auto copying = offThread([from, destination] { copyReplacing(from, destination); });
    co_await copying;
    // Runs after the copy is in place, so a failed copy is never remembered as a completed export.
    auto remembering = core_.state().storage().rememberCompletedExport(destination, item.name);
    co_await remembering;
    co_return destination;
}

QCoro::Task<void> LibraryState::rememberLibraryFolder(std::optional<QString> folderId) {
    if (core_.resetBlocksWrites()) co_return;
    // The value in memory changes at once, before any waiting, so it is current even while the
    // preference is still unwritten.
    libraryFolder_ = nonEmpty(folderId);
    // Noted before the wait so that the check below can tell whether the workspace was replaced
    // meanwhile; the folder id would then belong to the old one.
    const qint64 generation = core_.workspaceGeneration();
    // The preference holds text, so no folder is stored as an empty string. The value is fixed
    // here, and a later call cannot alter what this one writes.
    const QString value = libraryFolder_.value_or(QString());
    // After the writes queued so far, so the preference file sees them in call order.
    QPointer<QObject> alive = core_.context();
    try {
        auto queued = core_.persistDrained();
        co_await queued;
    } catch (...) {
        // An earlier write's failure belongs to its own caller.
    }
    // `alive` is tested first: once the context object is gone, the short circuit keeps core_ from
    // being used.
    if (!alive || core_.disposed()) co_return;
    // Each of these can change during the wait, so the reset test from the start is repeated and
    // the store is checked just before use.
    if (core_.workspaceGeneration() != generation || core_.resetBlocksWrites() || !core_.store()) co_return;
    auto writing = core_.store()->setString(PreferenceKeys::libraryFolder, value);
    co_await writing;
}
