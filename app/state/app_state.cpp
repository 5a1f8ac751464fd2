#include "state/app_state.h"

#include "platform/app_paths.h"
#include "records/errors.h"

#include <QDir>
#include <QPointer>

const QString PellivaneState::kLocalProfileEmail = QStringLiteral("local-workspace@brelt.invalid");
const QString PellivaneState::kLocalProfileName = QStringLiteral("Local Workspace");

AccountProfile PellivaneState::localProfile() {
    AccountProfile profile;
    profile.name = kLocalProfileName;
    profile.email = kLocalProfileEmail;
    return profile;
}

OrderedTextMap PellivaneState::defaultContactVisibilityScopes() {
    const QString contacts = QStringLiteral("contacts");
    const QString sharedTeams = QStringLiteral("sharedTeams");
    return {
        {QStringLiteral("professionalDetails"), contacts},
        {QStringLiteral("email"), contacts},
        {QStringLiteral("phone"), contacts},
        {QStringLiteral("location"), contacts},
        {QStringLiteral("localTime"), sharedTeams},
        {QStringLiteral("onlineStatus"), sharedTeams},
        {QStringLiteral("sharedJobs"), sharedTeams},
        {QStringLiteral("activity"), sharedTeams},
    };
}

PellivaneState::PellivaneState()
    : undoController_(new UndoController(this)),
      persistQueue_(
          [self = QPointer<PellivaneState>(this)](const PersistTicket& ticket) -> QCoro::Task<void> {
              // A write that comes round after the state itself is gone has nothing to write.
              if (!self) return []() -> QCoro::Task<void> { co_return; }();
              return self->writeWorkspace(ticket);
          },
          [](PersistTicket& waiting, const PersistTicket& incoming) {
              waiting.generation = std::max(waiting.generation, incoming.generation);
          }) {}

PellivaneState::~PellivaneState() = default;

void PellivaneState::notifyStorageChanged() { notifyChanged(Change::All); }

void PellivaneState::notifyChanged(Change::Areas areas) {
    if (disposed_) return;
    emit areasChanged(areas);
    emit changed();
}

void PellivaneState::checkEditorStorage() const {
    if (!initialised_ || localResetInProgress_ || localResetPending_)
        throw StateError(QStringLiteral("Storage is not ready. Keep this editor open and retry."));
}

QString PellivaneState::libraryRoot() const {
    return QDir::cleanPath(applicationDataFolder() + QStringLiteral("/Haldrum Assurance/Trusko/Library"));
}

void PellivaneState::dispose() {
    disposed_ = true;
    ++workspaceGeneration_;
    inboxLoading_ = false;
    if (assistantProgressTimer_) {
        assistantProgressTimer_->stop();
        assistantProgressTimer_->deleteLater();
        assistantProgressTimer_ = nullptr;
    }
    if (storageMaintenanceTimer_) {
        storageMaintenanceTimer_->stop();
        storageMaintenanceTimer_->deleteLater();
        storageMaintenanceTimer_ = nullptr;
    }
    closeHttpClients();
    undoController_->dispose();
    disconnect(this, &PellivaneState::changed, nullptr, nullptr);
}
