// The assistant's saved conversations and its preferences: starting, clearing, deleting and
// switching conversations, and the user's choices of mode, model, fallback and notice.

#include "assistant/assistant_state.h"

#include "records/record_ids.h"
#include "state/app_state.h"

#include <QCoro/QCoroTask>

namespace {

// New conversations go in at the front, so cutting the list to this length drops those at the end.
constexpr qsizetype kConversationLimit = 50;

// The task is taken by value, so the coroutine owns it for as long as the write is suspended.
QCoro::Task<void> writeQuietly(QCoro::Task<void> write) {
    // A failed write shows in the storage notice; these operations do not wait for it.
    try {
        co_await std::move(write);
    } catch (const std::exception&) {}
}

}  // namespace

AssistantState::AssistantState(StateCore& core) : StateGroup(core) {
    // Only changes of the assistant wake the bindings that read it.
    connect(&core.state(), &PellivaneState::areasChanged, this, [this](Change::Areas areas) {
        if (areas & Change::Assistant) emit changed();
    });
}

// The write is started but not awaited, so listeners are told of the change while it may still be
// running. Call this last, once the members hold their new values.
void AssistantState::saveAndAnnounce() {
    QCoro::connect(writeQuietly(core_.persist()), core_.context(), [] {});
    core_.notifyChanged(Change::Assistant);
}

// Drops what belongs to the running dialogue but leaves the messages and the selected id, which
// the callers set themselves.
void AssistantState::forgetDialogue() {
    assistantPendingAction_.reset();
    assistantContext_ = LocalAssistantContext();
    assistantJobId_.reset();
    assistantSessionId_.reset();
}

// The old conversation is synced before the messages and the selected id change. Seeding must
// precede the copy of assistantMessages_ into the new record.
void AssistantState::createAssistantConversation() {
    syncCurrentAssistantConversation(true);
    seedAssistant();
    forgetDialogue();

    AssistantConversation conversation;
    conversation.id = makeId(u"conversation");
    conversation.title = QStringLiteral("New conversation");
    conversation.createdAt = RecordTime::now();
    conversation.updatedAt = conversation.createdAt;
    conversation.messages = assistantMessages_;
    selectedAssistantConversationId_ = conversation.id;

    QList<AssistantConversation> conversations = assistantConversations_;
    conversations.prepend(conversation);
    // With 50 saved, the new one makes 51 and the last is dropped.
    if (conversations.size() > kConversationLimit) conversations.resize(kConversationLimit);
    assistantConversations_ = conversations;
    saveAndAnnounce();
}

// Keeps the selected id, so the conversation is emptied in place. The sync comes after seeding so
// that it sees the new messages.
void AssistantState::clearAssistantConversation() {
    assistantRepliedWhileAway_ = false;
    assistantMessages_.clear();
    forgetDialogue();
    seedAssistant();
    syncCurrentAssistantConversation(true);
    saveAndAnnounce();
}

// The list and the selected id are emptied first, so neither call below starts from an old
// conversation. Each of them saves and announces.
void AssistantState::clearAllAssistantConversations() {
    if (assistantBusy_) return;
    assistantConversations_.clear();
    selectedAssistantConversationId_.clear();
    clearAssistantConversation();
    createAssistantConversation();
}

void AssistantState::deleteAssistantConversation(const QString& id) {
    if (assistantBusy_) return;
    QList<AssistantConversation> remaining;
    for (const AssistantConversation& conversation : assistantConversations_)
        if (conversation.id != id) remaining.append(conversation);
    // Must be worked out before the selected id changes below. Deleting another conversation
    // leaves the open messages and any pending action alone.
    const bool removedCurrent = id == selectedAssistantConversationId_;
    assistantConversations_ = remaining;
    if (remaining.isEmpty()) {
        selectedAssistantConversationId_.clear();
        createAssistantConversation();
        return;
    }
    if (removedCurrent) {
        selectedAssistantConversationId_ = remaining.first().id;
        assistantMessages_ = remaining.first().messages;
        // A change proposed in the conversation that is gone must not be confirmed by a "yes"
        // typed into another one.
        assistantPendingAction_.reset();
    }
    saveAndAnnounce();
}

// An unknown id leaves the selection as it was. The sync comes before the search because found
// points into the list, which must not change until the id and messages are copied.
void AssistantState::selectAssistantConversation(const QString& id) {
    if (id == selectedAssistantConversationId_ || assistantBusy_) return;
    syncCurrentAssistantConversation(true);
    const auto found =
        std::find_if(assistantConversations_.cbegin(), assistantConversations_.cend(),
                     [&](const AssistantConversation& conversation) { return conversation.id == id; });
    if (found == assistantConversations_.cend()) return;
    selectedAssistantConversationId_ = found->id;
    assistantMessages_ = found->messages;
    forgetDialogue();
    saveAndAnnounce();
}

// Values other than these two are ignored. Changing the mode also clears the status, the model id
// and any pending action, so nothing from the former mode carries over.
void AssistantState::updateAssistantPreference(const QString& value) {
    if (assistantBusy_ || (value != u"offline" && value != u"gpt")) return;
    assistantPreference_ = value;
    assistantServiceStatus_ = QStringLiteral("offline");
    assistantModelId_.clear();
    assistantPendingAction_.reset();
    saveAndAnnounce();
}

void AssistantState::updateAssistantModelPreference(const QString& value) {
    if (assistantBusy_ || (value != u"auto" && value != u"velmo" && value != u"kessa")) return;
    assistantModelPreference_ = value;
    saveAndAnnounce();
}

void AssistantState::updateAssistantOfflineFallback(bool value) {
    if (assistantBusy_) return;
    assistantOfflineFallback_ = value;
    saveAndAnnounce();
}

// The flag is only set here, so repeated calls return early without another save.
void AssistantState::dismissAssistantUploadNotice() {
    if (assistantUploadNoticeDismissed_) return;
    assistantUploadNoticeDismissed_ = true;
    saveAndAnnounce();
}
