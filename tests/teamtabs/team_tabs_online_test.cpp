// Two people on one real `brelt-service` work a team's jobs, documents and schedule as the
// team tabs drive them.

#include "records/errors.h"
#include "records/json_read.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/two_accounts.h"
#include "teams/team_life_cycle.h"
#include "teams/team_mirror.h"
#include "teams/teams_state.h"

#include <QTest>

#include <gtest/gtest.h>

using brelt::test::await;
using brelt::test::TwoAccounts;

namespace {

bool settled(PellivaneState& state) {
    return QTest::qWaitFor(
        [&] {
            return state.teamsState().backgroundTeamWork() == 0 && state.teamWritesInFlight() == 0 &&
                   !state.teamsState().teamSyncRunning();
        },
        15000);
}

const TeamSpace& onlyTeam(PellivaneState& state) { return state.teams().first(); }

const JobItem* jobOf(PellivaneState& state, const QString& id) {
    for (const JobItem& job : onlyTeam(state).jobs)
        if (job.id == id) return &job;
    return nullptr;
}

class TeamTabsOnline : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(people.start()) << people.error().toStdString(); }

    QString createTeamWithMarek() {
        const QString id = olivia().createTeam(QStringLiteral("Site Safety"), QStringLiteral("Inspections"));
        EXPECT_TRUE(settled(olivia()));
        await(olivia().inviteMember(id, QStringLiteral("Marek"), TwoAccounts::kSecond.email,
                                    QStringLiteral("member")));
        const QString code = olivia().teamsState().lifeCycle().privateTeamInvitationCode(onlyTeam(olivia()));
        EXPECT_FALSE(marek().joinTeam(code).has_value());
        EXPECT_TRUE(settled(marek()));
        refresh();
        return id;
    }
    void refresh() {
        EXPECT_TRUE(settled(olivia()));
        EXPECT_TRUE(settled(marek()));
        await(olivia().syncTeamWorkspaces());
        await(marek().syncTeamWorkspaces());
    }

    PellivaneState& olivia() { return people.first(); }
    PellivaneState& marek() { return people.second(); }
    TwoAccounts people;
};

}  // namespace

TEST_F(TeamTabsOnline, AClaimantCannotApproveTheirOwnWorkWithoutAReview) {
    const QString teamId = createTeamWithMarek();
    JobItem job;
    job.id = QStringLiteral("team-job-1");
    job.title = QStringLiteral("Check the fire doors");
    job.status = QStringLiteral("ready");
    job.origin = QStringLiteral("team");
    job.teamId = teamId;
    await(olivia().saveTeamJobAndWait(teamId, job));
    refresh();
    ASSERT_NE(jobOf(marek(), job.id), nullptr);
    await(marek().claimTeamJobAndWait(teamId, *jobOf(marek(), job.id)));

    // Marek did not create the job: a raw write of it as completed and approved, without the
    // review flag, is refused and nothing is stored approved.
    JobItem forged = *jobOf(marek(), job.id);
    forged.status = QStringLiteral("archived");
    forged.approvalStatus = QStringLiteral("approved");
    forged.approvedByEmail = TwoAccounts::kSecond.email;
    const TeamSpace& team = onlyTeam(marek());
    boost::json::object body;
    body["workspaceId"] = json_write::text(team.id);
    body["token"] = json_write::text(*team.token);
    body["actorEmail"] = json_write::text(TwoAccounts::kSecond.email);
    body["actorToken"] = json_write::text(marek().personalCodeToken());
    body["job"] = forged.toJson();
    QString refusal;
    try {
        await(marek().serviceClient().collaborationRequest(
            QStringLiteral("/api/team-jobs"), QStringLiteral("POST"), boost::json::value(std::move(body))));
    } catch (const BreltError& e) {
        refusal = e.message();
    }
    EXPECT_FALSE(refusal.isEmpty());
    refresh();
    ASSERT_NE(jobOf(olivia(), job.id), nullptr);
    EXPECT_NE(jobOf(olivia(), job.id)->approvalStatus, "approved");
    EXPECT_NE(jobOf(olivia(), job.id)->status, "archived");
}
