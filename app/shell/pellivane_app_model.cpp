#include "shell/pellivane_app_model.h"

#include <QQmlEngine>

#include <exception>

#include "records/errors.h"
#include "shell/notifications/notification_centre.h"
#include "state/app_state.h"

namespace {

// From this many jobs, or this many activity items (each read from its stored form, which costs
// far more than a job's check), the inbox badge is counted on a worker thread; below both the
// count takes less than a millisecond and follows every change at once.
constexpr qsizetype kInboxCountInBackgroundFrom = 5000;
constexpr qsizetype kInboxItemsCountedInBackgroundFrom = 200;

// Step 5 of the collaboration refresh: the team mirror, while the state lives.
QCoro::Task<void> syncTeams(QPointer<PellivaneState> state) {
    // The pointer is a parameter taken by value, so it lives in the coroutine's own frame. It is
    // tested once, before the call; nothing after the await touches the state.
    if (!state) co_return;
    auto syncing = state->teamsState().syncTeamWorkspaces();
    co_await syncing;
}

// Step 6: the contact synchronisation, while the state lives.
QCoro::Task<void> syncContacts(QPointer<PellivaneState> state) {
    if (!state) co_return;
    auto syncing = state->contactsState().syncContacts();
    co_await syncing;
}

// Step 4: the unified inbox, while the state lives.
QCoro::Task<void> refreshInbox(QPointer<PellivaneState> state) {
    if (!state) co_return;
    auto refreshing = state->inboxState().refreshUnifiedInbox();
    co_await refreshing;
}

}  // namespace

ShellServices shellServicesFor(PellivaneState& state) {
    QPointer<PellivaneState> s(&state);
    ShellServices services;
    services.refreshAllowed = [s] {
        return s && s->authenticated() && !s->workspaceSyncPaused() && !s->localResetPending() &&
               !s->localResetInProgress();
    };
    services.refreshInbox = [s] { return refreshInbox(s); };
    services.inboxUnreadCount = [s] { return s ? s->inboxState().inboxUnreadCount() : 0; };
    services.inboxUnreadCountWork = [s]() -> std::function<int()> {
        if (!s || (s->jobs().size() < kInboxCountInBackgroundFrom &&
                   s->inboxState().inboxItems().size() < kInboxItemsCountedInBackgroundFrom))
            return {};
        return s->inboxState().inboxUnreadCountWork();
    };
    services.syncTeamWorkspaces = [s] { return syncTeams(s); };
    services.syncContacts = [s] { return syncContacts(s); };
    services.selectTeam = [s](const QString& teamId) {
        if (!s) return;
        int position = -1;
        for (int i = 0; i < s->teams().size(); ++i)
            if (s->teams()[i].id == teamId) {
                position = i;
                break;
            }
        s->selectTeam(position);
    };
    services.setAssistantPageVisible = [s](bool visible) {
        if (s) s->assistantState().setAssistantPageVisible(visible);
    };
    services.clearAssistantPageVisible = [s] {
        if (s) s->assistantState().clearAssistantPageVisible();
    };
    services.displayLabel = [s] { return s ? s->profile().displayLabel() : QString(); };
    services.accountEmail = [s] {
        if (!s || s->profile().email == PellivaneState::kLocalProfileEmail) return QString();
        return s->profile().email;
    };
    services.themeName = [s] { return s ? s->settingsState().theme() : QStringLiteral("system"); };
    services.assistantRepliedWhileAway = [s] { return s && s->assistantState().assistantRepliedWhileAway(); };
    // The bell's count is kept between changes; the read marks are read again only when
    // they changed.
    struct Bell {
        UnreadNotificationCounter counter;
        QSet<QString> readIds;
    };
    services.unreadNotifications = [s, bell = std::make_shared<Bell>()](Change::Areas changed) {
        if (!s) return 0;
        if (changed.testFlag(Change::Notifications))
            bell->readIds = QSet<QString>(s->readNotificationIds().cbegin(), s->readNotificationIds().cend());
        const NotificationSources sources{s->sessions(),
                                          s->jobs(),
                                          s->teams(),
                                          s->profile(),
                                          bell->readIds,
                                          s->settingsState().scheduleReminders(),
                                          s->settingsState().jobNotifications(),
                                          s->settingsState().teamNotifications()};
        return bell->counter.count(sources, RecordTime::now(), changed, s->changedJobIds());
    };
    services.undoController = [s]() -> UndoController* { return s ? s->undoController() : nullptr; };
    return services;
}

PellivaneAppModel::PellivaneAppModel(PellivaneState* state, QObject* parent)
    : QObject(parent), state_(state) {
    // The rail's and the header's facts follow only the areas they read.
    connect(state_, &PellivaneState::areasChanged, this, [this](Change::Areas areas) {
        if (shellState_) shellState_->reloadFacts(areas);
    });
    // `update` is connected before the forwarded signal, and slots run in the order of connection,
    // so listeners to `stateChanged` already find the new screen in place.
    connect(state_, &PellivaneState::changed, this, &PellivaneAppModel::update);
    connect(state_, &PellivaneState::changed, this, &PellivaneAppModel::stateChanged);
    update();
}

PellivaneAppModel::~PellivaneAppModel() {
    if (shellState_) shellState_->dispose();
    if (authState_) authState_->detach();
}

// The order of the tests is the rule: a reset outranks a signed-in account. Initialised, reset
// pending and authenticated together give "reset", so the main window is not shown while a reset
// is outstanding.
QString PellivaneAppModel::screenFor(bool initialised, bool resetPending, bool resetRunning,
                                     bool authenticated) {
    if (!initialised) return QStringLiteral("loading");
    if (resetPending || resetRunning) return QStringLiteral("reset");
    if (authenticated) return QStringLiteral("shell");
    return QStringLiteral("auth");
}

QString PellivaneAppModel::resetMessage() const {
    if (state_ && state_->storageNotice()) return *state_->storageNotice();
    return QStringLiteral(
        "The reset was interrupted. Close other apps using Brelt files, then retry. Your "
        "workspace stays locked to prevent old data returning.");
}

void PellivaneAppModel::update() {
    if (!state_) return;
    const QString next = screenFor(state_->initialised(), state_->localResetPending(),
                                   state_->localResetInProgress(), state_->authenticated());
    if (next != screen_) {
        // A screen that stops being chosen is disposed with its state; one that stays keeps it.
        if (shellState_ && next != QLatin1String("shell")) {
            // Disposal happens at once but deletion waits for the event loop, because views may
            // still hold the pointer until `screenChanged` is emitted below. After the release,
            // `shellState()` already returns null.
            shellState_->dispose();
            shellState_.release()->deleteLater();
        }
        if (authState_ && next != QLatin1String("auth")) {
            authState_->detach();
            authState_.release()->deleteLater();
        }
        // Noted before the new screen's state starts: starting it can change the workspace
        // at once, and the update that change brings must not build the screen a second time
        // underneath the one still starting.
        screen_ = next;
        if (next == QLatin1String("shell")) {
            shellState_ = std::make_unique<PellivaneShellState>(shellServicesFor(*state_));
            shellState_->setWorkspaceState(state_);
            // The unique pointer owns this object, so the QML engine must be told not to collect
            // it.
            QQmlEngine::setObjectOwnership(shellState_.get(), QQmlEngine::CppOwnership);
            shellState_->start();
        } else if (next == QLatin1String("auth")) {
            authState_ = std::make_unique<AuthScreenState>(accountOperationsFor(*state_));
            QQmlEngine::setObjectOwnership(authState_.get(), QQmlEngine::CppOwnership);
        }
        // Emitted last because the screen name and both state pointers share this signal, and
        // readers must find all three settled. For "loading" and "reset" both pointers are null.
        emit screenChanged();
    }
}

void PellivaneAppModel::startInitialise() {
    // The lambda captures nothing and takes the pointer as a parameter: a coroutine keeps its
    // parameters, while captures would vanish with the temporary lambda at the first suspension.
    [](QPointer<PellivaneAppModel> self) -> QCoro::Task<void> {
        QString failure;
        try {
            co_await self->state_->initialise();
        } catch (const BreltError& e) {
            failure = e.message();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        // The model may have been destroyed during the load, so it is tested before any member is
        // used. Success emits nothing here, since only `update` moves the screen on.
        if (!self || failure.isEmpty()) co_return;
        self->startupError_ = failure;
        emit self->screenChanged();
    }(this);
}

// Starts the retry and returns without waiting for it; the screen follows through `changed`.
void PellivaneAppModel::retryLocalReset() {
    if (!state_) return;
    [](QPointer<PellivaneState> s) -> QCoro::Task<void> {
        if (s) co_await s->retryLocalReset();
    }(state_);
}
