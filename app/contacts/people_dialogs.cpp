/*
 * Each method ignores its arguments and returns null, so a caller must test the result before it
 * connects to `finished`.
 */
#include "contacts/people_dialogs.h"

QObject* PeopleDialogs::showAddContact(QQuickItem*, PellivaneState*) { return nullptr; }

QObject* PeopleDialogs::showSendContactJob(QQuickItem*, PellivaneState*, const QString&) { return nullptr; }

QObject* PeopleDialogs::showChooseContactJobRecipient(QQuickItem*, PellivaneState*, const QString&) {
    return nullptr;
}

QObject* PeopleDialogs::showContactInvitationCode(QQuickItem*, PellivaneState*, const QString&) {
    return nullptr;
}
