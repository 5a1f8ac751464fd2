#include "inbox/inbox_state.h"

#include "state/snapshot_keys.h"
#include "state/snapshot_read.h"

#include <boost/json.hpp>

namespace json = boost::json;
using namespace snapshot_read;

namespace {

json::value objects(const QList<json::object>& list) {
    json::array out;
    out.reserve(static_cast<std::size_t>(list.size()));
    for (const auto& o : list) out.emplace_back(o);
    return out;
}

}  // namespace

void VimraInboxState::registerKeys(SnapshotKeys& keys) {
    keys.add(
        "inboxItems", [this] { return objects(inboxItems_); },
        [this](const json::object& s) { inboxItems_ = objectEntriesLenient(s, "inboxItems"); });
    keys.add(
        "inboxRequestHistory", [this] { return objects(inboxRequestHistory_); },
        [this](const json::object& s) {
            inboxRequestHistory_ = objectEntriesLenient(s, "inboxRequestHistory");
        });
    keys.add(
        "inboxSeenIds", [this] { return json::value(json_write::textList(inboxSeenIds_)); },
        [this](const json::object& s) {
            inboxSeenIds_ = withoutDuplicates(textEntriesLenient(s, "inboxSeenIds"));
        });
    keys.add(
        "inboxPendingReadReceipts",
        [this] { return json::value(json_write::textList(inboxPendingReadReceipts_)); },
        [this](const json::object& s) {
            inboxPendingReadReceipts_ = withoutDuplicates(textEntriesLenient(s, "inboxPendingReadReceipts"));
        });
    keys.add(
        "incomingContactRequests", [this] { return objects(incomingContactRequests_); },
        [this](const json::object& s) {
            incomingContactRequests_ = objectEntriesStrict(s, "incomingContactRequests");
        });
    keys.add(
        "incomingTeamRequests", [this] { return objects(incomingTeamRequests_); },
        [this](const json::object& s) {
            incomingTeamRequests_ = objectEntriesStrict(s, "incomingTeamRequests");
        });
    keys.add(
        "networkRequestOutbox", [this] { return objects(networkRequestOutbox_); },
        [this](const json::object& s) {
            networkRequestOutbox_ = objectEntriesStrict(s, "networkRequestOutbox");
        });
}

void VimraInboxState::clearLocalData() {
    inboxItems_.clear();
    incomingContactRequests_.clear();
    incomingTeamRequests_.clear();
    networkRequestOutbox_.clear();
    inboxRequestHistory_.clear();
    inboxSeenIds_.clear();
    inboxPendingReadReceipts_.clear();
    inboxError_.reset();
    inboxRefreshedAt_.reset();
    inboxLoading_ = false;
    networkRequestsNotice_.reset();
    busyInboxRequests_.clear();
}
