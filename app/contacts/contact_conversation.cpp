/*
 * Keeps one open contact conversation in step with the shared contacts state and feeds its thread
 * to the dialog as rows. A timer drives refreshConversation(), which syncs, marks messages read
 * and rebuilds the rows; send() delivers a message and rebuilds as well. The work is asynchronous
 * and the dialog, the state or the signed-in account can change meanwhile, so the coroutines check
 * for these after they resume. ConversationDialogs creates the object and ties its lifetime to the
 * dialog.
 */
#include "contacts/contact_conversation.h"

#include "records/account_key.h"
#include "contacts/contacts_screen_state.h"
#include "shell/kit/label_helpers.h"
#include "shell/kit/workspace_motion.h"
#include "state/app_state.h"

#include <QDateTime>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlError>

#include <exception>

namespace {

// The result points into the state's contact list, so use it before the list can change; send()
// copies the contact before its asynchronous work.
const ContactChannel* findContact(const PellivaneState& state, const QString& id) {
    for (const ContactChannel& contact : state.contactsState().contacts())
        if (contact.id == id) return &contact;
    return nullptr;
}

QString accountEmail(const PellivaneState* state) {
    return state ? accountKey(state->profileEmail()) : QString();
}

}  // namespace

// The role names must keep the order of rows::ConversationRow and of the values rebuild() appends.
// The account is noted before markRead() and refreshConversation() start, because both return at
// once when sameAccount() fails. The first rebuild() shows the thread already held locally without
// waiting for the sync.
ContactConversation::ContactConversation(PellivaneState* state, const QString& contactId, QObject* parent)
    : QObject(parent), state_(state), contactId_(contactId), messages_({"body", "meta", "mine"}) {
    if (const ContactChannel* contact = state ? findContact(*state, contactId) : nullptr) {
        peerName_ = contact->peerName;
        peerEmail_ = contact->peerEmail;
    }
    notedEmail_ = accountEmail(state);
    if (state_) state_->contactsState().openContactConversation(contactId_);
    rebuild();
    QCoro::connect(markRead(), this, [] {});
    QCoro::connect(refreshConversation(), this, [] {});
    timer_.setInterval(kRefreshMilliseconds);
    connect(&timer_, &QTimer::timeout, this, [this] { QCoro::connect(refreshConversation(), this, [] {}); });
    timer_.start();
}

ContactConversation::~ContactConversation() { close(); }

QString ContactConversation::subtitle() const {
    return QStringLiteral("Live private contact · ") + peerEmail_;
}

QString ContactConversation::composerHint() const { return contactComposerHint(peerName_); }

// The state is tested first because a missing state gives an empty key, which would otherwise
// equal an empty noted one.
bool ContactConversation::sameAccount() const { return state_ && accountEmail(state_) == notedEmail_; }

// Can be called more than once: the view may close the conversation and the destructor calls this
// again, but open_ lets the closing mark and the signal through once.
void ContactConversation::close() {
    if (!open_) return;
    open_ = false;
    timer_.stop();
    if (state_) state_->contactsState().closeContactConversation(contactId_);
    emit openChanged();
}

QCoro::Task<void> ContactConversation::markRead() {
    if (!sameAccount()) co_return;
    try {
        co_await state_->contactsState().markContactMessagesRead(contactId_);
    } catch (...) {
        // The next refresh marks them again.
    }
}

QCoro::Task<void> ContactConversation::refreshConversation() {
    // One refresh at a time: if a sync takes 7 seconds, the ticks at 3 and 6 seconds return here
    // instead of piling up.
    if (refreshing_ || !open_ || !sameAccount()) co_return;
    // The object can be destroyed while the sync is awaited, so the guard is tested before any
    // member is touched again.
    QPointer<ContactConversation> self(this);
    refreshing_ = true;
    try {
        co_await state_->contactsState().syncContacts();
        if (self && self->open_ && self->sameAccount()) co_await self->markRead();
    } catch (...) {
        // Silent: the next tick tries again.
    }
    if (!self) co_return;
    if (open_ && sameAccount()) rebuild();
    // Reached after a failed sync too, since the exception is swallowed above; a flag left set
    // would stop all later refreshes.
    refreshing_ = false;
}

void ContactConversation::rebuild() {
    if (!state_) return;
    // A contact with no thread yields an empty list, which clears the rows.
    const QList<TeamMessage> thread = state_->contactsState().directMessages().value(contactId_);
    const AccountProfile& profile = state_->profile();
    QList<RowModel::Row> rows;
    rows.reserve(thread.size());
    for (const TeamMessage& message : thread) {
        const QDateTime sent = QDateTime::fromMSecsSinceEpoch(message.sentAt.millisecondsSinceEpoch());
        rows.append({message.id,
                     {message.body, message.sender + QStringLiteral(" · ") + timeLabel(sent),
                      message.isFrom(profile)}});
    }
    messages_.setRows(std::move(rows));
}

void ContactConversation::send(const QString& text, bool fromField) {
    if (fromField && sending_) return;
    // Trimming serves this test alone; the text is sent with its spaces as typed.
    if (text.trimmed().isEmpty() || !sameAccount()) return;
    const ContactChannel* contact = findContact(*state_, contactId_);
    if (!contact) return;
    // The lambda captures nothing and takes its data as parameters, which are copied into the
    // coroutine frame. Captures would live in the lambda object, which is gone once send()
    // returns.
    auto run = [](QPointer<ContactConversation> self, QPointer<PellivaneState> state, ContactChannel contact,
                  QString text, bool fromField) -> QCoro::Task<void> {
        bool ok = true;
        try {
            co_await state->contactsState().sendContactMessage(contact, text);
        } catch (const std::exception&) {
            ok = false;
        }
        if (!self) co_return;
        // After close() the result is dropped silently. While open, a failure is reported even if
        // the account has changed, but success is announced only to the account that sent.
        if (self->open_) {
            if (ok && self->sameAccount()) emit self->sent();
            if (!ok)
                emit self->failed(
                    fromField ? QStringLiteral("Message could not be delivered. Your draft is still here.")
                              : QStringLiteral("Message could not be delivered."));
            self->sending_ = false;
            self->rebuild();
            emit self->sendingChanged();
        }
    };
    // Set before the task is created, because a QCoro task runs at once up to its first suspension
    // and could otherwise clear the flag before it was set.
    sending_ = true;
    rebuild();
    emit sendingChanged();
    auto task = run(QPointer<ContactConversation>(this), state_, *contact, text, fromField);
    QCoro::connect(std::move(task), this, [] {});
}

QObject* ConversationDialogs::showContactConversation(QQuickItem* context, PellivaneState* state,
                                                      const QString& contactId) {
    if (!state || !context || !findContact(*state, contactId) ||
        state->contactsState().blockedContactIds().contains(contactId))
        return nullptr;
    QQmlEngine* engine = qmlEngine(context);
    if (!engine) return nullptr;
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Brelt/ContactConversationDialog.qml")));
    if (component.isError()) {
        for (const QQmlError& error : component.errors()) qWarning().noquote() << error.toString();
        return nullptr;
    }
    // Created without a parent because the dialog that will own it does not exist yet. C++
    // ownership keeps the QML engine from collecting it in the meantime.
    auto* conversation = new ContactConversation(state, contactId);
    QQmlEngine::setObjectOwnership(conversation, QQmlEngine::CppOwnership);
    WorkspaceDialogs dialogs;
    QObject* dialog = dialogs.showWorkspaceDialog(
        &component, context, {{QStringLiteral("conversation"), QVariant::fromValue(conversation)}});
    if (!dialog) {
        delete conversation;  // closes its bookkeeping
        return nullptr;
    }
    // From here the conversation is destroyed with the dialog, and its destructor closes the
    // bookkeeping if the view has not.
    conversation->setParent(dialog);
    return dialog;
}
