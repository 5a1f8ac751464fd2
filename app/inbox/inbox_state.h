#pragma once

// VimraInboxState: the unified inbox's part of the central state. Its items, the history of
// answered requests, the seen ids and pending read receipts, the incoming contact and team
// requests, the outbox of requests not yet delivered, and the refresh's loading flag and
// notices.

#include "records/kept_records.h"
#include "records/record_time.h"
#include "state/state_core.h"

#include <QList>
#include <QSet>
#include <QStringList>

#include <boost/json/object.hpp>

#include <optional>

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

    void registerKeys(SnapshotKeys& keys) override;
    void prepareFreshWorkspace() override {
        incomingContactRequests_.clear();
        incomingTeamRequests_.clear();
        networkRequestOutbox_.clear();
    }
    void clearLocalData() override;
    void dispose() override { inboxLoading_ = false; }

private:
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
};
