#pragma once

// The one application state: it owns the workspace's groups and emits `changed()` after
// every change, with `areasChanged()` first saying what the change touched.
//
// Each group lives in its subsystem's folder and owns its fields, its operations and its
// snapshot keys (app/jobs/jobs_state.h, app/state/storage_state.h, ...). The state holds the
// shared machinery every group reaches through `StateCore` (state/state_core.h): the
// workspace generation, the snapshot write with its ordered key table
// (state/snapshot_keys.h), the storage gate, the undo offer and the change announcement.
// Adding a group takes its class, its member and accessor here (the member's place among the
// groups sets the order groups are set up, cleared and disposed in: a group joins the list of
// groups as it is built), and its keys' rows in the table.
//
// The getters and QML properties here are one-line forwarders to the groups, kept so that
// screens and QML read the workspace by one name; operations are called on their group
// (`state.storage().recoveryRepository()`), except the few that screens address on the state
// itself. Screens never assign fields.
//
// Everything runs on the UI thread. Work that waits returns QCoro::Task; work that must not
// interleave goes through a serial chain (core/serial_queue.h). After every wait an
// operation compares the workspace generation it noted before with `workspaceGeneration()`
// and drops its result when it changed.

#include "assistant/assistant_state.h"
#include "contacts/contacts_state.h"
#include "inbox/inbox_entries.h"
#include "inbox/inbox_state.h"
#include "jobs/jobs_state.h"
#include "library/library_state.h"
#include "platform/preference_file.h"
#include "records/models.h"
#include "schedule/schedule_state.h"
#include "service/account_session.h"
#include "service/personal_identity.h"
#include "service/service_client.h"
#include "settings/settings_state.h"
#include "shell/notifications/notification_read_marks.h"
#include "state/change_areas.h"
#include "core/serial_queue.h"
#include "state/snapshot_keys.h"
#include "state/state_core.h"
#include "state/storage_state.h"
#include "state/undo_controller.h"
#include "state/workspace_record_recovery_state.h"
#include "teams/team_document_state.h"
#include "teams/teams_state.h"
#include "training/training_state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <string>

// The preference keys of the central state.
namespace PreferenceKeys {
inline const QString profile = QStringLiteral("pellivane.profile");
inline const QString state = QStringLiteral("pellivane.state");
inline const QString localResetPending = QStringLiteral("pellivane.localResetPending");
inline const QString localResetManifest = QStringLiteral("pellivane.localResetManifest");
inline const QString libraryFolder = QStringLiteral("pellivane.libraryFolder");
inline const QString accountSession = QStringLiteral("pellivane.accountSession");
inline const QString authenticated = QStringLiteral("pellivane.authenticated");
}  // namespace PreferenceKeys

class PellivaneState : public QObject, private StateCore {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The workspace state is created by the application.")

    Q_PROPERTY(UndoController* undoController READ undoController CONSTANT)
    Q_PROPERTY(bool initialised READ initialised NOTIFY changed)
    Q_PROPERTY(bool authenticated READ authenticated NOTIFY changed)
    Q_PROPERTY(QString serviceBaseUrl READ serviceBaseUrl NOTIFY changed)
    Q_PROPERTY(QString profileName READ profileName NOTIFY changed)
    Q_PROPERTY(QString profileEmail READ profileEmail NOTIFY changed)
    Q_PROPERTY(QString storageNotice READ storageNoticeText NOTIFY changed)
    Q_PROPERTY(bool storageBusy READ storageBusy NOTIFY changed)
    Q_PROPERTY(bool localResetInProgress READ localResetInProgress NOTIFY changed)
    Q_PROPERTY(bool localResetPending READ localResetPending NOTIFY changed)
    Q_PROPERTY(int selectedTeamIndex READ selectedTeamIndex NOTIFY changed)
    Q_PROPERTY(QString personalCode READ personalCode NOTIFY changed)
    Q_PROPERTY(bool workspaceSyncPaused READ workspaceSyncPaused NOTIFY changed)
    Q_PROPERTY(AssistantState* assistant READ assistantObject CONSTANT)
    Q_PROPERTY(SettingsState* settings READ settingsObject CONSTANT)

public:
    static inline const QString& kLocalProfileEmail = AccountSession::kLocalProfileEmail;
    static inline const QString& kLocalProfileName = AccountSession::kLocalProfileName;
    static AccountProfile localProfile() { return AccountSession::localProfile(); }

    // Sets every field to its default; touches no file.
    PellivaneState();
    // A state whose online requests go to `serviceBaseUrl` (trailing slashes dropped); the
    // address is fixed for the state's life. Plain http is used only for this computer.
    explicit PellivaneState(const QString& serviceBaseUrl);
    // The same, keeping its files under `dataFolder` instead of the user's application-data
    // folder; also fixed for the state's life (two accounts side by side in one process).
    PellivaneState(const QString& serviceBaseUrl, const QString& dataFolder);
    ~PellivaneState() override;

    // ---- Start-up and life cycle -----------------------------------------------------------

    // Opens the preference file, loads and migrates the workspace, finishes an interrupted
    // reset, restores the account session and starts the storage upkeep. Once only: a second
    // call fails with a StateError.
    QCoro::Task<void> initialise();
    // Ends the state: later writes and late replies land nowhere, timers and open connections
    // stop, and listeners are released.
    void dispose();
    // Refuses with a StateError while the state is not initialised or a local reset is
    // pending or running; editors call it before a save they wait for.
    void checkEditorStorage() const;
    // The managed Library folder: the application-data folder followed by
    // "Haldrum Assurance/Trusko/Library". Not created here.
    QString libraryRoot() const;
    // The application-data folder this state keeps its files under.
    QString applicationData() const;
    // The generation of the workspace: raised by a local reset and by disposal.
    qint64 workspaceGeneration() const override { return workspaceGeneration_; }
    bool initialised() const { return initialised_; }
    UndoController* undoController() const { return undoController_; }

    // Announces a change of `areas` (areasChanged, then changed); silent once disposed.
    void notifyChanged(Change::Areas areas) override;
    void notifyJobsChanged(Change::Areas areas, QStringList jobIds) override;
    // While `areasChanged` is being emitted: the only jobs the change touched, or null when
    // it did not name them and any job may have changed.
    const QStringList* changedJobIds() const { return changedJobIds_ ? &*changedJobIds_ : nullptr; }

    // ---- The groups ------------------------------------------------------------------------

    VimraStorageState& storage() { return *storage_; }
    const VimraStorageState& storage() const { return *storage_; }
    VimraWorkspaceRecordRecovery& recordRecovery() { return *recordRecovery_; }
    AccountSession& account() { return *account_; }
    const AccountSession& account() const { return *account_; }
    PersonalIdentity& identity() { return *identity_; }
    const PersonalIdentity& identity() const { return *identity_; }
    ServiceClient& serviceClient() { return *serviceClient_; }
    const ServiceClient& serviceClient() const { return *serviceClient_; }
    SettingsState& settingsState() { return *settings_; }
    const SettingsState& settingsState() const { return *settings_; }
    SettingsState* settingsObject() const { return settings_.get(); }
    NotificationReadMarks& readMarks() { return *readMarks_; }
    const NotificationReadMarks& readMarks() const { return *readMarks_; }
    ScheduleState& scheduleState() { return *schedule_; }
    const ScheduleState& scheduleState() const { return *schedule_; }
    JobsState& jobsState() { return *jobs_; }
    const JobsState& jobsState() const { return *jobs_; }
    TeamsState& teamsState() { return *teams_; }
    const TeamsState& teamsState() const { return *teams_; }
    LibraryState& libraryState() { return *library_; }
    const LibraryState& libraryState() const { return *library_; }
    ContactsState& contactsState() { return *contacts_; }
    const ContactsState& contactsState() const { return *contacts_; }
    VimraInboxState& inboxState() { return *inbox_; }
    const VimraInboxState& inboxState() const { return *inbox_; }
    AssistantState& assistantState() { return *assistant_; }
    const AssistantState& assistantState() const { return *assistant_; }
    AssistantState* assistantObject() const { return assistant_.get(); }
    TrainingState& trainingState() { return *training_; }
    TeamDocumentState& teamDocuments() { return *teamDocuments_; }
    const TeamDocumentState& teamDocuments() const { return *teamDocuments_; }

    // ---- Reading the workspace (forwarders to the groups) ----------------------------------

    const QMap<QString, QString>& teamSyncErrors() const { return teams_->teamSyncErrors(); }
    const QString& serviceBaseUrl() const { return serviceClient_->serviceBaseUrl(); }
    const QString& sessionToken() const { return account_->sessionToken(); }
    const QList<StorageDownload>& storageDownloads() const { return storage_->storageDownloads(); }
    std::optional<QString> storageNotice() const { return storage_->storageNotice(); }
    QString storageNoticeText() const { return storage_->storageNotice().value_or(QString()); }
    bool storageBusy() const { return storage_->storageBusy(); }
    bool localResetInProgress() const { return storage_->localResetInProgress(); }
    bool localResetPending() const { return storage_->localResetPending(); }
    bool authenticated() const { return account_->authenticated(); }
    const AccountProfile& profile() const { return account_->profile(); }
    QString profileName() const { return account_->profile().name; }
    QString profileEmail() const { return account_->profile().email; }
    const QStringList& readNotificationIds() const { return readMarks_->readNotificationIds(); }
    int selectedTeamIndex() const { return teams_->selectedTeamIndex(); }
    const QList<ScheduleBlock>& sessions() const { return schedule_->sessions(); }
    const QList<JobItem>& jobs() const { return jobs_->jobs(); }
    const QList<JobTemplate>& templates() const { return jobs_->templates(); }
    const QStringList& templateCategories() const { return jobs_->templateCategories(); }
    const QStringList& templateFavouriteIds() const { return jobs_->templateFavouriteIds(); }
    const QList<TeamSpace>& teams() const { return teams_->teams(); }
    const QList<LibraryItem>& libraryItems() const { return library_->libraryItems(); }
    const std::optional<QString>& libraryFolder() const { return library_->libraryFolder(); }
    const QString& personalCode() const { return identity_->personalCode(); }
    const QString& personalCodeToken() const { return identity_->personalCodeToken(); }
    const QString& previousPersonalCodeToken() const { return identity_->previousPersonalCodeToken(); }
    bool workspaceSyncPaused() const { return account_->workspaceSyncPaused(); }
    const QList<AutomationRecord>& automations() const { return storage_->automations(); }
    const QList<AutomationRun>& automationRuns() const { return storage_->automationRuns(); }
    int teamChangeRevision() const { return teams_->teamChangeRevision(); }
    int teamWritesInFlight() const { return teams_->teamWritesInFlight(); }

    // ---- Operations that screens address on the state itself (forwarders) ------------------

    QCoro::Task<void> retryLocalReset() { return storage_->retryLocalReset(); }
    // Jobs and templates add evidence files and attachments through the Library.
    QCoro::Task<LibraryItem> importLibraryFile(QString sourcePath, QString name,
                                               std::optional<QString> parentId = std::nullopt) {
        return library_->importLibraryFile(std::move(sourcePath), std::move(name), std::move(parentId));
    }
    // A file for a team's documents, at the top of its tree (a job's evidence for a team job).
    QCoro::Task<void> uploadTeamFile(QString teamId, QString name, QString sourcePath) {
        return teamDocuments_->uploadTeamFile(std::move(teamId), std::move(name), std::move(sourcePath));
    }
    QCoro::Task<void> recordStorageDownload(QString path, QString name) {
        return storage_->recordStorageDownload(std::move(path), std::move(name));
    }
    // Operations that screens of other subsystems call; app_state_hooks.cpp holds a one-line
    // stand-in for each until its subsystem defines it.
    // Selects the team at a position, clamped to the list (0 without teams); nothing is stored.
    Q_INVOKABLE void selectTeam(int position);
    std::optional<TeamSpace> selectedTeam() const;
    // One assistant turn for a question; the caller does not wait for it.
    Q_INVOKABLE void sendAssistant(const QString& question);
    // Shared-job paths of the job operations, defined by the contacts core.
    QCoro::Task<void> saveSharedJobRemote(JobItem job);
    QCoro::Task<void> syncSharedJobs();
    // ---- Settings (app/settings/) -------------------------------------------------------------
    // Stores the profile (its account name and e-mail kept), the visibility flags and a copy
    // of the scopes in one write, then republishes the contact profile. A display name that
    // is not empty must have 2 to 80 characters after trimming (FormatError otherwise).
    QCoro::Task<void> saveProfileAndPrivacy(AccountProfile profile, ContactVisibility visibility,
                                            OrderedTextMap scopes);
    // Copies a chosen image into the profile folder as "profile.<type>" and makes it the
    // profile's photo; returns the copy's path. FileSystemError when it is gone or no image.
    QCoro::Task<QString> importProfilePhoto(QString path);
    // The folder that holds the profile photo's managed copy.
    QString profilePhotoFolder() const;
    Q_INVOKABLE void markNotificationRead(const QString& id) { readMarks_->markNotificationsRead({id}); }
    Q_INVOKABLE void markNotificationsRead(const QStringList& ids) { readMarks_->markNotificationsRead(ids); }

signals:
    // After every change of any field.
    void changed();
    // Before `changed()`, what the change touched.
    void areasChanged(Change::Areas areas);

private:
    friend struct StateSeed;  // tests/support/state_seed.h: seeds through the decoder

    // ---- StateCore -------------------------------------------------------------------------
    StateCore& core() { return *this; }
    PellivaneState& state() override { return *this; }
    const PellivaneState& state() const override { return *this; }
    void raiseWorkspaceGeneration() override { ++workspaceGeneration_; }
    QString accountEmail() const override { return account_->profile().email; }
    bool resetBlocksWrites() const override {
        return storage_->localResetInProgress() || storage_->localResetPending();
    }
    // Queues a write of the profile and the whole workspace snapshot; the returned task
    // completes when a write holding this call's state is on disk, or was skipped (reset
    // pending or running, generation changed). Fails with a FileSystemError carrying the
    // save-failure sentence when the write fails. Never waits before returning.
    QCoro::Task<void> persist() override;
    QCoro::Task<void> persistDrained() override { return persistQueue_.drained(); }
    PreferenceStore* store() override { return store_ ? &*store_ : nullptr; }
    StorageGate& storageGate() override { return storage_->gate(); }
    UndoController& undo() override { return *undoController_; }
    bool disposed() const override { return disposed_; }
    QObject* context() override { return this; }
    std::string snapshotText() const override { return snapshotKeys_.text(); }
    void clearLocalData() override;
    void adoptGroup(StateGroup& group, GroupKey) override { groups_.append(&group); }

    // ---- Persistence and start-up ----------------------------------------------------------

    struct PersistTicket {
        qint64 generation = 0;
    };
    QCoro::Task<void> writeWorkspace(PersistTicket ticket);
    // The whole snapshot as an object, in the table's order.
    boost::json::object workspaceSnapshot() const { return snapshotKeys_.object(); }
    void prepareFreshWorkspace();
    bool migrateLegacyDemoIdentity();
    void tagLegacyOwnMessages();
    // A stored text that could not be read: the profile or the workspace snapshot.
    struct UnreadableText {
        VimraStorageState::StartupStep step;
        QByteArray text;
    };
    // Keeps a copy of each text still waiting for one and says where it went; false while
    // one is left without a copy.
    bool keepUnreadableTexts();
    // Says in the storage notice whether the unreadable preference file was copied aside.
    void notePreferenceFileCopy();
    // Sets an unreadable conversation store aside and says so in the storage notice.
    void keepUnreadableConversations();
    struct StoredWorkspaceText;
    // Parses the stored workspace's plain text and decodes the keys that may be decoded away
    // from the UI thread (any thread; a text that cannot be parsed throws).
    static void decodeStoredWorkspace(StoredWorkspaceText& stored, std::string_view plain,
                                      const SnapshotDecoders& decoders);
    // Hands the decoded workspace to the groups (UI thread); an unreadable one throws the
    // reader's FormatError, leaving the keys read before the failing one as read.
    void adoptStoredWorkspace(StoredWorkspaceText& stored);
    // Both steps on this thread, as start-up reads a stored workspace (tests, fuzzing).
    void readStoredWorkspaceNow(std::string_view plain);

    // ---- Fields ----------------------------------------------------------------------------

    UndoController* undoController_;
    QString dataFolder_;
    std::optional<PreferenceStore> store_;
    qint64 workspaceGeneration_ = 0;
    CoalescingRunner<PersistTicket> persistQueue_;
    bool disposed_ = false;
    std::optional<QStringList> changedJobIds_;
    bool initialised_ = false;
    // Unreadable stored texts of which no copy could be kept yet. While one is left, no
    // write of the workspace may replace it, so every such write is held back.
    QList<UnreadableText> unkeptTexts_;
    std::shared_ptr<const WrittenWorkspace> lastWritten_;
    // The workspace as start-up read it from the file and the count of writes then: encoded
    // beside the first frames, it stands for the file while no write has started since.
    struct LoadedWorkspace {
        std::shared_ptr<SnapshotCapture> capture;
        std::shared_ptr<WrittenWorkspace> written;
        int runs = 0;
    };
    // True while start-up reads the stored workspace on a worker thread.
    bool loading_ = false;

    // Every group, in the order they are built, set up, cleared and disposed; declared before
    // the groups, which join it as they are built.
    QList<StateGroup*> groups_;
    std::unique_ptr<VimraStorageState> storage_;
    std::unique_ptr<VimraWorkspaceRecordRecovery> recordRecovery_;
    std::unique_ptr<AccountSession> account_;
    std::unique_ptr<PersonalIdentity> identity_;
    std::unique_ptr<ServiceClient> serviceClient_;
    std::unique_ptr<SettingsState> settings_;
    std::unique_ptr<NotificationReadMarks> readMarks_;
    std::unique_ptr<ScheduleState> schedule_;
    std::unique_ptr<JobsState> jobs_;
    std::unique_ptr<TeamsState> teams_;
    std::unique_ptr<LibraryState> library_;
    std::unique_ptr<ContactsState> contacts_;
    std::unique_ptr<VimraInboxState> inbox_;
    std::unique_ptr<AssistantState> assistant_;
    std::unique_ptr<TrainingState> training_;
    std::unique_ptr<TeamDocumentState> teamDocuments_;
    SnapshotKeys snapshotKeys_;
};
