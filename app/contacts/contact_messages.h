#pragma once

// The changes of one contact or of its conversation: sending a message through the
// contact's private workspace, marking its messages read, blocking, renaming and removing a
// contact, the conversations open on screen, and a contact shown as a team member.

#include "records/library_records.h"
#include "records/team_records.h"
#include "state/state_core.h"

#include <QString>

#include <QCoro/QCoroTask>

class ContactsState;

class ContactMessages {
public:
    ContactMessages(StateCore& core, ContactsState& contacts) : core_(core), contacts_(contacts) {}

    // Shows the message at once under a local id, posts it, then runs a full pass that brings
    // the service's copy. Fails with a StateError when the conversation is not available or
    // the account changed before the post; the local copy goes again only when the post failed.
    QCoro::Task<void> sendContactMessage(ContactChannel contact, QString text);
    // Marks every message of the contact's thread that the user did not write as read; a
    // failed write puts the previous marks back and fails.
    QCoro::Task<void> markContactMessagesRead(QString contactId);
    QCoro::Task<void> setContactBlocked(QString contactId, bool blocked);
    // Local only: the contact, its thread and its workspace's jobs go. The write is not
    // waited for; a failed one shows in the storage notice.
    void removeContact(const QString& contactId);
    // Local only, until the next full pass reads the other person's own name; names shorter
    // than two characters are ignored. The write is not waited for, as for a removal.
    void updateContactDisplayName(const QString& contactId, const QString& name);
    // The contact as a member record for the team screens' people lists.
    static TeamMember contactMember(const ContactChannel& contact);

    // A conversation dialog opens or closes: while open, every pass marks the thread read.
    void openContactConversation(const QString& contactId);
    void closeContactConversation(const QString& contactId);

private:
    bool workCurrent(const QString& email, qint64 generation) const;
    // Starts a write without waiting for it; a failure reaches the storage notice.
    void persistInBackground();

    StateCore& core_;
    ContactsState& contacts_;
};
