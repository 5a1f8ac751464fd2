// Three people on one service use the Chat tab of the real Teams page: a private conversation
// that only two of them see, chips that lead to the team's records, a reply, a copied message,
// and renaming and deleting the conversation.

#include <gtest/gtest.h>

#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include "shell/desktop_channel.h"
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
#include "support/view_test.h"

using brelt::test::await;
using brelt::test::TwoAccounts;
using brelt::test::ViewWindow;

// GoogleTest finds PrintTo by argument-dependent lookup, so the overload must stay in the global
// namespace, where QString lives, and outside the anonymous one below. With it, a failed
// comparison prints readable text in quotes.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// Needs all three signs of work to be idle in the same check; qWaitFor keeps events running
// between checks so the work can progress. Gives false after 15 s instead of failing by itself, so
// callers wrap it in an assertion.
bool settled(PellivaneState& state) {
    return QTest::qWaitFor(
        [&] {
            return state.teamsState().backgroundTeamWork() == 0 && state.teamWritesInFlight() == 0 &&
                   !state.teamsState().teamSyncRunning();
        },
        15000);
}

// Holds one service, three signed-in states and a team that Marek and Cleo have joined through
// Olivia's invitations. Changes made in one state reach another only after that other state syncs,
// which is why the steps below keep awaiting syncTeamWorkspaces() before they look.
class TeamChatPeople : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so a test may rely on `cleo` and
    // `teamId` being set.
    void SetUp() override {
        ASSERT_TRUE(people.start()) << people.error().toStdString();
        cleo = people.signIn({QStringLiteral("Cleo Park"), QStringLiteral("cleo@example.com")});
        ASSERT_TRUE(cleo) << people.error().toStdString();
        teamId =
            olivia().teamsState().createTeam(QStringLiteral("Site Safety"), QStringLiteral("Inspections"));
        ASSERT_TRUE(settled(olivia()));
        // Each person is invited from Olivia's state and joins from their own. The invitation is
        // awaited before the code is read from Olivia's copy of the team, and first() is the right
        // team because she has just this one.
        for (PellivaneState* person : {&marek(), cleo.get()}) {
            await(olivia().teamsState().inviteMember(teamId, person->profile().name, person->profile().email,
                                                     QStringLiteral("member")));
            const QString code =
                olivia().teamsState().lifeCycle().privateTeamInvitationCode(olivia().teams().first());
            // An empty optional means the join went through; a value counts as failure.
            ASSERT_FALSE(person->teamsState().joinTeam(code).has_value());
            ASSERT_TRUE(settled(*person));
        }
        // Both joins were made through other states, so Olivia's copy is brought up to date before
        // her page opens and offers participants.
        await(olivia().teamsState().syncTeamWorkspaces());
    }
    void TearDown() override {
        // An assertion in sendAsMarek can return while its handler is still installed; clearing it
        // here keeps a file choice from answering calls in a later test.
        brelt_desktop_channel()->setMethodCallHandler({});
        // The window goes while the harness and the states are still alive, because its destructor
        // sends events and draws one more frame of the page.
        window.reset();
    }

    // Olivia's Teams page, open on the team's Chat tab.
    void openOliviasChat() {
        screen =
            qobject_cast<QQuickItem*>(qml.create("TeamsScreen", {{"state", QVariant::fromValue(&olivia())}}));
        ASSERT_NE(screen, nullptr);
        window = std::make_unique<ViewWindow>(screen, 1400, 900);
        page = screen->findChild<TeamsScreenState*>();
        ASSERT_NE(page, nullptr);
        page->openTeam(teamId, 4);
        window->need(QStringLiteral("team-chat-messages"));
    }
    QQuickItem* need(const QString& name) { return window->need(name); }
    // The thread has come to rest at its end, so its rows stay where they are clicked.
    void settleThread() {
        QQuickItem* thread = need(QStringLiteral("team-chat-messages"));
        // Both halves are needed: a thread that has not begun to scroll is not moving either, and
        // one can touch the end while still in motion.
        BRELT_WAIT_UNTIL(!thread->property("moving").toBool() && thread->property("atYEnd").toBool());
    }
    void click(const QString& name) { window->click(need(name)); }

    // Marek, on his own Chat page, mentions Olivia, attaches a file through the chooser and links
    // a job from the attach menu, and sends with Return.
    void sendAsMarek(TeamChatState& marekChat, const QString& path, const QString& jobId, TeamFile& shared) {
        // The page gets a second window that lives only for this call. On a fatal assertion only
        // this method returns, so the caller checks HasFatalFailure(). `shared` is filled in once
        // the upload has landed.
        auto* marekPage = qobject_cast<QQuickItem*>(
            qml.create(QStringLiteral("TeamChatPage"), {{"chat", QVariant::fromValue(&marekChat)}}));
        ASSERT_NE(marekPage, nullptr);
        ViewWindow marekWindow(marekPage, 1100, 800);
        // Records a plain failure and returns null when the item does not show within 5 s, unlike
        // ViewWindow::need, which throws. A null passed on to click() still ends the test, since
        // ViewWindow throws for it.
        const auto marekNeed = [&](const QString& name) {
            QQuickItem* item = nullptr;
            const bool there =
                QTest::qWaitFor([&] { return (item = marekWindow.find(name)) && item->isVisible(); }, 5000);
            EXPECT_TRUE(there) << name.toStdString();
            return there ? item : nullptr;
        };
        const auto marekClick = [&](const QString& name) { marekWindow.click(marekNeed(name)); };
        // A choice in the attach menu's chooser; the dialog has gone once it returns.
        const auto marekChoose = [&](const QString& name) {
            marekClick(name);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return !marekWindow.window()->contentItem()->findChild<QObject*>(
                        "team-chat-choice-dialog");
                },
                3000));
        };
        QQuickItem* marekField = marekNeed("team-chat-message-field");
        ASSERT_NE(marekField, nullptr);
        marekField->forceActiveFocus();
        marekWindow.type(QStringLiteral("Permit and check for"));
        // Stands in for the file chooser: whatever method is called, the answer is a list with
        // this one path. It must be in place before "attach file" is clicked, and `path` is
        // captured by copy so the handler owns what it returns.
        brelt_desktop_channel()->setMethodCallHandler(
            [path](const QString&, const QVariant&, DesktopMethodReply reply) {
                reply.success(QStringList{path});
            });
        marekClick("team-chat-attachment-menu");
        marekClick("team-chat-attach-mention");
        marekChoose("team-chat-choice-Olivia Hart");
        marekClick("team-chat-attachment-menu");
        marekClick("team-chat-attach-file");
        // The reference appears in the composer only when the attachment is done, so this is the
        // signal that the handler can go and the team's file list can be read.
        ASSERT_TRUE(QTest::qWaitFor([&] { return marekChat.composerText().contains(u"[file:"); }, 10000))
            << marekChat.errorNotice().toStdString();
        brelt_desktop_channel()->setMethodCallHandler({});
        ASSERT_EQ(marek().teams().first().files.size(), 1);
        shared = marek().teams().first().files.first();
        EXPECT_EQ(shared.name, QStringLiteral("permit.pdf"));
        marekClick("team-chat-attachment-menu");
        marekClick("team-chat-attach-job");
        marekChoose("team-chat-choice-" + jobId);
        // Each choice is added after what is already there. With a file id of f1 the text is
        // "Permit and check for @Olivia Hart  [file:f1] [job:job-scaffold]", with two spaces
        // before the file reference.
        EXPECT_EQ(marekChat.composerText(), QStringLiteral("Permit and check for @Olivia Hart  [file:") +
                                                shared.id + QStringLiteral("] [job:") + jobId + u']');
        // The menu and chooser were clicked since the field last had focus, and Return must reach
        // the field to send.
        marekField->forceActiveFocus();
        marekWindow.key(Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return marekChat.composerText().isEmpty() && !marekChat.sending(); }, 10000));
        ASSERT_EQ(marekChat.composerError(), QString());
        EXPECT_TRUE(marekNeed("team-message-" + marek().teams().first().messages.last().id));
    }

    PellivaneState& olivia() { return people.first(); }
    PellivaneState& marek() { return people.second(); }
    TwoAccounts people;
    std::unique_ptr<PellivaneState> cleo;
    QString teamId;
    // Declared before `qml`, so it is destroyed after it: the harness still holds Marek's page,
    // which is bound to this chat.
    std::unique_ptr<TeamChatState> marekChatHolder;
    brelt::test::QmlHarness qml;
    QQuickItem* screen = nullptr;
    TeamsScreenState* page = nullptr;
    // Declared last, so it is destroyed first even if TearDown did not reset it.
    std::unique_ptr<ViewWindow> window;
};

TEST_F(TeamChatPeople, APrivateConversationWithChipsRepliesAndItsEnd) {
    openOliviasChat();
    TeamChatState* chat = page->chat();
    ASSERT_EQ(chat->teamId(), teamId);

    // Olivia creates "Site A" with Marek through the editor.
    click("team-conversation-new");
    // Sets the text directly, so the field needs no focus or key events.
    need("team-conversation-name")->setProperty("text", QStringLiteral("Site A"));
    click("team-conversation-private");
    click("team-conversation-participant-" + TwoAccounts::kSecond.email);
    click("team-conversation-save");
    // The new conversation becoming the active one shows that saving finished; only then is its id
    // read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat->activeChannelName() == u"Site A"; }, 10000));
    const QString siteA = chat->activeChannelId();
    EXPECT_EQ(need("team-chat-title")->property("text").toString(), QStringLiteral("Site A"));

    // Marek sees it; Cleo sees it neither in her chat nor through the service.
    await(marek().teamsState().syncTeamWorkspaces());
    await(cleo->teamsState().syncTeamWorkspaces());
    // Marek's chat outlives the page the harness keeps for him.
    marekChatHolder = std::make_unique<TeamChatState>();
    TeamChatState& marekChat = *marekChatHolder;
    marekChat.setState(&marek());
    marekChat.setTeamId(teamId);
    TeamChatState cleoChat;
    cleoChat.setState(cleo.get());
    cleoChat.setTeamId(teamId);
    // Marek has General and Site A, Cleo only General.
    EXPECT_EQ(marekChat.channelOptions().size(), 2);
    EXPECT_EQ(cleoChat.channelOptions().size(), 1);
    // Asking for the hidden conversation by its real id must leave her on General.
    cleoChat.switchChannel(siteA);
    EXPECT_EQ(cleoChat.activeChannelId(), QStringLiteral("general"));

    // Marek shares a file, links a job and mentions Olivia.
    JobItem job;
    job.id = QStringLiteral("job-scaffold");
    job.title = QStringLiteral("Scaffold check");
    job.status = QStringLiteral("ready");
    job.origin = QStringLiteral("team");
    // Olivia saves the job, so Marek must sync before his chooser can offer it.
    await(olivia().teamsState().saveTeamJobAndWait(teamId, job));
    await(marek().teamsState().syncTeamWorkspaces());
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("permit.pdf"));
    {
        // The inner scope closes the file, which flushes it to disk before Marek attaches it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4 permit");
    }
    // The message must go into Site A: the last check expects deleting that conversation to leave
    // no messages.
    marekChat.switchChannel(siteA);
    TeamFile shared;
    sendAsMarek(marekChat, path, job.id, shared);
    if (HasFatalFailure()) return;
    // Marek's window was activated meanwhile, and Olivia's needs to be active again for her clicks
    // and keys.
    window->window()->requestActivate();

    // Olivia sees the chips; the file chip shows Documents with the file, the job chip the job.
    await(olivia().teamsState().syncTeamWorkspaces());
    const QString messageId = olivia().teams().first().messages.last().id;
    QQuickItem* row = need("team-message-" + messageId);
    settleThread();
    ASSERT_NE(row, nullptr);
    // The file and job references are left out of the shown text, as they appear as chips; the
    // mention stays in it.
    EXPECT_EQ(ViewWindow::find(row, "team-message-text")->property("text").toString(),
              QStringLiteral("Permit and check for @Olivia Hart"));
    QQuickItem* fileChip = ViewWindow::find(row, "team-chat-chip-" + shared.id);
    QQuickItem* jobChip = ViewWindow::find(row, "team-chat-chip-" + job.id);
    ASSERT_TRUE(fileChip && jobChip);
    window->click(jobChip);
    EXPECT_EQ(page->tabIndex(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->selectedJobId() == job.id; }, 3000));
    EXPECT_TRUE(page->detailsOpen());
    page->selectTeamTab(4);
    need("team-message-" + messageId);
    settleThread();
    // Row and chip are looked up afresh, because the page left the Chat tab and pointers taken
    // before that may no longer be valid.
    window->click(ViewWindow::find(need("team-message-" + messageId), "team-chat-chip-" + shared.id));
    EXPECT_EQ(page->tabIndex(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->selectedDocumentId() == shared.id; }, 3000));
    EXPECT_TRUE(page->detailsOpen());
    page->selectTeamTab(4);
    need("team-chat-messages");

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
    // Counts every message of the team: Marek's one and this answer.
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
    await(marek().teamsState().syncTeamWorkspaces());
    // Both messages were in Site A, so after a sync Marek's copy must hold none: deletion removes
    // the messages and not just the conversation's entry.
    EXPECT_TRUE(marek().teams().first().messages.isEmpty());
}

}  // namespace
