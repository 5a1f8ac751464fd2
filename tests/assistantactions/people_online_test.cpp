// The assistant's changes that reach other people, against a real `brelt-service`: Olivia's
// assistant invites Marek to her team and writes to it, and he sees both; contact invitations
// and requests; refusals of the service's own operations as answers.

#include "action_fixtures.h"

#include "assistant/assistant_change_preview.h"
#include "support/two_accounts.h"
#include "teams/team_codes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QUrlQuery>

using namespace assistant_actions_test;
using brelt::test::await;
using brelt::test::TwoAccounts;

namespace {

// Waits until an account has no team work left, handling events meanwhile so that replies can
// arrive. The three conditions must hold at the same moment, because finished background work says
// nothing about a write or a sync still under way. Returns false after 15 seconds, so callers
// assert it before they read or share what the team work produced.
bool settled(PellivaneState& state) {
    return QTest::qWaitFor(
        [&] {
            return state.teamsState().backgroundTeamWork() == 0 && state.teamWritesInFlight() == 0 &&
                   !state.teamsState().teamSyncRunning();
        },
        15000);
}

// Each test gets its own service and pair of accounts, so nothing from one test is seen by the
// next. Olivia is the first account and Marek the second. Actions run through their assistants,
// and activityFor reads the service directly to see what was delivered, independent of either
// account's state.
class PeopleOnline : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against accounts
    // that did not start.
    void SetUp() override { ASSERT_TRUE(people.start()) << people.error().toStdString(); }

    PellivaneState& olivia() { return people.first(); }
    PellivaneState& marek() { return people.second(); }

    // Goes straight to the executor without asking whether the action needs a yes. A test that
    // cares about confirmation has to check requiresConfirmation itself, as the invitation test
    // does.
    QString run(PellivaneState& state, const QString& name, const std::string& arguments) {
        return await(state.assistantState().executeAssistantAiAction(action(name, arguments.c_str())));
    }

    // The activity items the service holds for an address, as the Inbox reads them.
    QJsonArray activityFor(const QString& email) {
        QNetworkAccessManager network;
        QUrl url(people.service().baseUrl() + "/api/test/activity");
        url.setQuery(QUrlQuery{{"email", email}});
        QNetworkReply* reply = network.get(QNetworkRequest(url));
        EXPECT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 15000));
        // The items are copied out before the reply is released. A body that is not the expected
        // JSON gives an empty array, which callers then notice as a missing item.
        const QJsonArray items = QJsonDocument::fromJson(reply->readAll()).object().value("items").toArray();
        reply->deleteLater();
        return items;
    }

    TwoAccounts people;
};

// Follows one invitation from preview to membership, then a message along the same path. Each
// account is left to settle before the other relies on its changes.
TEST_F(PeopleOnline, InvitationAndTeamMessageReachTheOtherPerson) {
    ASSERT_EQ(run(olivia(), "create_team", R"({"name":"Site Safety","description":"Inspections"})"),
              "Created the “Site Safety” team in Brelt.");
    ASSERT_TRUE(settled(olivia()));
    // A copy, so its id and token stay as they were read while later actions change Olivia's list
    // of teams.
    const TeamSpace team = olivia().teams().first();
    ASSERT_TRUE(team.token.has_value());
    const std::string teamId = team.id.toStdString();

    // The preview names who the invitation goes to before Olivia says yes.
    const PellivaneAiAction invite = action(
        "invite_team_member",
        (R"({"team_id":")" + teamId + R"(","name":"Marek Lind","email":"MAREK@example.com"})").c_str());
    // The same action object is checked, previewed and then executed, so what Olivia is shown is
    // what runs. The address appears in the preview as it was typed, capitals included. The second
    // invitation uses lower case and is still refused, so people are compared by address without
    // regard to case, and an invited person counts before having joined.
    ASSERT_TRUE(requiresConfirmation(invite, assistantActionTarget(olivia(), invite)));
    EXPECT_TRUE(olivia().assistantState().assistantChangePreview(invite).contains(
        "Site Safety → Recipient: Marek Lind (MAREK@example.com)"));
    EXPECT_EQ(await(olivia().assistantState().executeAssistantAiAction(invite)),
              "Invited Marek Lind to “Site Safety” as Member.");
    // Once invited, asking again is refused before the service is asked.
    EXPECT_EQ(run(olivia(), "invite_team_member",
                  R"({"team_id":")" + teamId + R"(","name":"Marek","email":"marek@example.com"})"),
              rejected("that person is already on the team"));

    // Marek's Inbox holds the invitation; its code lets him in.
    const QJsonArray items = activityFor(TwoAccounts::kSecond.email);
    // Other kinds of activity may be in the list, so the code is taken from the team_invite item.
    // If none is found it stays empty and the assertion below prints the items received.
    QString code;
    for (const auto& item : items) {
        const QJsonObject o = item.toObject();
        if (o.value("kind").toString() == "team_invite")
            code = o.value("payload").toObject().value("invitationCode").toString();
    }
    ASSERT_FALSE(code.isEmpty()) << QJsonDocument(items).toJson().toStdString();
    // joinTeam returns a value when it refuses, so an empty result means Marek is in.
    ASSERT_FALSE(marek().teamsState().joinTeam(code).has_value());
    ASSERT_TRUE(settled(marek()));

    EXPECT_EQ(run(olivia(), "send_team_message",
                  R"({"team_id":")" + teamId + R"(","body":"  Gate code is 4411  "})"),
              "Sent the message to “Site Safety”.");
    // The message reaches Marek's account through this sync, so his team is read after it. The
    // body arrives without the outer spaces Olivia's request had.
    await(marek().teamsState().syncTeamWorkspaces());
    const TeamSpace& seen = marek().teams().first();
    EXPECT_TRUE(std::any_of(seen.messages.begin(), seen.messages.end(), [](const TeamMessage& m) {
        return m.body == "Gate code is 4411" && m.senderEmail.toLower() == TwoAccounts::kFirst.email;
    }));

    // Marek is a member, not the owner: the team stays when his assistant deletes it.
    EXPECT_EQ(run(marek(), "delete_team", R"({"team_id":")" + teamId + R"("})"), kGeneralFailure);
    // The general sentence alone would not show that his copy of the team survived.
    EXPECT_EQ(marek().teams().size(), 1);
}

TEST_F(PeopleOnline, ContactInvitationsAndRequestsAnswerWithTheServiceOutcome) {
    EXPECT_EQ(run(olivia(), "create_contact_invitation", R"({"name":"Dee Park","email":"Dee@Example.com"})"),
              "Created a contact invitation for Dee Park. It is pending until they accept it.");
    // The contact is listed as soon as the invitation is made, before Dee accepts. That is why the
    // next request is refused as a duplicate, even though its address differs in case.
    EXPECT_EQ(olivia().contactsState().contacts().size(), 1);
    // The contacts operation's own sentence, kept whole.
    EXPECT_EQ(run(olivia(), "create_contact_invitation", R"({"name":"Dee","email":"dee@example.com"})"),
              refusedWith("That person is already in Contacts."));
    EXPECT_EQ(run(olivia(), "create_contact_invitation", R"({"name":"Dee","email":"dee.example.com"})"),
              refusedWith("Enter a name and valid email address."));

    EXPECT_EQ(run(olivia(), "request_contact_by_code", R"({"code":"QDU-1"})"),
              refusedWith("Enter a complete personal QDU code."));
    // The code has to be created before it can be read, hence the check that it is not empty.
    marek().identity().ensurePersonalCode();
    const QString marekCode = marek().personalCode();
    ASSERT_FALSE(marekCode.isEmpty());
    await(marek().contactsState().refreshNetworkRequests());  // publishes his profile so his code is known
    const QString answer =
        run(olivia(), "request_contact_by_code", R"({"code":")" + marekCode.toStdString() + R"("})");
    // Only the two ends of the sentence are checked, and the name shown between them is left open.
    EXPECT_TRUE(answer.startsWith("Sent a contact request to ")) << answer.toStdString();
    EXPECT_TRUE(answer.endsWith(". It is pending until they accept it.")) << answer.toStdString();
    // The request must also be kept in Olivia's outbox, not just announced.
    EXPECT_FALSE(olivia().inboxState().networkRequestOutbox().isEmpty());

    EXPECT_EQ(run(marek(), "request_team_join", R"({"code":"XYZ-123"})"),
              refusedWith("That reusable team code is not valid."));
    // The team is made directly, as only the request to join is under test here. The wait matters:
    // the service is asked for the team's code next and must know the team by then.
    const QString teamId = olivia().teamsState().createTeam("Site Safety", "");
    ASSERT_TRUE(settled(olivia()));
    const QString teamCode = people.service().teamCode(teamId);
    ASSERT_FALSE(teamCode.isEmpty());
    EXPECT_EQ(run(marek(), "request_team_join", R"({"code":")" + teamCode.toStdString() + R"("})"),
              "Sent a request to join Site Safety. It is pending until the owner accepts it.");
}

// Each refusal of a code or a person by the operation the change goes through, as the
// answer shows it: the operation's sentence whole, between the assistant's two.
TEST_F(PeopleOnline, RefusalsOfTheOperationsReadAsSentences) {
    // Olivia's own code is made first, because one of the rows below is built from it.
    olivia().identity().ensurePersonalCode();
    const std::string ownCode = olivia().personalCode().toStdString();
    // This code comes from the encoder itself, so it gets past the refusal that "QDT1-%%%" meets
    // as damaged and reaches the one about a missing workspace.
    const std::string noWorkspace = encodeReusableTeamCode(QString(), QString()).toStdString();
    const struct {
        const char* name;
        // Held as a string, not a pointer like the other two fields, because two of the rows are
        // joined at run time and a pointer into such a temporary would dangle.
        std::string arguments;
        const char* sentence;
    } cases[] = {
        {"create_contact_invitation", R"({"name":"Dee","email":"dee"})",
         "Enter a name and valid email address."},
        {"request_contact_by_code", R"({"code":"QDU-12"})", "Enter a complete personal QDU code."},
        {"request_contact_by_code", R"({"code":")" + ownCode + R"("})", "That is your own personal code."},
        {"request_team_join", R"({"code":"QDT1-%%%"})", "That team code is damaged or incomplete."},
        {"request_team_join", R"({"code":")" + noWorkspace + R"("})", "That team code has no workspace."},
        {"request_team_join", R"({"code":"QD1-abc"})", "That reusable team code is not valid."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.arguments);
        EXPECT_EQ(run(olivia(), c.name, c.arguments), refusedWith(QString::fromUtf8(c.sentence)));
    }
    // Checked once after all the refusals: none of them may leave a contact or an outgoing request
    // behind.
    EXPECT_TRUE(olivia().contactsState().contacts().isEmpty());
    EXPECT_TRUE(olivia().inboxState().networkRequestOutbox().isEmpty());
}

}  // namespace
