// The storage group of the central state: the gate's users, the download list, the
// recovery upkeep, the local data reset, Library recovery, the inventory and the export.

#include "state/storage_state.h"

#include "shell/kit/count_label.h"
#include "state/app_state.h"
#include "state/conversation_store.h"
#include "state/snapshot_keys.h"
#include "state/snapshot_read.h"

#include "records/errors.h"
#include "records/json_read.h"
#include "state/storage_downloads.h"
#include "state/storage_export.h"
#include "state/storage_files.h"
#include "state/storage_library_recovery.h"
#include "state/storage_reset.h"
#include "state/workspace_preferences.h"

#include <QCoro/QCoroTimer>
#include <QFileInfo>

#include <boost/json.hpp>

using namespace storage_files;

namespace {

// One hour: 3600 seconds times 1000 gives 3,600,000 milliseconds, the unit that the timer's
// interval takes.
constexpr int kMaintenanceMilliseconds = 3600 * 1000;

const QString kResetBusy = QStringLiteral("Wait for the current Assistant or storage operation to finish.");
const QString kConnectionClosing = QStringLiteral("A connection is still closing. Please retry the reset.");
const QString kAccountChanged =
    QStringLiteral("The active account changed. No further reset work was performed.");
const QString kLinkedLibrary = QStringLiteral("Cannot reset a linked Library directory.");
const QString kOtherAccountManifest =
    QStringLiteral("An interrupted reset belongs to another account. Its data has not been touched.");
const QString kWorkspaceChanged =
    QStringLiteral("The workspace changed before recovery finished. Nothing was restored.");
const QString kUnsupportedFormat =
    QStringLiteral("This recovery format is not supported by this version of Brelt.");
const QString kNothingToBackUp = QStringLiteral("There are no local Library items to back up.");
const QString kDeletedFileOpen = QStringLiteral(
    "A deleted Library file is still open in another app. Its recovery copy is safe. The unindexed original "
    "remains "
    "visible in Storage so you can retry.");
const QString kExportNotRecorded = QStringLiteral(
    "An export was saved, but its download-list record could not be updated. The exported file is still in "
    "the "
    "location you chose.");

// Builds the notice for a failed reset from the error's own text. "Disk is full.." loses both full
// stops and reads "...could not finish: Disk is full. Your account and plan are retained..."; an
// empty message ends the loop at once and leaves nothing after the colon but the full stop.
QString resetFailureNotice(const QString& message) {
    QString text = message.trimmed();
    // The sentence continues after the error's own text, which already ends in a full stop.
    while (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return QStringLiteral("The workspace reset could not finish: ") + text +
           QStringLiteral(
               ". Your account and plan are retained. Close apps using Brelt files and retry. Old workspace "
               "writes remain blocked.");
}

QByteArray utf8Of(const boost::json::object& object) {
    return QByteArray::fromStdString(boost::json::serialize(object));
}

}  // namespace

// ---- Vault access and upkeep ----------------------------------------------------------------

QString VimraStorageState::recoveryFolder() const {
    // A sibling of the Library folder, not a part of it, so the scan of the Library does not list
    // recovery copies as Library files. It holds one vault folder per account key.
    return join(parentOf(core_.state().libraryRoot()), QStringLiteral("Recovery"));
}

QString VimraStorageState::teamDocumentRoot() const {
    return core_.state().teamDocuments().teamDocumentsOwnerRoot();
}

// Hands out one cached vault object for as long as the account key stays the same. The sharing
// matters: a vault orders its operations on a chain inside the object, so two objects for the same
// folder would not wait for each other. When the account changes the cache moves on, while work
// that still holds the old pointer finishes in the old account's folder.
std::shared_ptr<StorageRecoveryRepository> VimraStorageState::recoveryRepository() {
    const QString key = StorageRecoveryRepository::accountKey(core_.accountEmail());
    if (recoveryRepository_ && recoveryRepositoryKey_ == key) return recoveryRepository_;
    recoveryRepositoryKey_ = key;
    recoveryRepository_ = std::make_shared<StorageRecoveryRepository>(join(recoveryFolder(), key));
    return recoveryRepository_;
}

// Asks the file system, not just the text of the path: a missing file, a folder or a link gives
// false. A caller that wants to know whether it may delete a file must therefore ask while the
// file still exists.
bool VimraStorageState::isManagedLibraryPath(const QString& path) const {
    return isManagedPath(path, core_.state().libraryRoot());
}

bool VimraStorageState::isManagedTeamDocumentPath(const QString& path) const {
    return core_.state().teamDocuments().isManagedTeamDocumentPath(path);
}

// Joins the start-up notices and the latest storage notice into one text, separated by spaces.
// With nothing to tell it gives no value instead of an empty text.
std::optional<QString> VimraStorageState::storageNotice() const {
    QStringList notices = startupNotices_.values();
    if (storageNotice_) notices << *storageNotice_;
    if (notices.isEmpty()) return std::nullopt;
    return notices.join(QLatin1Char(' '));
}

// Keeps at most one notice per start-up step: a new one replaces the step's earlier text, and no
// value withdraws it, so a step that succeeds on a later run clears its own warning.
void VimraStorageState::setStartupNotice(StartupStep step, std::optional<QString> notice) {
    if (notice)
        startupNotices_.insert(step, *notice);
    else
        startupNotices_.remove(step);
}

// Cleans all accounts' vaults and puts the outcome in the storage notice. No value from the prune
// clears the notice that stood there before, whichever operation had set it.
QCoro::Task<void> VimraStorageState::pruneRecovery() {
    auto vault = recoveryRepository();
    auto pruning = pruneRecoveryVaults(recoveryFolder(), vault);
    // The reset flag is read after this wait and not before it, because a reset may begin while
    // the prune is running.
    const std::optional<QString> notice = co_await pruning;
    // While a reset must still finish, its notice is what the reset screen explains.
    if (localResetPending_) co_return;
    storageNotice_ = notice;
    core_.notifyChanged(Change::Storage);
}

// Skips the turn entirely when a reset is running or unfinished or a storage change holds the
// gate; nothing is queued for later, so the next try comes an hour on.
void VimraStorageState::storageMaintenanceTick() {
    if (localResetInProgress_ || localResetPending_ || storageBusy_) return;
    // Not awaited: the prune reports through the storage notice.
    pruneRecovery();
}

// Runs a first prune before the hourly timer starts, so the two do not overlap at start-up.
// Without a recovery folder there is nothing to prune, but the timer starts all the same, since a
// later capture may create the folder.
QCoro::Task<void> VimraStorageState::initialiseStorage() {
    if (isFolder(recoveryFolder())) {
        auto pruning = pruneRecovery();
        co_await pruning;
    }
    // Makes a repeated call harmless: the earlier timer is stopped and dropped before its pointer
    // is overwritten, so two timers are not left ticking.
    stopMaintenance();
    // The context object is the timer's parent and also the receiver of the connection, so both
    // end with the state even if `dispose` was not called.
    storageMaintenanceTimer_ = new QTimer(core_.context());
    storageMaintenanceTimer_->setInterval(kMaintenanceMilliseconds);
    QObject::connect(storageMaintenanceTimer_, &QTimer::timeout, core_.context(),
                     [this] { storageMaintenanceTick(); });
    storageMaintenanceTimer_->start();
}

// ---- Download list ------------------------------------------------------------------------

QCoro::Task<void> VimraStorageState::recordStorageDownload(QString path, QString name) {
    // The gate keeps this lambda in its own coroutine frame until the action ends, so the captured
    // copies stay valid across the waits. The same holds for the other changes below; they capture
    // by value because the references would have to outlive the caller's own frame otherwise.
    auto change = storageMutationQueue_.mutate([this, path, name]() -> QCoro::Task<void> {
        const QList<StorageDownload> previous = storageDownloads_;
        const StorageDownload record = makeDownloadRecord(path, name);
        storageDownloads_ = withDownloadRecord(previous, record);
        // The rollback refers to the local `previous`, which is sound because this coroutine waits
        // for the write before its frame can end. A failed write restores the old list and the
        // error leaves through the gate.
        auto written = core_.persistOrRollBack([&] { storageDownloads_ = previous; }, Change::Storage);
        co_await written;
        core_.notifyChanged(Change::Storage);
    });
    co_await change;
}

// ---- Local data reset ---------------------------------------------------------------------

QCoro::Task<void> VimraStorageState::resetLocalAccountData() {
    if (core_.state().assistantState().assistantBusy() || storageBusy_ || localResetInProgress_)
        throw StateError(kResetBusy);
    const QString owner = storageOwnerKey(core_.accountEmail());
    localResetInProgress_ = true;
    localResetPending_ = true;
    // Work that noted the old generation before a wait sees the difference afterwards and drops
    // its result instead of writing it into the cleared workspace.
    core_.raiseWorkspaceGeneration();
    core_.notifyChanged(Change::Storage);
    try {
        // Taken before any wait, while the account is still the one named by `owner`, so the vault
        // emptied at the end belongs to the same account as the rest of the work.
        auto vault = recoveryRepository();
        auto steps = resetSteps(owner, vault);
        co_await steps;
    } catch (const std::exception& error) {
        // The program's own errors carry their message as a QString; other exceptions offer just
        // the bytes of `what()`, read here as UTF-8.
        const auto* breltError = dynamic_cast<const BreltError*>(&error);
        storageNotice_ =
            resetFailureNotice(breltError ? breltError->message() : QString::fromUtf8(error.what()));
        // Just the in-progress flag falls. `localResetPending_` stays up, so the gate goes on
        // refusing changes and the prune leaves this notice alone until a retry succeeds.
        localResetInProgress_ = false;
        core_.notifyChanged(Change::Storage);
        throw;
    }
}

// Does the reset in an order that can be stopped and run again: let running work end, store the
// list of files, clear memory, replace what is saved, delete the files, empty the vault, and take
// the marks away last. An error at any stage leaves through `resetLocalAccountData`, which turns
// it into the notice.
QCoro::Task<void> VimraStorageState::resetSteps(QString owner,
                                                std::shared_ptr<StorageRecoveryRepository> vault) {
    // Calls the installed check, if there is one, with the number of the stage about to start. An
    // exception from it ends the reset at that point, just as a real failure there would.
    const auto step = [this](int number) {
        if (resetStepCheck_) resetStepCheck_(number);
    };
    step(5);
    core_.state().serviceClient().closeHttpClients();
    step(6);
    // Storage changes are drained before the writes because a change that is still running may
    // queue a write of its own. Changes still waiting for their turn find the reset flags set and
    // are refused, so the drain does not carry them out.
    auto draining = storageMutationQueue_.drain();
    co_await draining;
    auto writes = core_.persistDrained();
    co_await writes;
    step(7);
    // Polls for closed connections up to 100 times with 50 ms between, about 5 seconds in all, and
    // goes on as soon as the count is zero. If one is still open after that, the reset stops
    // before anything has been deleted.
    for (int round = 0; core_.state().serviceClient().httpClients() > 0 && round < 100; ++round) {
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(50));
        co_await pause;
    }
    if (core_.state().serviceClient().httpClients() > 0) throw StateError(kConnectionClosing);
    step(8);
    // A pause of zero length gives the event loop a turn, so work that the closing connections
    // have already posted can run before the account is checked.
    auto yielding = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await yielding;
    step(9);
    // The waits above give a sign-in or sign-out time to happen. Past this point the steps use the
    // current state's files and records, so they must belong to the account that asked for the
    // reset.
    if (storageOwnerKey(core_.accountEmail()) != owner) throw StateError(kAccountChanged);
    step(10);
    const QString library = core_.state().libraryRoot();
    // Behind a linked Library folder the files lie somewhere else, so the reset refuses before it
    // has collected or stored a single path.
    if (isLink(library)) throw FileSystemError(kLinkedLibrary, library);
    step(11);
    QStringList paths;
    // The list of files and the pending flag reach the file in one rewrite: a list stored
    // without its flag would outlive a stop and be taken for this or another account's
    // unfinished reset.
    std::vector<PreferenceStore::Entry> marks;
    if (const auto stored = core_.store()->getUtf8(PreferenceKeys::localResetManifest)) {
        // A resumed run must use the stored list. The earlier run may have cleared the Library and
        // the teams already, and collecting again would then find no paths and leave the files on
        // disk.
        const LocalResetManifest manifest = LocalResetManifest::fromJsonText(*stored);
        if (manifest.owner != owner) throw StateError(kOtherAccountManifest);
        paths = manifest.libraryPaths;
    } else {
        // Collected while the items and teams are still in memory; after `clearLocalData` below
        // there would be nothing left to collect from.
        const LocalResetManifest manifest{
            owner, collectResetPaths(core_.state().libraryItems(), core_.state().teams(), library,
                                     teamDocumentRoot())};
        marks.push_back({PreferenceKeys::localResetManifest, manifest.toJsonText()});
        paths = manifest.libraryPaths;
    }
    marks.push_back({PreferenceKeys::localResetPending, true});
    step(12);
    // From here on a stop is recoverable: the file list and the flag are stored before the first
    // thing is removed.
    auto marking = core_.store()->set(marks);
    co_await marking;
    step(13);
    // An offered undo would restore an entry from the vault, which this reset empties, so the
    // offer goes before the records do.
    core_.undo().discard();
    core_.state().assistantState().stopProgressTimer();
    step(14);
    // Empties the groups in memory first, because the profile and snapshot texts written below are
    // made from what the groups hold now.
    core_.clearLocalData();
    core_.notifyChanged(Change::All);
    // The conversations kept beside the snapshot go before the snapshot is replaced, so no
    // stop in between leaves them to be read over the cleared workspace.
    if (const QString conversations = conversation_store::pathBeside(core_.store()->filePath());
        existsAtAll(conversations))
        removeFile(conversations);

    step(15);
    // Written directly: the ordinary write refuses while a reset is under way.
    auto profileWrite =
        core_.store()->set({{PreferenceKeys::profile, utf8Of(core_.state().profile().toJson())}});
    co_await profileWrite;
    const QByteArray snapshot = QByteArray::fromStdString(core_.snapshotText());
    QByteArray protectedSnapshot;
    try {
        // The snapshot is protected before it is stored, and a failure to do so is reported as an
        // ordinary save failure that names the preference file. The old snapshot is still in place
        // then, and the marks let a retry continue.
        protectedSnapshot = workspaceDataProtection(*core_.store()).protect(QByteArrayView(snapshot));
    } catch (const BreltError&) {
        throw FileSystemError(saveFailureMessage(), core_.store()->filePath());
    }
    auto snapshotWrite = core_.store()->set({{PreferenceKeys::state, std::move(protectedSnapshot)}});
    co_await snapshotWrite;
    step(16);
    auto folderRemoval = core_.store()->remove(PreferenceKeys::libraryFolder);
    co_await folderRemoval;
    step(17);
    // Files go after the cleared snapshot is stored, so a stop in between cannot leave a saved
    // workspace whose records point to deleted files. Paths from the manifest are checked against
    // both managed folders again, since the list may come from an earlier run.
    deleteManagedResetFiles(paths, [this](const QString& path) {
        return isManagedLibraryPath(path) || isManagedTeamDocumentPath(path);
    });
    step(18);
    auto clearing = vault->clear();
    co_await clearing;
    step(19);
    storageNotice_.reset();
    startupNotices_.clear();
    step(20);
    // Both marks go in one write and as the last change on disk. A stop at any moment before this
    // leaves them in place, and the next run goes through the steps again with the stored list.
    auto unmarking = core_.store()->set({{PreferenceKeys::localResetManifest, std::monostate()},
                                         {PreferenceKeys::localResetPending, std::monostate()}});
    co_await unmarking;
    step(21);
    // The gate opens again only now, after the marks are gone from the file; lowering the flags
    // earlier would let a change start in a workspace that a restart would still reset.
    localResetPending_ = false;
    localResetInProgress_ = false;
    core_.notifyChanged(Change::Storage);
}

// ---- Library recovery and backups ------------------------------------------------------------

QCoro::Task<RecoveryEntry> VimraStorageState::captureLibraryItems(QList<LibraryItem> items, QString kind,
                                                                  QString label) {
    auto vault = recoveryRepository();
    auto capturing = vault->capture(kind, label, libraryRecoveryPayload(items), libraryRecoveryFiles(items));
    RecoveryEntry entry = co_await capturing;
    co_return entry;
}

// Deletes items together with everything below them, in the order vault copy, records, files. A
// failed capture leaves the Library untouched, and a failed write puts the records back while the
// files are still there.
QCoro::Task<void> VimraStorageState::deleteLibraryItemsWithRecovery(QSet<QString> ids) {
    auto change = storageMutationQueue_.mutate([this, ids]() -> QCoro::Task<void> {
        const QSet<QString> all = libraryIdsWithDescendants(ids, core_.state().libraryItems());
        QList<LibraryItem> removed;
        for (const LibraryItem& item : core_.state().libraryItems()) {
            // Shared items are left out even when they lie below a chosen folder. If nothing else
            // remains, the method ends without a recovery entry and without an undo offer.
            if (all.contains(item.id) && item.collection != u"shared") removed << item;
        }
        if (removed.isEmpty()) co_return;
        auto capturing =
            captureLibraryItems(removed, QStringLiteral("library-deleted"), libraryDeletionLabel(removed));
        const RecoveryEntry entry = co_await capturing;

        QSet<QString> removedIds;
        for (const LibraryItem& item : removed) removedIds.insert(item.id);
        // Read after the capture and not before it, so a rollback returns to the Library as it is
        // at the moment of removal and keeps what may have changed during the wait.
        const QList<LibraryItem> previous = core_.state().libraryItems();
        LibraryState& library = core_.state().libraryState();
        library.removeLibraryItems(removedIds);
        auto written = core_.persistOrRollBack([&] { library.replaceLibraryItems(previous); },
                                               Change::Library | Change::Storage);
        co_await written;
        // The remembered Library folder may itself be among the deleted items. Its setting is
        // dropped once the deletion is stored, so it does not name a folder that no longer exists.
        if (library.libraryFolder() && removedIds.contains(*library.libraryFolder())) {
            library.forgetLibraryFolder();
            auto forget = core_.store()->remove(PreferenceKeys::libraryFolder);
            co_await forget;
        }
        for (const LibraryItem& item : removed) {
            if (!item.path || item.path->isEmpty()) continue;
            bool stillListed = false;
            // Two items may share one file. If A and B both have the path "x/a.pdf" and only A is
            // deleted, B is still in the list here and the file stays. The paths are compared as
            // stored text.
            for (const LibraryItem& other : core_.state().libraryItems())
                stillListed = stillListed || other.path == item.path;
            // Files outside the managed Library were only pointed to by the item, so they stay
            // where they are; just the record goes.
            if (stillListed || !isManagedLibraryPath(*item.path)) continue;
            try {
                removeFile(*item.path);
            } catch (const std::exception&) {
                // A file that cannot be deleted does not undo the deletion: the records are
                // already stored without it and a copy is in the vault. The loop goes on with the
                // remaining files.
                storageNotice_ = kDeletedFileOpen;
            }
        }
        const QString entryId = entry.id;
        // The offer keeps the entry's id, not its contents, so an undo reads the vault again at
        // that time and fails if the entry has expired or been removed. The count covers items
        // found below the chosen ones too.
        core_.undo().offer(libraryUndoLabel(removed.size()),
                           [this, entryId] { return undoRecovery(entryId); });
        core_.notifyChanged(Change::Library | Change::Storage);
    });
    co_await change;
}

// Runs after the deletion's own turn has ended and takes a new turn through
// `restoreStorageRecovery`; called from inside a storage change it would not get one.
QCoro::Task<void> VimraStorageState::undoRecovery(QString id) {
    auto restoring = restoreStorageRecovery(id);
    co_await restoring;
}

// Captures the Library's own items, without the shared ones, as one entry. Nothing in the Library
// changes, so there is no snapshot write; the entry comes back through the same branch as a
// deletion.
QCoro::Task<void> VimraStorageState::createLocalLibraryBackup() {
    auto change = storageMutationQueue_.mutate([this]() -> QCoro::Task<void> {
        QList<LibraryItem> items;
        for (const LibraryItem& item : core_.state().libraryItems()) {
            if (item.collection != u"shared") items << item;
        }
        if (items.isEmpty()) throw StateError(kNothingToBackUp);
        auto capturing =
            captureLibraryItems(items, QStringLiteral("library-backup"), QStringLiteral("Library backup"));
        co_await capturing;
    });
    co_await change;
}

QCoro::Task<void> VimraStorageState::permanentlyDeleteRecovery(QStringList ids) {
    auto change = storageMutationQueue_.mutate([this, ids]() -> QCoro::Task<void> {
        QStringList distinct = ids;
        distinct.removeDuplicates();
        // Entries are removed one after another, with repeated ids dropped first so the second
        // removal of an id is not tried. An error stops the loop, and entries removed before it
        // stay removed.
        for (const QString& id : distinct) {
            auto vault = recoveryRepository();
            auto removing = vault->remove(id);
            co_await removing;
        }
    });
    co_await change;
}

// Reads an entry and restores it by its kind, giving the sentence to show the user. The whole work
// is one storage change, and no step here removes the entry from the vault.
QCoro::Task<QString> VimraStorageState::restoreStorageRecovery(QString id) {
    auto change = storageMutationQueue_.mutate([this, id]() -> QCoro::Task<QString> {
        const QString email = core_.accountEmail();
        const qint64 generation = core_.workspaceGeneration();
        auto vault = recoveryRepository();
        auto reading = vault->getAvailable(id);
        const RecoveryEntry entry = co_await reading;
        // The gate compared account and generation when the turn began; reading the manifest is
        // another wait, so they are compared again before anything is changed.
        if (core_.accountEmail() != email || core_.workspaceGeneration() != generation)
            throw StateError(kWorkspaceChanged);

        if (entry.kind == u"job-deleted" || entry.kind == u"template-deleted") {
            auto restoring = core_.state().recordRecovery().restoreWorkspaceRecord(entry);
            const QString sentence = co_await restoring;
            co_return sentence;
        }
        if (entry.kind == u"download-records") {
            const QList<StorageDownload> previous = storageDownloads_;
            // Records whose files are on the list already are left out, so restoring the same
            // entry twice does not list a file twice.
            storageDownloads_ = previous + downloadRecordsToRestore(entry.payload, previous);
            auto written = core_.persistOrRollBack([&] { storageDownloads_ = previous; }, Change::Storage);
            co_await written;
            core_.notifyChanged(Change::Storage);
            co_return QStringLiteral("Download records restored. External files were not changed.");
        }
        if (entry.kind == u"library-deleted" || entry.kind == u"library-version" ||
            entry.kind == u"library-backup") {
            auto restoring =
                restoreLibraryEntry(vault, entry, core_.state().libraryItems(), core_.state().libraryRoot());
            const LibraryRestoreResult result = co_await restoring;
            const QList<LibraryItem> previous = core_.state().libraryItems();
            LibraryState& library = core_.state().libraryState();
            library.addLibraryItems(result.items);
            // The files were copied into the Library before the records are stored. If the write
            // fails, the copies must go along with the records, or they would stay behind as files
            // that no item lists.
            auto written = core_.persistOrRollBack(
                [&] {
                    library.replaceLibraryItems(previous);
                    removeFilesQuietly(result.copiedFiles);
                },
                Change::Library | Change::Storage);
            co_await written;
            core_.notifyChanged(Change::Library | Change::Storage);
            co_return result.sentence;
        }
        throw StateError(kUnsupportedFormat);
    });
    const QString sentence = co_await change;
    co_return sentence;
}

// ---- Storage inventory and clean-up ----------------------------------------------------------

QCoro::Task<StorageInventory> VimraStorageState::readStorageInventory() {
    // The references after the Library's, whose are listed on the worker (first, as they
    // are registered first).
    QList<StorageReference> references;
    const auto addAttachments = [&references](const QList<AssistantChatMessage>& messages) {
        for (const AssistantChatMessage& message : messages) {
            for (const AssistantAttachment& attachment : message.attachments) {
                // An attachment has no id of its own, so one is put together: message "m1" with
                // "plan.pdf" gives "m1:plan.pdf". Neither a Library id nor a download id is set,
                // which keeps the file out of those lists.
                references.append({attachment.name, attachment.path, StorageSource::assistant,
                                   message.id + QLatin1Char(':') + attachment.name, std::nullopt,
                                   std::nullopt, attachment.sizeBytes});
            }
        }
    };
    addAttachments(core_.state().assistantState().assistantMessages());
    for (const AssistantConversation& conversation : core_.state().assistantState().assistantConversations())
        addAttachments(conversation.messages);
    for (const TeamSpace& team : core_.state().teams()) {
        for (const TeamFile& file : team.files) {
            if (file.isFolder()) continue;
            references.append({file.name, file.path, StorageSource::teams,
                               team.id + QLatin1Char(':') + file.id, std::nullopt, std::nullopt, file.size});
        }
    }
    for (const StorageDownload& record : storageDownloads_) {
        // A damaged size fails the whole inventory with a format error instead of showing a wrong
        // or missing number for that file.
        if (record.sizeUnreadable)
            throw FormatError(QStringLiteral("A download record holds a size that is not a number."));
        references.append({record.name.value_or(storageDownloadFallbackName()), record.path,
                           StorageSource::downloads, record.id, std::nullopt, record.id, record.size});
    }

    const QString library = core_.state().libraryRoot();
    const QString teamRoot = teamDocumentRoot();
    // The files are told apart from the Library's records and sorted on the worker too: at
    // 100,000 files either takes far longer than a frame.
    auto scanning = offThread([references = std::move(references), library, teamRoot,
                               items = core_.state().libraryItems()] {
        QList<StorageReference> all;
        all.reserve(items.size() + references.size());
        for (const LibraryItem& item : items) {
            if (item.isFolder()) continue;
            const bool shared = item.collection == u"shared";
            // A shared item is still listed as a Library source, but without a Library id, so the
            // file's `libraryIds` name just the user's own items.
            all.append({item.name, item.path, StorageSource::library, item.id,
                        shared ? std::nullopt : std::optional<QString>(item.id), std::nullopt, item.size});
        }
        all.append(references);
        StorageFileScan scan = scanStorageFiles(all, library, teamRoot);
        QSet<QString> libraryKeys;
        libraryKeys.reserve(items.size());
        for (const LibraryItem& item : items)
            if (item.path) libraryKeys.insert(storagePathKey(*item.path));
        markUnindexedStorageFiles(scan.files, libraryKeys);
        return scan;
    });
    StorageFileScan scan = co_await scanning;

    StorageInventory inventory;
    auto vault = recoveryRepository();
    // Listing also deletes expired entries and stale staging folders. It has to finish before
    // `warnings()` is read below, because those are the warnings of the latest listing.
    auto listing = vault->listAndPrune();
    inventory.recoveryEntries = co_await listing;
    inventory.notices = scan.notices + vault->warnings();
    if (const auto notice = storageNotice()) inventory.notices << *notice;
    // A warning may come both from this listing and from the notice an earlier prune left, so
    // equal texts are shown once.
    inventory.notices.removeDuplicates();
    inventory.files = std::move(scan.files);
    // The size of the snapshot as it is stored, so 0 before the preference file is open or while
    // it holds no snapshot.
    inventory.workspaceBytes = core_.store() ? core_.store()->utf8Size(PreferenceKeys::state).value_or(0) : 0;
    inventory.libraryRootPath = library;
    co_return inventory;
}

// Captures the chosen files as Library items and then deletes them. The check for files that have
// been listed meanwhile runs inside the turn, and one such path fails the whole call before
// anything is copied. The Library's records do not change, so nothing is written to the snapshot.
QCoro::Task<void> VimraStorageState::clearUnindexedLibraryFiles(QStringList paths) {
    auto change = storageMutationQueue_.mutate([this, paths]() -> QCoro::Task<void> {
        const QList<LibraryItem> items =
            unindexedLibraryItems(paths, core_.state().libraryItems(), core_.state().libraryRoot());
        if (items.isEmpty()) co_return;
        auto capturing =
            captureLibraryItems(items, QStringLiteral("library-deleted"),
                                countLabel(items.size(), QStringLiteral("unindexed Library file")));
        co_await capturing;
        // An error here goes to the caller and leaves the remaining files in place; the vault
        // entry already holds copies of all of them.
        for (const LibraryItem& item : items) removeFile(*item.path);
    });
    co_await change;
}

// Takes records off the download list without touching the files they name. Ids that match no
// record are ignored, and if none matches, no recovery entry is made.
QCoro::Task<void> VimraStorageState::removeStorageDownloadRecords(QStringList ids) {
    auto change = storageMutationQueue_.mutate([this, ids]() -> QCoro::Task<void> {
        boost::json::array removed;
        QList<StorageDownload> kept;
        for (const StorageDownload& record : storageDownloads_) {
            if (ids.contains(record.id))
                removed.push_back(record.toJson());
            else
                kept << record;
        }
        if (removed.empty()) co_return;
        auto vault = recoveryRepository();
        auto capturing = vault->capture(QStringLiteral("download-records"),
                                        downloadRecordsLabel(qsizetype(removed.size())),
                                        boost::json::object{{"records", removed}});
        co_await capturing;
        const QList<StorageDownload> previous = storageDownloads_;
        // `kept` was worked out before the capture's wait. It is still right here because
        // `recordStorageDownload` and `restoreStorageRecovery` change the list under the same gate
        // and cannot run in between.
        storageDownloads_ = kept;
        auto written = core_.persistOrRollBack([&] { storageDownloads_ = previous; }, Change::Storage);
        co_await written;
        core_.notifyChanged(Change::Storage);
    });
    co_await change;
}

// ---- Account-data export -----------------------------------------------------------------------

QCoro::Task<QString> VimraStorageState::exportAccountData(QString path) {
    makeFolders(QFileInfo(path).absolutePath());
    AccountDataExportSource source;
    const PellivaneState& state = core_.state();
    source.profile = state.profile();
    source.theme = state.settingsState().theme();
    source.accent = state.settingsState().accent();
    source.compact = state.settingsState().compact();
    source.reduceMotion = state.settingsState().reduceMotion();
    source.highContrast = state.settingsState().highContrast();
    source.textScale = state.settingsState().textScale();
    source.weekStartsOn = state.settingsState().weekStartsOn();
    source.defaultPrivacy = state.settingsState().defaultPrivacy();
    source.contactVisibility = state.settingsState().contactVisibility();
    source.contactVisibilityScopes = state.settingsState().contactVisibilityScopes();
    source.sessions = state.sessions();
    source.jobs = state.jobs();
    source.templates = state.templates();
    source.teams = state.teams();
    source.libraryItems = state.libraryItems();
    source.contacts = state.contactsState().contacts();
    for (auto it = state.contactsState().directMessages().cbegin();
         it != state.contactsState().directMessages().cend(); ++it)
        source.directMessages.append({it.key(), it.value()});
    source.assistantConversations = state.assistantState().assistantConversations();
    source.assistantMessages = state.assistantState().assistantMessages();
    source.assistantMemories = state.assistantState().assistantMemories();
    source.assistantCorrections = state.assistantState().assistantCorrections();
    source.storageDownloads = storedObjects(storageDownloads_);
    source.inbox = storedObjects(state.inboxState().inboxItems());
    source.inboxRequestHistory = storedObjects(state.inboxState().inboxRequestHistory());
    source.inboxSeenIds = state.inboxState().inboxSeenIds();
    source.automations = storedObjects(automations_);
    source.automationRuns = storedObjects(automationRuns_);
    source.incomingContactRequests = storedObjects(state.inboxState().incomingContactRequests());
    source.incomingTeamRequests = storedObjects(state.inboxState().incomingTeamRequests());
    source.networkRequestOutbox = storedObjects(state.inboxState().networkRequestOutbox());
    const QString written =
        writeAccountDataExport(path, buildAccountDataExport(source, RecordTime::nowUtc().toIso()));
    auto remembering = rememberCompletedExport(written, QStringLiteral("Brelt data export"));
    co_await remembering;
    co_return written;
}

// Puts the finished export on the download list. Every exception ends here, a refusal by the gate
// during a reset included, because the file is already written and the caller must still get its
// path; the user learns of it through the notice.
QCoro::Task<void> VimraStorageState::rememberCompletedExport(QString path, QString name) {
    try {
        auto recording = recordStorageDownload(path, name);
        co_await recording;
    } catch (...) {
        storageNotice_ = kExportNotRecorded;
        core_.notifyChanged(Change::Storage);
    }
}

// ---- The group ---------------------------------------------------------------------------------

VimraStorageState::VimraStorageState(StateCore& core)
    : StateGroup(core),
      storageMutationQueue_(StorageGate::Hooks{
          [this] { return core_.workspaceGeneration(); },
          [this] { return core_.accountEmail(); },
          [this] { return localResetInProgress_ || localResetPending_; },
          [this](bool busy) { storageBusy_ = busy; },
          [this] { core_.notifyChanged(Change::Storage); },
      }) {}

QCoro::Task<void> VimraStorageState::retryLocalReset() {
    try {
        co_await resetLocalAccountData();
    } catch (const std::exception&) {
        // The reset sets the storage notice and keeps itself pending; the screen shows that.
    }
}

// May be called at any time and repeatedly: without a timer it does nothing. `deleteLater` leaves
// the object alive until control is back in the event loop, so a call from within the timer's own
// signal is fine.
void VimraStorageState::stopMaintenance() {
    if (!storageMaintenanceTimer_) return;
    storageMaintenanceTimer_->stop();
    storageMaintenanceTimer_->deleteLater();
    storageMaintenanceTimer_ = nullptr;
}

void VimraStorageState::dispose() { stopMaintenance(); }

// Empties this group's lists in memory alone. The files, the stored snapshot, the vault and the
// notices are dealt with by `resetSteps`, which needs the flags and notices to survive this call.
void VimraStorageState::clearLocalData() {
    storageDownloads_.clear();
    automations_.clear();
    automationRuns_.clear();
}

void VimraStorageState::registerKeys(SnapshotKeys& keys) {
    keys.add(
        "storageDownloads",
        [this] {
            boost::json::array out;
            out.reserve(static_cast<std::size_t>(storageDownloads_.size()));
            for (const StorageDownload& record : storageDownloads_) out.emplace_back(record.toJson());
            return boost::json::value(std::move(out));
        },
        [this](const boost::json::object& s) {
            // Cleared first, so reading a snapshot replaces the list and does not add to it.
            storageDownloads_.clear();
            for (const boost::json::object& entry :
                 snapshot_read::objectEntriesLenient(s, "storageDownloads")) {
                // An entry that cannot be listed is passed over and the others still load. As the
                // writer above stores just what the list holds, such an entry is gone after the
                // next write.
                if (StorageDownload::listable(entry))
                    storageDownloads_.append(StorageDownload::fromJson(entry));
            }
        });
}
