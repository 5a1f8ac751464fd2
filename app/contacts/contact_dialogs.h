#pragma once

// Opens the contact dialogs over the window of any screen: Add a contact, the choice of a
// job's recipient, the Send a Job form, and a contact's invitation code. Each opener returns
// the dialog whose `finished(result)` signal fires once it has closed (none when nothing
// opened); what the user should hear afterwards comes through `notice`.

#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class PellivaneState;
Q_MOC_INCLUDE("state/app_state.h")

class ContactDialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Add a contact; afterwards "Contact connected." or "Contact request sent to …", unless
    // the account changed meanwhile.
    Q_INVOKABLE QObject* showContactRequestComposer(QQuickItem* context, PellivaneState* state);
    // The connected contacts to hand a job to, or "Connect a contact first" when there are none.
    Q_INVOKABLE QObject* showChooseContactJobRecipient(QQuickItem* context, PellivaneState* state);
    // The Send a Job form for one contact; `finished` gives true once the job was delivered.
    Q_INVOKABLE QObject* showSendContactJob(QQuickItem* context, PellivaneState* state,
                                            const QString& contactId);
    // The invitation code and link of one contact.
    Q_INVOKABLE QObject* showContactInvitationCode(QQuickItem* context, PellivaneState* state,
                                                   const QString& contactId);

    // Puts text on the clipboard.
    Q_INVOKABLE void copyText(const QString& text) const;

signals:
    // A transient message for the window's message bar.
    void notice(const QString& text);
};
