// The assistant's current conversation: the welcome message that starts it, its title, and
// keeping its stored record in step with the current messages.

#include "state/app_state.h"

#include <QRegularExpression>

namespace {

const QString kWelcomeBody = QString::fromUtf8(
    "Hi \u2014 I\u2019m Brelt. I can reason over your Jobs, schedule, teams, contacts, templates and "
    "documents, "
    "help you update your workspace, and provide basic offline help when needed.");

const QSet<QString> kTitleStopWords = {"a",   "an",   "and",  "are",  "about", "can",   "could",
                                       "do",  "for",  "from", "help", "how",   "i",     "in",
                                       "is",  "it",   "me",   "my",   "of",    "on",    "please",
                                       "the", "this", "to",   "we",   "with",  "would", "you"};

}  // namespace

void PellivaneState::seedAssistant() {
    AssistantChatMessage welcome;
    welcome.id = QStringLiteral("assistant-welcome");
    welcome.role = QStringLiteral("assistant");
    welcome.body = kWelcomeBody;
    welcome.sentAt = RecordTime::now();
    assistantMessages_ = {welcome};
}

QString PellivaneState::assistantConversationTitle(const QList<AssistantChatMessage>& messages) {
    const auto first = std::find_if(messages.cbegin(), messages.cend(),
                                    [](const AssistantChatMessage& m) { return m.role == u"user"; });
    if (first == messages.cend()) return QStringLiteral("New conversation");

    static const QRegularExpression otherCharacters(QStringLiteral("[^A-Za-z0-9&+.\\-]+"));
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    static const QRegularExpression greeting(
        QStringLiteral("^(hi|hello|hey|hiya|good morning|good afternoon|good evening)[.! ]*$"));
    const QString cleaned = QString(first->body)
                                .replace(otherCharacters, QStringLiteral(" "))
                                .replace(whiteSpace, QStringLiteral(" "))
                                .trimmed();
    if (cleaned.isEmpty() || greeting.match(cleaned.toLower()).hasMatch())
        return QStringLiteral("General Chat");

    QStringList words;
    for (const QString& word : cleaned.split(QLatin1Char(' '))) {
        if (kTitleStopWords.contains(word.toLower())) continue;
        words.append(word);
        if (words.size() == 4) break;
    }
    if (words.isEmpty()) return QStringLiteral("General Chat");
    if (words.size() == 1) words.append(QStringLiteral("Discussion"));
    for (QString& word : words) {
        const QString lower = word.toLower();
        if (lower == u"ai" || lower == u"gpt" || lower == u"pdf")
            word = word.toUpper();
        else
            word = lower.left(1).toUpper() + lower.mid(1);
    }
    return words.join(QLatin1Char(' '));
}

void PellivaneState::syncCurrentAssistantConversation(bool touch) {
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
    if (touch) changes.updatedAt = RecordTime::now();
    conversations[index] = conversations[index].copyWith(changes);
    assistantConversations_ = conversations;
}
