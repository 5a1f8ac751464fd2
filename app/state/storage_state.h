#pragma once

// VimraStorageState: storage safety. The one gate for changes to managed files, the list of
// files saved outside managed storage, the recovery vault and its hourly upkeep, the local
// data reset, Library recovery and backups, the storage inventory and the account-data
// export.

#include "records/models.h"
#include "state/storage_gate.h"
#include "state/storage_inventory.h"
#include "state/storage_repository.h"
#include "state/state_core.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <boost/json/object.hpp>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

class VimraStorageState : public StateGroup {
public:
    explicit VimraStorageState(StateCore& core);

    const QList<StorageDownload>& storageDownloads() const { return storageDownloads_; }
    // What start-up found, in start-up's order, then the latest notice of an operation.
    std::optional<QString> storageNotice() const;
    bool storageBusy() const { return storageBusy_; }
    bool localResetInProgress() const { return localResetInProgress_; }
    bool localResetPending() const { return localResetPending_; }
    const QList<AutomationRecord>& automations() const { return automations_; }
    const QList<AutomationRun>& automationRuns() const { return automationRuns_; }

    // Start-up: the flag as stored, and the notice to show; nobody is told.
    void setLocalResetPending(bool pending) { localResetPending_ = pending; }
    void setStorageNotice(std::optional<QString> notice) { storageNotice_ = std::move(notice); }
    // Shows a storage problem another group met (a write that failed, a file left behind)
    // and announces it.
    void showStorageNotice(const QString& sentence) {
        storageNotice_ = sentence;
        core_.notifyChanged(Change::Storage);
    }
    // What a start-up step found about the stored data. These stay until a reset replaces
    // the stored data, so that a later step (the vault prune, an operation's notice) never
    // hides where a copy of unreadable data went or that nothing is being saved.
    enum class StartupStep { PreferenceFile, Profile, Snapshot, Conversations, FirstWrite };
    void setStartupNotice(StartupStep step, std::optional<QString> notice);

    StorageGate& gate() { return storageMutationQueue_; }

    // The recovery vault of the signed-in account: one object per account key, reused while
    // the key stays the same, so its operations queue on one chain. Nothing is created here.
    std::shared_ptr<StorageRecoveryRepository> recoveryRepository();
    // Remembers a file saved outside managed storage, replacing an earlier record of the same
    // file; one storage change.
    QCoro::Task<void> recordStorageDownload(QString path, QString name);
    // The same for a finished export: a failed record leaves the file and sets the notice.
    QCoro::Task<void> rememberCompletedExport(QString path, QString name);
    // Removes this account's workspace, its managed files and its recovery vault from the
    // device; resumable after a crash at any step. The account and the settings stay.
    QCoro::Task<void> resetLocalAccountData();
    // The reset screen's retry (and the Data & Storage page's reset): runs the local data
    // reset and reports how it ended only through the flags and the storage notice.
    QCoro::Task<void> retryLocalReset();
    // A regular file (not a link) whose real location lies inside the Library folder.
    bool isManagedLibraryPath(const QString& path) const;
    // Captures Library items with copies of their files; runs inside the caller's change.
    QCoro::Task<RecoveryEntry> captureLibraryItems(QList<LibraryItem> items, QString kind, QString label);
    QCoro::Task<void> deleteLibraryItemsWithRecovery(QSet<QString> ids);
    // Restores one entry of any kind; returns the sentence for the user.
    QCoro::Task<QString> restoreStorageRecovery(QString id);
    QCoro::Task<void> permanentlyDeleteRecovery(QStringList ids);
    QCoro::Task<void> createLocalLibraryBackup();
    QCoro::Task<StorageInventory> readStorageInventory();
    QCoro::Task<void> clearUnindexedLibraryFiles(QStringList paths);
    QCoro::Task<void> removeStorageDownloadRecords(QStringList ids);
    // Writes the redacted account-data export to `path`; returns the written file.
    QCoro::Task<QString> exportAccountData(QString path);

    // Start-up: prunes the vault once and starts the hourly upkeep.
    QCoro::Task<void> initialiseStorage();
    // Restores the vault entry `id` for the undo offer of a delete.
    QCoro::Task<void> undoRecovery(QString id);
    // One tick of the hourly upkeep: prunes unless a reset or a storage change is under way.
    void storageMaintenanceTick();
    // Called with each step number of a reset as it begins; lets tests stop a reset at any
    // step, as a crash would. Unset in the application.
    void setResetStepCheck(std::function<void(int)> check) { resetStepCheck_ = std::move(check); }

    void registerKeys(SnapshotKeys& keys) override;
    void clearLocalData() override;
    void dispose() override;

private:
    friend struct StateSeed;  // tests: memory-only flags
    QCoro::Task<void> pruneRecovery();
    QCoro::Task<void> resetSteps(QString owner, std::shared_ptr<StorageRecoveryRepository> vault);
    QString recoveryFolder() const;
    QString teamDocumentRoot() const;
    bool isManagedTeamDocumentPath(const QString& path) const;
    void stopMaintenance();

    StorageGate storageMutationQueue_;
    std::shared_ptr<StorageRecoveryRepository> recoveryRepository_;
    QString recoveryRepositoryKey_;
    QTimer* storageMaintenanceTimer_ = nullptr;
    QList<StorageDownload> storageDownloads_;
    std::optional<QString> storageNotice_;
    QMap<StartupStep, QString> startupNotices_;
    bool storageBusy_ = false;
    bool localResetInProgress_ = false;
    bool localResetPending_ = false;
    // Nothing ever adds to these; the account-data export writes them.
    QList<AutomationRecord> automations_;
    QList<AutomationRun> automationRuns_;
    std::function<void(int)> resetStepCheck_;
};
