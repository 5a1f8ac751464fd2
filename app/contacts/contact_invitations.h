#pragma once

// How two accounts become contacts: an invitation code the owner passes on by any means, or a
// request to someone's personal code (or user name and e-mail) that they answer with such a
// code. Both end in a private two-person workspace on the online service, owner-side on one
// device and member-side on the other.

#include "records/library_records.h"
#include "state/state_core.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>

#include <boost/json/object.hpp>

class ContactInvitations {
public:
    explicit ContactInvitations(StateCore& core) : core_(core) {}

    // A new pending owner-side contact for a name and an e-mail, with its workspace and the
    // owner's member record on the service.
    QCoro::Task<ContactChannel> createContactInvitation(QString email, QString name);
    // The "QDC1-" code of an owner-side contact; empty for a contact without a member token.
    QString contactInvitationCode(const ContactChannel& contact) const;
    // The service's base address, "/app#contact=" and the code as a URI component.
    QString contactInvitationLink(const ContactChannel& contact) const;
    // Joins by a pasted code or link: a connected member-side contact, then a full contact
    // sync (whose failure reaches the caller after the contact is stored). A code already
    // joined on this device does nothing.
    QCoro::Task<void> joinContact(QString text);
    // Both return the name of the person asked, as the service gives it, else the code or
    // user name as typed after normalising.
    QCoro::Task<QString> requestContactByCode(QString code, QString message = {});
    QCoro::Task<QString> requestContactByIdentity(QString username, QString email, QString message);
    // Accepting answers with an invitation code made (or reused) for the sender; someone who
    // is a member-side contact already is accepted with an empty payload.
    QCoro::Task<void> answerContactRequest(boost::json::object request, bool accept);

private:
    PellivaneState& state();
    const PellivaneState& state() const;
    QCoro::Task<QString> sendContactRequest(boost::json::object target, QString message);
    void appendContact(const ContactChannel& contact);

    StateCore& core_;
};
