/*
 * Checks how the assistant's conversations, preferences and labels behave as seen from outside.
 * The conversation tests load stored records into a PellivaneState, call one operation on its
 * AssistantState, then compare the list, the selected id, the live messages and the proposed
 * change. Several also count the changed signal, to show that an operation announces itself once
 * and a call without effect not at all. The label tests at the end call free functions and need no
 * state.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "assistant/assistant_labels.h"
#include "support/coro.h"
#include "support/state_seed.h"

using A = StateSeed;
namespace json = boost::json;

namespace {

// Every message gets the same fixed time, so tests can tell messages apart only by id, role, text
// and place in the list.
AssistantChatMessage message(const QString& id, const QString& role, const QString& body) {
    AssistantChatMessage m;
    m.id = id;
    m.role = role;
    m.body = body;
    m.sentAt = RecordTime::fromLocal(2026, 3, 2, 9, 0);
    return m;
}

// The record is dated the day before its messages and has never been updated, so a test can see a
// later refresh by a newer updatedAt.
AssistantConversation conversation(const QString& id, QList<AssistantChatMessage> messages) {
    AssistantConversation c;
    c.id = id;
    // The title is worked out before the messages are moved into the record below; after the move
    // the list would no longer hold them.
    c.title = AssistantState::assistantConversationTitle(messages);
    c.createdAt = RecordTime::fromLocal(2026, 3, 1, 8, 0);
    c.updatedAt = c.createdAt;
    c.messages = std::move(messages);
    return c;
}

// Only the name varies between callers. The arguments stay the same, so a difference in outcome
// comes from the name.
json::value pending(const char* name) {
    return json::object{{"name", name}, {"arguments", json::object{{"job_id", "job-1"}}}};
}

// Two conversations, the first one current, with a change awaiting the user's yes.
void seedTwo(PellivaneState& state) {
    // The two conversations hold different message ids, m1 and m2, which is how tests recognise
    // whose messages are loaded.
    const QList<AssistantChatMessage> first{message("m1", "user", "Plan the roof survey")};
    const QList<AssistantChatMessage> second{message("m2", "user", "hello")};
    // The current conversation's messages are stored twice, in its own record and as the live list
    // under "assistant". Both are given the same content here, so the seed starts out consistent.
    A::load(state, {{"assistantConversations", seedRecords(QList{conversation("conversation-a", first),
                                                                 conversation("conversation-b", second)})},
                    {"selectedAssistantConversationId", "conversation-a"},
                    {"assistant", seedRecords(first)},
                    {"assistantPendingAction", pending("delete_job")},
                    {"assistantContext", json::object{{"jobId", "job-1"}}}});
}

// The cases show the rules together: without a user message the title is the default one, a
// greeting or a text with no telling words gives General Chat, and a single telling word gets
// Discussion after it. In the longer question the request words and "for" are left out. PDF and AI
// are written in capitals, but only as whole words: "gpt-4" becomes "Gpt-4" while "GPT" stays.
TEST(AssistantConversations, TitleComesFromTheFirstQuestion) {
    const struct {
        QList<AssistantChatMessage> messages;
        QString title;
    } cases[] = {
        {{}, "New conversation"},
        {{message("a", "assistant", "Hi there")}, "New conversation"},
        {{message("u", "user", "hi!")}, "General Chat"},
        {{message("u", "user", "Good morning...")}, "General Chat"},
        {{message("u", "user", "Can you help me with the fire risk assessment for Unit 4")},
         "Fire Risk Assessment Unit"},
        {{message("u", "user", "pdf")}, "PDF Discussion"},
        {{message("u", "user", "help me please")}, "General Chat"},
        {{message("u", "user", "???")}, "General Chat"},
        {{message("u", "user", "Q&A about ai")}, "Q&a AI"},
        {{message("u", "user", "gpt-4 vs. GPT")}, "Gpt-4 Vs. GPT"},
        // Only the first question counts.
        {{message("u1", "user", "roof"), message("u2", "user", "Something else entirely")},
         "Roof Discussion"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AssistantState::assistantConversationTitle(c.messages), c.title) << c.title.toStdString();
}

// Starts from a full list of fifty, so adding one must push one out.
TEST(AssistantConversations, ANewConversationGoesFirstAndTheListKeepsFifty) {
    PellivaneState state;
    QList<AssistantConversation> fifty;
    for (int i = 0; i < 50; ++i)
        fifty.append(conversation(QStringLiteral("c-%1").arg(i), {message("m", "user", "Audit")}));
    // The live list has two messages while the stored record of c-0 has one. The check further
    // down that c-0 holds two shows that the live messages are written back when the conversation
    // is left.
    A::load(state,
            {{"assistantConversations", seedRecords(fifty)},
             {"selectedAssistantConversationId", "c-0"},
             {"assistant", seedRecords(QList{message("m", "user", "Audit"), message("x", "user", "more")})},
             {"assistantPendingAction", pending("delete_job")},
             {"assistantContext", json::object{{"jobId", "job-1"}, {"sessionId", "s-1"}}}});
    // Taken before the call, so the updatedAt set during it cannot be earlier.
    const RecordTime before = RecordTime::now();
    // Created after the load, so signals sent while loading are not counted.
    QSignalSpy announced(&state, &PellivaneState::changed);

    state.assistantState().createAssistantConversation();

    const AssistantState& assistant = state.assistantState();
    // Stops the test when the size is wrong, since the lines below index into the list.
    ASSERT_EQ(assistant.assistantConversations().size(), 50);
    const AssistantConversation& created = assistant.assistantConversations().first();
    EXPECT_EQ(assistant.selectedAssistantConversationId(), created.id);
    EXPECT_TRUE(created.id.startsWith("conversation-"));
    EXPECT_EQ(created.title, QString("New conversation"));
    ASSERT_EQ(created.messages.size(), 1);
    // A new conversation is not empty: it opens with a welcome message that has a fixed id.
    EXPECT_EQ(created.messages[0].id, QString("assistant-welcome"));
    EXPECT_EQ(assistant.assistantMessages().size(), 1);
    // The one left behind was brought up to date, and the last one fell off.
    EXPECT_EQ(assistant.assistantConversations()[1].id, QString("c-0"));
    EXPECT_EQ(assistant.assistantConversations()[1].messages.size(), 2);
    EXPECT_FALSE(assistant.assistantConversations()[1].updatedAt.isBefore(before));
    // The new one comes first, followed by c-0 to c-48, which makes fifty; c-49 is the one that
    // fell off.
    EXPECT_EQ(assistant.assistantConversations().last().id, QString("c-48"));
    // The proposed change, the job and the session belonged to the conversation that was left, so
    // none of them may carry over into the new one.
    EXPECT_FALSE(assistant.assistantPendingAction().has_value());
    EXPECT_FALSE(assistant.assistantJobId().has_value());
    EXPECT_FALSE(assistant.assistantSessionId().has_value());
    EXPECT_FALSE(assistant.assistantContext().jobId.has_value());
    // The whole operation, with its many changes, is announced once.
    EXPECT_EQ(announced.size(), 1);
}

TEST(AssistantConversations, DeletingTheCurrentOneSwitchesAndDropsItsProposedChange) {
    PellivaneState state;
    seedTwo(state);
    AssistantState& assistant = state.assistantState();

    // Another conversation goes; the current one and its proposed change stay.
    assistant.deleteAssistantConversation("conversation-b");
    EXPECT_EQ(assistant.assistantConversations().size(), 1);
    EXPECT_TRUE(assistant.assistantPendingAction().has_value());

    // Loading again brings back both conversations and the proposed change. The reference taken
    // above is still used, as the state object is the same.
    seedTwo(state);
    // Deleting the current conversation makes the remaining one current. Its messages must replace
    // the live ones, and the change proposed in the deleted one must not stay open for a yes.
    assistant.deleteAssistantConversation("conversation-a");
    ASSERT_EQ(assistant.assistantConversations().size(), 1);
    EXPECT_EQ(assistant.selectedAssistantConversationId(), QString("conversation-b"));
    ASSERT_EQ(assistant.assistantMessages().size(), 1);
    EXPECT_EQ(assistant.assistantMessages()[0].id, QString("m2"));
    EXPECT_FALSE(assistant.assistantPendingAction().has_value());

    // Deleting the only one leaves one new conversation.
    assistant.deleteAssistantConversation("conversation-b");
    // The list is refilled rather than left empty, so there is still a current conversation, and
    // it is a fresh one with another id.
    ASSERT_EQ(assistant.assistantConversations().size(), 1);
    EXPECT_EQ(assistant.assistantConversations()[0].title, QString("New conversation"));
    EXPECT_EQ(assistant.selectedAssistantConversationId(), assistant.assistantConversations()[0].id);
    EXPECT_EQ(assistant.assistantMessages()[0].id, QString("assistant-welcome"));
}

// Covers the two calls that must not switch, then a real switch.
TEST(AssistantConversations, SwitchingLoadsTheOtherConversationAndForgetsTheDialogue) {
    PellivaneState state;
    seedTwo(state);
    AssistantState& assistant = state.assistantState();
    QSignalSpy announced(&state, &PellivaneState::changed);

    assistant.selectAssistantConversation("conversation-a");  // already current
    assistant.selectAssistantConversation("conversation-unknown");
    // Neither the current id nor an unknown one announces anything, and the proposed change
    // survives both.
    EXPECT_EQ(announced.size(), 0);
    EXPECT_EQ(assistant.selectedAssistantConversationId(), QString("conversation-a"));
    EXPECT_TRUE(assistant.assistantPendingAction().has_value());
    // The unknown id only refreshed the current record.
    EXPECT_GT(assistant.assistantConversations()[0].updatedAt, RecordTime::fromLocal(2026, 3, 1, 8, 0));

    // A real switch is announced once, loads m2 and drops the proposed change together with the
    // job it was about.
    assistant.selectAssistantConversation("conversation-b");
    EXPECT_EQ(announced.size(), 1);
    EXPECT_EQ(assistant.selectedAssistantConversationId(), QString("conversation-b"));
    EXPECT_EQ(assistant.assistantMessages()[0].id, QString("m2"));
    EXPECT_FALSE(assistant.assistantPendingAction().has_value());
    EXPECT_FALSE(assistant.assistantContext().jobId.has_value());
    EXPECT_FALSE(assistant.assistantJobId().has_value());
}

// Clearing ends in the same situation as deleting the last conversation: one new conversation with
// one message, and nothing waiting for a yes.
TEST(AssistantConversations, ClearingAllLeavesOneNewConversation) {
    PellivaneState state;
    seedTwo(state);
    AssistantState& assistant = state.assistantState();
    assistant.clearAllAssistantConversations();
    ASSERT_EQ(assistant.assistantConversations().size(), 1);
    EXPECT_EQ(assistant.assistantConversations()[0].title, QString("New conversation"));
    ASSERT_EQ(assistant.assistantConversations()[0].messages.size(), 1);
    EXPECT_EQ(assistant.assistantMessages().size(), 1);
    EXPECT_FALSE(assistant.assistantPendingAction().has_value());
}

// An unknown value is ignored without an error, and the earlier choice stays.
TEST(AssistantConversations, PreferencesTakeOnlyTheirKnownValues) {
    PellivaneState state;
    seedTwo(state);
    AssistantState& assistant = state.assistantState();

    assistant.updateAssistantModelPreference("kessa");
    // The unknown name comes after a valid one, so the check can tell "ignored" from "reset to a
    // default".
    assistant.updateAssistantModelPreference("gpt-9");
    EXPECT_EQ(assistant.assistantModelPreference(), QString("kessa"));

    // The seed stores no preference, so gpt is what the state starts with. The refused value
    // changes neither it nor the proposed change.
    assistant.updateAssistantPreference("online");
    EXPECT_EQ(assistant.assistantPreference(), QString("gpt"));
    EXPECT_TRUE(assistant.assistantPendingAction().has_value());
    // Choosing the mode already selected still drops the proposed change.
    assistant.updateAssistantPreference("gpt");
    EXPECT_FALSE(assistant.assistantPendingAction().has_value());
    // The service status is kept apart from the choice: it reads offline here although gpt is
    // selected.
    EXPECT_EQ(assistant.assistantServiceStatus(), QString("offline"));
    assistant.updateAssistantPreference("offline");
    EXPECT_FALSE(assistant.assistantWantsGpt());

    assistant.updateAssistantOfflineFallback(false);
    EXPECT_FALSE(assistant.assistantOfflineFallback());

    // Dismissing twice gives one signal, as the second call changes nothing.
    QSignalSpy announced(&state, &PellivaneState::changed);
    assistant.dismissAssistantUploadNotice();
    assistant.dismissAssistantUploadNotice();
    EXPECT_TRUE(assistant.assistantUploadNoticeDismissed());
    EXPECT_EQ(announced.size(), 1);

    // What was chosen is what is stored.
    const json::object snapshot = A::snapshot(state);
    // The stored values are the last accepted ones; neither "online" nor "gpt-9" has left a trace.
    EXPECT_EQ(snapshot.at("assistantPreference"), json::value("offline"));
    EXPECT_EQ(snapshot.at("assistantModelPreference"), json::value("kessa"));
    EXPECT_EQ(snapshot.at("assistantOfflineFallback"), json::value(false));
    EXPECT_EQ(snapshot.at("assistantUploadNoticeDismissed"), json::value(true));
}

// The name is checked while loading, so a stored change with an unknown name is gone before anyone
// could confirm it.
TEST(AssistantConversations, AStoredChangeWaitsForYesOnlyWithAKnownName) {
    PellivaneState state;
    for (const char* name : {"format_disk", "apply_local_plan", ""}) {
        A::load(state, {{"assistantPendingAction", pending(name)}});
        EXPECT_FALSE(state.assistantState().assistantPendingAction().has_value()) << name;
    }
    // The same load with a known name keeps the change, which shows that the refusals above came
    // from the name and not from the shape of the record.
    A::load(state, {{"assistantPendingAction", pending("delete_schedule")}});
    EXPECT_TRUE(state.assistantState().assistantPendingAction().has_value());
}

TEST(AssistantConversations, QmlSeesTheAssistantThroughTheState) {
    PellivaneState state;
    // Goes through the property by name, as QML does. The conversion gives a null pointer when the
    // property is missing or has another type, hence the assertion that follows.
    QObject* assistant = state.property("assistant").value<AssistantState*>();
    ASSERT_NE(assistant, nullptr);
    // The text form of the signal is needed because the object is held as a plain QObject, which
    // has no changed member to point to.
    QSignalSpy announced(assistant, SIGNAL(changed()));
    state.assistantState().updateAssistantModelPreference("velmo");
    EXPECT_EQ(assistant->property("assistantModelPreference").toString(), QString("velmo"));
    // At least one signal is enough for a binding to refresh, so the exact number is left open.
    EXPECT_GE(announced.size(), 1);
}

// Names without wording of their own share one general pair, as delete_template and
// clear_job_document show. Create_Job falls back too, so the comparison depends on case.
TEST(AssistantLabels, ActionNamesGiveTheirProgressLabelAndTitle) {
    const struct {
        const char* name;
        const char* progress;
        const char* title;
    } cases[] = {
        {"create_job", "Creating the Job", "Job created"},
        {"delete_schedule", "Removing the schedule entry", "Schedule entry removed"},
        {"set_job_template_values", "Updating the form", "Template updated"},
        {"replace_job_document", "Creating the document", "Document updated"},
        {"invite_team_member", "Inviting the team member", "Invitation sent"},
        {"send_team_message", "Sending the message", "Message sent"},
        {"delete_template", "Completing the action", "Brelt updated"},
        {"clear_job_document", "Completing the action", "Brelt updated"},
        {"Create_Job", "Completing the action", "Brelt updated"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(assistantActionProgressLabel(QString(c.name)), QString(c.progress)) << c.name;
        EXPECT_EQ(assistantOutcomeTitle(QString(c.name)), QString(c.title)) << c.name;
    }
}

// Hours and minutes are padded to two digits: 545 is 9 * 60 + 5, so 09:05. Hours are not reduced
// to a day, so 1500 gives 25:00 and not 01:00.
TEST(AssistantLabels, MinutesAreClockTextWithoutWrapping) {
    const std::pair<int, const char*> cases[] = {
        {0, "00:00"}, {545, "09:05"}, {1439, "23:59"}, {1500, "25:00"}};
    for (const auto& [minutes, text] : cases) EXPECT_EQ(formatAssistantMinutes(minutes), QString(text));
}

// A text of exactly the limit is returned unchanged. One unit more is cut to the limit and gets
// the marker after it, so a clipped text is 12 units longer than the limit.
TEST(AssistantLabels, ClippingCountsUtf16Units) {
    const QString exact(12000, u'x');
    EXPECT_EQ(assistantClip(exact, 12000), exact);
    const QString longer = exact + u'y';
    EXPECT_EQ(assistantClip(longer, 12000), exact + "\n[truncated]");
    // A character outside the basic plane is two units, and the cut may fall between them.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x94\xA5");
    // The two characters take four units. A limit of 3 keeps the first one whole and only the
    // first half of the second.
    EXPECT_EQ(assistantClip(emoji + emoji, 3), emoji + emoji.left(1) + "\n[truncated]");
}

}  // namespace
