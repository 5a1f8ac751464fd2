#pragma once

// The People page's doors to the dialogs that add a contact, hand a job to a contact and show
// a contact's invitation code. Until those dialogs are part of the app each opens nothing and
// returns null; the page carries on as after a dismissal.

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "state/app_state.h"

class PeopleDialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Each returns the dialog (null when none was shown); its `finished` fires once it closed.
    Q_INVOKABLE QObject* showAddContact(QQuickItem* context, PellivaneState* state);
    Q_INVOKABLE QObject* showSendContactJob(QQuickItem* context, PellivaneState* state,
                                            const QString& contactId);
    Q_INVOKABLE QObject* showChooseContactJobRecipient(QQuickItem* context, PellivaneState* state,
                                                       const QString& jobId);
    Q_INVOKABLE QObject* showContactInvitationCode(QQuickItem* context, PellivaneState* state,
                                                   const QString& contactId);
};
