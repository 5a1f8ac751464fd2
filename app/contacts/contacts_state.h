#pragma once

// The contacts' part of the central state: the contacts, the blocked ids, the direct
// message threads and the conversations open on screen.
//
// The operations live in groups owned here, each in its own file: ContactSync (the public
// profile and the synchronisation with the online service) and ContactMessages (messages and
// local changes of one contact).
// ContactInvitations (invitations and requests), SharedJobs (jobs handed to contacts) and
// NetworkRequestRefresh (the refresh of contact and team requests) are owned here too.

#include "records/library_records.h"
#include "records/team_records.h"
#include "state/state_core.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QStringList>

#include <memory>

class ContactMessages;
class ContactSync;
class ContactInvitations;
class NetworkRequestRefresh;
class SharedJobs;

class ContactsState : public StateGroup {
public:
    explicit ContactsState(StateCore& core);
    ~ContactsState() override;

    ContactSync& sync() { return *sync_; }
    const ContactSync& sync() const { return *sync_; }
    ContactMessages& messages() { return *messages_; }
    ContactInvitations& invitations() { return *invitations_; }
    SharedJobs& sharedJobs() { return *sharedJobs_; }
    NetworkRequestRefresh& networkRequests() { return *networkRequests_; }

    // A full contact synchronisation; a messages-only one (the inbox's private-messages step).
    QCoro::Task<void> syncContacts();
    QCoro::Task<void> syncInboxMessages();
    // After the profile or its visibility switches were saved: every contact gets the new one.
    void publishContactProfile();
    QCoro::Task<void> sendContactMessage(ContactChannel contact, QString text);
    QCoro::Task<void> markContactMessagesRead(QString contactId);
    QCoro::Task<void> setContactBlocked(QString contactId, bool blocked);
    void removeContact(const QString& contactId);
    void updateContactDisplayName(const QString& contactId, const QString& name);
    static TeamMember contactMember(const ContactChannel& contact);
    // A contact's conversation dialog opens or closes (its thread is marked read meanwhile).
    void openContactConversation(const QString& contactId);
    void closeContactConversation(const QString& contactId);
    // Contact and team requests, their answers, and then shared jobs and the team mirror
    // (the People page and the inbox refresh).
    QCoro::Task<void> refreshNetworkRequests();
    // A private note to a team member, kept on this device under the member's id; a blank
    // text does nothing. The write is not waited for: a failed one shows in the storage notice.
    void sendDirectMessage(const TeamMember& member, const QString& text);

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
    void setBlockedContactIds(QStringList ids) { blockedContactIds_ = std::move(ids); }
    // One entry per open dialog, so a second dialog of the same contact keeps the mark.
    void addOpenConversation(const QString& contactId) { openContactConversations_.append(contactId); }
    void removeOpenConversation(const QString& contactId) { openContactConversations_.removeOne(contactId); }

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
    QMap<QString, QList<TeamMessage>> directMessages_;

    std::unique_ptr<ContactSync> sync_;
    std::unique_ptr<ContactMessages> messages_;
    std::unique_ptr<ContactInvitations> invitations_;
    std::unique_ptr<SharedJobs> sharedJobs_;
    std::unique_ptr<NetworkRequestRefresh> networkRequests_;
};
