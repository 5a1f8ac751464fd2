// Two people share a team through a real `brelt-service`: the whole road from creating the
// team to deleting it, a join by a reusable code, and what the mirror does around writes.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include "records/errors.h"
#include "state/app_state.h"
#include "state/storage_repository.h"
#include "support/coro.h"
#include "support/two_accounts.h"
#include "schedule/schedule_rules.h"
#include "shell/pellivane_app_model.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "support/temp_app_data.h"
#include "teams/team_access_policy.h"
#include "teams/team_access_state.h"
#include "teams/team_codes.h"
#include "teams/team_life_cycle.h"
#include "teams/team_mirror.h"
#include "teams/team_life_cycle.h"
#include "teams/team_people_state.h"
#include "teams/team_protocol.h"
#include "teams/teams_screen_state.h"
#include "support/view_test.h"

using brelt::test::await;

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in QString's own
// namespace, outside the anonymous one below. Without it a failed comparison would not show the
// strings as readable text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
using brelt::test::TwoAccounts;

namespace {

// Waits until the state's background team work (registration, join, pushes) has ended.
bool settled(PellivaneState& state) {
    // qWaitFor keeps the event loop running while it polls, so the background coroutines can go
    // on. The three conditions must hold at the same moment. After 15 seconds it gives false,
    // which callers turn into a test failure.
    return QTest::qWaitFor(
        [&] {
            return state.teamsState().backgroundTeamWork() == 0 && state.teamWritesInFlight() == 0 &&
                   !state.teamsState().teamSyncRunning();
        },
        15000);
}

// The state must hold at least one team, since QList::first() may not be called on an empty list.
// Tests that want to alter a team copy it into their own TeamSpace and hand it back through
// setTeams.
const TeamSpace& onlyTeam(PellivaneState& state) { return state.teams().first(); }

// What both members must see alike after a refresh.
QString view(const TeamSpace& team) {
    // The result is one text, so a failed comparison shows the differing lines. Tokens are left
    // out on purpose: the owner and the member hold different ones, and including them would make
    // the two views differ for good. The order of members, jobs and messages counts.
    QStringList lines{team.id, team.name, team.description, team.ownerEmail};
    // Email and role are lowered, so a mere difference in casing does not count as disagreement;
    // the status is compared as it stands.
    for (const TeamMember& m : team.members)
        lines << m.email.toLower() + QLatin1Char('/') + m.role.toLower() + QLatin1Char('/') + m.status;
    // An unclaimed job ends in an empty part, for example "job-open/ready/", so a claim that only
    // one side knows about makes the views differ.
    for (const JobItem& j : team.jobs)
        lines << j.id + QLatin1Char('/') + j.status + QLatin1Char('/') + j.claimedByEmail.value_or(QString());
    for (const TeamMessage& m : team.messages) lines << m.id + QLatin1Char('/') + m.body;
    return lines.join(QLatin1Char('\n'));
}

// GoogleTest builds a new fixture object for each test, so each one has its own pair of accounts
// and begins without the teams of the test before. If the start fails, the fatal failure in SetUp
// keeps the test body from running.
class TeamOnline : public ::testing::Test {
protected:
    TeamOnline() : people(brelt::test::ServiceProcess::Options{}) {}
    // For derived fixtures that need the service started with other options, as TeamPages does
    // below.
    explicit TeamOnline(brelt::test::ServiceProcess::Options options) : people(std::move(options)) {}
    void SetUp() override { ASSERT_TRUE(people.start()) << people.error().toStdString(); }

    // Refreshes both members until their views agree. A refresh that overlaps a write or
    // other background team work commits nothing by design, so one round may not be enough.
    bool refreshAlike() {
        // Olivia refreshes before Marek, so whatever his refresh sends to the service can reach
        // her only in the next round. Settling first, at the top of the round, keeps the refreshes
        // from overlapping work that is still in flight.
        for (int round = 0; round < 5; ++round) {
            if (!settled(olivia()) || !settled(marek())) return false;
            await(olivia().teamsState().syncTeamWorkspaces());
            await(marek().teamsState().syncTeamWorkspaces());
            if (view(onlyTeam(olivia())) == view(onlyTeam(marek()))) return true;
        }
        return false;
    }

    // Olivia's new connected team, registered; its id.
    QString createTeam() {
        // The id comes back at once while the registration goes on in the background, hence the
        // wait that follows.
        const QString id =
            olivia().teamsState().createTeam(QStringLiteral("Site Safety"), QStringLiteral("Inspections"));
        // These are EXPECT checks because GoogleTest's fatal ASSERT macros can only be used in
        // functions that return void, and this one returns the id.
        EXPECT_TRUE(settled(olivia()));
        EXPECT_TRUE(olivia().teamSyncErrors().isEmpty()) << olivia().teamSyncErrors().value(id).toStdString();
        return id;
    }
    // Marek joins Olivia's team with the code she would send him.
    void joinMarek(const QString& id) {
        // The invitation is awaited before the code is taken, so the code is made from a team
        // record that already includes it.
        await(olivia().teamsState().inviteMember(id, QStringLiteral("Marek"), TwoAccounts::kSecond.email,
                                                 QStringLiteral("member")));
        const QString code = olivia().teamsState().lifeCycle().privateTeamInvitationCode(onlyTeam(olivia()));
        // An empty optional means the code was accepted; a value would be a refusal. Acceptance
        // only starts the join, so its outcome is known after settled(), from teamSyncErrors().
        ASSERT_FALSE(marek().teamsState().joinTeam(code).has_value());
        ASSERT_TRUE(settled(marek()));
        ASSERT_TRUE(marek().teamSyncErrors().isEmpty()) << marek().teamSyncErrors().value(id).toStdString();
    }

    PellivaneState& olivia() { return people.first(); }
    PellivaneState& marek() { return people.second(); }
    TwoAccounts people;
};

TEST_F(TeamOnline, CreateInviteJoinWorkTogetherRemoveDelete) {
    const QString id = createTeam();
    // The token is optional in the record. The owner's must be there after registration, because
    // the requests to the service carry it.
    ASSERT_TRUE(onlyTeam(olivia()).token.has_value());
    joinMarek(id);

    // Both mirrors agree.
    EXPECT_TRUE(refreshAlike());
    EXPECT_EQ(view(onlyTeam(olivia())), view(onlyTeam(marek())));
    EXPECT_EQ(onlyTeam(marek()).members.size(), 2);
    // The two sides do not share one secret: Marek's own token is the one that Olivia's record
    // keeps as memberToken, apart from her owner token.
    EXPECT_EQ(onlyTeam(marek()).token, onlyTeam(olivia()).memberToken);

    // A job assigned to Marek is his at once; an open one he claims, completes, and Olivia
    // approves.
    JobItem assigned;
    assigned.id = QStringLiteral("job-assigned");
    assigned.title = QStringLiteral("Ladder check");
    assigned.status = QStringLiteral("ready");
    assigned.origin = QStringLiteral("team");
    assigned.assigneeEmails = {TwoAccounts::kSecond.email};
    await(olivia().teamsState().saveTeamJobAndWait(id, assigned));
    // The open job differs from the assigned one only in its id and its empty list of assignees,
    // so the different outcomes for Marek below come from the assignment alone.
    JobItem open = assigned;
    open.id = QStringLiteral("job-open");
    open.assigneeEmails.clear();
    await(olivia().teamsState().saveTeamJobAndWait(id, open));
    await(marek().teamsState().syncTeamWorkspaces());
    // The team has two jobs by now, but only the assigned one enters Marek's own list; the open
    // one stays with the team until somebody claims it.
    ASSERT_EQ(marek().jobs().size(), 1);
    EXPECT_EQ(marek().jobs().first().id, QStringLiteral("job-assigned"));
    // Saved as "ready" by Olivia, the job turns "active" on the device of the person it is
    // assigned to.
    EXPECT_EQ(marek().jobs().first().status, QStringLiteral("active"));

    await(marek().teamsState().claimTeamJobAndWait(id, open));
    // The claim has already updated Marek's copy, so no refresh is needed in between. The check on
    // the id guards the assumption that the open job is first in the list; otherwise the wrong job
    // would be completed below.
    JobItem done = onlyTeam(marek()).jobs.first();
    ASSERT_EQ(done.id, QStringLiteral("job-open"));
    // Completion is a set of fields saved together: the archived status, the pending approval and
    // the person who did it. The job then waits for Olivia's decision.
    done.status = QStringLiteral("archived");
    done.approvalStatus = QStringLiteral("pending");
    done.completedByEmail = TwoAccounts::kSecond.email;
    await(marek().teamsState().saveTeamJobAndWait(id, done));
    await(olivia().teamsState().syncTeamWorkspaces());
    JobItem review;
    // The job is looked up by id, so its place in Olivia's list does not matter. If it were
    // missing, review would stay default-made and the check for "pending" would fail.
    for (const JobItem& j : onlyTeam(olivia()).jobs)
        if (j.id == u"job-open") review = j;
    EXPECT_EQ(review.approvalStatus, QStringLiteral("pending"));
    review.approvalStatus = QStringLiteral("approved");
    review.approvedByEmail = TwoAccounts::kFirst.email;
    await(olivia().teamsState().saveTeamJobAndWait(id, review, true));
    await(marek().teamsState().syncTeamWorkspaces());
    for (const JobItem& j : onlyTeam(marek()).jobs) {
        if (j.id == u"job-open") {
            EXPECT_EQ(j.approvalStatus, QStringLiteral("approved"));
        }
    }

    // A session planned by the owner reaches Marek's schedule; his message reaches Olivia.
    ScheduleBlock session;
    session.id = QStringLiteral("session-1");
    session.title = QStringLiteral("Toolbox talk");
    session.date = RecordTime::fromLocal(2026, 3, 10);
    session.startMinutes = 540;
    session.durationMinutes = 30;
    session.personalAudience = QStringLiteral("all");
    await(olivia().teamsState().saveTeamSessions(onlyTeam(olivia()), {session}));
    await(marek().teamsState().syncTeamWorkspaces());
    ASSERT_EQ(marek().sessions().size(), 1);
    EXPECT_EQ(marek().sessions().first().title, QStringLiteral("Toolbox talk"));
    EXPECT_EQ(marek().sessions().first().teamId, id);
    // The spaces around the text are deliberate: Olivia must receive "On my way", so the body is
    // trimmed somewhere on its way.
    await(marek().teamsState().mirror().addTeamMessage(id, QStringLiteral("  On my way  ")));
    await(olivia().teamsState().syncTeamWorkspaces());
    // One unread message is expected, namely Marek's, and it is unread for Olivia because she has
    // only just received it.
    const QList<TeamMessage> unread = olivia().teamsState().mirror().unreadTeamMessages(onlyTeam(olivia()));
    ASSERT_EQ(unread.size(), 1);
    EXPECT_EQ(unread.first().body, QStringLiteral("On my way"));
    // Marek has not refreshed since he sent the message, yet the views agree. His copy must
    // therefore already hold it under the same id that Olivia received from the service, as view()
    // compares message ids.
    EXPECT_EQ(view(onlyTeam(olivia())), view(onlyTeam(marek())));

    // Removed, Marek's refresh fails and keeps what he had.
    TeamMember marekMember;
    // Only the member's side is lowered, so the comparison relies on the account's email constant
    // being in lower case.
    for (const TeamMember& m : onlyTeam(olivia()).members)
        if (m.email.toLower() == TwoAccounts::kSecond.email) marekMember = m;
    await(olivia().teamsState().lifeCycle().removeTeamMember(onlyTeam(olivia()), marekMember));
    EXPECT_EQ(onlyTeam(olivia()).members.size(), 1);
    // The refused refresh does not throw; it ends normally and leaves its reason under the team's
    // id. Both jobs, job-assigned and job-open, stay in Marek's copy.
    await(marek().teamsState().syncTeamWorkspaces());
    EXPECT_TRUE(marek().teamSyncErrors().value(id).startsWith(
        QStringLiteral("Could not refresh the shared workspace. ")));
    EXPECT_EQ(onlyTeam(marek()).jobs.size(), 2);

    // Deleted, the team's jobs wait in Olivia's recovery vault.
    await(olivia().teamsState().deleteTeam(id));
    EXPECT_TRUE(olivia().teams().isEmpty()) << olivia().teamSyncErrors().value(id).toStdString();
    // Two entries are expected, one for each of the jobs the team held when it was deleted.
    const QList<RecoveryEntry> kept = await(olivia().storage().recoveryRepository()->listAndPrune());
    EXPECT_EQ(kept.size(), 2);
}

TEST_F(TeamOnline, ReusableCodeRequestIsAnsweredAndJoined) {
    const QString id = createTeam();
    // The code is made from the team's id alone and carries no token. It can therefore only lead
    // to a request, and the token needed for joining has to come with the owner's answer.
    const QString code = encodeReusableTeamCode(id);
    const QString target =
        await(marek().teamsState().lifeCycle().requestJoinTeam(code, QStringLiteral("Can I join?")));
    EXPECT_FALSE(target.isEmpty());
    ASSERT_EQ(marek().inboxState().networkRequestOutbox().size(), 1);
    // A copy is kept because the sender's token in it is needed again near the end of the test,
    // after other work on the states.
    const boost::json::object sent = marek().inboxState().networkRequestOutbox().first().stored;
    EXPECT_EQ(sent.at("kind"), "team");
    EXPECT_EQ(sent.at("message"), "Can I join?");

    // The inbox refresh's two polls, made by hand.
    const boost::json::object incoming = await(olivia().serviceClient().collaborationRequest(
        QStringLiteral("/api/network-requests?kind=team&teamId=") + formEncode(id) +
        QStringLiteral("&token=") + formEncode(*onlyTeam(olivia()).token)));
    ASSERT_TRUE(incoming.contains("requests"));
    ASSERT_EQ(incoming.at("requests").as_array().size(), 1u);
    const boost::json::object request = incoming.at("requests").as_array().front().as_object();
    EXPECT_EQ(request.at("senderEmail").as_string(), TwoAccounts::kSecond.email.toStdString().c_str());
    // Olivia approves on her People tab and is told what happens next; the request leaves her
    // list and the team as the service has it lists Marek at once.
    olivia().inboxState().setIncomingTeamRequests({IncomingTeamRequest::fromJson(request)});
    {
        // The inner scope ends the screen and tab objects, which point to Olivia's state, before
        // the test goes on with Marek's side.
        TeamsScreenState screen;
        screen.setState(&olivia());
        screen.openTeam(id, 3);
        TeamPeopleState peopleTab;
        peopleTab.setState(&olivia());
        peopleTab.setScreenState(&screen);
        // The spy has to be connected before the approval starts, or a quick answer could be
        // missed.
        QSignalSpy told(&peopleTab, &TeamPeopleState::accessSaved);
        peopleTab.approveRequest(QString::fromUtf8(request.at("id").as_string().c_str()));
        // The wait also ends on an error notice, so a refused approval fails right away with its
        // text instead of running into the time limit.
        BRELT_WAIT_UNTIL_FOR(told.size() == 1 || !screen.errorNotice().isEmpty(), 15000);
        ASSERT_EQ(told.size(), 1) << screen.errorNotice().toStdString();
        const QString senderName = QString::fromUtf8(request.at("senderName").as_string().c_str());
        EXPECT_EQ(told.first().first().toString(), joinApprovedSentence(senderName, "Site Safety"));
        EXPECT_TRUE(told.first().first().toString().startsWith(senderName + " may now join Site Safety."));
        EXPECT_TRUE(olivia().inboxState().incomingTeamRequests().isEmpty());
        bool listed = false;
        // No refresh has been made since the approval, so the new member must come from the
        // approval's own result. Emails are compared through accountKey, not as raw text.
        for (const TeamMember& m : onlyTeam(olivia()).members)
            listed = listed || accountKey(m.email) == accountKey(TwoAccounts::kSecond.email);
        EXPECT_TRUE(listed);
        ASSERT_TRUE(settled(olivia()));
    }

    const boost::json::object answer = await(marek().serviceClient().collaborationRequest(
        QStringLiteral("/api/network-requests?requestId=") +
        formEncode(marek().inboxState().networkRequestOutbox().first().id) + QStringLiteral("&token=") +
        formEncode(QString::fromUtf8(sent.at("senderToken").as_string().c_str()))));
    const boost::json::object& answered = answer.at("request").as_object();
    EXPECT_EQ(answered.at("status"), "accepted");
    const QString payload = QString::fromUtf8(answered.at("responsePayload").as_string().c_str());
    // The accepted answer's payload is itself a team code, so joining goes through the same
    // joinTeam call as an invitation sent by hand.
    ASSERT_FALSE(marek().teamsState().joinTeam(payload).has_value());
    ASSERT_TRUE(settled(marek()));
    EXPECT_TRUE(refreshAlike());
    EXPECT_TRUE(marek().teamSyncErrors().isEmpty()) << marek().teamSyncErrors().value(id).toStdString();
    EXPECT_EQ(view(onlyTeam(olivia())), view(onlyTeam(marek())));
}

TEST_F(TeamOnline, AMirrorOverlappingAWriteCommitsNothing) {
    const QString id = createTeam();
    // A copy of the name from before the service's change; the dropped run is recognised by this
    // value still standing.
    const QString heldName = onlyTeam(olivia()).name;
    // The service's copy changes behind the device's back...
    boost::json::object rename{{"workspaceId", id.toStdString()},
                               {"token", onlyTeam(olivia()).token->toStdString()},
                               {"name", "Renamed on the service"},
                               {"description", "x"}};
    // Sent straight through the service client, past the team state, so Olivia's device does not
    // know of the new name until a mirror run commits.
    await(olivia().serviceClient().collaborationRequest(QStringLiteral("/api/team-workspaces"),
                                                        QStringLiteral("PATCH"), boost::json::value(rename)));
    // ...and a local change lands while the mirror reads it: the mirror's result is dropped.
    auto running = olivia().teamsState().syncTeamWorkspaces();
    TeamSpace local = onlyTeam(olivia());
    local.description = QStringLiteral("Changed here meanwhile");
    olivia().teamsState().setTeams({local});
    olivia().teamsState().raiseTeamChangeRevision();
    await(std::move(running));
    // Both fields matter: a committed run would have brought in the new name, and a partly merged
    // one could have lost the local description.
    EXPECT_EQ(onlyTeam(olivia()).name, heldName);
    EXPECT_EQ(onlyTeam(olivia()).description, QStringLiteral("Changed here meanwhile"));
    // The next run, with nothing in its way, commits: here the shell's periodic refresh.
    const ShellServices shell = shellServicesFor(olivia());
    // The service is a callable that may be unset, so it is checked before it is called.
    ASSERT_TRUE(shell.syncTeamWorkspaces);
    await(shell.syncTeamWorkspaces());
    EXPECT_EQ(onlyTeam(olivia()).name, QStringLiteral("Renamed on the service"));
}

TEST_F(TeamOnline, FailedPushShowsInTeamSyncErrors) {
    const QString id = createTeam();
    // Only this copy carries the wrong token at first; the state keeps the right one. The push
    // uses the team it is handed, so it fails while the stored team is still intact.
    TeamSpace forged = onlyTeam(olivia());
    forged.token = QStringLiteral("not-the-token");
    JobItem job;
    job.id = QStringLiteral("pushed");
    job.title = QStringLiteral("Pushed");
    job.origin = QStringLiteral("team");
    // The push is not awaited and reports nothing to its caller. Its failure shows up later under
    // the team's id, which is why the next line polls for it.
    olivia().teamsState().pushTeamJob(forged, job);
    ASSERT_TRUE(QTest::qWaitFor([&] { return olivia().teamSyncErrors().contains(id); }, 15000));
    EXPECT_TRUE(olivia().teamSyncErrors().value(id).startsWith(QStringLiteral("Changes could not sync. ")));
    // The central save records its failure the same way and changes nothing.
    olivia().teamsState().setTeams({forged});
    // Unlike the push, the awaited save hands its failure to the caller as an exception, besides
    // recording it. The job must not stay behind in the team.
    EXPECT_THROW(await(olivia().teamsState().saveTeamJobAndWait(id, job)), BreltError);
    EXPECT_TRUE(onlyTeam(olivia()).jobs.isEmpty());
    EXPECT_TRUE(olivia().teamSyncErrors().value(id).startsWith(QStringLiteral("Changes could not sync. ")));
    // So does a rename whose request fails: the local name stays as typed, the failure shows.
    olivia().teamsState().clearTeamSyncError(id);
    TeamSpace renamed = onlyTeam(olivia());
    renamed.name = QStringLiteral("Renamed here");
    olivia().teamsState().mirror().updateTeam(renamed);
    EXPECT_EQ(onlyTeam(olivia()).name, QStringLiteral("Renamed here"));
    ASSERT_TRUE(settled(olivia()));
    EXPECT_TRUE(olivia().teamSyncErrors().value(id).startsWith(QStringLiteral("Changes could not sync. ")));
}

TEST_F(TeamOnline, AccessChangeStandsOnlyOnceTheServiceConfirmsIt) {
    const QString id = createTeam();
    joinMarek(id);
    // Marek joined from his own device, so Olivia needs a refresh before her record of him is the
    // one the access change can start from.
    await(olivia().teamsState().syncTeamWorkspaces());
    ASSERT_GT(onlyTeam(olivia()).memberPermissionsVersion, 0);
    // A missing member gives a default-made one, whose role does not match the expected "Admin",
    // so the checks below fail instead of reading outside the list.
    const auto marekIn = [](const TeamSpace& team) {
        for (const TeamMember& m : team.members)
            if (m.email.toLower() == TwoAccounts::kSecond.email) return m;
        return TeamMember{};
    };
    const TeamMember before = marekIn(onlyTeam(olivia()));
    const TeamPermissions chosen = TeamPermissions{}.withValue(TeamPermission::deleteDocuments, false);
    // The call gets the old permissions and role along with the new ones. The role goes in as
    // "admin" and comes back as "Admin" in the member record.
    await(olivia().teamsState().access().updateTeamMemberAccess(
        onlyTeam(olivia()), before, before.permissions, before.role, chosen, QStringLiteral("admin")));
    EXPECT_EQ(marekIn(onlyTeam(olivia())).role, QStringLiteral("Admin"));
    EXPECT_EQ(marekIn(onlyTeam(olivia())).permissions, chosen);
    await(marek().teamsState().syncTeamWorkspaces());
    EXPECT_EQ(olivia().teamsState().access().teamRole(onlyTeam(olivia())), QStringLiteral("Owner"));
    EXPECT_EQ(marek().teamsState().access().teamRole(onlyTeam(marek())), QStringLiteral("Admin"));
    // The single permission wins over the role: Marek is an administrator, yet may not delete
    // documents, because that one value was switched off for him.
    EXPECT_FALSE(TeamAccessPolicy::allows(onlyTeam(marek()), TwoAccounts::kSecond.email,
                                          TeamPermission::deleteDocuments));

    // Refused by the service (an administrator may not change his own access), nothing changes.
    const TeamMember self = marekIn(onlyTeam(marek()));
    TeamSpace forged = onlyTeam(marek());
    // With his own email as the owner's, the device's picture of the team lets him try the change,
    // so the refusal has to come from the service.
    forged.ownerEmail = TwoAccounts::kSecond.email;  // the device believes it owns the team
    marek().teamsState().setTeams({forged});
    TeamMember olivia = forged.members.first();
    for (const TeamMember& m : forged.members)
        if (m.email.toLower() == TwoAccounts::kFirst.email) olivia = m;
    EXPECT_THROW(
        await(marek().teamsState().access().updateTeamMemberAccess(
            forged, olivia, olivia.permissions, olivia.role, olivia.permissions, QStringLiteral("member"))),
        BreltError);
    EXPECT_EQ(marekIn(onlyTeam(marek())).role, self.role);
    // The count of writes must return to zero after a failure as well, since settled() waits for
    // it.
    EXPECT_EQ(marek().teamWritesInFlight(), 0);
}

TEST_F(TeamOnline, LeavingWaitsForTheService) {
    const QString id = createTeam();
    joinMarek(id);
    // A refused leave keeps the team and says why.
    TeamSpace forged = onlyTeam(marek());
    forged.token = QStringLiteral("not-the-token");
    marek().teamsState().setTeams({forged});
    // A refused leave does not throw; the team stays in the list and the reason is found in
    // teamSyncErrors().
    await(marek().teamsState().leaveTeam(id));
    ASSERT_EQ(marek().teams().size(), 1);
    EXPECT_FALSE(marek().teamSyncErrors().value(id).isEmpty());
    // Owners cannot leave; a member who may, goes.
    await(olivia().teamsState().leaveTeam(id));
    EXPECT_EQ(olivia().teams().size(), 1);
    await(marek().teamsState().syncTeamWorkspaces());  // the held record keeps its forged token
    // Olivia's memberToken is the token Marek received when he joined, so this puts his record
    // right and the second attempt can succeed.
    forged.token = onlyTeam(olivia()).memberToken;
    marek().teamsState().setTeams({forged});
    await(marek().teamsState().leaveTeam(id));
    EXPECT_TRUE(marek().teams().isEmpty());
    await(olivia().teamsState().syncTeamWorkspaces());
    EXPECT_EQ(onlyTeam(olivia()).members.size(), 1);
}

TEST_F(TeamOnline, TheProfilePhotoReachesTheOtherMemberOnce) {
    const QString id = createTeam();
    joinMarek(id);
    QImage photo(300, 200, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    const QString path = QDir(brelt::test::appDataDir()).filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(photo.save(path));
    AccountProfile profile = marek().profile();
    profile.avatarPath = path;
    StateSeed::setProfile(marek(), profile);
    // The upload is part of Marek's refresh, so his has to come before Olivia's; in the other
    // order she would not have the photo yet.
    await(marek().teamsState().syncTeamWorkspaces());
    EXPECT_EQ(marek().teamsState().uploadedTeamAvatars().size(), 1);
    await(olivia().teamsState().syncTeamWorkspaces());
    QString avatar;
    for (const TeamMember& m : onlyTeam(olivia()).members)
        if (m.email.toLower() == TwoAccounts::kSecond.email) avatar = m.avatarData;
    ASSERT_TRUE(avatar.startsWith(QStringLiteral("data:image/png;base64,")));
    // The prefix "data:image/png;base64," is 22 characters long, so mid(22) leaves just the
    // encoded image. The 300 by 200 photo arrives as a 96 by 96 square.
    const QImage sent = QImage::fromData(QByteArray::fromBase64(avatar.mid(22).toLatin1()), "PNG");
    EXPECT_EQ(sent.size(), QSize(96, 96));
}

TEST_F(TeamOnline, MirroredRecordsShowOnTheMembersPages) {
    const QString id = createTeam();
    joinMarek(id);
    ScheduleBlock session;
    session.id = QStringLiteral("drill");
    session.title = QStringLiteral("Fire drill");
    session.date = RecordTime::fromLocal(2026, 3, 11);
    session.startMinutes = 600;
    session.durationMinutes = 60;
    session.personalAudience = QStringLiteral("all");
    await(olivia().teamsState().saveTeamSessions(onlyTeam(olivia()), {session}));
    JobItem assigned;
    assigned.id = QStringLiteral("job-assigned");
    assigned.title = QStringLiteral("Scaffold tag check");
    assigned.status = QStringLiteral("ready");
    assigned.origin = QStringLiteral("team");
    assigned.assigneeEmails = {TwoAccounts::kSecond.email};
    await(olivia().teamsState().saveTeamJobAndWait(id, assigned));
    await(marek().teamsState().syncTeamWorkspaces());
    ASSERT_EQ(marek().scheduleState().personalSessions().size(), 1);

    // The manager's session on the member's week.
    setScheduleClock([] { return RecordTime::fromLocal(2026, 3, 10, 9, 0); });
    {
        brelt::test::QmlHarness qml;
        auto* screen = qobject_cast<QQuickItem*>(
            qml.create("ScheduleScreen", {{"state", QVariant::fromValue(&marek())}}));
        ASSERT_NE(screen, nullptr);
        brelt::test::ViewWindow view(screen, 1280, 860);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return view.find(QStringLiteral("scheduleBlock-drill")) != nullptr; }));
        // The screen is taken out of the window while both still exist; the window is then
        // destroyed before the harness that created the screen.
        screen->setParentItem(nullptr);
    }
    // The clock is shared beyond this test, so the fixed time is taken back before anything else
    // asks for it.
    setScheduleClock({});

    // The mirrored team job he holds, under Team Jobs.
    {
        brelt::test::QmlHarness qml;
        auto* screen =
            qobject_cast<QQuickItem*>(qml.create("JobsScreen", {{"state", QVariant::fromValue(&marek())}}));
        ASSERT_NE(screen, nullptr);
        brelt::test::ViewWindow view(screen, 1280, 900);
        QQuickItem* tab = nullptr;
        // The assignment inside the condition keeps the tab once it is found, for the click that
        // follows.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (tab = view.find(QStringLiteral("jobsTab-team"))) != nullptr; }));
        view.click(tab);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return view.find(QStringLiteral("jobsRow-job-assigned")) != nullptr; }));
        screen->setParentItem(nullptr);
    }
}

}  // namespace

namespace {

// Callers wait for pending saves first, so that they read the finished file. If it cannot be
// opened, the check fails and the result is empty.
QByteArray preferenceFileOf(PellivaneState& state) {
    QFile file(state.applicationData() + QStringLiteral("/Trusko/Pellivane/workspace_preferences.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return file.readAll();
}

}  // namespace

// A refresh whose replies are the ones the last round merged leaves the teams, the jobs and
// the schedule as they are (the very same shared lists), writes no file and announces
// nothing. A new message then reaches the team alone: the job list is still not copied.
TEST_F(TeamOnline, AnUnchangedRoundTouchesNothingAndANewMessageOnlyTheTeam) {
    const QString id = createTeam();
    // A job of her own gives Olivia a job list that is not empty, so that comparing its data
    // pointer later means something.
    JobItem own;
    own.id = QStringLiteral("job-own");
    own.title = QStringLiteral("Own check");
    own.origin = QStringLiteral("self");
    olivia().jobsState().operations().saveJob(own);
    // This first round takes in whatever is still new after the registration; only then can the
    // following replies equal the ones merged last.
    await(olivia().teamsState().syncTeamWorkspaces());
    ASSERT_TRUE(StateSeed::waitForSaves(olivia()));
    ASSERT_EQ(olivia().jobs().size(), 1);

    const QByteArray file = preferenceFileOf(olivia());
    // Qt's lists share their data until one is changed, so an equal data pointer shows that the
    // list was neither copied nor replaced. Comparing contents would not reveal a needless copy.
    // The pointers are only compared, not read through.
    const JobItem* jobs = olivia().jobs().constData();
    const TeamSpace* teams = olivia().teams().constData();
    QSignalSpy announced(&olivia(), &PellivaneState::areasChanged);
    for (int round = 0; round < 2; ++round) {
        await(shellServicesFor(olivia()).syncTeamWorkspaces());
        ASSERT_TRUE(StateSeed::waitForSaves(olivia()));
    }
    EXPECT_EQ(announced.count(), 0);
    EXPECT_EQ(preferenceFileOf(olivia()), file);
    EXPECT_EQ(olivia().jobs().constData(), jobs);
    EXPECT_EQ(olivia().teams().constData(), teams);
    EXPECT_TRUE(olivia().teamSyncErrors().isEmpty());

    // Posted directly to the service, so the state learns of the message from the next refresh and
    // not from a local write.
    boost::json::object message{{"workspaceId", id.toStdString()},
                                {"token", onlyTeam(olivia()).token->toStdString()},
                                {"authorName", "Olivia"},
                                {"authorEmail", TwoAccounts::kFirst.email.toStdString()},
                                {"body", "Doors on level 2 done"}};
    await(olivia().serviceClient().collaborationRequest(QStringLiteral("/api/team-messages"),
                                                        QStringLiteral("POST"), boost::json::value(message)));
    await(olivia().teamsState().syncTeamWorkspaces());
    ASSERT_TRUE(StateSeed::waitForSaves(olivia()));
    // Exactly one announcement is expected, and it names the teams area alone, so pages that show
    // jobs or the schedule have no reason to rebuild.
    ASSERT_EQ(announced.count(), 1);
    EXPECT_EQ(announced.first().first().value<Change::Areas>(), Change::Areas(Change::Teams));
    ASSERT_FALSE(onlyTeam(olivia()).messages.isEmpty());
    EXPECT_EQ(onlyTeam(olivia()).messages.last().body, QStringLiteral("Doors on level 2 done"));
    EXPECT_EQ(olivia().jobs().constData(), jobs);
    EXPECT_NE(preferenceFileOf(olivia()), file);
}

// A team longer than the service's pages: the service lets one person post as fast as the test
// can, so more than a page is written quickly.
class TeamPages : public TeamOnline {
protected:
    // The last option raises the limit on messages per minute well above the 1,101 posts that the
    // test sends one after another.
    TeamPages()
        : TeamOnline(brelt::test::ServiceProcess::Options{true, false, {"--messages-per-minute", "65535"}}) {}
};

TEST_F(TeamPages, AMemberSeesEveryMessageOfALongTeamOnceAndInOrder) {
    const QString id = createTeam();
    joinMarek(id);
    ASSERT_TRUE(refreshAlike());
    constexpr int kPosted = 1'100;
    // Each post is awaited before the next one starts, so the service receives them in the order
    // of their numbers, and the number in the body shows a gap or a wrong order.
    const auto post = [&](int n) {
        boost::json::object message{{"workspaceId", id.toStdString()},
                                    {"token", onlyTeam(olivia()).token->toStdString()},
                                    {"authorName", "Olivia"},
                                    {"authorEmail", TwoAccounts::kFirst.email.toStdString()},
                                    {"body", QStringLiteral("Door %1 checked").arg(n).toStdString()}};
        await(olivia().serviceClient().collaborationRequest(
            QStringLiteral("/api/team-messages"), QStringLiteral("POST"), boost::json::value(message)));
    };
    for (int n = 1; n <= kPosted; ++n) post(n);
    const auto bodies = [&] {
        QStringList out;
        for (const TeamMessage& m : onlyTeam(marek()).messages) out << m.body;
        return out;
    };
    // A single refresh has to fetch all the pages. The count must be exactly 1,100, so the join
    // itself may not have added a message.
    await(marek().teamsState().syncTeamWorkspaces());
    QStringList seen = bodies();
    ASSERT_EQ(seen.size(), kPosted);
    EXPECT_EQ(seen.first(), "Door 1 checked");
    EXPECT_EQ(seen.last(), QStringLiteral("Door %1 checked").arg(kPosted));

    // One more lands after the others; nothing is repeated or lost, and a round with nothing
    // new changes nothing.
    post(kPosted + 1);
    await(marek().teamsState().syncTeamWorkspaces());
    seen = bodies();
    ASSERT_EQ(seen.size(), kPosted + 1);
    EXPECT_EQ(seen.last(), QStringLiteral("Door %1 checked").arg(kPosted + 1));
    // A set drops duplicates, so 1,101 distinct bodies in a list of 1,101 means that none came
    // twice. With the count, this catches an overlap between pages.
    EXPECT_EQ(QSet<QString>(seen.begin(), seen.end()).size(), kPosted + 1);
    const TeamSpace* teams = marek().teams().constData();
    await(marek().teamsState().syncTeamWorkspaces());
    EXPECT_EQ(marek().teams().constData(), teams);
}

// The whole idle round of the 4-second refresh (inbox, team mirror, contacts) on a workspace
// where nothing is new announces no change and leaves the preference file as it is.
TEST_F(TeamOnline, AnIdleRefreshAnnouncesNothingAndWritesNothing) {
    createTeam();
    const ShellServices shell = shellServicesFor(olivia());
    // The callable is tested before it is called; an unset one fails the check here instead of
    // being invoked.
    ASSERT_TRUE(shell.refreshAllowed && shell.refreshAllowed());
    const auto round = [&] {
        await(shell.refreshInbox());
        await(shell.syncTeamWorkspaces());
        await(shell.syncContacts());
        EXPECT_TRUE(StateSeed::waitForSaves(olivia()));
    };
    // Two rounds run before anything is measured, so that what a new team brings with it is merged
    // and saved by then.
    round();
    round();
    const QByteArray file = preferenceFileOf(olivia());
    QSignalSpy announced(&olivia(), &PellivaneState::areasChanged);
    round();
    round();
    // The announced areas are gathered as numbers, so a failure tells which areas changed and not
    // only how many signals came.
    QStringList areas;
    for (const QList<QVariant>& args : announced)
        areas << QString::number(args.first().value<Change::Areas>());
    EXPECT_TRUE(areas.isEmpty()) << areas.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(preferenceFileOf(olivia()), file);
}
