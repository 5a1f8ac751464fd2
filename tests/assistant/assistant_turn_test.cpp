/*
 * Runs single assistant turns on a bare PellivaneState, with no service started, and checks what
 * they leave behind. Three table tests call static helpers directly: the progress stages, the
 * greeting check, and readReply, which makes a turn from an HTTP status and body or throws
 * PellivaneAiUnavailable. The others await sendAssistant and then read the message list, where a
 * turn that runs appends the question and then the answer. A new state prefers online, so tests
 * that want a local answer call useOffline first, and StateSeed puts flags and pending changes in
 * place.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "assistant/remote_ai_gateway.h"
#include "support/coro.h"
#include "support/state_seed.h"

using brelt::test::await;
using A = StateSeed;
namespace json = boost::json;

namespace {

// The ending of a failed online answer, compared character for character, so the leading blank
// line counts as much as the wording.
const QString kStayed = QStringLiteral(
    "\n\nOnline AI stayed selected and did not switch to the offline assistant. Please try again.");

// The last field is the size of the decoded content, 5 bytes, not the 8 characters of its base64
// form.
PellivaneAiAttachment file(const QString& name) {
    return {name, "/tmp/" + name, QStringLiteral("text/plain"), QStringLiteral("aGVsbG8="), 5};
}

void useOffline(PellivaneState& state) { state.assistantState().updateAssistantPreference("offline"); }

// The reference points into the state's own list, so read it before another turn appends to that
// list.
const AssistantChatMessage& lastMessage(const PellivaneState& state) {
    return state.assistantState().assistantMessages().last();
}

// The order of the rules matters: "draft a job report" names a job but is a document, so the
// document rule has to win. Words match whole and in either case, so "ADD" counts and "jobless"
// does not. A text without a matching rule gets stages from 140 characters on; at 139 it gets
// none.
TEST(AssistantTurn, ProgressStagesFollowTheFirstRuleThatMatches) {
    const QStringList understanding{"Understanding request", "Checking Brelt data"};
    const struct {
        QString text;
        QString third;  // empty: no stages
    } cases[] = {
        {"draft a job report", "Creating the document"},
        {"make a new job", "Creating the Job"},
        {"Job: please ADD it", "Creating the Job"},
        {"what is on tomorrow", "Preparing the schedule"},
        {"list my teams", "Preparing a response"},
        {"show me", ""},
        {"teams", ""},
        {QString(139, u'x'), ""},
        {QString(140, u'x'), "Preparing a response"},
        {"jobless", ""},
    };
    for (const auto& c : cases) {
        const QStringList stages = AssistantState::assistantProgressStagesFor(c.text);
        if (c.third.isEmpty())
            EXPECT_TRUE(stages.isEmpty()) << c.text.toStdString();
        else
            EXPECT_EQ(stages, understanding + QStringList{c.third}) << c.text.toStdString();
    }
}

// Case, outer spaces and closing punctuation are ignored, but the whole message has to be a
// greeting: "Hi there!" passes, while "hi there, can you help" carries a request and fails.
TEST(AssistantTurn, GreetingsAloneAreRecognised) {
    const std::pair<const char*, bool> cases[] = {
        {"Hi there!", true},   {"  hello vimra ", true}, {"Good evening.", true},
        {"thank you!!", true}, {"How are you?", true},   {"hi there, can you help", false},
        {"hiya", false},       {"hello world", false},
    };
    for (const auto& [text, greeting] : cases)
        EXPECT_EQ(AssistantState::isStandaloneAssistantGreeting(text), greeting) << text;
}

// The third column is how many files were sent. With 2 files the reply must confirm the number 2:
// 2.0 is accepted, the string "2" is unusable, and 1 or no count means the files did not arrive.
// With no files the count may be missing.
TEST(AssistantTurn, RepliesAreReadIntoATurnOrOneSentence) {
    const struct {
        int status;
        QByteArray body;
        qsizetype files;
        QString failure;  // empty: a turn
    } cases[] = {
        {200, R"({"reply":"  Done. ","model":"m"})", 0, ""},
        {200, R"({"reply":"","action":null})", 0, "Brelt AI returned an empty response."},
        {500, "<html>oops</html>", 0, "Brelt AI returned an unreadable response."},
        {200, "[1,2]", 0, "Brelt AI returned an unreadable response."},
        {429, R"({"error":"Online AI is busy for your account. Please wait a minute and try again."})", 0,
         "Online AI is busy for your account. Please wait a minute and try again."},
        {429, "{}", 0, "Brelt AI could not respond."},
        {200, "{\"reply\":\"caf\xC3\"}", 0, "Brelt AI returned an unusable response."},
        {200, R"({"reply":"x","attachmentsReceived":"2"})", 2, "Brelt AI returned an unusable response."},
        {200, R"({"reply":"x","attachmentsReceived":1})", 2,
         "The Online AI service did not receive the attachments. Its file-reading update still needs to be "
         "enabled."},
        {200, R"({"reply":"x"})", 2,
         "The Online AI service did not receive the attachments. Its file-reading update still needs to be "
         "enabled."},
        {200, R"({"reply":"x","attachmentsReceived":2.0})", 2, ""},
        {200, R"({"reply":"x"})", 0, ""},
        {200, R"({"action":{"name":"delete_job","arguments":{"job_id":"j"}}})", 0, ""},
    };
    // Both outcomes are checked in one loop. A row that names a failure but does not throw is
    // caught by the isEmpty check, and a row that should give a turn but throws is caught by
    // comparing its message with an empty string.
    for (const auto& c : cases) {
        try {
            const PellivaneAiTurn turn = PellivaneRemoteAiGateway::readReply(c.status, c.body, c.files);
            EXPECT_TRUE(c.failure.isEmpty()) << c.body.toStdString();
            if (c.body.contains("Done")) {
                EXPECT_EQ(turn.reply, QString("Done."));
                EXPECT_EQ(turn.model, QString("m"));
            }
        } catch (const PellivaneAiUnavailable& failure) {
            EXPECT_EQ(failure.message(), c.failure) << c.body.toStdString();
        }
    }
}

TEST(AssistantTurn, NothingHappensForAnEmptyQuestionABusyTurnOrAReset) {
    PellivaneState state;
    const auto before = state.assistantState().assistantMessages().size();
    await(state.assistantState().sendAssistant("   "));
    // With this flag set even a real question returns without adding a message, so the count still
    // equals the one taken before the blank question.
    A::setResetFlags(state, true, false);
    await(state.assistantState().sendAssistant("hello"));
    EXPECT_EQ(state.assistantState().assistantMessages().size(), before);
}

TEST(AssistantTurn, FilesInOfflineModeGetTheServiceNoticeAndStayOnTheQuestion) {
    PellivaneState state;
    useOffline(state);
    // An empty text is accepted when files come with it: the turn writes the question itself, in
    // the plural for two files and the singular for one.
    await(state.assistantState().sendAssistant("", {file("a.txt"), file("b.txt")}));
    const QList<AssistantChatMessage>& messages = state.assistantState().assistantMessages();
    ASSERT_GE(messages.size(), 2);
    // The answer is last, so the question of the same turn is one place before it.
    const AssistantChatMessage& question = messages[messages.size() - 2];
    EXPECT_EQ(question.body, QString("Please analyse the attached files."));
    ASSERT_EQ(question.attachments.size(), 2);
    EXPECT_EQ(question.attachments[1].path, QString("/tmp/b.txt"));
    EXPECT_EQ(question.attachments[1].sizeBytes, 5);
    EXPECT_EQ(lastMessage(state).model, QString("Service notice"));
    EXPECT_TRUE(lastMessage(state).body.startsWith("File and image reading requires Online AI."));
    EXPECT_FALSE(state.assistantState().assistantBusy());

    await(state.assistantState().sendAssistant("", {file("a.txt")}));
    // messages refers to the live list, so its size already includes the second turn. A copy taken
    // earlier would point at the first question, the plural one.
    EXPECT_EQ(state.assistantState().assistantMessages()[messages.size() - 2].body,
              QString("Please analyse the attached file."));
}

// A failure to reach the online assistant for want of an account changes the service status but
// not the preference, which stays "gpt" for the next try.
TEST(AssistantTurn, OnlineWhileSignedOutSaysSoAndStaysOnline) {
    PellivaneState state;
    state.assistantState().createAssistantConversation();
    await(state.assistantState().sendAssistant("What is due this week?"));
    const AssistantChatMessage& reply = lastMessage(state);
    EXPECT_EQ(reply.body, "Brelt AI is unavailable." + kStayed);
    EXPECT_EQ(reply.model, QString("Service notice"));
    EXPECT_EQ(reply.role, QString("assistant"));
    EXPECT_TRUE(reply.id.startsWith("chat-"));
    EXPECT_EQ(state.assistantState().assistantServiceStatus(), QString("offline"));
    EXPECT_EQ(state.assistantState().assistantPreference(), QString("gpt"));
    // The conversation's record holds the turn and takes its title from the question.
    const AssistantConversation& current = state.assistantState().assistantConversations().first();
    EXPECT_EQ(current.messages.size(), state.assistantState().assistantMessages().size());
    // "is" and "this" are dropped from the question, the question mark goes, and the words left
    // are capitalised.
    EXPECT_EQ(current.title, QString("What Due Week"));
}

// The same pending deletion is loaded before each of the three answers because each answer uses it
// up.
TEST(AssistantTurn, APendingChangeIsSettledByYesOrNoAndDroppedByAnythingElse) {
    PellivaneState state;
    useOffline(state);
    const json::value pending =
        json::object{{"name", "delete_job"}, {"arguments", json::object{{"job_id", "j1"}}}};

    A::load(state, {{"assistantPendingAction", pending}});
    await(state.assistantState().sendAssistant("No"));
    EXPECT_EQ(lastMessage(state).body, QString("Cancelled. Nothing was changed."));
    EXPECT_EQ(lastMessage(state).model, QString("Brelt local"));
    EXPECT_FALSE(state.assistantState().assistantPendingAction().has_value());

    A::load(state, {{"assistantPendingAction", pending}});
    // Text that is neither yes nor no must not leave the change waiting, or a later "yes" could
    // apply something the person has moved on from.
    await(state.assistantState().sendAssistant("what about next week?"));
    EXPECT_FALSE(state.assistantState().assistantPendingAction().has_value());
    EXPECT_NE(lastMessage(state).body, QString("Cancelled. Nothing was changed."));

    A::load(state, {{"assistantPendingAction", pending}});
    await(state.assistantState().sendAssistant("Yes please"));
    EXPECT_FALSE(state.assistantState().assistantPendingAction().has_value());
    // The executor answered (in one sentence), not the offline dialogue.
    EXPECT_FALSE(lastMessage(state).body.isEmpty());
    EXPECT_NE(lastMessage(state).body, QString("Cancelled. Nothing was changed."));
}

TEST(AssistantTurn, ProgressRunsForTheTurnAndEndsWithIt) {
    PellivaneState state;
    useOffline(state);
    QList<QStringList> seen;
    // The stages are cleared when the turn ends, so they have to be caught from the changed signal
    // while the turn is busy. The first snapshot must already hold them.
    QObject::connect(&state, &PellivaneState::changed, [&] {
        if (state.assistantState().assistantBusy())
            seen.append(state.assistantState().assistantProgressStages());
    });
    await(state.assistantState().sendAssistant("what is on tomorrow"));
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.first().last(), QString("Preparing the schedule"));
    EXPECT_FALSE(state.assistantState().assistantBusy());
    EXPECT_TRUE(state.assistantState().assistantProgressStages().isEmpty());
    // Without a change the reply keeps the stages chosen for the question.
    EXPECT_EQ(lastMessage(state).progressStages.last(), QString("Preparing the schedule"));
    EXPECT_TRUE(lastMessage(state).confirmationTitle.isEmpty());
    EXPECT_TRUE(lastMessage(state).reviewData.empty());
}

}  // namespace
