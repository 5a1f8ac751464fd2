#pragma once

// Keeping the contacts in step with their private workspaces on the online service: the
// public contact profile each contact receives, the synchronisation pass (full, or messages
// only) with its single-flight gate, and the pure reading and merging steps of a pass.

#include "records/job_records.h"
#include "records/library_records.h"
#include "records/team_records.h"
#include "service/service_list_follower.h"
#include "core/serial_queue.h"
#include "state/state_core.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <boost/json/object.hpp>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class ContactsState;

// The current local time as the contact features read it; tests replace it. The People page's
// local-time line and the profile's time-zone keys read it.
extern std::function<QDateTime()> contactClock;

// The read-receipt id of a contact message.
QString inboxContactMessageId(const QString& contactId, const QString& messageId);
// A lenient date: a JSON text read as ISO-8601 or else as a number; a finite positive number
// read as seconds since 1970 below 100,000,000,000 and as milliseconds otherwise (at most
// 8,640,000,000,000,000 ms). Anything else gives none. The result is UTC.
std::optional<RecordTime> inboxDate(const boost::json::value& value);

class ContactSync {
public:
    // What one contact's replies gave.
    struct ContactReplies {
        ContactChannel contact;
        QList<TeamMessage> thread;
        QList<JobItem> jobs;
    };
    // The id a service message without an id gets: "legacy-" and the SHA-256 (lower-case hex)
    // of the compact JSON list [contact id, authorEmail, authorName, createdAt, body], each as
    // received, null where absent.
    static QString legacyMessageId(const QString& contactId, const boost::json::object& message);
    // The thread of a messages reply; `stored` is the contact's stored thread, whose sender
    // e-mails fill in messages that arrive without one. An element that is not an object throws.
    static QList<TeamMessage> readContactMessages(const QString& contactId, const boost::json::object& reply,
                                                  const QList<TeamMessage>& stored);
    // The contact as a members reply shows it: "connected" with the first other member's
    // name, e-mail and profile, or "pending" when nobody else is there.
    static ContactChannel contactFromMembers(const ContactChannel& contact, const boost::json::object& reply,
                                             const QString& accountEmail);
    // The jobs of a jobs reply, as jobs of the contact's team; a job the job reader refuses
    // still comes through in a minimal form.
    static QList<JobItem> readContactJobs(const ContactChannel& contact, const boost::json::object& reply);

    // The lists a pass commits, merged into the lists as they are now.
    struct PassResult {
        // Contact id → the contact's refreshed copy (full pass) and fetched thread and jobs.
        QMap<QString, ContactChannel> updated;
        QMap<QString, QList<TeamMessage>> threads;
        QMap<QString, QList<JobItem>> jobs;
        // The ids whose replies all arrived, in target order.
        QStringList synced;
    };
    struct Committed {
        QList<ContactChannel> contacts;
        QMap<QString, QList<TeamMessage>> directMessages;
        QList<JobItem> jobs;
        QStringList readNotificationIds;
        bool threadsChanged = false;
        bool readMarksChanged = false;
    };
    static Committed mergePass(PassResult pass, bool full, const QList<ContactChannel>& contacts,
                               const QMap<QString, QList<TeamMessage>>& directMessages,
                               const QList<JobItem>& jobs, const QStringList& readNotificationIds,
                               const QStringList& openConversations, const AccountProfile& profile);

    ContactSync(StateCore& core, ContactsState& contacts) : core_(core), contacts_(contacts) {}

    // The public contact profile, version 1, built from the profile, the visibility switches,
    // the teams and the personal jobs at this moment.
    boost::json::object publicContactProfile() const;

    // A full pass: every contact's own member record, members, messages and jobs.
    QCoro::Task<void> syncContacts();
    // A messages-only pass (the inbox's private-messages step).
    QCoro::Task<void> syncInboxMessages();
    // The single-flight gate: joins the pass in flight, or follows a messages-only one with a
    // full pass when a full one is asked for.
    QCoro::Task<void> refreshContactState(bool full);
    // Sends every contact the new profile through a full pass in the background.
    void publishContactProfile();

    bool passInFlight() const { return contactRefresh_ != nullptr; }
    // How many passes have started since the state began.
    int passesStarted() const { return passesStarted_; }

private:
    QCoro::Task<void> syncContactsOnce(bool messagesOnly);
    bool workCurrent(const QString& email, qint64 generation) const;

    // The list at `path` (a contact pair's members, messages or jobs) as last read, kept
    // current from what changed since.
    std::shared_ptr<ServiceListFollower> followed(const QString& path, const char* listKey,
                                                  ServiceListFollower::Order order);
    QCoro::Task<boost::json::object> readList(QString path, const char* listKey,
                                              ServiceListFollower::Order order);

    StateCore& core_;
    ContactsState& contacts_;
    std::map<QString, std::shared_ptr<ServiceListFollower>> followed_;
    QString followedEmail_;
    std::shared_ptr<PendingResult<void>> contactRefresh_;
    bool contactRefreshFull_ = false;
    int passesStarted_ = 0;
};
