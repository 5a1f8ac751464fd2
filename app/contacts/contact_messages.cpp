/*
 * Changes contacts and their message threads by copying a collection, editing the copy and setting
 * it back, then persisting and notifying. Sending is the longest path: local copy, write, post,
 * then either removal of the copy or a sync. Work that waits on the network notes the account
 * address and workspace generation at its start and compares them afterwards, so a late result
 * does not touch another account's data. Removal and renaming return at once and let their write
 * finish in the background.
 */
#include "contacts/contact_messages.h"

#include "contacts/contact_sync.h"
#include "contacts/contacts_state.h"
#include "records/errors.h"
#include "records/json_read.h"
#include "records/record_ids.h"
#include "state/app_state.h"

#include <QPointer>
#include <QSet>

#include <boost/json.hpp>

#include <exception>

namespace json = boost::json;

namespace {

const QString kNotAvailable =
    QStringLiteral("This conversation is not available. Check your account and workspace connection.");
const QString kAccountChanged = QStringLiteral("The account changed before the message could be sent.");

// Works on its own copy of the thread; an id that is not in it gives the thread back unchanged.
QList<TeamMessage> withoutMessage(QList<TeamMessage> thread, const QString& id) {
    thread.removeIf([&](const TeamMessage& m) { return m.id == id; });
    return thread;
}

}  // namespace

// Tells whether work begun earlier may still change state. The address alone is not enough: the
// same account with a different generation also counts as changed.
bool ContactMessages::workCurrent(const QString& email, qint64 generation) const {
    return core_.accountEmail() == email && core_.workspaceGeneration() == generation &&
           core_.state().authenticated() && !core_.resetBlocksWrites();
}

void ContactMessages::persistInBackground() {
    // The lambda captures nothing and gets everything as parameters. Parameters are copied into
    // the coroutine frame, whereas captures would die with the lambda object at the end of this
    // statement, while the write may still be waiting.
    auto writing = [](StateCore* core, QPointer<QObject> alive,
                      QCoro::Task<void> write) -> QCoro::Task<void> {
        try {
            co_await std::move(write);
        } catch (const BreltError& error) {
            // `core` is a plain pointer, so the context object is checked before it is followed.
            if (!alive) co_return;
            core->state().storage().showStorageNotice(error.message());
        }
    }(&core_, QPointer<QObject>(core_.context()), core_.persist());
    QCoro::connect(std::move(writing), core_.context(), [] {});
}

// Works in stages, each depending on the one before: a failed local write stops the message before
// it is posted, and a failed post takes the local copy out again.
QCoro::Task<void> ContactMessages::sendContactMessage(ContactChannel contact, QString text) {
    const QString email = core_.accountEmail();
    const qint64 generation = core_.workspaceGeneration();
    PellivaneState& state = core_.state();
    const bool present = std::any_of(contacts_.contacts().cbegin(), contacts_.contacts().cend(),
                                     [&](const ContactChannel& c) { return c.id == contact.id; });
    // Checked before the text, so even a blank message fails in an unavailable conversation, while
    // in an available one it is ignored.
    if (!state.authenticated() || state.workspaceSyncPaused() || core_.resetBlocksWrites() ||
        contacts_.blockedContactIds().contains(contact.id) || !present)
        throw StateError(kNotAvailable);
    const QString body = text.trimmed();
    if (body.isEmpty()) co_return;

    TeamMessage local;
    local.id = makeId(u"message-local");
    local.sender = state.profile().displayLabel();
    local.senderEmail = email;
    local.body = body;
    local.sentAt = RecordTime::now();
    const QString localId = local.id;
    const QPointer<QObject> alive(core_.context());

    // This copy is taken, changed and set without a wait in between, so no other change to the
    // threads can be lost.
    auto threads = contacts_.directMessages();
    threads[contact.id].append(local);
    contacts_.setDirectMessages(std::move(threads));
    // The error is held back so that listeners still hear of the message, which is in the thread
    // even when the write failed.
    std::exception_ptr writeError;
    try {
        auto writing = core_.persist();
        co_await writing;
    } catch (...) {
        writeError = std::current_exception();
    }
    if (!alive) co_return;
    core_.notifyChanged(Change::Contacts);
    if (writeError) std::rethrow_exception(writeError);
    // The write may have waited long enough for the user to switch accounts; posting now would
    // send under the earlier account's name.
    if (!workCurrent(email, generation)) throw StateError(kAccountChanged);

    // C++ does not allow co_await inside a catch block, and the rollback has to wait for a write,
    // so the exception is carried out of the handler.
    std::exception_ptr sendError;
    try {
        json::object request{{"workspaceId", json_write::text(contact.id)},
                             {"token", json_write::text(contact.token)},
                             {"authorName", json_write::text(local.sender)},
                             {"authorEmail", json_write::text(email)},
                             {"body", json_write::text(body)}};
        auto sending = state.serviceClient().collaborationRequest(
            QStringLiteral("/api/team-messages"), QStringLiteral("POST"), json::value(std::move(request)));
        co_await sending;
    } catch (...) {
        sendError = std::current_exception();
    }
    if (sendError) {
        // After an account change the threads in memory may belong to someone else, so they are
        // left alone and just the error is passed on.
        if (!alive || !workCurrent(email, generation)) std::rethrow_exception(sendError);
        auto remaining = contacts_.directMessages();
        // The contact may have been removed during the post; indexing without this test would
        // create an empty thread for it.
        if (remaining.contains(contact.id)) {
            remaining[contact.id] = withoutMessage(remaining.value(contact.id), localId);
            contacts_.setDirectMessages(std::move(remaining));
        }
        try {
            auto writing = core_.persist();
            co_await writing;
        } catch (...) {
            // The send's own failure is the one the caller must hear of.
        }
        if (alive) core_.notifyChanged(Change::Contacts);
        std::rethrow_exception(sendError);
    }
    if (!alive || !workCurrent(email, generation)) co_return;
    // The message was delivered: a failed follow-up pass must not take it back, or the user
    // would send it again. The local copy stays until a later pass brings the service's copy.
    try {
        auto syncing = contacts_.sync().syncContacts();
        co_await syncing;
    } catch (const std::exception&) {}
}

// Adds a read mark for each message from someone else, then tells the service. An unknown contact
// or a blocking reset ends it quietly before either step.
QCoro::Task<void> ContactMessages::markContactMessagesRead(QString contactId) {
    if (core_.resetBlocksWrites()) co_return;
    const bool present = std::any_of(contacts_.contacts().cbegin(), contacts_.contacts().cend(),
                                     [&](const ContactChannel& c) { return c.id == contactId; });
    if (!present) co_return;
    PellivaneState& state = core_.state();
    // Kept from before the marks are added, so that a failed write can restore the exact list.
    const QStringList before = state.readNotificationIds();
    QStringList marks;
    for (const TeamMessage& m : contacts_.directMessages().value(contactId))
        if (!m.isFrom(state.profile())) marks.append(inboxContactMessageId(contactId, m.id));
    const QPointer<QObject> alive(core_.context());
    // Nothing new to mark means no write and no notification; opening a read conversation again
    // costs just the service call below.
    if (state.readMarks().addReadMarks(marks) > 0) {
        try {
            auto writing = core_.persist();
            co_await writing;
        } catch (...) {
            if (alive) state.readMarks().replaceReadMarks(before);
            throw;
        }
        if (!alive) co_return;
        core_.notifyChanged(Change::Notifications | Change::Contacts);
    }
    // The service keeps its own unread item for the conversation until it is told, also when
    // every message was already read here.
    auto acknowledging = state.inboxState().acknowledgeConversation(contactId);
    co_await acknowledging;
}

// Blocking twice keeps one entry, and unblocking an id that is not listed changes nothing. When
// the write fails, the new setting stays in memory and is announced before the error reaches the
// caller.
QCoro::Task<void> ContactMessages::setContactBlocked(QString contactId, bool blocked) {
    QStringList ids = contacts_.blockedContactIds();
    if (blocked) {
        if (!ids.contains(contactId)) ids.append(contactId);
    } else {
        ids.removeAll(contactId);
    }
    contacts_.setBlockedContactIds(std::move(ids));
    const QPointer<QObject> alive(core_.context());
    std::exception_ptr writeError;
    try {
        auto writing = core_.persist();
        co_await writing;
    } catch (...) {
        writeError = std::current_exception();
    }
    if (!alive) co_return;
    core_.notifyChanged(Change::Contacts);
    if (writeError) std::rethrow_exception(writeError);
}

void ContactMessages::removeContact(const QString& contactId) {
    PellivaneState& state = core_.state();
    QList<ContactChannel> contacts = contacts_.contacts();
    contacts.removeIf([&](const ContactChannel& c) { return c.id == contactId; });
    contacts_.setContacts(std::move(contacts));
    auto threads = contacts_.directMessages();
    threads.remove(contactId);
    contacts_.setDirectMessages(std::move(threads));
    // A contact's id is also its workspace's id, so jobs are matched by `teamId`. Jobs without a
    // team are kept.
    state.jobsState().removeJobsIf([&](const JobItem& j) { return j.teamId && *j.teamId == contactId; });
    persistInBackground();
    core_.notifyChanged(Change::Contacts | Change::Jobs);
}

void ContactMessages::updateContactDisplayName(const QString& contactId, const QString& name) {
    const QString trimmed = name.trimmed();
    // The length is taken after trimming, so " A " counts as one character and leaves the name as
    // it was.
    if (trimmed.size() < 2) return;
    QList<ContactChannel> contacts = contacts_.contacts();
    bool found = false;
    for (ContactChannel& c : contacts)
        if (c.id == contactId) {
            c = c.copyWith({.peerName = trimmed});
            found = true;
        }
    // An unknown id ends here, without a write or a change notice.
    if (!found) return;
    contacts_.setContacts(std::move(contacts));
    persistInBackground();
    core_.notifyChanged(Change::Contacts);
}

// Any status other than "connected" is shown as an open invitation. The permissions stay empty.
TeamMember ContactMessages::contactMember(const ContactChannel& contact) {
    const bool connected = contact.status == u"connected";
    TeamMember member;
    member.id = contact.id;
    member.name = contact.peerName;
    member.email = contact.peerEmail;
    member.role = connected ? QStringLiteral("Brelt contact") : QStringLiteral("Invited");
    member.status = connected ? QStringLiteral("Available") : QStringLiteral("Pending");
    member.avatarData.clear();
    member.permissions = {};
    return member;
}

void ContactMessages::openContactConversation(const QString& contactId) {
    contacts_.addOpenConversation(contactId);
}

void ContactMessages::closeContactConversation(const QString& contactId) {
    contacts_.removeOpenConversation(contactId);
}
