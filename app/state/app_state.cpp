/*
 * Builds the workspace's groups, announces changes to listeners, and passes clearing, fresh set-up
 * and disposal on to the groups in the order they were built. The groups reach the shared
 * machinery through the core() handed to their constructors. Announcements go out as
 * areasChanged() and then changed(), with the touched job ids readable only during the first. Once
 * disposed, the state announces nothing more.
 */
#include "state/app_state.h"

#include "platform/app_paths.h"
#include "records/errors.h"

#include <QDir>
#include <QPointer>

#include <stdexcept>
#include <utility>

// Members are built in declaration order, so the list of groups exists before the first group
// joins it. A group's constructor must not use groups further down, which are not built yet.
PellivaneState::PellivaneState()
    : undoController_(new UndoController(this)),
      persistQueue_(
          [self = QPointer<PellivaneState>(this)](const PersistTicket& ticket) -> QCoro::Task<void> {
              // A write that comes round after the state itself is gone has nothing to write.
              if (!self) return []() -> QCoro::Task<void> { co_return; }();
              return self->writeWorkspace(ticket);
          },
          [](PersistTicket& waiting, const PersistTicket& incoming) {
              // Merged tickets keep the higher generation: waiting 3 and incoming 4 leave 4.
              waiting.generation = std::max(waiting.generation, incoming.generation);
          }),
      storage_(std::make_unique<VimraStorageState>(core())),
      recordRecovery_(std::make_unique<VimraWorkspaceRecordRecovery>(core())),
      account_(std::make_unique<AccountSession>(core())),
      identity_(std::make_unique<PersonalIdentity>(core())),
      serviceClient_(std::make_unique<ServiceClient>(core())),
      settings_(std::make_unique<SettingsState>(core())),
      readMarks_(std::make_unique<NotificationReadMarks>(core())),
      schedule_(std::make_unique<ScheduleState>(core())),
      jobs_(std::make_unique<JobsState>(core())),
      teams_(std::make_unique<TeamsState>(core())),
      library_(std::make_unique<LibraryState>(core())),
      contacts_(std::make_unique<ContactsState>(core())),
      inbox_(std::make_unique<VimraInboxState>(core())),
      assistant_(std::make_unique<AssistantState>(core())),
      training_(std::make_unique<TrainingState>(core())),
      teamDocuments_(std::make_unique<TeamDocumentState>(core())) {
    // Keys are registered here and not in the group constructors because snapshotKeys_ is declared
    // after the groups and is built last.
    for (StateGroup* group : groups_) group->registerKeys(snapshotKeys_);
    if (!snapshotKeys_.complete()) throw std::logic_error("a snapshot key has no group that writes it");
}

PellivaneState::PellivaneState(const QString& serviceBaseUrl) : PellivaneState() {
    serviceClient_->setServiceBaseUrl(serviceBaseUrl);
}

PellivaneState::PellivaneState(const QString& serviceBaseUrl, const QString& dataFolder)
    : PellivaneState(serviceBaseUrl) {
    // Set after the delegated constructor has built the groups, so a group constructor that asked
    // for applicationData() would still get the default folder.
    dataFolder_ = dataFolder;
}

QString PellivaneState::applicationData() const {
    return dataFolder_.isEmpty() ? applicationDataFolder() : dataFolder_;
}

PellivaneState::~PellivaneState() = default;

void PellivaneState::notifyChanged(Change::Areas areas) {
    if (disposed_ || areas == Change::None) return;
    // A change announced from within another one names no jobs, whatever the outer one named.
    std::optional<QStringList> outer = std::exchange(changedJobIds_, std::nullopt);
    emit areasChanged(areas);
    changedJobIds_ = std::move(outer);
    emit changed();
}

void PellivaneState::notifyJobsChanged(Change::Areas areas, QStringList jobIds) {
    if (disposed_ || areas == Change::None) return;
    // Saving the outer value allows nesting: if a listener for job A announces job B, inner
    // listeners read B, and the remaining outer listeners read A again.
    std::optional<QStringList> outer = std::exchange(changedJobIds_, std::move(jobIds));
    emit areasChanged(areas);
    // Restored before changed() goes out, so its listeners read null from changedJobIds() unless
    // an outer announcement is still running.
    changedJobIds_ = std::move(outer);
    emit changed();
}

void PellivaneState::checkEditorStorage() const {
    if (!initialised_ || resetBlocksWrites())
        throw StateError(QStringLiteral("Storage is not ready. Keep this editor open and retry."));
}

QString PellivaneState::libraryRoot() const {
    return QDir::cleanPath(applicationData() + QStringLiteral("/Haldrum Assurance/Trusko/Library"));
}

void PellivaneState::clearLocalData() {
    // The reset replaces the stored data on purpose, unreadable texts included.
    unkeptTexts_.clear();
    lastWritten_.reset();
    for (StateGroup* group : groups_) group->clearLocalData();
}

void PellivaneState::prepareFreshWorkspace() {
    for (StateGroup* group : groups_) group->prepareFreshWorkspace();
}

void PellivaneState::dispose() {
    // Set before the groups are disposed, so that changes they announce while shutting down reach
    // no listener.
    disposed_ = true;
    ++workspaceGeneration_;
    for (StateGroup* group : groups_) group->dispose();
    undoController_->dispose();
    disconnect(this, &PellivaneState::changed, nullptr, nullptr);
}
