#pragma once

// The one application state: every workspace list, setting and session value, the
// operations that change them, and the one `changed()` notification that screens rebuild on.
//
// Operations are declared here, grouped by the subsystem that owns them, and defined in that
// subsystem's folder (the job operations in app/jobs/, and so on). Operation groups that are
// addressed by a group name are sections of this class headed by that name, for example
// `// VimraStorageState`. Screens read fields through the getters (or the QML properties of
// the same names) and never assign them.
//
// Everything runs on the UI thread. Work that waits returns QCoro::Task; work that must not
// interleave goes through a serial chain (state/serial_queue.h). After every wait an
// operation compares the workspace generation it noted before with `workspaceGeneration()`
// and drops its result when it changed.

#include "records/models.h"
#include "state/change_areas.h"
#include "state/serial_queue.h"
#include "state/storage_gate.h"
#include "state/storage_inventory.h"
#include "state/storage_repository.h"
#include "state/undo_controller.h"
#include "platform/preference_file.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

class ServiceConnection;

// A map of texts that keeps the order in which its keys were added.
using OrderedTextMap = QList<std::pair<QString, QString>>;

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

// The two form templates that a fresh workspace starts with.
QList<JobTemplate> builtInJobTemplates();

// The base address of the online service until a setting changes it.
inline const QString kDefaultStateServiceBaseUrl = QStringLiteral("http://127.0.0.1:8787");

class PellivaneState : public QObject {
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
    Q_PROPERTY(QString theme READ theme NOTIFY changed)
    Q_PROPERTY(QString accent READ accent NOTIFY changed)
    Q_PROPERTY(bool compact READ compact NOTIFY changed)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY changed)
    Q_PROPERTY(bool highContrast READ highContrast NOTIFY changed)
    Q_PROPERTY(double textScale READ textScale NOTIFY changed)
    Q_PROPERTY(bool showWeekends READ showWeekends NOTIFY changed)
    Q_PROPERTY(int scheduleStartHour READ scheduleStartHour NOTIFY changed)
    Q_PROPERTY(int scheduleEndHour READ scheduleEndHour NOTIFY changed)
    Q_PROPERTY(bool scheduleReminders READ scheduleReminders NOTIFY changed)
    Q_PROPERTY(bool teamNotifications READ teamNotifications NOTIFY changed)
    Q_PROPERTY(bool jobNotifications READ jobNotifications NOTIFY changed)
    Q_PROPERTY(QString weekStartsOn READ weekStartsOn NOTIFY changed)
    Q_PROPERTY(QString defaultPrivacy READ defaultPrivacy NOTIFY changed)
    Q_PROPERTY(int selectedTeamIndex READ selectedTeamIndex NOTIFY changed)
    Q_PROPERTY(QString personalCode READ personalCode NOTIFY changed)
    Q_PROPERTY(bool workspaceSyncPaused READ workspaceSyncPaused NOTIFY changed)
    Q_PROPERTY(bool inboxLoading READ inboxLoading NOTIFY changed)
    Q_PROPERTY(QString inboxError READ inboxErrorText NOTIFY changed)
    Q_PROPERTY(QString networkRequestsNotice READ networkRequestsNoticeText NOTIFY changed)
    Q_PROPERTY(QString assistantPreference READ assistantPreference NOTIFY changed)
    Q_PROPERTY(QString assistantModelPreference READ assistantModelPreference NOTIFY changed)
    Q_PROPERTY(bool assistantOfflineFallback READ assistantOfflineFallback NOTIFY changed)
    Q_PROPERTY(bool assistantUploadNoticeDismissed READ assistantUploadNoticeDismissed NOTIFY changed)
    Q_PROPERTY(QString assistantReplyLabel READ assistantReplyLabel NOTIFY changed)
    Q_PROPERTY(QString assistantServiceStatus READ assistantServiceStatus NOTIFY changed)
    Q_PROPERTY(QString assistantModelId READ assistantModelId NOTIFY changed)
    Q_PROPERTY(bool assistantBusy READ assistantBusy NOTIFY changed)
    Q_PROPERTY(bool assistantPageVisible READ assistantPageVisible NOTIFY changed)
    Q_PROPERTY(bool assistantRepliedWhileAway READ assistantRepliedWhileAway NOTIFY changed)
    Q_PROPERTY(QStringList assistantProgressStages READ assistantProgressStages NOTIFY changed)
    Q_PROPERTY(int assistantProgressIndex READ assistantProgressIndex NOTIFY changed)
    Q_PROPERTY(QString selectedAssistantConversationId READ selectedAssistantConversationId NOTIFY changed)

public:
    // The local profile's placeholder address, used while no account is signed in.
    static const QString kLocalProfileEmail;
    static const QString kLocalProfileName;

    // Sets every field to its default; touches no file.
    PellivaneState();
    ~PellivaneState() override;

    // The local profile: name "Local Workspace", the placeholder address, every other text "".
    static AccountProfile localProfile();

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

    // ---- Fields (read-only views) ----------------------------------------------------------

    UndoController* undoController() const { return undoController_; }
    const QMap<QString, QString>& teamSyncErrors() const { return teamSyncErrors_; }
    const QString& serviceBaseUrl() const { return serviceBaseUrl_; }
    const QString& sessionToken() const { return sessionToken_; }
    const QList<boost::json::object>& storageDownloads() const { return storageDownloads_; }
    const std::optional<QString>& storageNotice() const { return storageNotice_; }
    QString storageNoticeText() const { return storageNotice_.value_or(QString()); }
    bool storageBusy() const { return storageBusy_; }
    bool localResetInProgress() const { return localResetInProgress_; }
    bool localResetPending() const { return localResetPending_; }
    bool initialised() const { return initialised_; }
    bool authenticated() const { return authenticated_; }
    const AccountProfile& profile() const { return profile_; }
    QString profileName() const { return profile_.name; }
    QString profileEmail() const { return profile_.email; }
    const QString& theme() const { return theme_; }
    const QString& accent() const { return accent_; }
    bool compact() const { return compact_; }
    bool reduceMotion() const { return reduceMotion_; }
    bool highContrast() const { return highContrast_; }
    double textScale() const { return textScale_; }
    bool showWeekends() const { return showWeekends_; }
    int scheduleStartHour() const { return scheduleStartHour_; }
    int scheduleEndHour() const { return scheduleEndHour_; }
    bool scheduleReminders() const { return scheduleReminders_; }
    bool teamNotifications() const { return teamNotifications_; }
    bool jobNotifications() const { return jobNotifications_; }
    const QString& weekStartsOn() const { return weekStartsOn_; }
    const QString& defaultPrivacy() const { return defaultPrivacy_; }
    const ContactVisibility& contactVisibility() const { return contactVisibility_; }
    const OrderedTextMap& contactVisibilityScopes() const { return contactVisibilityScopes_; }
    const QStringList& blockedContactIds() const { return blockedContactIds_; }
    const QStringList& readNotificationIds() const { return readNotificationIds_; }
    int selectedTeamIndex() const { return selectedTeamIndex_; }
    const std::optional<QString>& assistantJobId() const { return assistantJobId_; }
    const std::optional<QString>& assistantSessionId() const { return assistantSessionId_; }
    const LocalAssistantContext& assistantContext() const { return assistantContext_; }
    const QList<LocalAssistantCorrection>& assistantCorrections() const { return assistantCorrections_; }
    const QStringList& assistantMemories() const { return assistantMemories_; }
    const std::optional<PellivaneAiAction>& assistantPendingAction() const { return assistantPendingAction_; }
    const QString& assistantPreference() const { return assistantPreference_; }
    const QString& assistantModelPreference() const { return assistantModelPreference_; }
    bool assistantOfflineFallback() const { return assistantOfflineFallback_; }
    bool assistantUploadNoticeDismissed() const { return assistantUploadNoticeDismissed_; }
    const QString& assistantReplyLabel() const { return assistantReplyLabel_; }
    const QString& assistantServiceStatus() const { return assistantServiceStatus_; }
    const QString& assistantModelId() const { return assistantModelId_; }
    bool assistantBusy() const { return assistantBusy_; }
    bool assistantPageVisible() const { return assistantPageVisible_; }
    bool assistantRepliedWhileAway() const { return assistantRepliedWhileAway_; }
    const QStringList& assistantProgressStages() const { return assistantProgressStages_; }
    int assistantProgressIndex() const { return assistantProgressIndex_; }
    const std::optional<QString>& assistantActionName() const { return assistantActionName_; }
    const boost::json::object& assistantActionArguments() const { return assistantActionArguments_; }
    const QList<ScheduleBlock>& sessions() const { return sessions_; }
    const QList<JobItem>& jobs() const { return jobs_; }
    const QList<JobTemplate>& templates() const { return templates_; }
    const QStringList& templateCategories() const { return templateCategories_; }
    const QStringList& templateFavouriteIds() const { return templateFavouriteIds_; }
    const QList<TeamSpace>& teams() const { return teams_; }
    const QList<LibraryItem>& libraryItems() const { return libraryItems_; }
    const std::optional<QString>& libraryFolder() const { return libraryFolder_; }
    const QList<ContactChannel>& contacts() const { return contacts_; }
    const QString& personalCode() const { return personalCode_; }
    const QString& personalCodeToken() const { return personalCodeToken_; }
    const QString& previousPersonalCodeToken() const { return previousPersonalCodeToken_; }
    const QList<boost::json::object>& incomingContactRequests() const { return incomingContactRequests_; }
    const QList<boost::json::object>& incomingTeamRequests() const { return incomingTeamRequests_; }
    const QList<boost::json::object>& networkRequestOutbox() const { return networkRequestOutbox_; }
    const QList<boost::json::object>& inboxItems() const { return inboxItems_; }
    const QList<boost::json::object>& inboxRequestHistory() const { return inboxRequestHistory_; }
    const QStringList& inboxSeenIds() const { return inboxSeenIds_; }
    const QStringList& inboxPendingReadReceipts() const { return inboxPendingReadReceipts_; }
    bool workspaceSyncPaused() const { return workspaceSyncPaused_; }
    bool inboxLoading() const { return inboxLoading_; }
    const std::optional<QString>& inboxError() const { return inboxError_; }
    QString inboxErrorText() const { return inboxError_.value_or(QString()); }
    const std::optional<QString>& networkRequestsNotice() const { return networkRequestsNotice_; }
    QString networkRequestsNoticeText() const { return networkRequestsNotice_.value_or(QString()); }
    const std::optional<RecordTime>& inboxRefreshedAt() const { return inboxRefreshedAt_; }
    const QStringList& openContactConversations() const { return openContactConversations_; }
    const QList<boost::json::object>& automations() const { return automations_; }
    const QList<boost::json::object>& automationRuns() const { return automationRuns_; }
    const QMap<QString, QList<TeamMessage>>& directMessages() const { return directMessages_; }
    const QList<AssistantChatMessage>& assistantMessages() const { return assistantMessages_; }
    const QList<AssistantConversation>& assistantConversations() const { return assistantConversations_; }
    const QString& selectedAssistantConversationId() const { return selectedAssistantConversationId_; }

    // The generation of the workspace: raised by a local reset and by disposal. Work that
    // waits notes it first and drops its result when it has changed.
    qint64 workspaceGeneration() const { return workspaceGeneration_; }

    // ---- Shell ---------------------------------------------------------------------------
    // (The shell's operations on the state are declared here by the shell.)

    // Whether the Assistant page is on screen; showing it clears the replied-while-away mark
    // (and notifies when it did).
    void setAssistantPageVisible(bool visible);
    // The shell going away: the page is no longer on screen; nobody is notified.
    void clearAssistantPageVisible() { assistantPageVisible_ = false; }
    // The reset screen's retry (and the Data & Storage page's reset): runs the local data
    // reset and reports how it ended only through the state's flags and storage notice.
    QCoro::Task<void> retryLocalReset();

    // Operations that screens of other subsystems call; app_state_hooks.cpp holds a one-line
    // stand-in for each until its subsystem defines it.
    // Selects the team at a position, clamped to the list (0 without teams); nothing is stored.
    Q_INVOKABLE void selectTeam(int position);
    // One assistant turn for a question; the caller does not wait for it.
    Q_INVOKABLE void sendAssistant(const QString& question);

    // Notification centre: adds read marks to `readNotificationIds` (one copy, one write, one
    // notification, also when none of them is new).
    Q_INVOKABLE void markNotificationRead(const QString& id);
    Q_INVOKABLE void markNotificationsRead(const QStringList& ids);

    // ---- Online service and account session (app/service) ----------------------------------

    // A state whose online requests go to `serviceBaseUrl` (trailing slashes dropped); the
    // address is fixed for the state's life. Plain http is used only for this computer.
    explicit PellivaneState(const QString& serviceBaseUrl);

    // Account operations never fail towards the user: each returns the sentence to show.
    // Nothing on success.
    QCoro::Task<std::optional<QString>> signIn(QString email, QString password);
    QCoro::Task<QString> createAccount(QString email, QString name, QString password);
    QCoro::Task<QString> verifyEmail(QString email, QString code);
    QCoro::Task<QString> resendVerificationCode(QString email);
    QCoro::Task<void> signOut();
    // Fails with a StateError while a local reset is pending or running.
    QCoro::Task<void> resumeWorkspaceSync();

    // Team writes: raised at the start and at the end of each; in flight between the two.
    // A team refresh starts only with none in flight and applies its result only when the
    // revision did not move meanwhile.
    int teamChangeRevision() const { return teamChangeRevision_; }
    int teamWritesInFlight() const { return teamWritesInFlight_; }

    // Announces a change of `areas` (areasChanged, then changed); silent once disposed.
    void notifyChanged(Change::Areas areas);

signals:
    // After every change of any field.
    void changed();
    // Before `changed()`, what the change touched.
    void areasChanged(Change::Areas areas);

private:
    friend struct PellivaneStateAccess;  // tests and benchmarks

    // ---- Persistence and start-up (app/state) ----------------------------------------------

    // Queues a write of the profile and the whole workspace snapshot; the returned task
    // completes when a write holding this call's state is on disk, or was skipped (reset
    // pending or running, generation changed). Fails with a FileSystemError carrying the
    // save-failure sentence when the write fails. Never waits before returning.
    QCoro::Task<void> persist();
    boost::json::object workspaceSnapshot() const;
    // Completes when every snapshot write queued so far has finished (the local reset waits
    // for it before it writes).
    QCoro::Task<void> persistDrained() { return persistQueue_.drained(); }
    // The compact JSON text of workspaceSnapshot(), encoded faster.
    std::string workspaceSnapshotText() const;
    boost::json::object workspaceSnapshot(bool withRecordLists) const;

    // Announces a change made by work that may finish after disposal; silent once disposed.
    void notifyStorageChanged();

    void prepareFreshWorkspace();
    bool migrateLegacyDemoIdentity();
    void tagLegacyOwnMessages();

    struct PersistTicket {
        qint64 generation = 0;
    };
    QCoro::Task<void> writeWorkspace(PersistTicket ticket);
    void decodeSnapshot(const boost::json::object& snapshot, bool& templatesWasList, bool& accentMigrated);
    void keepUnreadableSnapshot(const QByteArray& storedText);

    // ---- Assistant conversations (app/assistant) -------------------------------------------
    void seedAssistant();
    void syncCurrentAssistantConversation(bool touch = true);
    static QString assistantConversationTitle(const QList<AssistantChatMessage>& messages);

    // ---- Online service and account session (app/service) ----------------------------------
    void ensurePersonalCode();
    // Completes when done; never fails; leaves `authenticated` true only when the service
    // confirms the stored session. Only an explicit rejection forgets the stored session.
    QCoro::Task<void> restoreRemoteSession();
    // Drops every open connection at once (disposal, reset).
    void closeHttpClients();
    // Completes once no collaboration client is open any more.
    QCoro::Task<void> waitForHttpClientsClosed();
    // The open collaboration clients, uploads and downloads included.
    int httpClients() const;

    // One JSON request to the online service with the account's identity; the reply object.
    // Refuses while signed out, during a reset and while sync is paused; drops a 2xx reply
    // when the account or the workspace changed meanwhile.
    QCoro::Task<boost::json::object> collaborationRequest(
        QString path, QString method = QStringLiteral("GET"),
        std::optional<boost::json::value> body = std::nullopt);
    // One multipart upload, `filePath` streamed; the reply object. The caller must leave the
    // file alone until the task completes.
    QCoro::Task<boost::json::object> uploadCollaborationFile(OrderedTextMap fields, QString filePath,
                                                             QString fileName, QString path);
    // A file's bytes, at most 52,428,800 of them.
    QCoro::Task<QByteArray> downloadCollaborationFile(QString path);
    // The same, written to `destination`, which appears only once the whole file has arrived
    // and the reply still belongs to the active workspace; returns the number of bytes.
    QCoro::Task<qint64> downloadCollaborationFileTo(QString path, QString destination);
    // One account request: the status and the reply object, whatever the status.
    QCoro::Task<std::pair<int, boost::json::object>> authRequest(
        QString method, QString path, std::optional<boost::json::value> body = std::nullopt);
    // Registers the personal code and token with the service (the inbox refresh, the first
    // online assistant turn) and marks the network profile registered.
    QCoro::Task<void> registerNetworkProfile();

    // 48 lower-case hexadecimal digits from the secure random source.
    static QString collaborationToken();
    // Derives the stable personal code and token from the profile e-mail and `password`.
    QCoro::Task<void> setStablePersonalIdentity(QString password);
    // The slow salted derivation, run off the UI thread.
    static QCoro::Task<QString> derivePersonalIdentityToken(QString email, QString password);
    // Sets the derived code and token, keeping a replaced token as the previous one.
    void applyStablePersonalIdentity(const QString& derivedToken);
    static QString displayNameFromEmail(const QString& email);

    ServiceConnection& service();
    void checkCollaborationGuards(const QString& path) const;
    void checkReplyStillCurrent(qint64 generation, const QString& accountKey) const;
    QCoro::Task<void> writeSignedOutSession();
    ServiceConnection* serviceConnection_ = nullptr;

    // ---- Storage safety (app/state storage_*) ----------------------------------------------
    // VimraStorageState
public:
    // The recovery vault of the signed-in account: one object per account key, reused while
    // the key stays the same, so its operations queue on one chain. Nothing is created here.
    std::shared_ptr<StorageRecoveryRepository> recoveryRepository();
    // Remembers a file saved outside managed storage, replacing an earlier record of the same
    // file; one storage change.
    QCoro::Task<void> recordStorageDownload(QString path, QString name);
    // Removes this account's workspace, its managed files and its recovery vault from the
    // device; resumable after a crash at any step. The account and the settings stay.
    QCoro::Task<void> resetLocalAccountData();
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

    // VimraWorkspaceRecordRecovery
    QCoro::Task<void> deleteJobWithRecovery(QString id);
    QCoro::Task<void> deleteTemplateWithRecovery(QString id);
    QCoro::Task<void> deleteTeamJobWithRecovery(QString teamId, JobItem job);
    QCoro::Task<RecoveryEntry> captureDeletedJobSnapshot(JobItem job);

private:
    // Runs `action` (returning a QCoro::Task) as one storage change: one at a time, refused
    // during a reset and when the workspace or account changed while it waited.
    template <typename Action>
    auto storageMutation(Action action) -> std::invoke_result_t<Action> {
        return storageMutationQueue_.mutate(std::move(action));
    }
    QCoro::Task<void> initialiseStorage();
    // Writes the workspace after a storage change made in memory; when the write fails,
    // `rollBack` puts the changed fields back, listeners hear of it and the error goes on.
    QCoro::Task<void> persistOrRollBack(std::function<void()> rollBack);
    // One tick of the hourly upkeep: prunes unless a reset or a storage change is under way.
    void storageMaintenanceTick();
    QCoro::Task<void> pruneRecovery();
    QCoro::Task<void> rememberCompletedExport(QString path, QString name);
    QCoro::Task<void> resetSteps(QString owner, std::shared_ptr<StorageRecoveryRepository> vault);
    QCoro::Task<QString> restoreWorkspaceRecord(RecoveryEntry entry);
    QCoro::Task<void> undoRecovery(QString id);
    QString recoveryFolder() const;
    QString teamDocumentRoot() const;
    bool isManagedTeamDocumentPath(const QString& path) const;

    StorageGate storageMutationQueue_{StorageGate::Hooks{
        [this] { return workspaceGeneration_; },
        [this] { return profile_.email; },
        [this] { return localResetInProgress_ || localResetPending_; },
        [this](bool busy) { storageBusy_ = busy; },
        [this] { notifyStorageChanged(); },
    }};
    std::shared_ptr<StorageRecoveryRepository> recoveryRepository_;
    // Called with each step number of a reset as it begins; lets tests stop a reset at any
    // step, as a crash would. Unset in the application.
    std::function<void(int)> resetStepCheck_;

    // ---- Assistant (app/assistant) -----------------------------------------------------------
    // (`assistantGateway` is declared here with its type by its owner.)

    // ---- Inbox and contacts (app/inbox, app/contacts) ---------------------------------------
    // (The pending refreshes `inboxRefresh` and `contactRefresh` are declared here by their
    // owners.)

    // ---- Fields, in layout order ------------------------------------------------------------
    UndoController* undoController_;
    QMap<QString, QString> teamSyncErrors_;
    QSet<QString> uploadedTeamAvatars_;
    int teamChangeRevision_ = 0;
    int teamWritesInFlight_ = 0;
    bool teamSyncRunning_ = false;
    std::optional<PreferenceStore> store_;
    QString serviceBaseUrl_ = kDefaultStateServiceBaseUrl;
    QString sessionToken_;
    QString recoveryRepositoryKey_;
    QTimer* storageMaintenanceTimer_ = nullptr;
    QList<boost::json::object> storageDownloads_;
    std::optional<QString> storageNotice_;
    bool storageBusy_ = false;
    bool localResetInProgress_ = false;
    bool localResetPending_ = false;
    qint64 workspaceGeneration_ = 0;
    CoalescingRunner<PersistTicket> persistQueue_;
    SerialQueue jobSaveQueue_;
    SerialQueue templateSaveQueue_;
    bool disposed_ = false;
    bool networkProfileRegistered_ = false;
    bool initialised_ = false;
    bool authenticated_ = false;
    AccountProfile profile_ = localProfile();
    QString theme_ = QStringLiteral("system");
    QString accent_ = QStringLiteral("terracotta");
    bool compact_ = false;
    bool reduceMotion_ = false;
    bool highContrast_ = false;
    double textScale_ = 1.0;
    bool showWeekends_ = true;
    int scheduleStartHour_ = 7;
    int scheduleEndHour_ = 21;
    bool scheduleReminders_ = true;
    bool teamNotifications_ = true;
    bool jobNotifications_ = true;
    QString weekStartsOn_ = QStringLiteral("Monday");
    QString defaultPrivacy_ = QStringLiteral("private");
    ContactVisibility contactVisibility_;
    OrderedTextMap contactVisibilityScopes_ = defaultContactVisibilityScopes();
    QStringList blockedContactIds_;
    QStringList readNotificationIds_;
    int selectedTeamIndex_ = 0;
    std::optional<QString> assistantJobId_;
    std::optional<QString> assistantSessionId_;
    LocalAssistantContext assistantContext_;
    QList<LocalAssistantCorrection> assistantCorrections_;
    QStringList assistantMemories_;
    std::optional<PellivaneAiAction> assistantPendingAction_;
    QString assistantPreference_ = QStringLiteral("gpt");
    QString assistantModelPreference_ = QStringLiteral("auto");
    bool assistantOfflineFallback_ = true;
    bool assistantUploadNoticeDismissed_ = false;
    QString assistantReplyLabel_;
    QString assistantServiceStatus_ = QStringLiteral("offline");
    QString assistantModelId_;
    bool assistantBusy_ = false;
    bool assistantPageVisible_ = false;
    bool assistantRepliedWhileAway_ = false;
    QStringList assistantProgressStages_;
    int assistantProgressIndex_ = 0;
    QTimer* assistantProgressTimer_ = nullptr;
    std::optional<QString> assistantActionName_;
    boost::json::object assistantActionArguments_;
    std::optional<QList<ScheduleBlock>> assistantUndoSessions_;
    std::optional<QList<JobItem>> assistantUndoJobs_;
    std::optional<QList<ScheduleBlock>> assistantRedoSessions_;
    std::optional<QList<JobItem>> assistantRedoJobs_;
    std::optional<QString> assistantChangeLabel_;
    QList<ScheduleBlock> sessions_;
    QList<JobItem> jobs_;
    QList<JobTemplate> templates_;
    QStringList templateCategories_ = {QStringLiteral("General")};
    QStringList templateFavouriteIds_;
    QList<TeamSpace> teams_;
    QList<LibraryItem> libraryItems_;
    std::optional<QString> libraryFolder_;
    QList<ContactChannel> contacts_;
    QString personalCode_;
    QString personalCodeToken_;
    QString previousPersonalCodeToken_;
    QList<boost::json::object> incomingContactRequests_;
    QList<boost::json::object> incomingTeamRequests_;
    QList<boost::json::object> networkRequestOutbox_;
    QList<boost::json::object> inboxItems_;
    QList<boost::json::object> inboxRequestHistory_;
    QStringList inboxSeenIds_;
    QStringList inboxPendingReadReceipts_;
    bool workspaceSyncPaused_ = false;
    bool inboxLoading_ = false;
    std::optional<QString> inboxError_;
    std::optional<QString> networkRequestsNotice_;
    std::optional<RecordTime> inboxRefreshedAt_;
    QSet<QString> busyInboxRequests_;
    QStringList openContactConversations_;
    bool contactRefreshFull_ = false;
    QList<boost::json::object> automations_;
    QList<boost::json::object> automationRuns_;
    QMap<QString, QList<TeamMessage>> directMessages_;
    QList<AssistantChatMessage> assistantMessages_;
    QList<AssistantConversation> assistantConversations_;
    QString selectedAssistantConversationId_;

public:
    // professionalDetails, email, phone, location → "contacts"; localTime, onlineStatus,
    // sharedJobs, activity → "sharedTeams".
    static OrderedTextMap defaultContactVisibilityScopes();
};
