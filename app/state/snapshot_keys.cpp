#include "state/snapshot_keys.h"

#include "records/stored_json.h"

#include <QtConcurrent/QtConcurrentMap>

#include <boost/json.hpp>

#include <algorithm>
#include <array>
#include <exception>
#include <mutex>
#include <stdexcept>

namespace json = boost::json;

namespace {

// Written in this order; read in the order of the second column.
constexpr std::array<SnapshotKeyRow, 51> kTable = {{
    {"workspaceSyncPaused", 5},
    {"inboxItems", 1},
    {"inboxRequestHistory", 2},
    {"inboxSeenIds", 3},
    {"inboxPendingReadReceipts", 4},
    {"theme", 7},
    {"vimraAppearanceVersion", 0},  // read by `accent`
    {"accent", 8},
    {"compact", 9},
    {"reduceMotion", 10},
    {"highContrast", 11},
    {"textScale", 12},
    {"showWeekends", 13},
    {"scheduleStartHour", 14},
    {"scheduleEndHour", 15},
    {"scheduleReminders", 16},
    {"teamNotifications", 17},
    {"jobNotifications", 18},
    {"weekStartsOn", 19},
    {"defaultPrivacy", 20},
    {"contactVisibility", 21},
    {"contactVisibilityScopes", 22},
    {"blockedContactIds", 23},
    {"assistantPreference", 27},
    {"assistantModelPreference", 26},
    {"assistantOfflineFallback", 24},
    {"assistantUploadNoticeDismissed", 25},
    {"readNotificationIds", 28},
    {"sessions", 29},
    {"jobs", 30},
    {"templates", 32},
    {"templateCategories", 33},
    {"templateFavouriteIds", 31},
    {"teams", 34},
    {"storageDownloads", 6},
    {"libraryItems", 35},
    {"contacts", 36},
    {"personalCode", 37},
    {"personalCodeToken", 38},
    {"previousPersonalCodeToken", 39},
    {"incomingContactRequests", 40},
    {"incomingTeamRequests", 41},
    {"networkRequestOutbox", 42},
    {"directMessages", 43},
    {"assistant", 44},
    {"assistantConversations", 45},
    {"selectedAssistantConversationId", 46},
    {"assistantCorrections", 47},
    {"assistantContext", 48},
    {"assistantMemories", 49},
    {"assistantPendingAction", 50},
}};

// One record list of the snapshot, encoded in slices on the worker threads. Records are
// immutable values, so reading them from several threads at once is safe.
struct ListEncoding {
    qsizetype count = 0;
    qsizetype slice = 1;
    std::function<std::string(qsizetype)> record;
    std::vector<std::string> slices;
};

// Encodes every slice of every list in one parallel pass, so a list of a few heavy records
// (teams with their messages) runs beside the long lists instead of after them.
void encodeInParallel(std::vector<ListEncoding*>& lists) {
    std::vector<std::pair<std::size_t, qsizetype>> work;
    for (std::size_t l = 0; l < lists.size(); ++l) {
        const qsizetype slices = (lists[l]->count + lists[l]->slice - 1) / lists[l]->slice;
        lists[l]->slices.resize(static_cast<std::size_t>(slices));
        for (qsizetype i = 0; i < slices; ++i) work.emplace_back(l, i);
    }
    std::mutex failureLock;
    std::exception_ptr failure;
    QtConcurrent::blockingMap(
        work, [&lists, &failureLock, &failure](const std::pair<std::size_t, qsizetype>& item) {
            ListEncoding& list = *lists[item.first];
            const qsizetype begin = item.second * list.slice;
            const qsizetype end = std::min(list.count, begin + list.slice);
            std::string text;
            try {
                for (qsizetype i = begin; i < end; ++i) {
                    if (i != begin) text += ',';
                    text += list.record(i);
                }
            } catch (...) {
                // A record that cannot be stored fails the whole write with its own sentence.
                std::lock_guard lock(failureLock);
                if (!failure) failure = std::current_exception();
            }
            list.slices[static_cast<std::size_t>(item.second)] = std::move(text);
        });
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

std::span<const SnapshotKeyRow> snapshotKeyTable() { return kTable; }

void SnapshotKeys::add(std::string_view key, Write write, Read read) {
    const bool inTable =
        std::any_of(kTable.begin(), kTable.end(), [&](const SnapshotKeyRow& row) { return row.key == key; });
    if (!inTable || find(key)) throw std::logic_error("snapshot key not in the table, or registered twice");
    entries_.emplace_back(key, Entry{std::move(write), std::move(read)});
}

const SnapshotKeys::Entry* SnapshotKeys::find(std::string_view key) const {
    for (const auto& [name, entry] : entries_)
        if (name == key) return &entry;
    return nullptr;
}

bool SnapshotKeys::complete() const {
    return std::all_of(kTable.begin(), kTable.end(), [this](const SnapshotKeyRow& row) {
        const Entry* entry = find(row.key);
        return entry && entry->write && (entry->read || row.readRank == 0);
    });
}

json::object SnapshotKeys::object() const {
    json::object s;
    s.reserve(kTable.size());
    for (const SnapshotKeyRow& row : kTable) s[row.key] = find(row.key)->write().toValue();
    return s;
}

std::string SnapshotKeys::text() const {
    std::vector<SnapshotValue> values;
    values.reserve(kTable.size());
    for (const SnapshotKeyRow& row : kTable) values.push_back(find(row.key)->write());

    std::vector<ListEncoding> encodings(values.size());
    std::vector<ListEncoding*> lists;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!values[i].isRecordList()) continue;
        encodings[i] = {values[i].count_, values[i].slice_, values[i].recordText_, {}};
        lists.push_back(&encodings[i]);
    }
    encodeInParallel(lists);

    std::vector<std::string> pieces{"{"};
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::string head = i == 0 ? "" : ",";
        head += json::serialize(json::string(kTable[i].key));
        head += ':';
        if (!values[i].isRecordList()) {
            pieces.push_back(head + stored_json::encode(values[i].value_, 1));
            continue;
        }
        head += '[';
        pieces.push_back(std::move(head));
        for (std::size_t s = 0; s < encodings[i].slices.size(); ++s) {
            if (s) pieces.emplace_back(",");
            pieces.push_back(std::move(encodings[i].slices[s]));
        }
        pieces.emplace_back("]");
    }
    pieces.emplace_back("}");
    std::size_t size = 0;
    for (const auto& piece : pieces) size += piece.size();
    std::string text;
    text.reserve(size);
    for (const auto& piece : pieces) text += piece;
    return text;
}

void SnapshotKeys::read(const json::object& snapshot) const { readRows(snapshot, false); }

void SnapshotKeys::readPresent(const json::object& snapshot) const { readRows(snapshot, true); }

void SnapshotKeys::readRows(const json::object& snapshot, bool presentOnly) const {
    std::vector<const SnapshotKeyRow*> order;
    for (const SnapshotKeyRow& row : kTable)
        if (row.readRank > 0 && (!presentOnly || snapshot.contains(row.key))) order.push_back(&row);
    std::sort(order.begin(), order.end(),
              [](const SnapshotKeyRow* a, const SnapshotKeyRow* b) { return a->readRank < b->readRank; });
    for (const SnapshotKeyRow* row : order) find(row->key)->read(snapshot);
}
