// The contact operations that callers address on the contacts group itself.

#include "contacts/contact_messages.h"
#include "contacts/contact_sync.h"
#include "state/app_state.h"

// The sync calls go to sync(), and the conversation and contact edits below go to messages(); the
// work and its failures belong to those objects.
QCoro::Task<void> ContactsState::syncContacts() { return sync().syncContacts(); }
QCoro::Task<void> ContactsState::syncInboxMessages() { return sync().syncInboxMessages(); }
void ContactsState::publishContactProfile() { sync().publishContactProfile(); }
// This is not a coroutine but returns the inner task directly. Its own parameters end on return,
// possibly before the task is finished, so they are moved into the call.
QCoro::Task<void> ContactsState::sendContactMessage(ContactChannel contact, QString text) {
    return messages().sendContactMessage(std::move(contact), std::move(text));
}
QCoro::Task<void> ContactsState::markContactMessagesRead(QString contactId) {
    return messages().markContactMessagesRead(std::move(contactId));
}
QCoro::Task<void> ContactsState::setContactBlocked(QString contactId, bool blocked) {
    return messages().setContactBlocked(std::move(contactId), blocked);
}
void ContactsState::removeContact(const QString& contactId) { messages().removeContact(contactId); }
void ContactsState::updateContactDisplayName(const QString& contactId, const QString& name) {
    messages().updateContactDisplayName(contactId, name);
}
// Calls the class itself rather than messages(), since the result depends on the given contact and
// not on this group's state.
TeamMember ContactsState::contactMember(const ContactChannel& contact) {
    return ContactMessages::contactMember(contact);
}
void ContactsState::openContactConversation(const QString& contactId) {
    messages().openContactConversation(contactId);
}
void ContactsState::closeContactConversation(const QString& contactId) {
    messages().closeContactConversation(contactId);
}
