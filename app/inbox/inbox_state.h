#pragma once

// VimraInboxState: the unified inbox's part of the central state. Its items, the history of
// answered requests, the seen ids and pending read receipts, the incoming contact and team
// requests, the outbox of requests not yet delivered, and the refresh's loading flag and
// notices.

#include "inbox/inbox_entries.h"
#include "records/kept_records.h"
#include "records/record_time.h"
#include "service/service_list_follower.h"
#include "state/state_core.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <boost/json/object.hpp>

#include <functional>
#include <memory>
#include <optional>

template <typename T>
class PendingResult;

// What one inbox refresh ended with: the refresh time it left, none when it was skipped,
// overtaken, or ended with notices.
struct InboxRefreshResult {
    std::optional<RecordTime> lastSync;
};

class VimraInboxState : public StateGroup {
public:
    using StateGroup::StateGroup;

    const QList<InboxItem>& inboxItems() const { return inboxItems_; }
    const QList<InboxRequestHistoryEntry>& inboxRequestHistory() const { return inboxRequestHistory_; }
    const QStringList& inboxSeenIds() const { return inboxSeenIds_; }
    const QStringList& inboxPendingReadReceipts() const { return inboxPendingReadReceipts_; }
    const QList<IncomingContactRequest>& incomingContactRequests() const { return incomingContactRequests_; }
    const QList<IncomingTeamRequest>& incomingTeamRequests() const { return incomingTeamRequests_; }
    const QList<NetworkRequest>& networkRequestOutbox() const { return networkRequestOutbox_; }
    bool inboxLoading() const { return inboxLoading_; }
    const std::optional<QString>& inboxError() const { return inboxError_; }
    const std::optional<QString>& networkRequestsNotice() const { return networkRequestsNotice_; }
    const std::optional<RecordTime>& inboxRefreshedAt() const { return inboxRefreshedAt_; }
    QString inboxErrorText() const { return inboxError_.value_or(QString()); }
    // The unified inbox, rebuilt from the state on every read, and the rail's count of it.
    QList<InboxEntry> unifiedInbox() const;
    int inboxUnreadCount() const;
    // The same count as work for a worker thread: it holds its own copies of the lists, taken
    // here (UI thread), and touches nothing of the state.
    std::function<int()> inboxUnreadCountWork() const;
    // Replace the lists; the caller writes and announces the change.
    void setIncomingTeamRequests(QList<IncomingTeamRequest> requests) {
        incomingTeamRequests_ = std::move(requests);
    }
    void setNetworkRequestOutbox(QList<NetworkRequest> outbox) { networkRequestOutbox_ = std::move(outbox); }
    void setIncomingContactRequests(QList<IncomingContactRequest> requests) {
        incomingContactRequests_ = std::move(requests);
    }
    void setNetworkRequestsNotice(std::optional<QString> notice) {
        networkRequestsNotice_ = std::move(notice);
    }

    // What other groups change the request lists with; the caller writes and announces the
    // change. Those that take a refreshed list say whether it differs from the one held, so a
    // refresh that found the same announces nothing.
    // A request just sent, last in the outbox, in place of any entry with its (non-empty) id.
    void putOutboxRequest(NetworkRequest request);
    bool replaceNetworkRequestOutbox(QList<NetworkRequest> outbox);
    bool replaceIncomingContactRequests(QList<IncomingContactRequest> requests);
    bool replaceIncomingTeamRequests(QList<IncomingTeamRequest> requests);
    // An answered request leaves its list.
    void removeIncomingContactRequest(const QString& id);
    void removeIncomingTeamRequest(const QString& id);
    // A refresh starts with no notice; one that kept some team requests as last saved says so.
    void clearNetworkRequestsNotice() { networkRequestsNotice_.reset(); }
    void noteTeamRequestsKept() {
        networkRequestsNotice_ =
            QStringLiteral("Some team requests could not refresh; showing their last saved state.");
    }

    // ---- Refresh -------------------------------------------------------------------------
    // One refresh at a time: a call during a run shares that run and its result.
    QCoro::Task<InboxRefreshResult> refreshUnifiedInbox();
    // One full refresh: requests, activity, private messages, job offers, acknowledgements.
    QCoro::Task<InboxRefreshResult> loadUnifiedInbox();
    bool refreshInFlight() const { return inboxRefresh_ != nullptr; }
    // Reads the activity feed; fails when it cannot be fetched.
    QCoro::Task<void> syncInbox();

    // ---- Answers and read state -------------------------------------------------------------
    bool inboxRequestBusy(const QString& entryId) const { return busyInboxRequests_.contains(entryId); }
    // Accepts or declines an entry that needs a reply; fails with the sentence to show.
    QCoro::Task<void> respondToInboxRequest(QString entryId, bool accept);
    QCoro::Task<void> acceptInboxTeamInvitation(InboxEntry entry);
    QCoro::Task<void> markInboxEntrySeen(QString entryId);
    QCoro::Task<void> markAllUnifiedInboxSeen();
    // A contact's conversation was read wherever it is shown: the service's unread message
    // items it stands for are queued for acknowledgement and the queue is sent.
    QCoro::Task<void> acknowledgeConversation(QString contactId);
    // Sends the queued acknowledgements in order until one fails; never fails itself.
    QCoro::Task<void> flushInboxReadReceipts();
    // Acknowledges one activity item; fails when the service refuses or cannot be reached.
    QCoro::Task<void> markInboxRead(QString itemId);

    // Bounds of the lists that only grow: the newest are kept.
    static constexpr qsizetype kSeenIdsKept = 5000;
    static constexpr qsizetype kItemsKept = 1000;
    static constexpr qsizetype kHistoryKept = 500;
    // Seen-id form of an automation record the feed created on this device: one the user
    // deleted is not created again while its mark is kept.
    static QString automationSeenId(const QString& recordId) {
        return QStringLiteral("automation:") + recordId;
    }

    void registerKeys(SnapshotKeys& keys) override;
    void prepareFreshWorkspace() override {
        incomingContactRequests_.clear();
        incomingTeamRequests_.clear();
        networkRequestOutbox_.clear();
    }
    void clearLocalData() override;
    void dispose() override { inboxLoading_ = false; }
    // An answer in flight whose request the answer has taken away is recorded before the
    // write that follows, so that write carries it and the answer costs one write.
    void beforePersist() override { recordAnswersWhoseRequestLeft(); }

private:
    bool syncAllowed() const;
    // Appends ids not yet held, then keeps the newest `cap`; true when the list changed.
    static bool addIds(QStringList& list, const QStringList& ids, qsizetype cap);
    // Adds an entry's id, its message receipts and its activity items to the read state.
    bool noteSeen(const InboxEntry& entry);
    // An answer being sent, and whether its outcome is in the history yet.
    struct AnswerInFlight {
        InboxEntry entry;
        bool accept = false;
        bool recorded = false;
        QList<InboxRequestHistoryEntry> historyBefore;
    };
    // Puts the answer's outcome first in the history and marks its entry seen.
    void recordAnswer(AnswerInFlight& answer);
    void recordAnswersWhoseRequestLeft();
    QCoro::Task<void> refreshStep(QString name, QStringList& notices, qint64 generation, QString account,
                                  std::function<QCoro::Task<void>()> step);
    bool runCurrent(qint64 generation, const QString& account) const;
    // Creates the local job or schedule block of an automation item once.
    bool applyAutomationItem(const boost::json::object& item);

    QList<IncomingContactRequest> incomingContactRequests_;
    QList<IncomingTeamRequest> incomingTeamRequests_;
    QList<NetworkRequest> networkRequestOutbox_;
    QList<InboxItem> inboxItems_;
    QList<InboxRequestHistoryEntry> inboxRequestHistory_;
    QStringList inboxSeenIds_;
    QStringList inboxPendingReadReceipts_;
    bool inboxLoading_ = false;
    std::optional<QString> inboxError_;
    std::optional<QString> networkRequestsNotice_;
    std::optional<RecordTime> inboxRefreshedAt_;
    QSet<QString> busyInboxRequests_;
    QHash<QString, AnswerInFlight> answersInFlight_;  // by entry id
    std::shared_ptr<PendingResult<InboxRefreshResult>> inboxRefresh_;
    // The activity feed as last read, kept current from what changed since.
    ServiceListFollower activityFeed_{QStringLiteral("items"), ServiceListFollower::Order::NewestFirst};
    QString activityFeedPath_;
};
