// The Jobs page's refresh against a real `brelt-service`, with the state's own syncs: a team
// job assigned elsewhere fills Team Jobs, a stopped service reads as offline, and a signed-out
// account shows its own sentence.

#include <gtest/gtest.h>

#include <QTest>

#include "jobs/jobs_screen_state.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/two_accounts.h"
#include "teams/team_life_cycle.h"

using brelt::test::await;
using brelt::test::TwoAccounts;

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

TEST(JobsRefreshOnline, TheRefreshFillsTeamJobsThenReadsOfflineOrSignedOut) {
    TwoAccounts people;
    ASSERT_TRUE(people.start()) << people.error().toStdString();
    PellivaneState& olivia = people.first();
    PellivaneState& marek = people.second();

    const QString id =
        olivia.teamsState().createTeam(QStringLiteral("Site Safety"), QStringLiteral("Inspections"));
    ASSERT_TRUE(settled(olivia));
    await(olivia.teamsState().inviteMember(id, QStringLiteral("Marek"), TwoAccounts::kSecond.email,
                                           QStringLiteral("member")));
    const QString code = olivia.teamsState().lifeCycle().privateTeamInvitationCode(olivia.teams().first());
    ASSERT_FALSE(marek.teamsState().joinTeam(code).has_value());
    ASSERT_TRUE(settled(marek));
    await(olivia.teamsState().syncTeamWorkspaces());  // Marek is an active member now
    JobItem assigned;
    assigned.id = QStringLiteral("job-assigned");
    assigned.title = QStringLiteral("Ladder check");
    assigned.status = QStringLiteral("ready");
    assigned.origin = QStringLiteral("team");
    assigned.assigneeEmails = {TwoAccounts::kSecond.email};
    await(olivia.teamsState().saveTeamJobAndWait(id, assigned));

    JobsScreenState page;
    page.setState(&marek);
    EXPECT_EQ(page.tabCount(QStringLiteral("team")), 0);
    await(page.refresh());
    EXPECT_EQ(page.refreshError().toStdString(), "");
    EXPECT_TRUE(page.statusLine().contains(QStringLiteral("refreshed"))) << page.statusLine().toStdString();
    EXPECT_EQ(page.tabCount(QStringLiteral("team")), 1);
    page.selectTab(QStringLiteral("team"));
    EXPECT_EQ(page.listedIds(), QStringList{QStringLiteral("job-assigned")});

    // Signed out, the page says so in the guard's own words.
    JobsScreenState ownersPage;
    ownersPage.setState(&olivia);
    await(olivia.account().signOut());
    await(ownersPage.refresh());
    EXPECT_EQ(ownersPage.statusLine(),
              "Sign in and finish any workspace reset before connecting · changes stay saved on this device");

    // With the service gone, the refresh is offline and the jobs stay.
    people.service().stop();
    await(page.refresh());
    EXPECT_EQ(page.statusLine(), "Offline · changes stay saved on this device");
    EXPECT_EQ(page.tabCount(QStringLiteral("team")), 1);
}

}  // namespace
