// The workspace snapshot and its write to the preference file.

#include "state/app_state.h"

#include "state/workspace_preferences.h"
#include "records/json_read.h"

#include <QtConcurrent/QtConcurrentMap>

#include <boost/json.hpp>

#include <numeric>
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

json::value text(QStringView s) {
    return json_write::text(s);
}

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

// The JSON text of a record list, identical to serializing json_write::recordList, with the
// records encoded in chunks on the worker threads: records are immutable values, so reading
// them from several threads at once is safe.
// The array is returned as its pieces (brackets and commas included), to be joined once.
template <class T>
std::vector<std::string> recordArrayText(const QList<T>& records) {
    constexpr qsizetype kChunk = 256;
    const qsizetype chunks = (records.size() + kChunk - 1) / kChunk;
    if (chunks <= 1) return {json::serialize(json_write::recordList(records))};
    std::vector<std::string> parts(static_cast<std::size_t>(chunks));
    std::vector<qsizetype> indexes(static_cast<std::size_t>(chunks));
    std::iota(indexes.begin(), indexes.end(), 0);
    QtConcurrent::blockingMap(indexes, [&records, &parts](qsizetype chunk) {
        std::string text(chunk == 0 ? "[" : ",");
        const qsizetype end = std::min(records.size(), (chunk + 1) * kChunk);
        for (qsizetype i = chunk * kChunk; i < end; ++i) {
            if (i != chunk * kChunk) text += ',';
            text += json::serialize(records[i].toJson());
        }
        if (end == records.size()) text += ']';
        parts[static_cast<std::size_t>(chunk)] = std::move(text);
    });
    return parts;
}

}  // namespace

std::string PellivaneState::workspaceSnapshotText() const {
    // The same members as workspaceSnapshot, with the long record lists encoded in parallel.
    const std::vector<std::pair<std::string_view, std::function<std::vector<std::string>()>>> lists = {
        {"sessions", [this] { return recordArrayText(sessions_); }},
        {"jobs", [this] { return recordArrayText(jobs_); }},
        {"templates", [this] { return recordArrayText(templates_); }},
        {"teams", [this] { return recordArrayText(teams_); }},
        {"libraryItems", [this] { return recordArrayText(libraryItems_); }},
        {"contacts", [this] { return recordArrayText(contacts_); }},
        {"assistantConversations",
         [this] {
             return recordArrayText(assistantConversations_.first(std::min(assistantConversations_.size(), kStoredConversations)));
         }},
    };
    const json::object snapshot = workspaceSnapshot(false);
    std::vector<std::string> pieces{"{"};
    bool first = true;
    for (const auto& member : snapshot) {
        std::string head = first ? "" : ",";
        first = false;
        head += json::serialize(json::string(member.key()));
        head += ':';
        const auto list = std::find_if(lists.begin(), lists.end(), [&](const auto& l) { return l.first == member.key(); });
        if (list == lists.end()) {
            pieces.push_back(head + json::serialize(member.value()));
            continue;
        }
        pieces.push_back(std::move(head));
        for (auto& part : list->second()) pieces.push_back(std::move(part));
    }
    pieces.emplace_back("}");
    std::size_t size = 0;
    for (const auto& piece : pieces) size += piece.size();
    std::string text;
    text.reserve(size);
    for (const auto& piece : pieces) text += piece;
    return text;
}

json::object PellivaneState::workspaceSnapshot() const {
    return workspaceSnapshot(true);
}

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
    for (const auto& [key, value] : contactVisibilityScopes_) scopes[json_read::toJsonString(key)] = text(value);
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
    for (auto it = readNotificationIds_.crbegin(); it != readNotificationIds_.crend() && others < kStoredReadIds; ++it) {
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
        threads[json_read::toJsonString(it.key())] = json_write::recordList(newest(it.value(), kStoredThreadMessages));
    s["directMessages"] = std::move(threads);
    // Messages and remembered facts are appended, so the newest are the last ones; the
    // conversation list holds the most recently created first.
    s["assistant"] = json_write::recordList(newest(assistantMessages_, kStoredAssistantMessages));
    s["assistantConversations"] =
        records(assistantConversations_.first(std::min(assistantConversations_.size(), kStoredConversations)));
    s["selectedAssistantConversationId"] = text(selectedAssistantConversationId_);
    s["assistantCorrections"] = json_write::recordList(newest(assistantCorrections_, kStoredCorrections));
    s["assistantContext"] = assistantContext_.toJson();
    s["assistantMemories"] = json_write::textList(newest(assistantMemories_, kStoredMemories));
    s["assistantPendingAction"] = assistantPendingAction_ ? json::value(assistantPendingAction_->toJson()) : json::value(nullptr);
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
        protectedSnapshot = workspaceDataProtection(*store_).protect(QByteArrayView(snapshotText.data(), qsizetype(snapshotText.size())));
    } catch (const BreltError&) {
        throw FileSystemError(saveFailureMessage(), store_->filePath());
    }
    auto written = store_->set({
        {PreferenceKeys::profile, QByteArray(profileText.data(), qsizetype(profileText.size()))},
        {PreferenceKeys::state, std::move(protectedSnapshot)},
    });
    co_await written;
}
