// Three people on one service use the Chat tab of the real Teams page: a private conversation
// that only two of them see, chips that lead to the team's records, a reply, a copied message,
// and renaming and deleting the conversation.

#include <gtest/gtest.h>

#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include "state/app_state.h"
#include "support/clipboard_double.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/two_accounts.h"
#include "teams/team_chat_state.h"
#include "teams/team_document_state.h"
#include "teams/team_life_cycle.h"
#include "teams/teams_screen_state.h"
#include "teams/teams_state.h"
#include "ui/view_window.h"

using brelt::test::await;
using brelt::test::TwoAccounts;
using brelt::test::ViewWindow;

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

bool settled(PellivaneState& state) {
    return QTest::qWaitFor(
        [&] {
            return state.teamsState().backgroundTeamWork() == 0 && state.teamWritesInFlight() == 0 &&
                   !state.teamsState().teamSyncRunning();
        },
        15000);
}

class TeamChatPeople : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(people.start()) << people.error().toStdString();
        cleo = people.signIn({QStringLiteral("Cleo Park"), QStringLiteral("cleo@example.com")});
        ASSERT_TRUE(cleo) << people.error().toStdString();
        teamId = olivia().createTeam(QStringLiteral("Site Safety"), QStringLiteral("Inspections"));
        ASSERT_TRUE(settled(olivia()));
        for (PellivaneState* person : {&marek(), cleo.get()}) {
            await(olivia().inviteMember(teamId, person->profile().name, person->profile().email,
                                        QStringLiteral("member")));
            const QString code =
                olivia().teamsState().lifeCycle().privateTeamInvitationCode(olivia().teams().first());
            ASSERT_FALSE(person->joinTeam(code).has_value());
            ASSERT_TRUE(settled(*person));
        }
        await(olivia().syncTeamWorkspaces());
    }
    void TearDown() override { window.reset(); }

    // Olivia's Teams page, open on the team's Chat tab.
    void openOliviasChat() {
        screen =
            qobject_cast<QQuickItem*>(qml.create("TeamsScreen", {{"state", QVariant::fromValue(&olivia())}}));
        ASSERT_NE(screen, nullptr);
        window = std::make_unique<ViewWindow>(screen, 1400, 900);
        page = screen->findChild<TeamsScreenState*>();
        ASSERT_NE(page, nullptr);
        page->openTeam(teamId, 4);
        QTest::qWait(100);
    }
    QQuickItem* need(const QString& name) {
        QQuickItem* item = nullptr;
        const bool shown =
            QTest::qWaitFor([&] { return (item = window->find(name)) && item->isVisible(); }, 5000);
        EXPECT_TRUE(shown) << name.toStdString();
        return item;
    }
    void click(const QString& name) {
        if (QQuickItem* item = need(name)) window->click(item);
        QTest::qWait(50);
    }

    PellivaneState& olivia() { return people.first(); }
    PellivaneState& marek() { return people.second(); }
    TwoAccounts people;
    std::unique_ptr<PellivaneState> cleo;
    QString teamId;
    brelt::test::QmlHarness qml;
    QQuickItem* screen = nullptr;
    TeamsScreenState* page = nullptr;
    std::unique_ptr<ViewWindow> window;
};

TEST_F(TeamChatPeople, APrivateConversationWithChipsRepliesAndItsEnd) {
    openOliviasChat();
    TeamChatState* chat = page->chat();
    ASSERT_EQ(chat->teamId(), teamId);

    // Olivia creates "Site A" with Marek through the editor.
    click("team-conversation-new");
    need("team-conversation-name")->setProperty("text", QStringLiteral("Site A"));
    click("team-conversation-private");
    click("team-conversation-participant-" + TwoAccounts::kSecond.email);
    click("team-conversation-save");
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat->activeChannelName() == u"Site A"; }, 10000));
    const QString siteA = chat->activeChannelId();
    EXPECT_EQ(need("team-chat-title")->property("text").toString(), QStringLiteral("Site A"));

    // Marek sees it; Cleo sees it neither in her chat nor through the service.
    await(marek().syncTeamWorkspaces());
    await(cleo->syncTeamWorkspaces());
    TeamChatState marekChat;
    marekChat.setState(&marek());
    marekChat.setTeamId(teamId);
    TeamChatState cleoChat;
    cleoChat.setState(cleo.get());
    cleoChat.setTeamId(teamId);
    EXPECT_EQ(marekChat.channelOptions().size(), 2);
    EXPECT_EQ(cleoChat.channelOptions().size(), 1);
    cleoChat.switchChannel(siteA);
    EXPECT_EQ(cleoChat.activeChannelId(), QStringLiteral("general"));

    // Marek shares a file and links a job, mentioning Olivia.
    JobItem job;
    job.id = QStringLiteral("job-scaffold");
    job.title = QStringLiteral("Scaffold check");
    job.status = QStringLiteral("ready");
    job.origin = QStringLiteral("team");
    await(olivia().saveTeamJobAndWait(teamId, job));
    await(marek().syncTeamWorkspaces());
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("permit.pdf"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4 permit");
    }
    const TeamFile shared =
        await(marek().teamDocuments().importTeamDocument(teamId, QStringLiteral("permit.pdf"), path));
    marekChat.switchChannel(siteA);
    marekChat.setComposerText(QStringLiteral("Permit and check for"));
    marekChat.appendToDraft(marekChat.chatKey(), marekChat.mentionText(QStringLiteral("Olivia Hart")));
    marekChat.appendToDraft(marekChat.chatKey(), team_chat::fileReference(shared.id));
    marekChat.appendToDraft(marekChat.chatKey(), marekChat.jobReference(job.id));
    await(marekChat.sendNow());
    ASSERT_EQ(marekChat.composerError(), QString());

    // Olivia sees the chips; the file chip shows Documents with the file, the job chip the job.
    await(olivia().syncTeamWorkspaces());
    const QString messageId = olivia().teams().first().messages.last().id;
    QTest::qWait(400);  // the thread settles at its end
    QQuickItem* row = need("team-message-" + messageId);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(ViewWindow::find(row, "team-message-text")->property("text").toString(),
              QStringLiteral("Permit and check for @Olivia Hart"));
    QQuickItem* fileChip = ViewWindow::find(row, "team-chat-chip-" + shared.id);
    QQuickItem* jobChip = ViewWindow::find(row, "team-chat-chip-" + job.id);
    ASSERT_TRUE(fileChip && jobChip);
    window->click(jobChip);
    EXPECT_EQ(page->tabIndex(), 0);
    EXPECT_EQ(page->selectedJobId(), job.id);
    page->selectTeamTab(4);
    QTest::qWait(400);
    window->click(ViewWindow::find(need("team-message-" + messageId), "team-chat-chip-" + shared.id));
    EXPECT_EQ(page->tabIndex(), 2);
    EXPECT_EQ(page->selectedDocumentId(), shared.id);
    page->selectTeamTab(4);
    QTest::qWait(100);

    // Copy message takes the body with its references.
    brelt::test::ClipboardDouble clipboard;
    chat->copyMessage(messageId);
    EXPECT_EQ(clipboard.copied.value(0), olivia().teams().first().messages.last().body);

    // Olivia replies with Return; the quote shows above her answer.
    chat->startReply(messageId);
    QQuickItem* field = need("team-chat-message-field");
    field->forceActiveFocus();
    window->type(QStringLiteral("Thanks, on it"));
    window->key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return olivia().teams().first().messages.size() == 2; }, 10000));
    const TeamMessage answer = olivia().teams().first().messages.last();
    EXPECT_EQ(answer.replyTo, messageId);
    QQuickItem* answerRow = need("team-message-" + answer.id);
    ASSERT_NE(answerRow, nullptr);
    EXPECT_TRUE(ViewWindow::find(answerRow, "team-message-quote")
                    ->property("text")
                    .toString()
                    .startsWith(QStringLiteral("↳ Marek Lind: Permit and check for")));

    // Renamed, then deleted: the thread returns to General.
    EXPECT_EQ(await(chat->saveConversationNow(siteA, QStringLiteral("Site A North"), true,
                                              chat->initialParticipants(siteA))),
              QString());
    EXPECT_EQ(need("team-chat-title")->property("text").toString(), QStringLiteral("Site A North"));
    await(chat->deleteConversationNow(siteA));
    EXPECT_EQ(chat->activeChannelId(), QStringLiteral("general"));
    EXPECT_EQ(need("team-chat-title")->property("text").toString(), QStringLiteral("General"));
    await(marek().syncTeamWorkspaces());
    EXPECT_TRUE(marek().teams().first().messages.isEmpty());
}

}  // namespace
