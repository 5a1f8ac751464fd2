/*
 * Opens the contact dialogs and acts on their results: asking for a contact, choosing who receives
 * a job, sending that job, and showing an invitation code. Each opener returns the dialog, or null
 * when it cannot open, and the outcome arrives later in a DialogResult callback. Those callbacks
 * may announce a notice or open the next dialog, so choosing a recipient leads on to sending, or
 * to the request composer when nobody is connected. Because the page, the state or this object may
 * be gone by then, callbacks hold guarded pointers and test the ones they need.
 */
#include "contacts/contact_dialogs.h"

#include "contacts/contact_invitations.h"
#include "contacts/contacts_state.h"
#include "contacts/send_contact_job.h"
#include "platform/clipboard.h"
#include "shell/kit/workspace_motion.h"
#include "state/app_state.h"

#include "shell/kit/dialog_result.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickWindow>

#include <functional>
#include <optional>

namespace {

// Returns a copy, so the contact stays usable whatever happens to the state's list afterwards.
std::optional<ContactChannel> findContact(const PellivaneState& state, const QString& id) {
    for (const ContactChannel& contact : state.contactsState().contacts())
        if (contact.id == id) return contact;
    return std::nullopt;
}

QString accountKey(const PellivaneState& state) { return accountKey(state.profile().email); }

}  // namespace

QObject* ContactDialogs::showContactRequestComposer(QQuickItem* context, PellivaneState* state) {
    if (!state || !context) return nullptr;
    // Noted before the dialog opens, so the callback can tell whether another account has signed
    // in while it was showing.
    const QString noted = accountKey(*state);
    QObject* dialog = openWorkspaceDialog("ContactRequestDialog.qml", context,
                                          {{QStringLiteral("state"), QVariant::fromValue(state)}}, false);
    if (!dialog) return nullptr;
    QPointer<QQuickItem> opener(context);
    QPointer<PellivaneState> guarded(state);
    QPointer<ContactDialogs> self(this);
    new DialogResult(dialog, [=](const QVariant& result) {
        // A result is announced only to the screen that asked, and only to the same account.
        const QVariantMap outcome = result.toMap();
        // toMap() gives an empty map for a result that is not a map, so a dialog dismissed without
        // an outcome announces nothing.
        if (!self || !opener || !guarded || outcome.isEmpty()) return;
        if (!guarded->authenticated() || accountKey(*guarded) != noted) return;
        // With joined true the notice says the contact is connected; with joined false and the
        // name Sam it reads "Contact request sent to Sam."
        emit self->notice(outcome.value(QStringLiteral("joined")).toBool()
                              ? QStringLiteral("Contact connected.")
                              : QStringLiteral("Contact request sent to ") +
                                    outcome.value(QStringLiteral("name")).toString() + u'.');
    });
    return dialog;
}

QObject* ContactDialogs::showChooseContactJobRecipient(QQuickItem* context, PellivaneState* state) {
    if (!state || !context) return nullptr;
    // A snapshot taken at opening: contacts in any other status are left out, and one that
    // connects while the chooser is showing does not appear in it.
    QVariantList connected;
    for (const ContactChannel& contact : state->contactsState().contacts())
        if (contact.status == u"connected")
            connected << QVariantMap{{QStringLiteral("id"), contact.id},
                                     {QStringLiteral("name"), contact.peerName},
                                     {QStringLiteral("email"), contact.peerEmail}};
    QPointer<QQuickItem> opener(context);
    QPointer<PellivaneState> guarded(state);
    QPointer<ContactDialogs> self(this);
    // An empty chooser would be a dead end, so this dialog offers the request composer instead; a
    // true result opens it over the same page.
    if (connected.isEmpty()) {
        QObject* dialog = openWorkspaceDialog("ConnectContactFirstDialog.qml", context, {});
        if (!dialog) return nullptr;
        new DialogResult(dialog, [=](const QVariant& result) {
            if (result.toBool() && self && opener && guarded)
                self->showContactRequestComposer(opener, guarded);
        });
        return dialog;
    }
    QObject* dialog = openWorkspaceDialog("ChooseContactJobRecipientDialog.qml", context,
                                          {{QStringLiteral("contacts"), connected}});
    if (!dialog) return nullptr;
    new DialogResult(dialog, [=](const QVariant& result) {
        const QString id = result.toString();
        // An empty id means nothing was chosen. The id is looked up again by showSendContactJob(),
        // so a contact removed while the chooser was open simply opens nothing.
        if (!id.isEmpty() && self && opener && guarded) self->showSendContactJob(opener, guarded, id);
    });
    return dialog;
}

QObject* ContactDialogs::showSendContactJob(QQuickItem* context, PellivaneState* state,
                                            const QString& contactId) {
    if (!state || !context) return nullptr;
    const std::optional<ContactChannel> contact = findContact(*state, contactId);
    if (!contact) return nullptr;
    // The job must exist before the dialog, which receives it as a property, so it starts without
    // a parent. If the dialog fails to open it is deleted here; otherwise the dialog becomes its
    // parent and destroys it.
    auto* job = new SendContactJobState();
    job->start(state, *contact);
    QObject* dialog = openWorkspaceDialog("SendContactJobDialog.qml", context,
                                          {{QStringLiteral("job"), QVariant::fromValue(job)}}, false);
    if (!dialog) {
        delete job;
        return nullptr;
    }
    job->setParent(dialog);
    QPointer<QQuickItem> opener(context);
    QPointer<ContactDialogs> self(this);
    // Taken out so that the callback keeps just the name it announces, not the whole contact.
    const QString peerName = contact->peerName;
    new DialogResult(dialog, [=](const QVariant& result) {
        // The state is not tested, unlike in the other callbacks, because the notice needs nothing
        // from it.
        if (result.toBool() && self && opener)
            emit self->notice(QStringLiteral("Job sent to ") + peerName +
                              QStringLiteral(". It is now view only in Outgoing."));
    });
    return dialog;
}

QObject* ContactDialogs::showContactInvitationCode(QQuickItem* context, PellivaneState* state,
                                                   const QString& contactId) {
    if (!state || !context) return nullptr;
    const std::optional<ContactChannel> contact = findContact(*state, contactId);
    if (!contact) return nullptr;
    const ContactInvitations& invitations = state->contactsState().invitations();
    // The address the invitation was made for takes precedence; when it is absent or empty, the
    // contact's own address is shown.
    const QString restrictedTo = contact->invitedEmail && !contact->invitedEmail->isEmpty()
                                     ? *contact->invitedEmail
                                     : contact->peerEmail;
    // The code and link are computed once, at opening, and handed over as plain values, so the
    // dialog needs neither the state nor the contact. It reports no result back here.
    return openWorkspaceDialog("ContactInvitationCodeDialog.qml", context,
                               {{QStringLiteral("peerName"), contact->peerName},
                                {QStringLiteral("code"), invitations.contactInvitationCode(*contact)},
                                {QStringLiteral("link"), invitations.contactInvitationLink(*contact)},
                                {QStringLiteral("restrictedTo"), restrictedTo}});
}

void ContactDialogs::copyText(const QString& text) const { Clipboard::platform().setText(text); }
