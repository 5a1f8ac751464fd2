// The assistant's current conversation: the welcome message that starts it, its title, and
// keeping its stored record in step with the current messages.

#include "assistant/assistant_state.h"
#include "assistant/local_intent.h"

#include "records/record_ids.h"
#include "state/snapshot_keys.h"
#include "state/snapshot_read.h"
#include "records/white_space.h"

#include <QTimer>

#include <boost/json.hpp>

#include <QRegularExpression>

namespace {

const QString kWelcomeBody = QString::fromUtf8(
    "Hi \u2014 I\u2019m Brelt. I can reason over your Jobs, schedule, teams, contacts, templates and "
    "documents, "
    "help you update your workspace, and provide basic offline help when needed.");

// Entries are lower case because each word of the message is lower-cased before it is looked up
// here; an entry with a capital would never match.
const QSet<QString> kTitleStopWords = {"a",   "an",   "and",  "are",  "about", "can",   "could",
                                       "do",  "for",  "from", "help", "how",   "i",     "in",
                                       "is",  "it",   "me",   "my",   "of",    "on",    "please",
                                       "the", "this", "to",   "we",   "with",  "would", "you"};

}  // namespace

// Replaces the whole current message list but leaves the stored conversation records alone. The
// record catches up when startNewConversation copies the messages or the next sync runs. The id is
// fixed, so welcome messages in different conversations share it.
void AssistantState::seedAssistant() {
    AssistantChatMessage welcome;
    welcome.id = QStringLiteral("assistant-welcome");
    welcome.role = QStringLiteral("assistant");
    welcome.body = kWelcomeBody;
    welcome.sentAt = RecordTime::now();
    assistantMessages_ = {welcome};
}

// Takes the first user message, drops stop words, keeps up to four of the remaining words and
// capitalises them. For example, "Can you update the invoice pdf" loses "can", "you" and "the" and
// becomes "Update Invoice PDF", while "schedule" alone becomes "Schedule Discussion".
QString AssistantState::assistantConversationTitle(const QList<AssistantChatMessage>& messages) {
    const auto first = std::find_if(messages.cbegin(), messages.cend(),
                                    [](const AssistantChatMessage& m) { return m.role == u"user"; });
    if (first == messages.cend()) return QStringLiteral("New conversation");

    static const QRegularExpression otherCharacters(QStringLiteral("[^A-Za-z0-9&+.\\-]+"));
    static const QRegularExpression greeting(
        QStringLiteral("^(hi|hello|hey|hiya|good morning|good afternoon|good evening)[.! ]*$"));
    const QString cleaned =
        collapseWhiteSpace(QString(first->body).replace(otherCharacters, QStringLiteral(" ")));
    // The pattern is anchored at both ends, so only a message that is nothing but a greeting stops
    // here. "Hello" gives "General Chat", but "Hello update the schedule" goes on and becomes
    // "Hello Update Schedule".
    if (cleaned.isEmpty() || greeting.match(cleaned.toLower()).hasMatch())
        return QStringLiteral("General Chat");

    QStringList words;
    for (const QString& word : cleaned.split(QLatin1Char(' '))) {
        if (kTitleStopWords.contains(word.toLower())) continue;
        words.append(word);
        if (words.size() == 4) break;
    }
    // Reached by a message made only of stop words, such as "how are you".
    if (words.isEmpty()) return QStringLiteral("General Chat");
    if (words.size() == 1) words.append(QStringLiteral("Discussion"));
    for (QString& word : words) {
        const QString lower = word.toLower();
        // Only the exact word is put in capitals: "gpt" becomes "GPT", but "gpt-5" takes the other
        // branch and becomes "Gpt-5".
        if (lower == u"ai" || lower == u"gpt" || lower == u"pdf")
            word = word.toUpper();
        else
            word = lower.left(1).toUpper() + lower.mid(1);
    }
    return words.join(QLatin1Char(' '));
}

// Does nothing when no conversation is selected or the selected id is not in the list. The title
// is worked out again from the messages on each call, so a title set elsewhere on the record is
// overwritten. The record keeps its place in the list even when its update time moves.
void AssistantState::syncCurrentAssistantConversation(bool touch) {
    if (selectedAssistantConversationId_.isEmpty()) return;
    const qsizetype index = std::distance(
        assistantConversations_.cbegin(),
        std::find_if(
            assistantConversations_.cbegin(), assistantConversations_.cend(),
            [&](const AssistantConversation& c) { return c.id == selectedAssistantConversationId_; }));
    if (index == assistantConversations_.size()) return;
    QList<AssistantConversation> conversations = assistantConversations_;
    AssistantConversation::Changes changes;
    changes.messages = assistantMessages_;
    changes.title = assistantConversationTitle(assistantMessages_);
    // beforePersist passes false, so merely saving the workspace does not make a conversation look
    // recently used.
    if (touch) changes.updatedAt = RecordTime::now();
    conversations[index] = conversations[index].copyWith(changes);
    assistantConversations_ = conversations;
}

void AssistantState::setAssistantPageVisible(bool visible) {
    // Compared before the assignment below, which would otherwise make the two values equal and
    // hide the move.
    const bool moved = assistantPageVisible_ != visible;
    assistantPageVisible_ = visible;
    if (visible) prepareNamesAhead();
    // At most one announcement is made per call. Clearing the mark goes through the core, a plain
    // change of visibility emits only the local signal, and a repeated call with the same value
    // and no mark set is silent.
    if (visible && assistantRepliedWhileAway_) {
        assistantRepliedWhileAway_ = false;
        core_.notifyChanged(Change::Assistant);
    } else if (moved) {
        // Nothing stored changed, so only the assistant's own readers hear of it.
        emit changed();
    }
}

void AssistantState::stopProgressTimer() {
    if (!assistantProgressTimer_) return;
    assistantProgressTimer_->stop();
    // Deferred deletion keeps the timer valid until control returns to the event loop, even if
    // this is called from its own timeout. Clearing the pointer makes a second call harmless.
    assistantProgressTimer_->deleteLater();
    assistantProgressTimer_ = nullptr;
}

// Replaces the entire conversation list with one record that copies the current messages, so those
// messages must be in place before the call.
void AssistantState::startNewConversation() {
    AssistantConversation conversation;
    conversation.id = makeId(u"conversation");
    conversation.title = QStringLiteral("New conversation");
    conversation.createdAt = RecordTime::now();
    conversation.updatedAt = conversation.createdAt;
    conversation.messages = assistantMessages_;
    assistantConversations_ = {conversation};
    selectedAssistantConversationId_ = conversation.id;
}

// Runs once the stored values have been read. When conversations exist, the current one's messages
// replace the separately stored message list, which therefore counts only when there are no
// conversations. Seeding comes before startNewConversation so that the new record contains the
// welcome message.
void AssistantState::completeLoad() {
    if (!assistantConversations_.isEmpty()) {
        const auto match = std::find_if(
            assistantConversations_.cbegin(), assistantConversations_.cend(),
            [&](const AssistantConversation& c) { return c.id == selectedAssistantConversationId_; });
        // An empty or unknown selected id falls back to the first conversation, and the id is then
        // corrected to match. The reference points into the list, so the list must not change
        // while it is in use.
        const AssistantConversation& current =
            match != assistantConversations_.cend() ? *match : assistantConversations_.first();
        selectedAssistantConversationId_ = current.id;
        assistantMessages_ = current.messages;
    }
    if (assistantMessages_.isEmpty()) seedAssistant();
    if (assistantConversations_.isEmpty()) startNewConversation();
}

// Resets the preferences as well and ends with a selected conversation ready for use, whereas
// clearLocalData keeps the preferences and leaves no conversation at all.
void AssistantState::prepareFreshWorkspace() {
    assistantContext_ = LocalAssistantContext();
    assistantCorrections_.clear();
    assistantMemories_.clear();
    assistantPendingAction_.reset();
    assistantOfflineFallback_ = true;
    assistantModelPreference_ = QStringLiteral("auto");
    assistantPreference_ = QStringLiteral("gpt");
    assistantServiceStatus_ = QStringLiteral("offline");
    assistantModelId_.clear();
    seedAssistant();
    startNewConversation();
}

// Leaves no messages, conversations or selection, so a sync before the next save returns at once.
// completeLoad or prepareFreshWorkspace must run before there is a current conversation again.
void AssistantState::clearLocalData() {
    assistantMessages_.clear();
    assistantConversations_.clear();
    assistantCorrections_.clear();
    assistantMemories_.clear();
    selectedAssistantConversationId_.clear();
    assistantContext_ = LocalAssistantContext();
    assistantJobId_.reset();
    assistantSessionId_.reset();
    assistantPendingAction_.reset();
    // The start lists and the undo and redo steps concern Jobs and entries of the workspace being
    // cleared, so none may outlive it.
    assistantChangeStartJobs_.reset();
    assistantChangeStartSessions_.reset();
    assistantUndo_.reset();
    assistantRedo_.reset();
    assistantActionArguments_ = boost::json::object();
    assistantActionName_.reset();
    assistantChangeLabel_.reset();
    assistantReplyLabel_.clear();
    assistantRepliedWhileAway_ = false;
    assistantServiceStatus_ = QStringLiteral("offline");
    assistantModelId_.clear();
    assistantProgressStages_.clear();
    assistantProgressIndex_ = 0;
}

namespace {

// The first entries of what is written: messages and remembered facts are appended, so the
// newest are the last ones; the conversation list holds the most recently created first.
constexpr qsizetype kStoredAssistantMessages = 120;
constexpr qsizetype kStoredConversations = 50;
constexpr qsizetype kStoredCorrections = 100;
constexpr qsizetype kStoredMemories = 20;

// A correction that names no intent this version knows, or one it never corrects, is dropped.
bool keepsCorrection(const LocalAssistantCorrection& correction) {
    const std::optional<LocalIntent> taught = localIntentNamed(correction.intent);
    return !correction.phrase.isEmpty() && taught && isCorrectableIntent(*taught);
}

}  // namespace

// Pairs a writer and a reader for each stored key. Each reader assigns its field even when the key
// is missing or unusable, so no value from an earlier workspace survives a load. Readers do not
// depend on one another; completeLoad later matches the selection, conversations and messages. The
// functions capture this object and must not be called after it is gone.
void AssistantState::registerKeys(SnapshotKeys& keys) {
    namespace json = boost::json;
    using namespace snapshot_read;
    keys.add(
        "assistantPreference", [this] { return json_write::text(assistantPreference_); },
        [this](const json::object& s) {
            const json::value* mode = s.if_contains("assistantPreference");
            // Only the exact string "offline" selects offline mode; a missing key, another type or
            // another text gives "gpt".
            assistantPreference_ = mode && mode->is_string() && mode->get_string() == "offline"
                                       ? QStringLiteral("offline")
                                       : QStringLiteral("gpt");
        });
    keys.add(
        "assistantModelPreference", [this] { return json_write::text(assistantModelPreference_); },
        [this](const json::object& s) {
            const json::value* model = s.if_contains("assistantModelPreference");
            const QString stored =
                model && model->is_string() ? json_read::toQString(model->get_string()) : QString();
            // Any stored value other than the two model names, "auto" included, ends up as "auto".
            assistantModelPreference_ =
                stored == u"velmo" || stored == u"kessa" ? stored : QStringLiteral("auto");
        });
    keys.add(
        "assistantOfflineFallback", [this] { return json::value(assistantOfflineFallback_); },
        [this](const json::object& s) {
            assistantOfflineFallback_ = boolean(s, "assistantOfflineFallback").value_or(true);
        });
    keys.add(
        "assistantUploadNoticeDismissed", [this] { return json::value(assistantUploadNoticeDismissed_); },
        [this](const json::object& s) {
            assistantUploadNoticeDismissed_ = boolean(s, "assistantUploadNoticeDismissed").value_or(false);
        });
    keys.add(
        "assistant",
        [this] {
            return json::value(json_write::recordList(newest(assistantMessages_, kStoredAssistantMessages)));
        },
        [this](const json::object& s) {
            assistantMessages_ = json_read::recordList<AssistantChatMessage>(s, "assistant");
        });
    keys.add(
        "assistantConversations",
        [this] {
            // QList::first(n) requires n to be no larger than the list, hence the minimum: 3
            // conversations give first(3), 70 give first(50).
            return SnapshotValue::records(
                assistantConversations_.first(std::min(assistantConversations_.size(), kStoredConversations)),
                1);
        },
        [this](const json::object& s) {
            assistantConversations_ =
                recordListInParallel<AssistantConversation>(s, "assistantConversations", 1);
        });
    keys.add(
        "selectedAssistantConversationId",
        [this] { return json_write::text(selectedAssistantConversationId_); },
        [this](const json::object& s) {
            const json::value* selected = json_read::present(s, "selectedAssistantConversationId");
            // A missing selection becomes empty text, which completeLoad resolves to the first
            // conversation.
            selectedAssistantConversationId_ = selected ? json_read::textFormOf(*selected) : QString();
        });
    keys.add(
        "assistantCorrections",
        [this] {
            return json::value(json_write::recordList(newest(assistantCorrections_, kStoredCorrections)));
        },
        [this](const json::object& s) {
            QList<LocalAssistantCorrection> kept;
            for (const LocalAssistantCorrection& c :
                 json_read::recordList<LocalAssistantCorrection>(s, "assistantCorrections"))
                if (keepsCorrection(c)) kept.append(c);
            // The limit is applied after filtering, so dropped corrections do not use up places:
            // of 130 stored with 40 dropped, all 90 others stay.
            assistantCorrections_ = newest(kept, kStoredCorrections);
        });
    keys.add(
        "assistantContext", [this] { return json::value(assistantContext_.toJson()); },
        [this](const json::object& s) {
            assistantContext_ = LocalAssistantContext::fromJson(objectOrEmpty(s, "assistantContext"));
            // The focused Job and entry are also held outside the context and have no key of their
            // own, so they are restored from it here.
            assistantJobId_ = assistantContext_.jobId;
            assistantSessionId_ = assistantContext_.sessionId;
        });
    keys.add(
        "assistantMemories",
        [this] { return json::value(json_write::textList(newest(assistantMemories_, kStoredMemories))); },
        [this](const json::object& s) {
            assistantMemories_ =
                newest(textEntriesStrict(s, "assistantMemories").value_or(QStringList()), kStoredMemories);
        });
    keys.add(
        "assistantPendingAction",
        [this] {
            // Null is written when nothing is waiting; the reader accepts only an object, so null
            // loads as no pending change.
            return assistantPendingAction_ ? json::value(assistantPendingAction_->toJson())
                                           : json::value(nullptr);
        },
        [this](const json::object& s) {
            // Only a change the online assistant may propose can wait for a yes; anything else
            // in the stored snapshot would run unchecked on the next "yes".
            const json::value* pending = s.if_contains("assistantPendingAction");
            std::optional<PellivaneAiAction> action;
            if (pending && pending->is_object()) action = PellivaneAiAction::fromJson(*pending);
            assistantPendingAction_ = action && isAssistantActionName(action->name) ? action : std::nullopt;
        });
}
