// The contact operations that callers address on the central state itself.

#include "contacts/contact_messages.h"
#include "contacts/contact_sync.h"
#include "state/app_state.h"

QCoro::Task<void> PellivaneState::syncContacts() { return contacts_->sync().syncContacts(); }
QCoro::Task<void> PellivaneState::syncInboxMessages() { return contacts_->sync().syncInboxMessages(); }
void PellivaneState::publishContactProfile() { contacts_->sync().publishContactProfile(); }
QCoro::Task<void> PellivaneState::sendContactMessage(ContactChannel contact, QString text) {
    return contacts_->messages().sendContactMessage(std::move(contact), std::move(text));
}
QCoro::Task<void> PellivaneState::markContactMessagesRead(QString contactId) {
    return contacts_->messages().markContactMessagesRead(std::move(contactId));
}
QCoro::Task<void> PellivaneState::setContactBlocked(QString contactId, bool blocked) {
    return contacts_->messages().setContactBlocked(std::move(contactId), blocked);
}
void PellivaneState::removeContact(const QString& contactId) {
    contacts_->messages().removeContact(contactId);
}
void PellivaneState::updateContactDisplayName(const QString& contactId, const QString& name) {
    contacts_->messages().updateContactDisplayName(contactId, name);
}
TeamMember PellivaneState::contactMember(const ContactChannel& contact) {
    return ContactMessages::contactMember(contact);
}
void PellivaneState::openContactConversation(const QString& contactId) {
    contacts_->messages().openContactConversation(contactId);
}
void PellivaneState::closeContactConversation(const QString& contactId) {
    contacts_->messages().closeContactConversation(contactId);
}
