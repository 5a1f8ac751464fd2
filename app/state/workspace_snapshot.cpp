// The workspace snapshot and its write to the preference file.

#include "state/app_state.h"

#include "state/workspace_preferences.h"
#include "records/json_read.h"
#include "records/stored_json.h"

#include <QtConcurrent/QtConcurrentMap>

#include <boost/json.hpp>

#include <exception>
#include <mutex>
#include <vector>

namespace json = boost::json;

namespace {

// The caps on what is written; the lists in memory keep everything.
constexpr qsizetype kStoredReadIds = 250;
constexpr qsizetype kStoredThreadMessages = 100;
constexpr qsizetype kStoredAssistantMessages = 120;
constexpr qsizetype kStoredConversations = 50;
constexpr qsizetype kStoredCorrections = 100;
constexpr qsizetype kStoredMemories = 20;

const QString kContactMessagePrefix = QStringLiteral("contact-message:");

json::value text(QStringView s) { return json_write::text(s); }

json::array objects(const QList<json::object>& list) {
    json::array out;
    out.reserve(static_cast<std::size_t>(list.size()));
    for (const auto& o : list) out.emplace_back(o);
    return out;
}

// The newest `count` entries of a list kept in the order they were added (newest last).
template <class T>
QList<T> newest(const QList<T>& list, qsizetype count) {
    return list.size() > count ? list.mid(list.size() - count) : list;
}

// One record list of the snapshot, encoded in slices on the worker threads. Records are
// immutable values, so reading them from several threads at once is safe.
struct ListEncoding {
    std::string_view key;
    qsizetype count = 0;
    qsizetype slice = 1;
    std::function<std::string(qsizetype)> record;  // the JSON text of record i
    std::vector<std::string> slices;
};

template <class T>
ListEncoding listEncoding(std::string_view key, const QList<T>& records, qsizetype slice) {
    return {key,
            records.size(),
            slice,
            [records](qsizetype i) { return stored_json::encode(records[i].toJson(), 2); },
            {}};
}

// Encodes every slice of every list in one parallel pass, so a list of a few heavy records
// (teams with their messages) runs beside the long lists instead of after them.
void encodeInParallel(std::vector<ListEncoding>& lists) {
    std::vector<std::pair<std::size_t, qsizetype>> work;
    for (std::size_t l = 0; l < lists.size(); ++l) {
        const qsizetype slices = (lists[l].count + lists[l].slice - 1) / lists[l].slice;
        lists[l].slices.resize(static_cast<std::size_t>(slices));
        for (qsizetype i = 0; i < slices; ++i) work.emplace_back(l, i);
    }
    std::mutex failureLock;
    std::exception_ptr failure;
    QtConcurrent::blockingMap(
        work, [&lists, &failureLock, &failure](const std::pair<std::size_t, qsizetype>& item) {
            ListEncoding& list = lists[item.first];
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

std::string PellivaneState::workspaceSnapshotText() const {
    // The same members as workspaceSnapshot, with the record lists encoded in parallel.
    std::vector<ListEncoding> lists;
    lists.push_back(listEncoding("sessions", sessions_, 512));
    lists.push_back(listEncoding("jobs", jobs_, 128));
    lists.push_back(listEncoding("templates", templates_, 16));
    lists.push_back(listEncoding("teams", teams_, 1));
    lists.push_back(listEncoding("libraryItems", libraryItems_, 512));
    lists.push_back(listEncoding("contacts", contacts_, 256));
    lists.push_back(listEncoding(
        "assistantConversations",
        assistantConversations_.first(std::min(assistantConversations_.size(), kStoredConversations)), 1));
    encodeInParallel(lists);

    const json::object snapshot = workspaceSnapshot(false);
    std::vector<std::string> pieces{"{"};
    bool first = true;
    for (const auto& member : snapshot) {
        std::string head = first ? "" : ",";
        first = false;
        head += json::serialize(json::string(member.key()));
        head += ':';
        const auto list =
            std::find_if(lists.begin(), lists.end(), [&](const auto& l) { return l.key == member.key(); });
        if (list == lists.end()) {
            pieces.push_back(head + stored_json::encode(member.value(), 1));
            continue;
        }
        head += '[';
        pieces.push_back(std::move(head));
        for (std::size_t i = 0; i < list->slices.size(); ++i) {
            if (i) pieces.emplace_back(",");
            pieces.push_back(std::move(list->slices[i]));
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

json::object PellivaneState::workspaceSnapshot() const { return workspaceSnapshot(true); }

json::object PellivaneState::workspaceSnapshot(bool withRecordLists) const {
    const auto records = [withRecordLists](const auto& list) -> json::value {
        return withRecordLists ? json::value(json_write::recordList(list)) : json::value(nullptr);
    };
    json::object s;
    s.reserve(51);
    s["workspaceSyncPaused"] = workspaceSyncPaused_;
    s["inboxItems"] = objects(inboxItems_);
    s["inboxRequestHistory"] = objects(inboxRequestHistory_);
    s["inboxSeenIds"] = json_write::textList(inboxSeenIds_);
    s["inboxPendingReadReceipts"] = json_write::textList(inboxPendingReadReceipts_);
    s["theme"] = text(theme_);
    s["vimraAppearanceVersion"] = 1;
    s["accent"] = text(accent_);
    s["compact"] = compact_;
    s["reduceMotion"] = reduceMotion_;
    s["highContrast"] = highContrast_;
    s["textScale"] = static_cast<double>(textScale_);
    s["showWeekends"] = showWeekends_;
    s["scheduleStartHour"] = scheduleStartHour_;
    s["scheduleEndHour"] = scheduleEndHour_;
    s["scheduleReminders"] = scheduleReminders_;
    s["teamNotifications"] = teamNotifications_;
    s["jobNotifications"] = jobNotifications_;
    s["weekStartsOn"] = text(weekStartsOn_);
    s["defaultPrivacy"] = text(defaultPrivacy_);
    s["contactVisibility"] = contactVisibility_.toJson();
    json::object scopes;
    for (const auto& [key, value] : contactVisibilityScopes_)
        scopes[json_read::toJsonString(key)] = text(value);
    s["contactVisibilityScopes"] = std::move(scopes);
    s["blockedContactIds"] = json_write::textList(blockedContactIds_);
    s["assistantPreference"] = text(assistantPreference_);
    s["assistantModelPreference"] = text(assistantModelPreference_);
    s["assistantOfflineFallback"] = assistantOfflineFallback_;
    s["assistantUploadNoticeDismissed"] = assistantUploadNoticeDismissed_;

    // Contact-message marks are all kept (the inbox needs every one); of the others the
    // newest come first, so the oldest are the ones that fall off.
    json::array readIds;
    for (const QString& id : readNotificationIds_)
        if (id.startsWith(kContactMessagePrefix)) readIds.emplace_back(text(id));
    qsizetype others = 0;
    for (auto it = readNotificationIds_.crbegin();
         it != readNotificationIds_.crend() && others < kStoredReadIds; ++it) {
        if (it->startsWith(kContactMessagePrefix)) continue;
        readIds.emplace_back(text(*it));
        ++others;
    }
    s["readNotificationIds"] = std::move(readIds);

    s["sessions"] = records(sessions_);
    s["jobs"] = records(jobs_);
    s["templates"] = records(templates_);
    s["templateCategories"] = json_write::textList(templateCategories_);
    s["templateFavouriteIds"] = json_write::textList(templateFavouriteIds_);
    s["teams"] = records(teams_);
    s["storageDownloads"] = objects(storageDownloads_);
    s["libraryItems"] = records(libraryItems_);
    s["contacts"] = records(contacts_);
    s["personalCode"] = text(personalCode_);
    s["personalCodeToken"] = text(personalCodeToken_);
    s["previousPersonalCodeToken"] = text(previousPersonalCodeToken_);
    s["incomingContactRequests"] = objects(incomingContactRequests_);
    s["incomingTeamRequests"] = objects(incomingTeamRequests_);
    s["networkRequestOutbox"] = objects(networkRequestOutbox_);
    json::object threads;
    for (auto it = directMessages_.cbegin(); it != directMessages_.cend(); ++it)
        threads[json_read::toJsonString(it.key())] =
            json_write::recordList(newest(it.value(), kStoredThreadMessages));
    s["directMessages"] = std::move(threads);
    // Messages and remembered facts are appended, so the newest are the last ones; the
    // conversation list holds the most recently created first.
    s["assistant"] = json_write::recordList(newest(assistantMessages_, kStoredAssistantMessages));
    s["assistantConversations"] = records(
        assistantConversations_.first(std::min(assistantConversations_.size(), kStoredConversations)));
    s["selectedAssistantConversationId"] = text(selectedAssistantConversationId_);
    s["assistantCorrections"] = json_write::recordList(newest(assistantCorrections_, kStoredCorrections));
    s["assistantContext"] = assistantContext_.toJson();
    s["assistantMemories"] = json_write::textList(newest(assistantMemories_, kStoredMemories));
    s["assistantPendingAction"] =
        assistantPendingAction_ ? json::value(assistantPendingAction_->toJson()) : json::value(nullptr);
    return s;
}

QCoro::Task<void> PellivaneState::persist() {
    if (localResetInProgress_ || localResetPending_) return []() -> QCoro::Task<void> { co_return; }();
    syncCurrentAssistantConversation(false);
    return persistQueue_.request(PersistTicket{workspaceGeneration_});
}

// One run of the write chain. It encodes the workspace as it is when the run starts, which
// holds every change whose `persist` call joined this run.
QCoro::Task<void> PellivaneState::writeWorkspace(PersistTicket ticket) {
    if (ticket.generation != workspaceGeneration_ || localResetInProgress_ || localResetPending_ || !store_)
        co_return;
    const std::string profileText = json::serialize(profile_.toJson());
    const std::string snapshotText = workspaceSnapshotText();
    QByteArray protectedSnapshot;
    try {
        protectedSnapshot = workspaceDataProtection(*store_).protect(
            QByteArrayView(snapshotText.data(), qsizetype(snapshotText.size())));
    } catch (const BreltError&) {
        throw FileSystemError(saveFailureMessage(), store_->filePath());
    }
    auto written = store_->set({
        {PreferenceKeys::profile, QByteArray(profileText.data(), qsizetype(profileText.size()))},
        {PreferenceKeys::state, std::move(protectedSnapshot)},
    });
    co_await written;
}
