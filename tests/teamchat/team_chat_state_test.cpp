// The Chat tab's state over a team of this device: the conversation rows, the thread rows,
// switching with kept drafts and offsets, the composer, the editor's save and the inspector.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "records/errors.h"
#include "state/app_state.h"
#include "support/clipboard_double.h"
#include "support/coro.h"
#include "support/state_seed.h"
#include "teams/team_chat_state.h"
#include "teams/team_fixtures.h"

using brelt::test::await;

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the global namespace
// with QString, outside the unnamed namespace below. Without it a failed comparison would list the
// string's characters one by one instead of readable text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// Defaults to a message from admin that replies to nothing; an empty `replyTo` marks one that
// quotes no other.
TeamMessage message(const QString& id, const QString& channel, RecordTime at, const QString& body,
                    const QString& senderEmail = QStringLiteral("admin@x.test"),
                    const QString& replyTo = {}) {
    TeamMessage m;
    m.id = id;
    m.channelId = channel;
    m.body = body;
    m.sender = senderEmail.section(u'@', 0, 0);
    m.senderEmail = senderEmail;
    m.replyTo = replyTo;
    m.sentAt = at;
    return m;
}

// The default creator is the user the fixture signs in, so a conversation made here is one that
// user may manage unless a test says otherwise. The member list is filled in for private
// conversations only.
TeamChannel conversation(const QString& id, const QString& name, bool isPrivate = false,
                         QList<QString> members = {},
                         const QString& creator = QStringLiteral("member@x.test")) {
    TeamChannel c;
    c.id = id;
    c.name = name;
    c.createdByEmail = creator;
    c.memberEmails = std::move(members);
    c.isPrivate = isPrivate;
    return c;
}

// Every test starts from its own state and chat, filled by SetUp, so a test can change the team
// without affecting the next one.
class TeamChatScreen : public ::testing::Test {
protected:
    void SetUp() override {
        await(state.initialise());
        TeamSpace t = team_test::team();
        const RecordTime day1 = RecordTime::fromLocal(2026, 3, 2, 9);
        // Only 23 hours after `day1` but on the next calendar day, so the separator expected on m3
        // depends on the date changing, not on a full day passing.
        const RecordTime day2 = RecordTime::fromLocal(2026, 3, 3, 8);
        TeamFile file;
        file.id = QStringLiteral("file-1");
        file.name = QStringLiteral("Permit.pdf");
        file.size = 2048;
        t.files = {file};
        JobItem job;
        job.id = QStringLiteral("job-1");
        job.title = QStringLiteral("Ladder check");
        job.status = QStringLiteral("active");
        t.jobs = {job};
        // m2 replies to m1 and points at a file and a job that exist. m3 points at records and a
        // reply target that do not, from a sender who is not in the team. y1 belongs to another
        // conversation and must stay out of General's thread.
        t.messages = {message("m1", "general", day1, "Morning all"),
                      message("m2", "general", day1 + std::chrono::minutes(5),
                              "See [file:file-1] [job:job-1]", "member@x.test", "m1"),
                      message("m3", "general", day2, "[file:gone] [job:gone]", "left@x.test", "m-elsewhere"),
                      message("y1", "yard", day2, "Yard <b>x</b>")};
        // General is not in this list, yet the tests expect its row first. "admins" leaves the
        // signed-in user out and "mine" lets them in. "mine" has to stay last, because a later
        // test drops it with removeLast().
        t.channels = {conversation("yard", "Yard"), conversation("admins", "Admins", true, {"admin@x.test"}),
                      conversation("mine", "Mine", true, {"member@x.test"})};
        StateSeed::load(state, {{"teams", seedRecords(QList<TeamSpace>{t})}});
        StateSeed::setProfile(state, QStringLiteral("Cy Member"), QStringLiteral("member@x.test"));
        chat.setState(&state);
        chat.setTeamId(QStringLiteral("team-1"));
    }

    // An unknown id gives an invalid QVariant, which reads as an empty string or false. An
    // expectation of "empty" therefore proves something only once the row is known to exist, which
    // is why the thread's ids are asserted before its cells are read.
    QVariant cell(RowModel* model, const QString& id, int role) {
        const int row = model->indexOf(id);
        return row < 0 ? QVariant() : model->value(row, role);
    }
    QStringList ids(RowModel* model) {
        QStringList out;
        for (const auto& row : model->rows()) out << row.id;
        return out;
    }

    // Declared before `chat`, which keeps a pointer to it: members are destroyed in reverse order,
    // so the chat goes first.
    PellivaneState state;
    TeamChatState chat;
};

TEST_F(TeamChatScreen, RowsShowWhatTheUserMaySee) {
    // The testers stay attached to the end of the test, so the filtering by both queries further
    // down is checked for consistent model signals too.
    QAbstractItemModelTester conversationsTester(chat.conversations());
    QAbstractItemModelTester messagesTester(chat.messages());
    RowModel* conversations = chat.conversations();
    EXPECT_EQ(ids(conversations), (QStringList{"general", "yard", "mine"}));
    // The preview comes from m3, General's newest message. Each reference turns into the word
    // "Attachment", even where its record is gone.
    EXPECT_EQ(cell(conversations, "general", rows::ConversationPreview).toString(),
              QStringLiteral("left: Attachment Attachment"));
    EXPECT_EQ(cell(conversations, "mine", rows::ConversationPreview).toString(),
              QStringLiteral("No messages yet"));
    EXPECT_EQ(cell(conversations, "mine", rows::ConversationBadge).toString(), QStringLiteral("M"));
    EXPECT_TRUE(cell(conversations, "general", rows::ConversationSelected).toBool());

    RowModel* thread = chat.messages();
    ASSERT_EQ(ids(thread), (QStringList{"m1", "m2", "m3"}));
    // A separator marks a change of day from the message before, so the thread's very first
    // message has none.
    EXPECT_EQ(cell(thread, "m1", rows::MessageSeparator).toString(), QString());
    EXPECT_EQ(cell(thread, "m2", rows::MessageSeparator).toString(), QString());
    EXPECT_FALSE(cell(thread, "m3", rows::MessageSeparator).toString().isEmpty());
    EXPECT_EQ(cell(thread, "m2", rows::MessageQuote).toString(), QStringLiteral("↳ admin: Morning all"));
    // m3 does reply to something, but its target is not in the thread, so there is nothing to
    // quote.
    EXPECT_EQ(cell(thread, "m3", rows::MessageQuote).toString(), QString());
    // References are cut out of the shown text and appear as chips instead: "See [file:file-1]
    // [job:job-1]" leaves "See", and m3, which holds nothing else, leaves an empty text.
    EXPECT_EQ(cell(thread, "m2", rows::MessageText).toString(), QStringLiteral("See"));
    const QVariantMap fileChip = cell(thread, "m2", rows::MessageFiles).toList().value(0).toMap();
    EXPECT_EQ(fileChip.value("title").toString(), QStringLiteral("Permit.pdf"));
    EXPECT_EQ(fileChip.value("subtitle").toString(), QStringLiteral("PDF file · 2.0 KB"));
    const QVariantMap jobChip = cell(thread, "m2", rows::MessageJobs).toList().value(0).toMap();
    EXPECT_EQ(jobChip.value("subtitle").toString(), QStringLiteral("Job · In progress"));
    // Gone records and a sender who left the team.
    EXPECT_EQ(cell(thread, "m3", rows::MessageFiles).toList().value(0).toMap().value("missing").toString(),
              QStringLiteral("This shared file is no longer available."));
    EXPECT_EQ(cell(thread, "m3", rows::MessageJobs).toList().value(0).toMap().value("missing").toString(),
              QStringLiteral("This linked job is no longer available."));
    EXPECT_EQ(cell(thread, "m3", rows::MessageSender).toString(), QStringLiteral("left"));
    EXPECT_EQ(cell(thread, "m3", rows::MessageText).toString(), QString());

    // This term stands in m2's stored body but not in its shown text, "See", so hiding a reference
    // from the text does not hide it from the search.
    chat.setMessageQuery(QStringLiteral("file:file-1"));
    EXPECT_EQ(ids(thread), QStringList{"m2"});
    // Filtering every row out of the list neither shortens the channel options nor closes the open
    // conversation, which the inspector below still describes.
    chat.setConversationQuery(QStringLiteral("zzz"));
    EXPECT_EQ(conversations->count(), 0);
    EXPECT_EQ(chat.channelOptions().size(), 3);

    const QVariantMap inspector = chat.inspector();
    EXPECT_EQ(inspector.value("kind").toString(), QStringLiteral("Team-wide conversation"));
    EXPECT_EQ(inspector.value("memberCountLabel").toString(), QStringLiteral("3 members"));
    // m2 and m3 each refer to one job and one file, but only m2's exist, so one of each is
    // expected.
    EXPECT_EQ(inspector.value("linkedJobs").toList().size(), 1);
    EXPECT_EQ(inspector.value("sharedFiles").toList().size(), 1);
    EXPECT_FALSE(inspector.value("manageEnabled").toBool());
    EXPECT_EQ(inspector.value("manageTooltip").toString(),
              QStringLiteral("General is the built-in team-wide conversation."));
}

TEST_F(TeamChatScreen, ALongThreadMakesOnlyTheRowsAskedForAndTellsThemOfChanges) {
    TeamSpace t = state.teams().first();
    const RecordTime start = RecordTime::fromLocal(2026, 4, 1, 9);  // after the fixture's messages
    // At nine minutes apart a full day holds 160 messages, so the 3000 of them span many days.
    for (int i = 0; i < 3000; ++i)
        t.messages.append(message(QStringLiteral("long-%1").arg(i), "general",
                                  start + std::chrono::minutes(9 * i),
                                  QStringLiteral("Level %1 doors checked").arg(i)));
    StateSeed::load(state, {{"teams", seedRecords(QList<TeamSpace>{t})}});
    RowModel* thread = chat.messages();
    // The 3000 new messages and the fixture's three in General; y1 is in "yard" and does not
    // count.
    ASSERT_EQ(thread->count(), 3003);
    // Checked before any value is read: loading the team and counting the rows must not make a
    // single one.
    EXPECT_EQ(chat.madeMessageRows(), 0);
    // The rows are read as a view reads them: a day's first message carries its separator.
    const int last = thread->count() - 1;
    EXPECT_EQ(thread->value(last, rows::MessageText).toString(), QStringLiteral("Level 2999 doors checked"));
    // 100 × 9 = 900 minutes is 15 hours after 09:00, while long-99 still falls at 23:51 the day
    // before. Looking up the index makes no row.
    const int firstOfADay = thread->indexOf(QStringLiteral("long-100"));  // midnight, 900 minutes on
    EXPECT_FALSE(thread->value(firstOfADay, rows::MessageSeparator).toString().isEmpty());
    EXPECT_TRUE(thread->value(firstOfADay + 1, rows::MessageSeparator).toString().isEmpty());
    // The last row, long-100 and long-101. Working out a separator must not make the neighbouring
    // row as well.
    EXPECT_EQ(chat.madeMessageRows(), 3);

    // A refresh that changes a shown message tells the view of it; rows never shown stay unmade.
    QAbstractItemModelTester tester(thread);
    QSignalSpy changes(thread, &QAbstractItemModel::dataChanged);
    t.messages.last().body = QStringLiteral("Level 2999 doors checked, one closer left");
    // Four fixture messages come before long-0 in the list, so index 10 is long-6, whose row
    // nothing has read.
    t.messages[10].body = QStringLiteral("Not shown yet");
    StateSeed::load(state, {{"teams", seedRecords(QList<TeamSpace>{t})}});
    // Two bodies changed but one signal is expected: a row that was never read has no shown value
    // to go stale.
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.first().at(0).toModelIndex().row(), last);
    EXPECT_TRUE(changes.first().at(2).value<QList<int>>().contains(rows::MessageText));
    EXPECT_EQ(thread->value(last, rows::MessageText).toString(),
              QStringLiteral("Level 2999 doors checked, one closer left"));
    // Neither the refresh nor reading the last row again adds to the count, and long-6 is still
    // unmade.
    EXPECT_EQ(chat.madeMessageRows(), 3);
}

TEST_F(TeamChatScreen, EachConversationKeepsItsDraftAndOffset) {
    chat.setComposerText(QStringLiteral("General draft"));
    chat.rememberOffset(120);
    chat.startReply(QStringLiteral("m1"));
    EXPECT_EQ(chat.replyBanner(), QStringLiteral("Replying to admin"));
    chat.setMessageQuery(QStringLiteral("morning"));
    // Taken while General is open, so that text can still be sent to its draft after the switch.
    const QString generalKey = chat.chatKey();

    chat.switchChannel(QStringLiteral("yard"));
    EXPECT_EQ(chat.composerText(), QString());
    // -1 stands for a conversation with no remembered offset. The reply and the message search are
    // dropped by a switch, while the draft and the offset are kept per conversation.
    EXPECT_EQ(chat.restoredOffset(), -1);
    EXPECT_EQ(chat.replyToMessageId(), QString());
    EXPECT_EQ(chat.messageQuery(), QString());
    // A job link that lands while the user is elsewhere goes to the draft where it began.
    chat.appendToDraft(generalKey, chat.jobReference(QStringLiteral("job-1")));
    chat.setComposerText(QStringLiteral("Yard draft"));

    chat.switchChannel(QStringLiteral("general"));
    // The link was added after a single space while "yard" was open, and the text typed there
    // afterwards did not touch this draft.
    EXPECT_EQ(chat.composerText(), QStringLiteral("General draft [job:job-1]"));
    EXPECT_EQ(chat.restoredOffset(), 120);
    chat.switchChannel(QStringLiteral("yard"));
    EXPECT_EQ(chat.composerText(), QStringLiteral("Yard draft"));

    // Not switchable: a private conversation the user is not in.
    chat.switchChannel(QStringLiteral("admins"));
    EXPECT_EQ(chat.activeChannelId(), QStringLiteral("yard"));
}

TEST_F(TeamChatScreen, ASentMessageInsertsOneRow) {
    QAbstractItemModelTester tester(chat.messages());
    // The spies are attached before the send. A reset would make a view rebuild the whole thread,
    // so the new message has to arrive as one inserted row.
    QSignalSpy resets(chat.messages(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(chat.messages(), &QAbstractItemModel::rowsInserted);
    QSignalSpy toEnd(&chat, &TeamChatState::scrollToEndRequested);
    chat.startReply(QStringLiteral("m2"));
    chat.setComposerText(QStringLiteral("  On my way  "));
    EXPECT_TRUE(chat.canSend());
    await(chat.sendNow());
    EXPECT_EQ(chat.composerText(), QString());
    EXPECT_EQ(chat.replyToMessageId(), QString());
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(inserts.size(), 1);
    EXPECT_EQ(toEnd.size(), 1);
    ASSERT_EQ(chat.messages()->count(), 4);
    const QString id = chat.messages()->rows().last().id;
    EXPECT_EQ(chat.messages()->value(3, rows::MessageText).toString(), QStringLiteral("On my way"));
    // The quote uses m2's stored body, references included, although the thread shows that message
    // as just "See". Copying it gives the stored body too.
    EXPECT_EQ(chat.messages()->value(3, rows::MessageQuote).toString(),
              QStringLiteral("↳ member: See [file:file-1] [job:job-1]"));

    brelt::test::ClipboardDouble clipboard;
    chat.copyMessage(QStringLiteral("m2"));
    EXPECT_EQ(clipboard.copied, QStringList{"See [file:file-1] [job:job-1]"});

    // Blank text never sends.
    chat.setComposerText(QStringLiteral("   "));
    EXPECT_FALSE(chat.canSend());
    // Called although canSend() is false, to show that the send itself refuses blank text and does
    // not rely on its caller.
    await(chat.sendNow());
    EXPECT_EQ(chat.messages()->count(), 4);
    EXPECT_EQ(state.teams().first().messages.last().id, id);
}

TEST_F(TeamChatScreen, TheEditorChecksThenSavesAndOpens) {
    // An empty id creates a conversation. The result is the message to show the user, or an empty
    // string once it is saved.
    EXPECT_EQ(await(chat.saveConversationNow({}, "  ", false, {})),
              QStringLiteral("Enter a conversation name."));
    EXPECT_EQ(await(chat.saveConversationNow({}, "Gate", true, {})),
              QStringLiteral("Select at least one participant."));
    EXPECT_EQ(
        await(chat.saveConversationNow({}, "Gate", true, {"member@x.test", "invited@x.test"})),
        QStringLiteral("One or more participants are no longer active team members. Review the participant "
                       "list and try again."));
    // A new conversation starts with the signed-in user as its only participant.
    EXPECT_EQ(chat.initialParticipants({}), QStringList{"member@x.test"});
    EXPECT_EQ(await(chat.saveConversationNow({}, " Gate ", true, {"member@x.test", "admin@x.test"})),
              QString());
    const TeamChannel created = state.teams().first().channels.last();
    EXPECT_EQ(created.name, QStringLiteral("Gate"));
    EXPECT_EQ(created.createdByEmail, QStringLiteral("member@x.test"));
    EXPECT_EQ(chat.activeChannelId(), created.id);
    EXPECT_EQ(chat.activeMemberCountLabel(), QStringLiteral("3 members"));

    // Renamed, it stays open and moves last; deleted, the thread returns to General.
    EXPECT_EQ(await(chat.saveConversationNow(QStringLiteral("yard"), "Yard North", false, {"admin@x.test"})),
              QString());
    EXPECT_EQ(state.teams().first().channels.last().name, QStringLiteral("Yard North"));
    // The save above passed a participant, but a conversation that is not private keeps no member
    // list.
    EXPECT_TRUE(state.teams().first().channels.last().memberEmails.isEmpty());
    EXPECT_EQ(chat.activeChannelId(), QStringLiteral("yard"));
    await(chat.deleteConversationNow(QStringLiteral("yard")));
    EXPECT_EQ(chat.activeChannelId(), QStringLiteral("general"));
    EXPECT_EQ(chat.errorNotice(), QString());

    // Someone else's conversation cannot be managed here.
    EXPECT_FALSE(chat.canManageConversation(QStringLiteral("general")));
    StateSeed::setProfile(state, QStringLiteral("Bo"), QStringLiteral("admin@x.test"));
    EXPECT_FALSE(chat.canManageConversation(created.id));
}

// The open conversation is removed from the loaded data with no call to the chat, so the chat has
// to notice the change in the state by itself.
TEST_F(TeamChatScreen, AConversationThatDisappearsReturnsTheThreadToGeneral) {
    chat.switchChannel(QStringLiteral("mine"));
    chat.setComposerText(QStringLiteral("kept"));
    TeamSpace t = state.teams().first();
    // Removes "mine", the last channel SetUp adds and the one now open with an unsent draft.
    t.channels.removeLast();
    StateSeed::load(state, {{"teams", seedRecords(QList<TeamSpace>{t})}});
    EXPECT_EQ(chat.activeChannelId(), QStringLiteral("general"));
    EXPECT_EQ(ids(chat.messages()), (QStringList{"m1", "m2", "m3"}));
}

}  // namespace
