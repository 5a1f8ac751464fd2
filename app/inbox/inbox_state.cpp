/*
 * Keeps the inbox lists and moves them between snapshot JSON and typed records, with one writer
 * and one reader registered per key. Other code changes the request lists through the put, replace
 * and remove methods, which alter memory only, so saving and announcing stay with the caller. The
 * unified entries are not stored: they are computed on demand from these lists joined with
 * contacts, jobs, profile and teams from the central state, and the unread count is taken from the
 * same computation.
 */
#include "inbox/inbox_state.h"

#include "state/app_state.h"
#include "state/snapshot_keys.h"
#include "state/snapshot_read.h"

#include <boost/json.hpp>

#include <algorithm>
#include <limits>

namespace json = boost::json;
using namespace snapshot_read;

namespace {

template <class T>
json::value objects(const QList<T>& list) {
    json::array out;
    out.reserve(static_cast<std::size_t>(list.size()));
    for (const T& record : list) out.emplace_back(record.toJson());
    return out;
}

// The object entries of a list as records; anything else gives an empty list.
template <class T>
QList<T> recordsLenient(const json::object& s, std::string_view key) {
    QList<T> out;
    for (const json::object& entry : objectEntriesLenient(s, key)) out.append(T::fromJson(entry));
    return out;
}

// Every entry must be an object.
template <class T>
QList<T> recordsStrict(const json::object& s, std::string_view key) {
    QList<T> out;
    for (const json::object& entry : objectEntriesStrict(s, key)) out.append(T::fromJson(entry));
    return out;
}

}  // namespace

// Only lists are registered; the loading flag, the error, the notice, the refresh time and the
// answers in flight live in memory alone. The callbacks capture this, so the group has to outlive
// their use.
void VimraInboxState::registerKeys(SnapshotKeys& keys) {
    keys.add(
        "inboxItems", [this] { return objects(inboxItems_); },
        [this](const json::object& s) { inboxItems_ = recordsLenient<InboxItem>(s, "inboxItems"); });
    keys.add(
        "inboxRequestHistory", [this] { return objects(inboxRequestHistory_); },
        [this](const json::object& s) {
            inboxRequestHistory_ = recordsLenient<InboxRequestHistoryEntry>(s, "inboxRequestHistory");
        });
    keys.add(
        "inboxSeenIds", [this] { return json::value(json_write::textList(inboxSeenIds_)); },
        [this](const json::object& s) {
            // Duplicates go before the cap is applied, so repeats do not use up places. New ids
            // are appended at the end, so the excess is cut from the front: 5003 distinct ids lose
            // their first 3.
            inboxSeenIds_ = withoutDuplicates(textEntriesLenient(s, "inboxSeenIds"));
            if (inboxSeenIds_.size() > kSeenIdsKept)
                inboxSeenIds_.remove(0, inboxSeenIds_.size() - kSeenIdsKept);
        });
    keys.add(
        "inboxPendingReadReceipts",
        [this] { return json::value(json_write::textList(inboxPendingReadReceipts_)); },
        [this](const json::object& s) {
            // No cap here, unlike the seen ids: dropping an entry would lose an acknowledgement
            // still waiting to be sent.
            inboxPendingReadReceipts_ = withoutDuplicates(textEntriesLenient(s, "inboxPendingReadReceipts"));
        });
    keys.add(
        "incomingContactRequests", [this] { return objects(incomingContactRequests_); },
        [this](const json::object& s) {
            incomingContactRequests_ = recordsStrict<IncomingContactRequest>(s, "incomingContactRequests");
        });
    keys.add(
        "incomingTeamRequests", [this] { return objects(incomingTeamRequests_); },
        [this](const json::object& s) {
            incomingTeamRequests_ = recordsStrict<IncomingTeamRequest>(s, "incomingTeamRequests");
        });
    keys.add(
        "networkRequestOutbox", [this] { return objects(networkRequestOutbox_); },
        [this](const json::object& s) {
            networkRequestOutbox_ = recordsStrict<NetworkRequest>(s, "networkRequestOutbox");
        });
}

void VimraInboxState::putOutboxRequest(NetworkRequest request) {
    // Without the check, a request with an empty id would remove every other entry that has none.
    // With ids a, b, c held, putting b again leaves a, c, b. The lambda reads request.id, so the
    // move must come after the removal.
    if (!request.id.isEmpty())
        networkRequestOutbox_.removeIf([&](const NetworkRequest& kept) { return kept.id == request.id; });
    networkRequestOutbox_.append(std::move(request));
}

bool VimraInboxState::replaceNetworkRequestOutbox(QList<NetworkRequest> outbox) {
    // The comparison is element by element, so the same requests in a different order count as a
    // change.
    if (outbox == networkRequestOutbox_) return false;
    networkRequestOutbox_ = std::move(outbox);
    return true;
}

bool VimraInboxState::replaceIncomingContactRequests(QList<IncomingContactRequest> requests) {
    if (requests == incomingContactRequests_) return false;
    incomingContactRequests_ = std::move(requests);
    return true;
}

bool VimraInboxState::replaceIncomingTeamRequests(QList<IncomingTeamRequest> requests) {
    if (requests == incomingTeamRequests_) return false;
    incomingTeamRequests_ = std::move(requests);
    return true;
}

void VimraInboxState::removeIncomingContactRequest(const QString& id) {
    incomingContactRequests_.removeIf([&](const IncomingContactRequest& r) { return r.id == id; });
}

void VimraInboxState::removeIncomingTeamRequest(const QString& id) {
    incomingTeamRequests_.removeIf([&](const IncomingTeamRequest& r) { return r.id == id; });
}

void VimraInboxState::clearLocalData() {
    activityFeed_.forget();
    inboxItems_.clear();
    incomingContactRequests_.clear();
    incomingTeamRequests_.clear();
    networkRequestOutbox_.clear();
    inboxRequestHistory_.clear();
    inboxSeenIds_.clear();
    inboxPendingReadReceipts_.clear();
    // Cleared along with the request lists: beforePersist records answers whose request has left
    // its list, so one kept here could enter the emptied history at the next write.
    answersInFlight_.clear();
    inboxError_.reset();
    inboxRefreshedAt_.reset();
    inboxLoading_ = false;
    networkRequestsNotice_.reset();
    busyInboxRequests_.clear();
}

QList<InboxEntry> VimraInboxState::unifiedInbox() const {
    const PellivaneState& state = core_.state();
    const ContactsState& contacts = state.contactsState();
    return buildInboxEntries(contacts.blockedContactIds(), incomingContactRequests(), contacts.contacts(),
                             contacts.directMessages(), inboxItems(), inboxRequestHistory(), state.jobs(),
                             state.profile(), state.readNotificationIds(), inboxSeenIds(),
                             incomingTeamRequests(), state.teams());
}

int VimraInboxState::inboxUnreadCount() const { return inboxUnreadCountWork()(); }

std::function<int()> VimraInboxState::inboxUnreadCountWork() const {
    const PellivaneState& state = core_.state();
    const ContactsState& contacts = state.contactsState();
    // The init captures copy each value even where the getter returns a reference. Capturing this
    // or state instead would let the worker read lists while the UI thread changes them.
    return [blocked = contacts.blockedContactIds(), contactRequests = incomingContactRequests(),
            channels = contacts.contacts(), messages = contacts.directMessages(), items = inboxItems(),
            history = inboxRequestHistory(), jobs = state.jobs(), profile = state.profile(),
            read = state.readNotificationIds(), seen = inboxSeenIds(), teamRequests = incomingTeamRequests(),
            teams = state.teams()] {
        // The arguments are positional and must stay in step with the call in unifiedInbox, or the
        // count and the displayed entries would disagree.
        const QList<InboxEntry> entries =
            buildInboxEntries(blocked, contactRequests, channels, messages, items, history, jobs, profile,
                              read, seen, teamRequests, teams);
        // Clamped while still 64-bit: 3000000000 becomes 2147483647 instead of changing value in
        // the narrowing cast.
        return int(std::min<qint64>(inboxUnreadCountOf(entries), std::numeric_limits<int>::max()));
    };
}
