#pragma once

// The contacts' part of the central state: the contacts, the blocked ids, the direct
// message threads and the conversations open on screen.

#include "records/library_records.h"
#include "records/team_records.h"
#include "state/state_core.h"

#include <QList>
#include <QMap>
#include <QStringList>

class ContactsState : public StateGroup {
public:
    using StateGroup::StateGroup;

    const QList<ContactChannel>& contacts() const { return contacts_; }
    const QStringList& blockedContactIds() const { return blockedContactIds_; }
    // Thread key → messages, oldest first.
    const QMap<QString, QList<TeamMessage>>& directMessages() const { return directMessages_; }
    const QStringList& openContactConversations() const { return openContactConversations_; }
    // Replace the values; the caller writes and announces the change.
    void setContacts(QList<ContactChannel> contacts) { contacts_ = std::move(contacts); }
    void setDirectMessages(QMap<QString, QList<TeamMessage>> threads) {
        directMessages_ = std::move(threads);
    }
    void clearOpenConversations() { openContactConversations_.clear(); }

    void registerKeys(SnapshotKeys& keys) override;
    void prepareFreshWorkspace() override {
        contacts_.clear();
        directMessages_.clear();
        blockedContactIds_.clear();
    }
    void clearLocalData() override {
        contacts_.clear();
        directMessages_.clear();
        openContactConversations_.clear();
    }

private:
    QStringList blockedContactIds_;
    QList<ContactChannel> contacts_;
    QStringList openContactConversations_;
    bool contactRefreshFull_ = false;
    QMap<QString, QList<TeamMessage>> directMessages_;
};
