// The private note thread kept on this device for a team member: written under the member's
// id in the direct-message threads, never sent anywhere.

#include "state/app_state.h"

#include "platform/preference_file.h"
#include "records/errors.h"
#include "records/record_ids.h"

#include <QPointer>

namespace {

// The note is already in memory and on screen; the caller does not wait for the write. A
// failed write must not vanish: its sentence goes to the storage notice, and the note stays
// in memory, so the next write of the workspace keeps it.
QCoro::Task<void> writeNote(QPointer<PellivaneState> state, QCoro::Task<void> write) {
    try {
        co_await std::move(write);
    } catch (const std::exception& error) {
        if (!state) co_return;
        const auto* breltError = dynamic_cast<const BreltError*>(&error);
        state->storage().showStorageNotice(breltError ? breltError->message() : saveFailureMessage());
    }
}

}  // namespace

void ContactsState::sendDirectMessage(const TeamMember& member, const QString& text) {
    const QString body = text.trimmed();
    if (body.isEmpty()) return;
    const AccountProfile& me = core_.state().profile();
    TeamMessage note;
    note.id = makeId(u"direct");
    note.sender = me.displayLabel();
    note.senderEmail = me.email;
    note.channelId = QStringLiteral("general");
    note.body = body;
    note.sentAt = RecordTime::now();
    QMap<QString, QList<TeamMessage>> threads = directMessages();
    QList<TeamMessage> thread = threads.value(member.id);
    thread.append(note);
    threads.insert(member.id, thread);
    setDirectMessages(std::move(threads));
    QCoro::connect(writeNote(QPointer<PellivaneState>(&core_.state()), core_.persist()), core_.context(),
                   [] {});
    core_.notifyChanged(Change::Contacts);
}
