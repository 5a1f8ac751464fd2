// The storage group of the central state: the gate's users, the download list, the
// recovery upkeep, the local data reset, Library recovery, the inventory and the export.

#include "state/app_state.h"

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

QString PellivaneState::recoveryFolder() const {
    return join(parentOf(libraryRoot()), QStringLiteral("Recovery"));
}

QString PellivaneState::teamDocumentRoot() const {
    return storageTeamDocumentRoot(libraryRoot(), profile_.email);
}

std::shared_ptr<StorageRecoveryRepository> PellivaneState::recoveryRepository() {
    const QString key = StorageRecoveryRepository::accountKey(profile_.email);
    if (recoveryRepository_ && recoveryRepositoryKey_ == key) return recoveryRepository_;
    recoveryRepositoryKey_ = key;
    recoveryRepository_ = std::make_shared<StorageRecoveryRepository>(join(recoveryFolder(), key));
    return recoveryRepository_;
}

bool PellivaneState::isManagedLibraryPath(const QString& path) const {
    return isManagedPath(path, libraryRoot());
}

bool PellivaneState::isManagedTeamDocumentPath(const QString& path) const {
    return isManagedPath(path, teamDocumentRoot());
}

QCoro::Task<void> PellivaneState::pruneRecovery() {
    auto vault = recoveryRepository();
    auto pruning = pruneRecoveryVaults(recoveryFolder(), vault);
    const std::optional<QString> notice = co_await pruning;
    // While a reset must still finish, its notice is what the reset screen explains.
    if (localResetPending_) co_return;
    storageNotice_ = notice;
    notifyStorageChanged();
}

void PellivaneState::storageMaintenanceTick() {
    if (localResetInProgress_ || localResetPending_ || storageBusy_) return;
    // Not awaited: the prune reports through the storage notice.
    pruneRecovery();
}

QCoro::Task<void> PellivaneState::initialiseStorage() {
    if (isFolder(recoveryFolder())) {
        auto pruning = pruneRecovery();
        co_await pruning;
    }
    if (storageMaintenanceTimer_) {
        storageMaintenanceTimer_->stop();
        storageMaintenanceTimer_->deleteLater();
        storageMaintenanceTimer_ = nullptr;
    }
    storageMaintenanceTimer_ = new QTimer(this);
    storageMaintenanceTimer_->setInterval(kMaintenanceMilliseconds);
    connect(storageMaintenanceTimer_, &QTimer::timeout, this, [this] { storageMaintenanceTick(); });
    storageMaintenanceTimer_->start();
}

QCoro::Task<void> PellivaneState::persistOrRollBack(std::function<void()> rollBack) {
    try {
        auto written = persist();
        co_await written;
    } catch (...) {
        rollBack();
        notifyStorageChanged();
        throw;
    }
}

// ---- Download list ------------------------------------------------------------------------

QCoro::Task<void> PellivaneState::recordStorageDownload(QString path, QString name) {
    auto change = storageMutation([this, path, name]() -> QCoro::Task<void> {
        const QList<boost::json::object> previous = storageDownloads_;
        const boost::json::object record = makeDownloadRecord(path, name);
        storageDownloads_ = withDownloadRecord(previous, record);
        auto written = persistOrRollBack([&] { storageDownloads_ = previous; });
        co_await written;
        notifyStorageChanged();
    });
    co_await change;
}

// ---- Local data reset ---------------------------------------------------------------------

QCoro::Task<void> PellivaneState::resetLocalAccountData() {
    if (assistantBusy_ || storageBusy_ || localResetInProgress_) throw StateError(kResetBusy);
    const QString owner = storageOwnerKey(profile_.email);
    localResetInProgress_ = true;
    localResetPending_ = true;
    ++workspaceGeneration_;
    notifyStorageChanged();
    try {
        auto vault = recoveryRepository();
        auto steps = resetSteps(owner, vault);
        co_await steps;
    } catch (const std::exception& error) {
        const auto* breltError = dynamic_cast<const BreltError*>(&error);
        storageNotice_ =
            resetFailureNotice(breltError ? breltError->message() : QString::fromUtf8(error.what()));
        localResetInProgress_ = false;
        notifyStorageChanged();
        throw;
    }
}

QCoro::Task<void> PellivaneState::resetSteps(QString owner,
                                             std::shared_ptr<StorageRecoveryRepository> vault) {
    const auto step = [this](int number) {
        if (resetStepCheck_) resetStepCheck_(number);
    };
    step(5);
    closeHttpClients();
    step(6);
    auto draining = storageMutationQueue_.drain();
    co_await draining;
    auto writes = persistDrained();
    co_await writes;
    step(7);
    for (int round = 0; httpClients() > 0 && round < 100; ++round) {
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(50));
        co_await pause;
    }
    if (httpClients() > 0) throw StateError(kConnectionClosing);
    step(8);
    auto yielding = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await yielding;
    step(9);
    if (storageOwnerKey(profile_.email) != owner) throw StateError(kAccountChanged);
    step(10);
    const QString library = libraryRoot();
    if (isLink(library)) throw FileSystemError(kLinkedLibrary, library);
    step(11);
    QStringList paths;
    if (const auto stored = store_->getUtf8(PreferenceKeys::localResetManifest)) {
        const LocalResetManifest manifest = LocalResetManifest::fromJsonText(*stored);
        if (manifest.owner != owner) throw StateError(kOtherAccountManifest);
        paths = manifest.libraryPaths;
    } else {
        const LocalResetManifest manifest{
            owner, collectResetPaths(libraryItems_, teams_, library, teamDocumentRoot())};
        auto writing = store_->set({{PreferenceKeys::localResetManifest, manifest.toJsonText()}});
        co_await writing;
        paths = manifest.libraryPaths;
    }
    step(12);
    auto pending = store_->setBool(PreferenceKeys::localResetPending, true);
    co_await pending;
    step(13);
    undoController_->discard();
    if (assistantProgressTimer_) {
        assistantProgressTimer_->stop();
        assistantProgressTimer_->deleteLater();
        assistantProgressTimer_ = nullptr;
    }
    step(14);
    sessions_.clear();
    jobs_.clear();
    templates_.clear();
    teams_.clear();
    contacts_.clear();
    libraryItems_.clear();
    storageDownloads_.clear();
    templateCategories_ = {QStringLiteral("General")};
    directMessages_.clear();
    openContactConversations_.clear();
    inboxItems_.clear();
    automations_.clear();
    automationRuns_.clear();
    incomingContactRequests_.clear();
    incomingTeamRequests_.clear();
    networkRequestOutbox_.clear();
    inboxRequestHistory_.clear();
    inboxSeenIds_.clear();
    inboxPendingReadReceipts_.clear();
    inboxError_.reset();
    inboxRefreshedAt_.reset();
    inboxLoading_ = false;
    networkRequestsNotice_.reset();
    busyInboxRequests_.clear();
    assistantMessages_.clear();
    assistantConversations_.clear();
    assistantCorrections_.clear();
    assistantMemories_.clear();
    selectedAssistantConversationId_.clear();
    selectedTeamIndex_ = 0;
    libraryFolder_.reset();
    readNotificationIds_.clear();
    assistantContext_ = LocalAssistantContext();
    assistantJobId_.reset();
    assistantSessionId_.reset();
    assistantPendingAction_.reset();
    assistantUndoJobs_.reset();
    assistantRedoJobs_.reset();
    assistantUndoSessions_.reset();
    assistantRedoSessions_.reset();
    assistantActionArguments_ = boost::json::object();
    assistantActionName_.reset();
    assistantChangeLabel_.reset();
    assistantReplyLabel_.clear();
    assistantRepliedWhileAway_ = false;
    networkProfileRegistered_ = false;
    assistantServiceStatus_ = QStringLiteral("offline");
    assistantModelId_.clear();
    assistantProgressStages_.clear();
    assistantProgressIndex_ = 0;
    workspaceSyncPaused_ = true;
    notifyStorageChanged();

    step(15);
    // Written directly: the ordinary write refuses while a reset is under way.
    auto profileWrite = store_->set({{PreferenceKeys::profile, utf8Of(profile_.toJson())}});
    co_await profileWrite;
    const QByteArray snapshot = utf8Of(workspaceSnapshot());
    QByteArray protectedSnapshot;
    try {
        protectedSnapshot = workspaceDataProtection(*store_).protect(QByteArrayView(snapshot));
    } catch (const BreltError&) {
        throw FileSystemError(saveFailureMessage(), store_->filePath());
    }
    auto snapshotWrite = store_->set({{PreferenceKeys::state, std::move(protectedSnapshot)}});
    co_await snapshotWrite;
    step(16);
    auto folderRemoval = store_->remove(PreferenceKeys::libraryFolder);
    co_await folderRemoval;
    step(17);
    deleteManagedResetFiles(paths, [this](const QString& path) {
        return isManagedLibraryPath(path) || isManagedTeamDocumentPath(path);
    });
    step(18);
    auto clearing = vault->clear();
    co_await clearing;
    step(19);
    storageNotice_.reset();
    step(20);
    auto manifestRemoval = store_->remove(PreferenceKeys::localResetManifest);
    co_await manifestRemoval;
    auto pendingRemoval = store_->remove(PreferenceKeys::localResetPending);
    co_await pendingRemoval;
    step(21);
    localResetPending_ = false;
    localResetInProgress_ = false;
    notifyStorageChanged();
}

// ---- Library recovery and backups ------------------------------------------------------------

QCoro::Task<RecoveryEntry> PellivaneState::captureLibraryItems(QList<LibraryItem> items, QString kind,
                                                               QString label) {
    auto vault = recoveryRepository();
    auto capturing = vault->capture(kind, label, libraryRecoveryPayload(items), libraryRecoveryFiles(items));
    RecoveryEntry entry = co_await capturing;
    co_return entry;
}

QCoro::Task<void> PellivaneState::deleteLibraryItemsWithRecovery(QSet<QString> ids) {
    auto change = storageMutation([this, ids]() -> QCoro::Task<void> {
        const QSet<QString> all = libraryIdsWithDescendants(ids, libraryItems_);
        QList<LibraryItem> removed;
        for (const LibraryItem& item : libraryItems_) {
            if (all.contains(item.id) && item.collection != u"shared") removed << item;
        }
        if (removed.isEmpty()) co_return;
        auto capturing =
            captureLibraryItems(removed, QStringLiteral("library-deleted"), libraryDeletionLabel(removed));
        const RecoveryEntry entry = co_await capturing;

        QSet<QString> removedIds;
        for (const LibraryItem& item : removed) removedIds.insert(item.id);
        const QList<LibraryItem> previous = libraryItems_;
        QList<LibraryItem> kept;
        for (const LibraryItem& item : previous) {
            if (!removedIds.contains(item.id)) kept << item;
        }
        libraryItems_ = kept;
        auto written = persistOrRollBack([&] { libraryItems_ = previous; });
        co_await written;
        if (libraryFolder_ && removedIds.contains(*libraryFolder_)) {
            libraryFolder_.reset();
            auto forget = store_->remove(PreferenceKeys::libraryFolder);
            co_await forget;
        }
        for (const LibraryItem& item : removed) {
            if (!item.path || item.path->isEmpty()) continue;
            bool stillListed = false;
            for (const LibraryItem& other : libraryItems_)
                stillListed = stillListed || other.path == item.path;
            if (stillListed || !isManagedLibraryPath(*item.path)) continue;
            try {
                removeFile(*item.path);
            } catch (const std::exception&) {
                storageNotice_ = kDeletedFileOpen;
            }
        }
        const QString entryId = entry.id;
        undoController_->offer(libraryUndoLabel(removed.size()),
                               [this, entryId] { return undoRecovery(entryId); });
        notifyStorageChanged();
    });
    co_await change;
}

QCoro::Task<void> PellivaneState::undoRecovery(QString id) {
    auto restoring = restoreStorageRecovery(id);
    co_await restoring;
}

QCoro::Task<void> PellivaneState::createLocalLibraryBackup() {
    auto change = storageMutation([this]() -> QCoro::Task<void> {
        QList<LibraryItem> items;
        for (const LibraryItem& item : libraryItems_) {
            if (item.collection != u"shared") items << item;
        }
        if (items.isEmpty()) throw StateError(kNothingToBackUp);
        auto capturing =
            captureLibraryItems(items, QStringLiteral("library-backup"), QStringLiteral("Library backup"));
        co_await capturing;
    });
    co_await change;
}

QCoro::Task<void> PellivaneState::permanentlyDeleteRecovery(QStringList ids) {
    auto change = storageMutation([this, ids]() -> QCoro::Task<void> {
        QStringList distinct = ids;
        distinct.removeDuplicates();
        for (const QString& id : distinct) {
            auto vault = recoveryRepository();
            auto removing = vault->remove(id);
            co_await removing;
        }
    });
    co_await change;
}

QCoro::Task<QString> PellivaneState::restoreStorageRecovery(QString id) {
    auto change = storageMutation([this, id]() -> QCoro::Task<QString> {
        const QString email = profile_.email;
        const qint64 generation = workspaceGeneration_;
        auto vault = recoveryRepository();
        auto reading = vault->getAvailable(id);
        const RecoveryEntry entry = co_await reading;
        if (profile_.email != email || workspaceGeneration_ != generation)
            throw StateError(kWorkspaceChanged);

        if (entry.kind == u"job-deleted" || entry.kind == u"template-deleted") {
            auto restoring = restoreWorkspaceRecord(entry);
            const QString sentence = co_await restoring;
            co_return sentence;
        }
        if (entry.kind == u"download-records") {
            const QList<boost::json::object> previous = storageDownloads_;
            storageDownloads_ = previous + downloadRecordsToRestore(entry.payload, previous);
            auto written = persistOrRollBack([&] { storageDownloads_ = previous; });
            co_await written;
            notifyStorageChanged();
            co_return QStringLiteral("Download records restored. External files were not changed.");
        }
        if (entry.kind == u"library-deleted" || entry.kind == u"library-version" ||
            entry.kind == u"library-backup") {
            auto restoring = restoreLibraryEntry(vault, entry, libraryItems_, libraryRoot());
            const LibraryRestoreResult result = co_await restoring;
            const QList<LibraryItem> previous = libraryItems_;
            libraryItems_ = previous + result.items;
            auto written = persistOrRollBack([&] {
                libraryItems_ = previous;
                removeFilesQuietly(result.copiedFiles);
            });
            co_await written;
            notifyStorageChanged();
            co_return result.sentence;
        }
        throw StateError(kUnsupportedFormat);
    });
    const QString sentence = co_await change;
    co_return sentence;
}

// ---- Storage inventory and clean-up ----------------------------------------------------------

QCoro::Task<StorageInventory> PellivaneState::readStorageInventory() {
    QList<StorageReference> references;
    for (const LibraryItem& item : libraryItems_) {
        if (item.isFolder()) continue;
        const bool shared = item.collection == u"shared";
        references.append({item.name, item.path, StorageSource::library, item.id,
                           shared ? std::nullopt : std::optional<QString>(item.id), std::nullopt, item.size});
    }
    const auto addAttachments = [&references](const QList<AssistantChatMessage>& messages) {
        for (const AssistantChatMessage& message : messages) {
            for (const AssistantAttachment& attachment : message.attachments) {
                references.append({attachment.name, attachment.path, StorageSource::assistant,
                                   message.id + QLatin1Char(':') + attachment.name, std::nullopt,
                                   std::nullopt, attachment.sizeBytes});
            }
        }
    };
    addAttachments(assistantMessages_);
    for (const AssistantConversation& conversation : assistantConversations_)
        addAttachments(conversation.messages);
    for (const TeamSpace& team : teams_) {
        for (const TeamFile& file : team.files) {
            if (file.isFolder()) continue;
            references.append({file.name, file.path, StorageSource::teams,
                               team.id + QLatin1Char(':') + file.id, std::nullopt, std::nullopt, file.size});
        }
    }
    for (const boost::json::object& record : storageDownloads_) {
        const auto* name = record.if_contains("name");
        const auto* path = record.if_contains("path");
        const auto* size = record.if_contains("size");
        const QString id = record.if_contains("id") ? json_read::textFormOf(record.at("id")) : QString();
        std::optional<qint64> bytes;
        if (size && !size->is_null()) {
            if (size->is_int64())
                bytes = size->as_int64();
            else if (size->is_uint64())
                bytes = static_cast<qint64>(size->as_uint64());
            else if (size->is_double())
                bytes = static_cast<qint64>(size->as_double());
            else
                throw FormatError(QStringLiteral("A download record holds a size that is not a number."));
        }
        references.append(
            {name && !name->is_null() ? json_read::textFormOf(*name) : storageDownloadFallbackName(),
             path && !path->is_null() ? std::optional<QString>(json_read::textFormOf(*path)) : std::nullopt,
             StorageSource::downloads, id, std::nullopt, id, bytes});
    }

    const QString library = libraryRoot();
    const QString teamRoot = teamDocumentRoot();
    auto scanning = offThread(
        [references, library, teamRoot] { return scanStorageFiles(references, library, teamRoot); });
    StorageFileScan scan = co_await scanning;
    QSet<QString> libraryKeys;
    for (const LibraryItem& item : libraryItems_) {
        if (item.path) libraryKeys.insert(storagePathKey(*item.path));
    }
    markUnindexedStorageFiles(scan.files, libraryKeys);

    StorageInventory inventory;
    auto vault = recoveryRepository();
    auto listing = vault->listAndPrune();
    inventory.recoveryEntries = co_await listing;
    inventory.notices = scan.notices + vault->warnings();
    if (storageNotice_) inventory.notices << *storageNotice_;
    inventory.notices.removeDuplicates();
    inventory.files = scan.files;
    inventory.workspaceBytes =
        store_ ? store_->getUtf8(PreferenceKeys::state).value_or(QByteArray()).size() : 0;
    inventory.libraryRootPath = library;
    co_return inventory;
}

QCoro::Task<void> PellivaneState::clearUnindexedLibraryFiles(QStringList paths) {
    auto change = storageMutation([this, paths]() -> QCoro::Task<void> {
        const QList<LibraryItem> items = unindexedLibraryItems(paths, libraryItems_, libraryRoot());
        if (items.isEmpty()) co_return;
        auto capturing = captureLibraryItems(items, QStringLiteral("library-deleted"),
                                             QStringLiteral("%1 unindexed Library files").arg(items.size()));
        co_await capturing;
        for (const LibraryItem& item : items) removeFile(*item.path);
    });
    co_await change;
}

QCoro::Task<void> PellivaneState::removeStorageDownloadRecords(QStringList ids) {
    auto change = storageMutation([this, ids]() -> QCoro::Task<void> {
        boost::json::array removed;
        QList<boost::json::object> kept;
        for (const boost::json::object& record : storageDownloads_) {
            const auto* id = record.if_contains("id");
            if (id && ids.contains(json_read::textFormOf(*id)))
                removed.push_back(record);
            else
                kept << record;
        }
        if (removed.empty()) co_return;
        auto vault = recoveryRepository();
        auto capturing = vault->capture(QStringLiteral("download-records"),
                                        downloadRecordsLabel(qsizetype(removed.size())),
                                        boost::json::object{{"records", removed}});
        co_await capturing;
        const QList<boost::json::object> previous = storageDownloads_;
        storageDownloads_ = kept;
        auto written = persistOrRollBack([&] { storageDownloads_ = previous; });
        co_await written;
        notifyStorageChanged();
    });
    co_await change;
}

// ---- Account-data export -----------------------------------------------------------------------

QCoro::Task<QString> PellivaneState::exportAccountData(QString path) {
    makeFolders(QFileInfo(path).absolutePath());
    AccountDataExportSource source;
    source.profile = profile_;
    source.theme = theme_;
    source.accent = accent_;
    source.compact = compact_;
    source.reduceMotion = reduceMotion_;
    source.highContrast = highContrast_;
    source.textScale = textScale_;
    source.weekStartsOn = weekStartsOn_;
    source.defaultPrivacy = defaultPrivacy_;
    source.contactVisibility = contactVisibility_;
    source.contactVisibilityScopes = contactVisibilityScopes_;
    source.sessions = sessions_;
    source.jobs = jobs_;
    source.templates = templates_;
    source.teams = teams_;
    source.libraryItems = libraryItems_;
    source.contacts = contacts_;
    for (auto it = directMessages_.cbegin(); it != directMessages_.cend(); ++it)
        source.directMessages.append({it.key(), it.value()});
    source.assistantConversations = assistantConversations_;
    source.assistantMessages = assistantMessages_;
    source.assistantMemories = assistantMemories_;
    source.assistantCorrections = assistantCorrections_;
    source.storageDownloads = storageDownloads_;
    source.inbox = inboxItems_;
    source.inboxRequestHistory = inboxRequestHistory_;
    source.inboxSeenIds = inboxSeenIds_;
    source.automations = automations_;
    source.automationRuns = automationRuns_;
    source.incomingContactRequests = incomingContactRequests_;
    source.incomingTeamRequests = incomingTeamRequests_;
    source.networkRequestOutbox = networkRequestOutbox_;
    const QString written =
        writeAccountDataExport(path, buildAccountDataExport(source, RecordTime::nowUtc().toIso()));
    auto remembering = rememberCompletedExport(written, QStringLiteral("Brelt data export"));
    co_await remembering;
    co_return written;
}

QCoro::Task<void> PellivaneState::rememberCompletedExport(QString path, QString name) {
    try {
        auto recording = recordStorageDownload(path, name);
        co_await recording;
    } catch (...) {
        storageNotice_ = kExportNotRecorded;
        notifyStorageChanged();
    }
}
