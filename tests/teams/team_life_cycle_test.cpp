// The team life cycle, access updates and the mirror on a device without the service:
// local teams, the joins that codes allow or refuse, and deletion into the recovery vault.

#include <gtest/gtest.h>

#include "records/errors.h"
#include "state/app_state.h"
#include "state/storage_repository.h"
#include "support/coro.h"
#include "support/state_seed.h"
#include "support/test_helpers.h"
#include "team_fixtures.h"
#include "teams/team_codes.h"
#include "teams/team_access_state.h"
#include "teams/team_life_cycle.h"
#include "teams/teams_workbench_state.h"
#include "teams/team_life_cycle.h"

using namespace team_test;
using brelt::test::await;

namespace {

using brelt::test::failureOf;

class TeamLifeCycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        await(state.initialise());
        StateSeed::setProfile(state, QStringLiteral("Olivia"), QStringLiteral("owner@x.test"));
    }
    // Loads teams and personal jobs together, so leaving out the second argument empties the
    // personal list. A test may call it again to start over from a known state.
    void seed(QList<TeamSpace> teams, QList<JobItem> jobs = {}) {
        StateSeed::load(state, {{"teams", seedRecords(teams)}, {"jobs", seedRecords(jobs)}});
    }
    PellivaneState state;
};

// A team made without a service has no token. Inviting by address still works, as it adds a record
// on this device, but anything that would have to reach the other person is refused.
TEST_F(TeamLifeCycleTest, SignedOutTeamIsLocalAndInvitationsStayOnTheDevice) {
    // The name is trimmed, the returned id is that of the stored team, and the new team becomes
    // the selected one.
    const QString id =
        state.teamsState().createTeam(QStringLiteral("  Crew  "), QStringLiteral(" Night shift "));
    ASSERT_EQ(state.teams().size(), 1);
    const TeamSpace created = state.teams().first();
    EXPECT_EQ(created.id, id);
    EXPECT_EQ(created.name, QStringLiteral("Crew"));
    EXPECT_FALSE(created.token.has_value());
    EXPECT_EQ(created.members.first().role, QStringLiteral("Owner"));
    EXPECT_EQ(state.selectedTeam()->id, id);

    await(state.teamsState().inviteMember(id, QString(), QStringLiteral(" New@X.test "),
                                          QStringLiteral("member")));
    EXPECT_EQ(state.teams().first().members.last().email, QStringLiteral("new@x.test"));
    EXPECT_EQ(state.teams().first().members.last().name, QStringLiteral("New@X.test"));
    EXPECT_EQ(state.teams().first().members.last().status, QStringLiteral("Invited"));
    EXPECT_EQ(
        failureOf(state.teamsState().inviteMember(id, QStringLiteral("A"), QStringLiteral("a@x.test"),
                                                  QStringLiteral("member"), QStringLiteral("Hello"))),
        QStringLiteral("This team is local-only. Reconnect its shared workspace before sending a message or "
                       "links to another person."));
    EXPECT_EQ(
        failureOf(state.teamsState().inviteMember(id, {}, QStringLiteral("owner@x.test"),
                                                  QStringLiteral("member"))),
        QStringLiteral("This person is already on the team. Use Manage access to change their permissions."));
}

// Inviting an address that is listed but not active renews the existing entry. The flags chosen
// earlier survive, so a second invitation does not silently reset someone's rights.
TEST_F(TeamLifeCycleTest, ReinvitingAnInactiveMemberKeepsStatusAndFlags) {
    seed({team()});
    await(state.teamsState().inviteMember(QStringLiteral("team-1"), QStringLiteral("Again"),
                                          QStringLiteral("INVITED@x.test"), QStringLiteral("member")));
    const TeamSpace t = state.teams().first();
    EXPECT_EQ(std::count_if(t.members.cbegin(), t.members.cend(),
                            [](const TeamMember& m) { return m.email.toLower() == u"invited@x.test"; }),
              1);
    EXPECT_EQ(t.members.last().status, QStringLiteral("Invited"));
    EXPECT_EQ(t.members.last().permissions, flags({{TeamPermission::editDocuments, true}}));

    // An administrator may invite members but not administrators.
    StateSeed::setProfile(state, QStringLiteral("Admin"), QStringLiteral("admin@x.test"));
    EXPECT_EQ(failureOf(state.teamsState().inviteMember(
                  QStringLiteral("team-1"), {}, QStringLiteral("z@x.test"), QStringLiteral("Administrator"))),
              QStringLiteral("Only the owner can invite administrators. Choose Member."));
    StateSeed::setProfile(state, QStringLiteral("M"), QStringLiteral("member@x.test"));
    EXPECT_EQ(failureOf(state.teamsState().inviteMember(
                  QStringLiteral("team-1"), {}, QStringLiteral("z@x.test"), QStringLiteral("member"))),
              QStringLiteral("Only an owner or admin can invite people."));
}

// joinTeam returns nothing on success and a sentence on refusal. The refused codes run first and
// must leave the list as it was, so that the join that follows starts from one team.
TEST_F(TeamLifeCycleTest, JoinTeamReadsCodesAndRefusesBadOnes) {
    TeamSpace source = team(QStringLiteral("team-9"));
    seed({team()});
    // A code is the prefix QD1- followed by JSON in URL-safe Base64 without padding.
    const auto encode = [](const char* json) {
        return QStringLiteral("QD1-") + QString::fromLatin1(QByteArray(json).toBase64(
                                            QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    // The cases fail at successive stages: an unknown prefix, a body that does not decode, an
    // owner address without an @, and a team id already in the list. The last sentence uses the
    // stored name, Site Safety, and not the N in the code.
    struct {
        QString code;
        QString result;
    } cases[] = {
        {QStringLiteral("QDT1-abc"), QStringLiteral("That Brelt invitation code is not valid.")},
        {QStringLiteral("QD1-***"), QStringLiteral("That Brelt invitation code is damaged or incomplete.")},
        {encode(R"({"id":"t","name":"N","ownerEmail":"no-at-sign"})"),
         QStringLiteral("That invitation is missing its team details.")},
        {encode(R"({"id":"team-1","name":"N","ownerEmail":"o@x.test"})"),
         QStringLiteral("You already have access to Site Safety.")},
    };
    // value_or turns a successful join into an empty string, which matches none of the expected
    // sentences, so a wrongly accepted code fails here.
    for (const auto& c : cases) EXPECT_EQ(state.teamsState().joinTeam(c.code).value_or(QString()), c.result);
    EXPECT_EQ(state.teams().size(), 1);

    // A code without token or description: a local team with the default description.
    EXPECT_FALSE(state.teamsState().joinTeam(
        QStringLiteral("  qd1-") +
        encode(R"({"id":"t2","name":" Crew ","ownerEmail":"boss@x.test"})").mid(4)));
    // This code had leading spaces and a lower-case prefix: mid(4) cuts the four characters of
    // QD1- so that qd1- can take their place. It joined all the same, so neither spaces nor case
    // in the prefix matter.
    const TeamSpace joined = state.teams().last();
    EXPECT_EQ(joined.name, QStringLiteral("Crew"));
    EXPECT_EQ(joined.description, QStringLiteral("A shared Brelt workspace."));
    EXPECT_FALSE(joined.token.has_value());
    // The code carries the owner's address but no name, hence the placeholder. The person joining
    // is added last, with the address from the current profile.
    EXPECT_EQ(joined.members.first().name, QStringLiteral("Team owner"));
    EXPECT_EQ(joined.members.last().email, QStringLiteral("owner@x.test"));
    EXPECT_EQ(state.selectedTeamIndex(), 1);
}

// What a record's token means depends on who holds it. For the owner it is the owner token, which
// must stay private, so the member token is handed out. For someone who joined, it is the token
// they joined with and may be passed on.
TEST_F(TeamLifeCycleTest, InvitationCodesNeverCarryTheOwnerToken) {
    TeamSpace owned = team();
    owned.token = QStringLiteral("owner-token");
    owned.memberToken = QStringLiteral("member-token");
    EXPECT_EQ(TeamLifeCycle::invitationToken(owned, QStringLiteral("owner@x.test")),
              QStringLiteral("member-token"));
    TeamSpace joined = owned;
    joined.memberToken.reset();
    joined.token = QStringLiteral("joined-with");
    EXPECT_EQ(TeamLifeCycle::invitationToken(joined, QStringLiteral("admin@x.test")),
              QStringLiteral("joined-with"));
    // An owner's record without its member token has nothing it may hand out.
    TeamSpace ownerOnly = owned;
    ownerOnly.memberToken.reset();
    EXPECT_FALSE(TeamLifeCycle::invitationToken(ownerOnly, QStringLiteral("owner@x.test")).has_value());
    seed({ownerOnly});
    // The same rule seen from a caller: answering a request needs a token to hand over, so it
    // fails with an explanation where invitationToken has none.
    EXPECT_EQ(failureOf(state.teamsState().lifeCycle().answerTeamRequest(
                  boost::json::object{{"id", "r1"}, {"teamId", "team-1"}}, true)),
              QStringLiteral("This team has no invitation token yet. Refresh the team, then try again."));
}

// An index beyond the list selects the last team and a negative one the first: with two teams, 5
// becomes 1 and -2 becomes 0. With no teams the index stays 0 and selectedTeam() is empty, so
// callers must check it.
TEST_F(TeamLifeCycleTest, SelectionIsClamped) {
    EXPECT_FALSE(state.selectedTeam().has_value());
    state.selectTeam(3);
    EXPECT_EQ(state.selectedTeamIndex(), 0);
    seed({team(QStringLiteral("a")), team(QStringLiteral("b"))});
    state.selectTeam(5);
    EXPECT_EQ(state.selectedTeam()->id, QStringLiteral("b"));
    state.selectTeam(-2);
    EXPECT_EQ(state.selectedTeam()->id, QStringLiteral("a"));
}

// There are two ways to delete: deleteTeam() leaves the personal list alone, while the workbench's
// deleteTeamAndWait() clears the team's jobs from it as well. The first part also shows the team's
// jobs arriving in the recovery vault.
TEST_F(TeamLifeCycleTest, DeletingATeamKeepsItsJobsInTheVault) {
    TeamSpace t = team();
    JobItem a, b;
    a.id = QStringLiteral("ja");
    a.title = QStringLiteral("Ladder check");
    b.id = QStringLiteral("jb");
    b.title = QStringLiteral("Fire drill");
    t.jobs = {a, b};
    // Tied to the team by origin and teamId but not among the team's own jobs. It therefore shows
    // what each kind of deletion does to the personal list.
    JobItem personal;
    personal.id = QStringLiteral("mine");
    personal.origin = QStringLiteral("team");
    personal.teamId = QStringLiteral("team-1");
    seed({t}, {personal});

    // Somebody other than the owner deletes nothing.
    StateSeed::setProfile(state, QStringLiteral("Admin"), QStringLiteral("admin@x.test"));
    // The refusal is silent: nothing is thrown, and the unchanged list is the sign that the
    // administrator's request had no effect.
    await(state.teamsState().deleteTeam(QStringLiteral("team-1")));
    ASSERT_EQ(state.teams().size(), 1);

    StateSeed::setProfile(state, QStringLiteral("Olivia"), QStringLiteral("owner@x.test"));
    await(state.teamsState().deleteTeam(QStringLiteral("team-1")));
    EXPECT_TRUE(state.teams().isEmpty());
    EXPECT_EQ(state.jobs().size(), 1);  // the team's record goes; the personal list stays
    const QList<RecoveryEntry> kept = await(state.storage().recoveryRepository()->listAndPrune());
    QStringList labels;
    for (const RecoveryEntry& entry : kept) labels << entry.label;
    // Sorted so that the comparison does not depend on the order in which the vault returns its
    // entries. Each label is the title of a deleted job.
    labels.sort();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Fire drill"), QStringLiteral("Ladder check")}));

    // The Teams page's delete also drops the team's jobs and sessions from the lists.
    seed({team()}, {personal});
    await(state.teamsState().workbench().deleteTeamAndWait(state.teams().first()));
    EXPECT_TRUE(state.jobs().isEmpty());
}

// The call takes the flags and role the editor started from, then the new flags and role. The
// starting values are compared with the stored member, which is how an editor left open over
// someone else's change is noticed.
TEST_F(TeamLifeCycleTest, MemberAccessOnALocalTeam) {
    seed({team()});
    const TeamMember plain = state.teams().first().members[2];
    TeamAccessState& access = state.teamsState().access();
    // Nothing changed: no write.
    const int revision = state.teamChangeRevision();
    await(access.updateTeamMemberAccess(state.teams().first(), plain, {}, QStringLiteral("Member"), {},
                                        QStringLiteral("member")));
    // Old and new values match, "Member" and "member" being the same role, so the revision must
    // not move.
    EXPECT_EQ(state.teamChangeRevision(), revision);
    // A stale editor is refused.
    EXPECT_EQ(
        failureOf(access.updateTeamMemberAccess(state.teams().first(), plain, {}, QStringLiteral("admin"), {},
                                                QStringLiteral("member"))),
        QStringLiteral("This person’s access changed while you were editing. Cancel and reopen Manage access "
                       "to use the latest settings."));
    // Here the starting values are right, so the write goes through. The role given as
    // "Administrator" is stored as "Admin", the flags are stored as chosen, and the revision goes
    // up.
    const TeamPermissions chosen = flags({{TeamPermission::deleteDocuments, true}});
    await(access.updateTeamMemberAccess(state.teams().first(), plain, {}, QStringLiteral("member"), chosen,
                                        QStringLiteral("Administrator")));
    const TeamMember updated = state.teams().first().members[2];
    EXPECT_EQ(updated.role, QStringLiteral("Admin"));
    EXPECT_EQ(updated.permissions, chosen);
    EXPECT_GT(state.teamChangeRevision(), revision);
}

// The personal list keeps copies of the team jobs its user has claimed. Syncing drops the old
// copies and adds new ones from the teams, after the jobs that belong to no team.
TEST_F(TeamLifeCycleTest, LocalMirrorRebuildsClaimedTeamJobsAfterOtherJobs) {
    TeamSpace t = team();
    JobItem mine, theirs;
    mine.id = QStringLiteral("mine");
    mine.claimedByEmail = QStringLiteral("OWNER@x.test");
    theirs.id = QStringLiteral("theirs");
    theirs.claimedByEmail = QStringLiteral("member@x.test");
    t.jobs = {mine, theirs};
    // An earlier copy of the same job, placed first in the list. If it were not removed, "mine"
    // would appear twice, or ahead of "personal".
    JobItem stale = mine;
    stale.origin = QStringLiteral("team");
    stale.teamId = QStringLiteral("team-1");
    JobItem personal;
    personal.id = QStringLiteral("personal");
    seed({t}, {stale, personal});
    await(state.teamsState().syncTeamWorkspaces());
    QStringList ids;
    for (const JobItem& j : state.jobs()) ids << j.id;
    EXPECT_EQ(ids, (QStringList{QStringLiteral("personal"), QStringLiteral("mine")}));
}

}  // namespace
