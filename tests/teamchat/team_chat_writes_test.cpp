// Conversations and chat messages written through the central state: on a team of this device,
// and between people on a real service.

#include <gtest/gtest.h>

#include <QTest>

#include "records/errors.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/state_seed.h"
#include "support/two_accounts.h"
#include "teams/team_chat_rules.h"
#include "teams/team_chat_state.h"
#include "teams/team_fixtures.h"
#include "teams/team_life_cycle.h"
#include "teams/teams_state.h"
#include "teams/teams_workbench_state.h"

using brelt::test::await;
using brelt::test::TwoAccounts;

// Checks what conversation and message writes leave in the team records, and the exact sentences
// given when they are refused. The local fixture works on a single seeded state. The online one
// runs three states against one service, where a write made by one person is looked for on
// another's device only after that device calls syncTeamWorkspaces(). Most writes go through the
// workbench; the last test sends through TeamChatState to follow a draft through a failure and a
// retry.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// The default creator is the address the local fixture uses as its profile, so a conversation
// built without a creator belongs to the current user there.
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

// Runs the task to its end and returns the BreltError's message, or an empty string if nothing was
// thrown. Other exceptions pass through and fail the test. The task is moved because QCoro tasks
// cannot be copied.
template <class Task>
QString failure(Task task) {
    try {
        await(std::move(task));
    } catch (const BreltError& e) {
        return e.message();
    }
    return {};
}

class TeamChatLocal : public ::testing::Test {
protected:
    void SetUp() override {
        await(state.initialise());
        TeamSpace t = team_test::team();
        // The only message at the start. It is the one lost when "yard" is deleted, and the reply
        // target in the message test.
        TeamMessage old;
        old.id = QStringLiteral("m-yard");
        old.sender = QStringLiteral("member");
        old.channelId = QStringLiteral("yard");
        old.body = QStringLiteral("Yard is wet");
        old.sentAt = RecordTime::now();
        t.messages = {old};
        // The order matters, as the first test checks how a change rearranges it. The current user
        // created "yard" and "gate", but neither created "admins" nor is listed in it.
        t.channels = {conversation("yard", "Yard"), conversation("gate", "Gate"),
                      conversation("admins", "Admins", true, {"admin@x.test"}, "admin@x.test")};
        StateSeed::load(state, {{"teams", seedRecords(QList<TeamSpace>{t})}});
        StateSeed::setProfile(state, QStringLiteral("Cy Member"), QStringLiteral("member@x.test"));
    }
    TeamsWorkbenchState& workbench() { return state.teamsState().workbench(); }
    // Looks the team up again on each call, so a check made after a write sees its result.
    const TeamSpace& team() const { return state.teams().first(); }
    QStringList channelIds() const {
        QStringList ids;
        for (const auto& c : team().channels) ids << c.id;
        return ids;
    }

    PellivaneState state;
};

// The last argument of createTeamChannel() picks the case: true changes the conversation with that
// id, false adds a new one. The steps share one team and run in order, so the "yard" renamed first
// is the one deleted at the end.
TEST_F(TeamChatLocal, ConversationsChangeOnThisDeviceOnly) {
    // A change keeps the id and moves the conversation last.
    await(workbench().createTeamChannel("team-1", conversation("yard", "Yard North"), true));
    EXPECT_EQ(channelIds(), (QStringList{"gate", "admins", "yard"}));
    EXPECT_EQ(team().channels.last().name, QStringLiteral("Yard North"));

    // Any status but "invited" may be in a private conversation.
    await(workbench().createTeamChannel(
        "team-1", conversation("site-a", "Site A", true, {"member@x.test", "away-admin@x.test"}), false));
    EXPECT_EQ(channelIds().last(), QStringLiteral("site-a"));

    struct Refusal {
        const char* what;
        // A function rather than a task, because a QCoro task starts running as soon as it is
        // created. This way each write starts only when the loop reaches its row.
        std::function<QCoro::Task<void>()> write;
        QString sentence;
    };
    // Asking to change an id that is not stored is refused; it does not fall back to adding the
    // conversation. "general" is not in the stored list either, and deleting it gets the same
    // answer as a missing conversation.
    const Refusal refusals[] = {
        {"invited participant",
         [&] {
             return workbench().createTeamChannel(
                 "team-1", conversation("p2", "P", true, {"member@x.test", "INVITED@x.test"}), false);
         },
         "Private conversations can only include active team members."},
        {"change someone else's",
         [&] {
             // The record names the true creator, so the refusal turns on who is writing: the
             // current user is neither that creator nor the owner.
             return workbench().createTeamChannel(
                 "team-1", conversation("admins", "Mine", false, {}, "admin@x.test"), true);
         },
         "Only the creator or owner can manage this conversation."},
        {"change a missing one",
         [&] { return workbench().createTeamChannel("team-1", conversation("gone", "Gone"), true); },
         "This conversation is no longer available."},
        {"delete someone else's", [&] { return workbench().deleteTeamChannel("team-1", "admins"); },
         "Only the creator or owner can delete this conversation."},
        {"delete general", [&] { return workbench().deleteTeamChannel("team-1", "general"); },
         "This conversation is no longer available."},
        {"post where not listed",
         [&] { return workbench().sendTeamChannelMessage("team-1", "admins", "Hi", std::nullopt, {}); },
         "You cannot access this conversation."},
        {"unknown team", [&] { return workbench().deleteTeamChannel("team-x", "yard"); },
         "This team is no longer available."},
    };
    // A write that wrongly succeeds yields an empty string and so cannot match its sentence; the
    // label then tells which row failed.
    for (const auto& refusal : refusals)
        EXPECT_EQ(failure(refusal.write()), refusal.sentence) << refusal.what;

    // Deleting takes the conversation's messages with it.
    await(workbench().deleteTeamChannel("team-1", "yard"));
    EXPECT_FALSE(channelIds().contains("yard"));
    // The seeded message was the only one and belonged to "yard", so nothing may remain.
    EXPECT_TRUE(team().messages.isEmpty());
}

TEST_F(TeamChatLocal, MessagesArePostedOnceUnderTheirId) {
    // Blank text changes nothing.
    await(workbench().sendTeamChannelMessage("team-1", "general", "   ", std::nullopt, {}));
    EXPECT_EQ(team().messages.size(), 1);

    // Both calls carry the same id. The first body has spaces around it and is stored trimmed; the
    // second call must neither add a message nor fail.
    await(workbench().sendTeamChannelMessage("team-1", "gate", "  Gate locked  ", QStringLiteral("message-7"),
                                             QStringLiteral("m-yard")));
    await(workbench().sendTeamChannelMessage("team-1", "gate", "Gate locked", QStringLiteral("message-7"),
                                             QStringLiteral("m-yard")));
    // One seeded message plus one posted: the repeated id did not make a third.
    ASSERT_EQ(team().messages.size(), 2);
    // This refers into the stored list, so all checks on it come before the next write.
    const TeamMessage& sent = team().messages.last();
    EXPECT_EQ(sent.id, QStringLiteral("message-7"));
    EXPECT_EQ(sent.body, QStringLiteral("Gate locked"));
    EXPECT_EQ(sent.sender, QStringLiteral("Cy Member"));
    EXPECT_EQ(sent.senderEmail, QStringLiteral("member@x.test"));
    EXPECT_EQ(sent.channelId, QStringLiteral("gate"));
    // The id is stored as given, even though the message it names sits in "yard" and this one is
    // in "gate".
    EXPECT_EQ(sent.replyTo, QStringLiteral("m-yard"));

    // The owner may post in a private conversation that does not list them.
    StateSeed::setProfile(state, QStringLiteral("Owner"), QStringLiteral("owner@x.test"));
    await(workbench().sendTeamChannelMessage("team-1", "admins", "Owner here", std::nullopt, {}));
    // No id was passed, so one was generated with this prefix. The other test shows the same
    // conversation refusing a member who is not listed.
    EXPECT_TRUE(team().messages.last().id.startsWith("message-"));
}

// Three people on one service: Olivia owns the team, Marek and Cleo are members.
class TeamChatOnline : public ::testing::Test {
protected:
    // If a fatal assertion fails in here, googletest skips the test body, so the tests can rely on
    // three signed-in people and a shared team.
    void SetUp() override {
        ASSERT_TRUE(people.start()) << people.error().toStdString();
        cleo = people.signIn({QStringLiteral("Cleo Park"), QStringLiteral("cleo@example.com")});
        ASSERT_TRUE(cleo) << people.error().toStdString();
        teamId =
            olivia().teamsState().createTeam(QStringLiteral("Site Safety"), QStringLiteral("Inspections"));
        // Creating the team leaves work running in the background, which has to finish before
        // anyone is invited to it.
        ASSERT_TRUE(settled(olivia()));
        // Each person gets an invitation of their own, and the code is read from Olivia's current
        // team after that invitation. An empty result from joinTeam() means that it raised no
        // objection.
        for (PellivaneState* person : {&marek(), cleo.get()}) {
            const QString email = person->profile().email;
            await(olivia().teamsState().inviteMember(teamId, person->profile().name, email,
                                                     QStringLiteral("member")));
            const QString code =
                olivia().teamsState().lifeCycle().privateTeamInvitationCode(olivia().teams().first());
            ASSERT_FALSE(person->teamsState().joinTeam(code).has_value());
            ASSERT_TRUE(settled(*person));
        }
        // Both joins were made from other devices, so Olivia's copy has to be refreshed before she
        // writes to the team.
        await(olivia().teamsState().syncTeamWorkspaces());
    }

    // Waits until background work, writes in flight and the sync are all idle at the same moment.
    // Returns false after 15 seconds, which callers assert on.
    static bool settled(PellivaneState& state) {
        return QTest::qWaitFor(
            [&] {
                return state.teamsState().backgroundTeamWork() == 0 && state.teamWritesInFlight() == 0 &&
                       !state.teamsState().teamSyncRunning();
            },
            15000);
    }
    static QStringList channelIds(PellivaneState& state) {
        QStringList ids;
        for (const auto& c : state.teams().first().channels) ids << c.id;
        return ids;
    }
    static QStringList bodies(PellivaneState& state) {
        QStringList out;
        for (const auto& m : state.teams().first().messages) out << m.body;
        return out;
    }

    PellivaneState& olivia() { return people.first(); }
    PellivaneState& marek() { return people.second(); }
    TwoAccounts people;
    // Declared after people and therefore destroyed first, while the service Cleo is signed in to
    // still exists.
    std::unique_ptr<PellivaneState> cleo;
    QString teamId;
};

TEST_F(TeamChatOnline, APrivateConversationStaysWithItsPeople) {
    // Kept in a variable because the rename below sends the same record, with the same id, again.
    TeamChannel siteA =
        conversation("channel-site-a", "Site A", true,
                     {TwoAccounts::kFirst.email, TwoAccounts::kSecond.email}, TwoAccounts::kFirst.email);
    await(olivia().teamsState().workbench().createTeamChannel(teamId, siteA, false));
    await(marek().teamsState().syncTeamWorkspaces());
    await(cleo->teamsState().syncTeamWorkspaces());
    // The list holds this one conversation and no entry for "general".
    EXPECT_EQ(channelIds(marek()), QStringList{"channel-site-a"});
    EXPECT_TRUE(channelIds(*cleo).isEmpty());

    await(marek().teamsState().workbench().sendTeamChannelMessage(teamId, "channel-site-a", "Scaffold tagged",
                                                                  QStringLiteral("message-1"), {}));
    // A copy, not a reference, since the retry and the syncs below may replace the stored list
    // before the id is compared again.
    const TeamMessage sent = marek().teams().first().messages.last();
    // The service's own id replaces the one sent; a retry of that id stores nothing new.
    EXPECT_NE(sent.id, QStringLiteral("message-1"));
    await(marek().teamsState().workbench().sendTeamChannelMessage(teamId, "channel-site-a", "Scaffold tagged",
                                                                  QStringLiteral("message-1"), {}));
    // Marek's own list must not double either, although the message is stored there under an id
    // other than the one he sent.
    EXPECT_EQ(bodies(marek()), QStringList{"Scaffold tagged"});
    await(olivia().teamsState().syncTeamWorkspaces());
    await(cleo->teamsState().syncTeamWorkspaces());
    EXPECT_EQ(bodies(olivia()), QStringList{"Scaffold tagged"});
    EXPECT_TRUE(bodies(*cleo).isEmpty());
    // Olivia's device holds the message under the same id as Marek's, so both refer to it alike.
    EXPECT_EQ(olivia().teams().first().messages.first().id, sent.id);

    // Cleo's device knows nothing of it; a crafted post is refused by the service.
    const QString refused = failure(cleo->serviceClient().collaborationRequest(
        QStringLiteral("/api/team-messages"), QStringLiteral("POST"),
        boost::json::value{{"workspaceId", teamId.toStdString()},
                           {"token", cleo->teams().first().token->toStdString()},
                           {"authorName", "Cleo"},
                           {"authorEmail", "cleo@example.com"},
                           {"body", "Let me in"},
                           {"channelId", "channel-site-a"},
                           {"replyTo", ""},
                           {"messageId", "message-c"}}));
    // The request carries the token from Cleo's own copy of the team, so belonging to the team is
    // not enough to post here. The sentence is the one the local rules give for the same case.
    EXPECT_EQ(refused, QStringLiteral("You cannot access this conversation."));

    // Renamed, then deleted with its messages, for everyone.
    siteA.name = QStringLiteral("Site A North");
    await(olivia().teamsState().workbench().createTeamChannel(teamId, siteA, true));
    await(marek().teamsState().syncTeamWorkspaces());
    EXPECT_EQ(marek().teams().first().channels.first().name, QStringLiteral("Site A North"));
    await(olivia().teamsState().workbench().deleteTeamChannel(teamId, "channel-site-a"));
    // Olivia made the deletion, so her copy loses the messages without a sync; Marek's follows
    // after his.
    EXPECT_TRUE(bodies(olivia()).isEmpty());
    await(marek().teamsState().syncTeamWorkspaces());
    EXPECT_TRUE(channelIds(marek()).isEmpty());
    EXPECT_TRUE(bodies(marek()).isEmpty());
}

TEST_F(TeamChatOnline, AFailedSendKeepsTheMessageAndItsRetryStoresOnce) {
    TeamChatState chat;
    chat.setState(&marek());
    chat.setTeamId(teamId);
    chat.setComposerText(QStringLiteral("Gate 3 is open"));
    // With the service stopped, the send below fails on the connection and not on a rule.
    ASSERT_EQ(people.service().stop(), 0);
    await(chat.sendNow());
    // The line has three parts: that the message was not sent, the reason, and that the draft was
    // kept.
    EXPECT_EQ(chat.composerErrorLine(),
              QStringLiteral(
                  "Message not sent. Brelt is offline. Check your internet connection and try again. Your "
                  "draft is still here."));
    EXPECT_EQ(chat.composerText(), QStringLiteral("Gate 3 is open"));
    // On a team with a service, a failed send leaves no local copy behind; the text lives only in
    // the composer.
    EXPECT_TRUE(marek().teams().first().messages.isEmpty());

    // The failed attempt's id is kept for the retry. It is read here because a successful send
    // clears it.
    const std::optional<QString> pending = chat.pendingMessageId();
    ASSERT_TRUE(pending);

    // Marek's existing token is used again below, so the restarted service must still know the
    // team and its people.
    ASSERT_TRUE(people.service().restart()) << people.service().errorString().toStdString();
    // As if the first attempt had reached the service after all: the retry carries the same id,
    // and the service keeps one message.
    await(marek().serviceClient().collaborationRequest(
        QStringLiteral("/api/team-messages"), QStringLiteral("POST"),
        boost::json::value{{"workspaceId", teamId.toStdString()},
                           {"token", marek().teams().first().token->toStdString()},
                           {"authorName", "Marek Lind"},
                           {"authorEmail", TwoAccounts::kSecond.email.toStdString()},
                           {"body", "Gate 3 is open"},
                           {"channelId", "general"},
                           {"replyTo", ""},
                           {"messageId", pending->toStdString()}}));
    // No text is set again: the retry sends the kept draft under the pending id, which the service
    // already holds by now.
    await(chat.sendNow());
    EXPECT_FALSE(chat.pendingMessageId());
    EXPECT_EQ(chat.composerError(), QString());
    EXPECT_EQ(chat.composerText(), QString());
    // One entry on the sender's device, and below on Olivia's, although the service received the
    // message twice.
    EXPECT_EQ(bodies(marek()), QStringList{"Gate 3 is open"});
    await(olivia().teamsState().syncTeamWorkspaces());
    EXPECT_EQ(bodies(olivia()), QStringList{"Gate 3 is open"});
}

}  // namespace
