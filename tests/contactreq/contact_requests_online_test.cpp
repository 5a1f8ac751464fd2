// Two (and three) people become contacts through a real `brelt-service`: a request by
// personal code, its answer, the join that the sender's refresh makes, a job handed over and
// worked on, and the codes and answers that must be refused.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "contacts/contact_invitations.h"
#include "contacts/contact_protocol.h"
#include "contacts/contact_request_message.h"
#include "contacts/shared_jobs.h"
#include "records/errors.h"
#include "records/json_read.h"
#include "service/collaboration_protocol.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/state_seed.h"
#include "teams/team_life_cycle.h"
#include "support/two_accounts.h"
#include "support/test_helpers.h"

using brelt::test::await;
using brelt::test::TwoAccounts;

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

using brelt::test::errorOf;

const JobItem* sharedJob(PellivaneState& state, const QString& sharedId) {
    for (const JobItem& job : state.jobs())
        if (job.sharedId == sharedId) return &job;
    return nullptr;
}

// Syncs the shared jobs until `holds` is true of the copy with that shared id (a push is sent
// in the background, so it may arrive after a first sync).
bool syncUntil(PellivaneState& state, const QString& sharedId,
               const std::function<bool(const JobItem&)>& holds) {
    for (int round = 0; round < 40; ++round) {
        await(state.syncSharedJobs());
        if (const JobItem* job = sharedJob(state, sharedId); job && holds(*job)) return true;
        QTest::qWait(100);
    }
    return false;
}

class ContactRequestsOnline : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(people.start()) << people.error().toStdString(); }

    PellivaneState& olivia() { return people.first(); }
    PellivaneState& marek() { return people.second(); }
    static ContactInvitations& invitations(PellivaneState& state) {
        return state.contactsState().invitations();
    }

    // Olivia asks Marek by his personal code; his refresh lists the request.
    boost::json::object requestMarek(const QString& message) {
        await(marek().contactsState().refreshNetworkRequests());  // publishes his code
        const QString target =
            await(invitations(olivia()).requestContactByCode(marek().personalCode(), message));
        EXPECT_EQ(target, TwoAccounts::kSecond.name);
        await(marek().contactsState().refreshNetworkRequests());
        EXPECT_EQ(marek().inboxState().incomingContactRequests().size(), 1);
        return marek().inboxState().incomingContactRequests().value(0).stored;
    }

    TwoAccounts people;
};

TEST_F(ContactRequestsOnline, RequestAnswerJoinThenAJobHandedOverWorkedOnAndReviewed) {
    const RequestLink plan(QStringLiteral("https://docs.example.com/plan"), QStringLiteral("Site plan"),
                           RequestLinkKind::document);
    const boost::json::object request =
        requestMarek(composeRequestMessage(QStringLiteral("Hello Marek"), {plan}));
    ASSERT_EQ(olivia().inboxState().networkRequestOutbox().size(), 1);
    EXPECT_EQ(olivia().inboxState().networkRequestOutbox().first().stored.at("kind"), "contact");
    const RequestMessageParts received = parseRequestMessage(contactRequestMessageFrom(request));
    EXPECT_EQ(received.message, "Hello Marek");
    ASSERT_EQ(received.links.size(), 1);
    EXPECT_EQ(received.links.first().uri(), plan.uri());
    EXPECT_EQ(jsonTextField(request, "senderEmail"), TwoAccounts::kFirst.email);
    EXPECT_FALSE(request.contains("senderToken"));

    await(invitations(marek()).answerContactRequest(request, true));
    EXPECT_TRUE(marek().inboxState().incomingContactRequests().isEmpty());
    ASSERT_EQ(marek().contactsState().contacts().size(), 1);
    const ContactChannel marekSide = marek().contactsState().contacts().first();
    EXPECT_EQ(marekSide.role, "owner");
    EXPECT_EQ(marekSide.peerEmail, TwoAccounts::kFirst.email);

    // Two refreshes that overlap join the accepted request once.
    auto first = olivia().contactsState().refreshNetworkRequests();
    auto second = olivia().contactsState().refreshNetworkRequests();
    await(std::move(first));
    await(std::move(second));
    EXPECT_TRUE(olivia().inboxState().networkRequestOutbox().isEmpty());
    ASSERT_EQ(olivia().contactsState().contacts().size(), 1);
    const ContactChannel oliviaSide = olivia().contactsState().contacts().first();
    EXPECT_EQ(oliviaSide.id, marekSide.id);
    EXPECT_EQ(oliviaSide.role, "member");
    EXPECT_EQ(oliviaSide.status, "connected");
    EXPECT_EQ(oliviaSide.peerEmail, TwoAccounts::kSecond.email);
    EXPECT_EQ(oliviaSide.token, marekSide.memberToken);
    // Her join ran a full sync, which brought his profile; his sync finds her and connects.
    EXPECT_EQ(oliviaSide.peerProfile.if_contains("version")
                  ? oliviaSide.peerProfile.at("version").to_number<int>()
                  : 0,
              1);
    await(marek().contactsState().syncContacts());
    EXPECT_EQ(marek().contactsState().contacts().first().status, "connected");
    EXPECT_TRUE(marek().contactsState().contacts().first().peerProfile.contains("version"));

    // Olivia hands Marek a job; it is hers at once, pending.
    SharedJobs::Offer offer;
    offer.title = QStringLiteral("  Scaffold inspection ");
    offer.documentText = QStringLiteral("Notes");
    await(olivia().contactsState().sharedJobs().sendContactJob(oliviaSide, offer));
    ASSERT_FALSE(olivia().jobs().isEmpty());
    const JobItem sent = olivia().jobs().first();
    EXPECT_EQ(sent.origin, "sent");
    EXPECT_EQ(sent.offerStatus, "pending");
    EXPECT_EQ(sent.title, "Scaffold inspection");
    const QString sharedId = *sent.sharedId;

    // Marek receives, accepts and starts it; his save reaches Olivia.
    await(marek().syncSharedJobs());
    const JobItem* offered = sharedJob(marek(), sharedId);
    ASSERT_NE(offered, nullptr);
    EXPECT_EQ(offered->origin, "received");
    EXPECT_EQ(offered->counterpartyEmail, TwoAccounts::kFirst.email);
    EXPECT_EQ(offered->syncToken, marek().identity().personalCodeToken());
    await(marek().contactsState().sharedJobs().answerSharedJob(*offered, true));
    ASSERT_EQ(sharedJob(marek(), sharedId)->offerStatus, "accepted");
    JobItem::Changes started;
    started.status = QStringLiteral("active");
    started.documentBody = QStringLiteral("Notes\nTies checked");
    await(marek().jobsState().operations().saveJobAndWait(sharedJob(marek(), sharedId)->copyWith(started)));
    EXPECT_TRUE(syncUntil(olivia(), sharedId, [](const JobItem& job) {
        return job.status == u"active" && job.offerStatus == u"accepted" &&
               job.documentBody == u"Notes\nTies checked";
    }));
    EXPECT_EQ(sharedJob(olivia(), sharedId)->id, sharedId);  // not duplicated, same id
    EXPECT_EQ(sharedJob(olivia(), sharedId)->counterpartyEmail, TwoAccounts::kSecond.email);

    // Evidence for one of its questions goes to the service beside the Library copy.
    QTemporaryDir folder;
    const QString photo = folder.filePath(QStringLiteral("ties.txt"));
    {
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("ties");
    }
    const JobEvidenceResult evidence = await(marek().jobsState().operations().attachJobEvidence(
        *sharedJob(marek(), sharedId), QStringLiteral("template:section:photo"), QStringLiteral("ties.txt"),
        photo));
    EXPECT_FALSE(evidence.deliveryProblem.has_value())
        << evidence.deliveryProblem.value_or(QString()).toStdString();

    // A save whose push never arrived: the next sync keeps it and sends it again.
    JobItem::Changes unsent;
    unsent.documentBody = QStringLiteral("Notes\nTies checked\nBoards checked");
    QList<JobItem> jobs = marek().jobs();
    for (JobItem& job : jobs)
        if (job.sharedId == sharedId) job = job.copyWith(unsent);
    marek().jobsState().operations().setJobs(jobs);
    await(marek().syncSharedJobs());
    EXPECT_EQ(sharedJob(marek(), sharedId)->documentBody, "Notes\nTies checked\nBoards checked");
    EXPECT_TRUE(syncUntil(olivia(), sharedId,
                          [](const JobItem& job) { return job.documentBody.endsWith(u"Boards checked"); }));

    // Marek completes it; Olivia sends it back with a note, which reaches Marek.
    await(marek().jobsState().operations().completeJob(*sharedJob(marek(), sharedId),
                                                       QStringLiteral("All done")));
    ASSERT_TRUE(syncUntil(olivia(), sharedId, [](const JobItem& job) {
        return job.status == u"archived" && job.approvalStatus == u"pending";
    }));
    await(olivia().jobsState().operations().reviewJob(*sharedJob(olivia(), sharedId), false,
                                                      QStringLiteral("Label the ties")));
    EXPECT_EQ(sharedJob(olivia(), sharedId)->approvalStatus, "changes_requested");
    EXPECT_TRUE(syncUntil(marek(), sharedId, [](const JobItem& job) {
        return job.approvalStatus == u"changes_requested" && job.reviewNote == u"Label the ties" &&
               job.status == u"active";
    }));

    // A third person pasting the code Marek made for Olivia is refused here and by the service.
    auto chen = people.signIn({QStringLiteral("Chen Wu"), QStringLiteral("chen@example.com")});
    ASSERT_TRUE(chen) << people.error().toStdString();
    const QString code =
        invitations(marek()).contactInvitationCode(marek().contactsState().contacts().first());
    EXPECT_EQ(errorOf([&] { await(invitations(*chen).joinContact(code)); }),
              "This invitation was sent to olivia@example.com.");
    EXPECT_TRUE(chen->contactsState().contacts().isEmpty());
    const auto invitation = decodeContactInvitation(code);
    ASSERT_TRUE(invitation);
    boost::json::object member;
    member["workspaceId"] = invitation->at("id");
    member["token"] = invitation->at("token");
    member["name"] = "Chen Wu";
    member["email"] = "chen@example.com";
    member["profile"] = boost::json::object{{"version", 1}};
    EXPECT_EQ(errorOf([&] {
                  await(chen->serviceClient().collaborationRequest(QStringLiteral("/api/team-members"),
                                                                   QStringLiteral("POST"), member));
              }),
              "This invitation was sent to another account.");
}

TEST_F(ContactRequestsOnline, ARequestFromSomeoneAlreadyConnectedIsAcceptedWithoutANewInvitation) {
    // Olivia invites Marek, and he joins: he holds the member side of their contact.
    const ContactChannel invitation = await(
        invitations(olivia()).createContactInvitation(TwoAccounts::kSecond.email, QStringLiteral("Marek")));
    EXPECT_EQ(invitation.status, "pending");
    const QString link = invitations(olivia()).contactInvitationLink(invitation);
    EXPECT_TRUE(link.startsWith(people.service().baseUrl() + "/app#contact=QDC1-"));
    await(invitations(marek()).joinContact(link));
    await(invitations(marek()).joinContact(link));  // a second paste changes nothing
    ASSERT_EQ(marek().contactsState().contacts().size(), 1);
    EXPECT_EQ(marek().contactsState().contacts().first().role, "member");

    // Olivia's request to him anyway is accepted with nothing to join.
    const boost::json::object request = requestMarek({});
    await(invitations(marek()).answerContactRequest(request, true));
    EXPECT_EQ(marek().contactsState().contacts().size(), 1);
    EXPECT_TRUE(marek().inboxState().incomingContactRequests().isEmpty());
    await(olivia().contactsState().refreshNetworkRequests());
    EXPECT_TRUE(olivia().inboxState().networkRequestOutbox().isEmpty());
    EXPECT_EQ(olivia().contactsState().contacts().size(), 1);
}

TEST_F(ContactRequestsOnline, ADeclinedRequestLeavesTheOutboxAndCreatesNothing) {
    const boost::json::object request = requestMarek(QStringLiteral("Hi"));
    // Still pending: the entry stays, its own message kept.
    await(olivia().contactsState().refreshNetworkRequests());
    ASSERT_EQ(olivia().inboxState().networkRequestOutbox().size(), 1);
    EXPECT_EQ(contactRequestMessageFrom(olivia().inboxState().networkRequestOutbox().first().stored), "Hi");
    await(invitations(marek()).answerContactRequest(request, false));
    EXPECT_TRUE(marek().contactsState().contacts().isEmpty());
    await(olivia().contactsState().refreshNetworkRequests());
    EXPECT_TRUE(olivia().inboxState().networkRequestOutbox().isEmpty());
    EXPECT_TRUE(olivia().contactsState().contacts().isEmpty());
}

}  // namespace

namespace {

TEST_F(ContactRequestsOnline, TheRefreshConnectsLocalOwnedTeamsAndCarriesJoinRequestsBothWays) {
    // A team of Olivia's that never reached the service, and one whose service copy is gone.
    TeamSpace local;
    local.id = QStringLiteral("team-local");
    local.name = QStringLiteral("Depot");
    local.ownerEmail = TwoAccounts::kFirst.email;
    TeamMember owner;
    owner.id = QStringLiteral("member-owner");
    owner.name = TwoAccounts::kFirst.name;
    owner.email = TwoAccounts::kFirst.email;
    owner.role = QStringLiteral("Owner");
    owner.status = QStringLiteral("Active");
    local.members = {owner};
    TeamSpace lost = local;
    lost.id = QStringLiteral("team-lost");
    lost.name = QStringLiteral("Old yard");
    lost.token = QStringLiteral("no-such-token");
    boost::json::object earlier{{"id", "request-old"},
                                {"teamId", "team-lost"},
                                {"senderName", "Chen"},
                                {"senderEmail", "chen@example.com"},
                                {"status", "pending"}};
    StateSeed::load(olivia(), {{"teams", seedRecords(QList<TeamSpace>{local, lost})},
                               {"incomingTeamRequests", boost::json::array{earlier}}});

    await(olivia().contactsState().refreshNetworkRequests());
    const TeamSpace* connected = olivia().teamsState().findTeam(local.id);
    ASSERT_NE(connected, nullptr);
    ASSERT_TRUE(connected->token && !connected->token->isEmpty());
    EXPECT_TRUE(connected->memberToken.has_value());
    // The lost team keeps its last requests, and the notice says so.
    ASSERT_EQ(olivia().inboxState().incomingTeamRequests().size(), 1);
    EXPECT_EQ(olivia().inboxState().incomingTeamRequests().first().id, "request-old");
    EXPECT_EQ(olivia().inboxState().networkRequestsNotice(),
              QStringLiteral("Some team requests could not refresh; showing their last saved state."));

    // Marek asks to join the now connected team; her refresh lists it under the team's name.
    const QString code = people.service().teamCode(local.id);
    ASSERT_FALSE(code.isEmpty());
    await(marek().teamsState().lifeCycle().requestJoinTeam(code, QStringLiteral("Room for one more?")));
    await(olivia().contactsState().refreshNetworkRequests());
    boost::json::object request;
    for (const IncomingTeamRequest& r : olivia().inboxState().incomingTeamRequests())
        if (jsonTextField(r.stored, "teamId") == local.id) request = r.stored;
    ASSERT_FALSE(request.empty());
    EXPECT_EQ(jsonTextField(request, "targetName"), QStringLiteral("Depot"));
    EXPECT_EQ(contactRequestMessageFrom(request), "Room for one more?");

    // Accepted, Marek's refresh joins the team with the answer's code.
    await(olivia().teamsState().lifeCycle().answerTeamRequest(request, true));
    await(marek().contactsState().refreshNetworkRequests());
    EXPECT_TRUE(marek().inboxState().networkRequestOutbox().isEmpty());
    ASSERT_NE(marek().teamsState().findTeam(local.id), nullptr);
}

}  // namespace
