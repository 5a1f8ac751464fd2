/*
 * Holds what the main window shows around its pages: account texts, theme, badge counts, the
 * offered undo and the page history. It reads and acts on the workspace mostly through optional
 * service functions, each tested before use. `reloadFacts` reads again what a change touched and
 * ends in `publishBadges`, while `start` and the timer drive `refreshCollaboration`, one round at
 * a time. After `dispose` the timer is stopped and later calls to navigate, reload or refresh
 * return at once.
 */
#include "shell/pellivane_shell_state.h"

#include <QTimer>

#include <exception>

#include "shell/notifications/notification_centre.h"
#include "state/app_state.h"
#include "core/background.h"
#include "state/undo_controller.h"

PellivaneShellState::PellivaneShellState(ShellServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    timer_.setInterval(kRefreshMilliseconds);
    connect(&timer_, &QTimer::timeout, this, [this] {
        [](PellivaneShellState* self) -> QCoro::Task<void> { co_await self->refreshCollaboration(); }(this);
    });
    // Fills the facts before anything can bind to them. The timer stays idle until `start`.
    reloadFacts();
    if (services_.undoController) undoController_ = services_.undoController();
    if (undoController_)
        connect(undoController_, &UndoController::changed, this, &PellivaneShellState::undoControllerChanged);
}

PellivaneShellState::~PellivaneShellState() { dispose(); }

void PellivaneShellState::start() {
    if (disposed_) return;
    if (services_.setAssistantPageVisible) services_.setAssistantPageVisible(false);
    // The first round runs now instead of one full interval later. `self` is a parameter, not a
    // capture, so it stays valid in the coroutine after the temporary lambda is gone.
    [](PellivaneShellState* self) -> QCoro::Task<void> { co_await self->refreshCollaboration(); }(this);
    timer_.start();
}

void PellivaneShellState::dispose() {
    if (disposed_) return;
    // Set before the services are called, so a change they cause finds the object already closed.
    // It also makes a second call harmless: the owner disposes first, and the destructor calls
    // this again.
    disposed_ = true;
    timer_.stop();
    if (services_.clearAssistantPageVisible) services_.clearAssistantPageVisible();
    if (undoController_) disconnect(undoController_, nullptr, this, nullptr);
}

void PellivaneShellState::undoControllerChanged() {
    if (disposed_ || !undoController_) return;
    // Act after the current frame, on the notice pending now; a later notification acts
    // for a later notice.
    const std::shared_ptr<const UndoNotice> noted = undoController_->pending();
    // Each notification remembers its own notice and acts only if that one is still pending. If
    // notice A arrives and is withdrawn within one turn, the first callback finds no A and
    // returns, and the second closes the bar if it was open. Passing `this` as context drops the
    // callback when the object is destroyed.
    QTimer::singleShot(0, this, [this, noted] {
        if (disposed_ || !undoController_ || undoController_->pending() != noted) return;
        if (!noted) {
            if (undoBarOpen_) emit undoClosed();
            undoBarOpen_ = false;
            shownUndo_.reset();
            return;
        }
        // Notices are compared by identity, so repeated notifications about the same one offer it
        // once.
        if (noted == shownUndo_) return;
        shownUndo_ = noted;
        undoBarOpen_ = true;
        emit undoOffered(noted->label);
    });
}

QString PellivaneShellState::shownUndoLabel() const { return shownUndo_ ? shownUndo_->label : QString(); }

void PellivaneShellState::undo() {
    [](PellivaneShellState* self) -> QCoro::Task<void> { co_await self->undoAndWait(); }(this);
}

// Undoes the notice on screen, not whichever is pending by then. Only a failure is announced here.
QCoro::Task<void> PellivaneShellState::undoAndWait() {
    if (!undoController_ || !shownUndo_) co_return;
    const QPointer<PellivaneShellState> alive(this);
    const QPointer<UndoController> controller(undoController_);
    bool failed = false;
    try {
        co_await controller->undo(shownUndo_);
    } catch (const std::exception&) {
        failed = true;
    }
    // `alive` must be tested before `disposed_`, because the object may have been destroyed during
    // the wait.
    if (failed && alive && !disposed_)
        emit message(QStringLiteral("Could not undo this change. Please try again."), 4000);
}

namespace {

// Stores the value only when it differs and tells whether it did.
template <typename T>
bool assign(T& field, const T& value) {
    if (field == value) return false;
    field = value;
    return true;
}

}  // namespace

// Each block runs only for its own areas. The counts do not set `changed` themselves; a difference
// in them shows when the badge rows are compared.
void PellivaneShellState::reloadFacts(Change::Areas areas) {
    if (disposed_) return;
    auto text = [](const std::function<QString()>& f) { return f ? f() : QString(); };
    bool changed = false;
    if (areas.testFlag(Change::Account)) {
        // The assignment stands left of `||` so that it always runs; the other way round, an
        // earlier change would skip it and leave this field stale.
        changed = assign(displayLabel_, text(services_.displayLabel)) || changed;
        changed = assign(accountEmail_, text(services_.accountEmail)) || changed;
    }
    if (areas.testFlag(Change::Settings))
        changed =
            assign(themeName_, services_.themeName ? services_.themeName() : QStringLiteral("system")) ||
            changed;
    // The unified inbox is built from offered jobs, contacts' messages, teams and read marks too.
    if (areas.testAnyFlags(Change::Inbox | Change::Jobs | Change::Contacts | Change::Teams |
                           Change::Notifications)) {
        // The count reads every job: at 100,000 of them it is more than a frame's work.
        std::function<int()> work =
            services_.inboxUnreadCountWork ? services_.inboxUnreadCountWork() : nullptr;
        if (work) {
            countInboxInBackground(std::move(work));
        } else {
            // Moving the round on voids a background count still under way. If the jobs drop below
            // the threshold while round 3 is counting, the round becomes 4 and the late result is
            // ignored.
            ++inboxCountRound_;
            inboxUnreadCount_ = services_.inboxUnreadCount ? services_.inboxUnreadCount() : 0;
        }
    }
    if (areas.testFlag(Change::Assistant))
        assistantRepliedWhileAway_ =
            services_.assistantRepliedWhileAway && services_.assistantRepliedWhileAway();
    if (areas.testAnyFlags(kNotificationSourceAreas))
        unreadNotifications_ = services_.unreadNotifications ? services_.unreadNotifications(areas) : 0;
    publishBadges(changed);
}

void PellivaneShellState::publishBadges(bool changed) {
    // The rows are set first for the same short-circuit reason, and one `factsChanged` then covers
    // both texts and badges.
    changed = badges_.setRows({{QStringLiteral("notifications"), {unreadNotifications_}},
                               {QStringLiteral("inbox"), {inboxUnreadCount_}},
                               {QStringLiteral("assistant"), {assistantRepliedWhileAway_ ? 1 : 0}}}) ||
              changed;
    if (changed) emit factsChanged();
}

void PellivaneShellState::countInboxInBackground(std::function<int()> work) {
    // Only the newest round may write the badge. When rounds 7 and 8 overlap, the result of 7 is
    // dropped even if it arrives last.
    const quint64 round = ++inboxCountRound_;
    QPointer<PellivaneShellState> self(this);
    auto counting = runInBackground([work = std::move(work)]() -> int {
        // A count that cannot be made leaves the badge as it was.
        try {
            return work();
        } catch (...) {
            // Negative marks a failed count, since 0 is a valid one.
            return -1;
        }
    });
    QCoro::connect(std::move(counting), this, [self, round](int count) {
        if (!self || self->disposed_ || round != self->inboxCountRound_ || count < 0) return;
        self->inboxUnreadCount_ = count;
        self->publishBadges(false);
    });
}

// Called only after the navigation reports a move. The assistant flag is sent on each move, so
// leaving that page clears it.
void PellivaneShellState::pageShown() {
    emit focusRequested();
    if (services_.setAssistantPageVisible)
        services_.setAssistantPageVisible(navigation_.selectedPage() == WorkspacePage::Assistant);
}

void PellivaneShellState::navigateTo(WorkspacePage::Page page) {
    if (disposed_) return;
    if (navigation_.navigateTo(page)) pageShown();
}

void PellivaneShellState::openTeam(const QString& teamId) {
    if (disposed_) return;
    // The team is selected before the page changes, so the Teams page opens with the selection
    // already made.
    if (services_.selectTeam) services_.selectTeam(teamId);
    navigateTo(WorkspacePage::Teams);
}

void PellivaneShellState::openInboxConversation(const QString& contactId) {
    if (disposed_) return;
    const auto* state = qobject_cast<PellivaneState*>(workspaceState_);
    // A missing workspace state, a blocked contact or an unknown id ends quietly, with no signal.
    if (!state || state->contactsState().blockedContactIds().contains(contactId)) return;
    for (const ContactChannel& contact : state->contactsState().contacts())
        if (contact.id == contactId) {
            emit conversationRequested(contactId);
            // Returning right after the signal also keeps the loop from going on over contacts a
            // receiver may have changed.
            return;
        }
}

void PellivaneShellState::goBack() {
    if (disposed_) return;
    if (navigation_.goBack()) pageShown();
}

void PellivaneShellState::goForward() {
    if (disposed_) return;
    if (navigation_.goForward()) pageShown();
}

// Runs the steps in sequence: the inbox in every round, teams on the Jobs or Teams page, contacts
// on Jobs or People. On Teams, for example, contacts are skipped. A tick that comes during a round
// is dropped, not queued.
QCoro::Task<void> PellivaneShellState::refreshCollaboration() {
    if (refreshing_ || disposed_) co_return;
    if (!services_.refreshAllowed || !services_.refreshAllowed()) co_return;
    const QPointer<PellivaneShellState> alive(this);
    refreshing_ = true;
    emit refreshingChanged();
    try {
        if (services_.refreshInbox) co_await services_.refreshInbox();
        // The page is read after each step: a page change meanwhile decides the next steps.
        const auto showing = [&](WorkspacePage::Page a, WorkspacePage::Page b) {
            return navigation_.selectedPage() == a || navigation_.selectedPage() == b;
        };
        // `alive` comes first in the condition because the services and the navigation belong to
        // this object, which the previous wait may have outlived.
        if (alive && services_.syncTeamWorkspaces && showing(WorkspacePage::Jobs, WorkspacePage::Teams))
            co_await services_.syncTeamWorkspaces();
        if (alive && services_.syncContacts && showing(WorkspacePage::Jobs, WorkspacePage::People))
            co_await services_.syncContacts();
    } catch (const std::exception&) {
        // A failed round waits for the next tick; the refreshed parts keep their own notices.
    }
    if (!alive) co_return;
    // Reached after a failure too; otherwise one failed round would block all later ones.
    refreshing_ = false;
    emit refreshingChanged();
}
