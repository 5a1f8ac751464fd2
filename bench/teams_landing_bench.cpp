// The Teams landing's rebuild when the central state announces a change of the teams.
//
// TEAMS teams (first argument, default 50), each with 1,000 jobs and 200 messages (half of
// them read), are seeded; the page's state follows the central state. One run announces a
// change of the teams and lets the page select its cards and rail again. The floor is one
// plain linear pass over the same jobs and messages (reading the fields the rail reads).
// Best of seven runs each; the ratio's goal is at most 3.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "state/app_state.h"
#include "support/coro.h"
#include "support/state_seed.h"
#include "teams/team_access_state.h"
#include "teams/teams_screen_state.h"

using brelt::test::await;

namespace {

constexpr int kJobs = 1000, kMessages = 200;

QList<TeamSpace> makeTeams(int count, QStringList& read) {
    QList<TeamSpace> teams;
    const RecordTime now = RecordTime::now();
    for (int t = 0; t < count; ++t) {
        TeamSpace team;
        team.id = QStringLiteral("team-%1").arg(t);
        team.name = QStringLiteral("Team %1").arg(t);
        team.description = QStringLiteral("Shared inspections of site %1").arg(t);
        team.ownerEmail = t % 2 ? QStringLiteral("me@bench.example") : QStringLiteral("boss@bench.example");
        for (int m = 0; m < 20; ++m) {
            TeamMember member;
            member.id = QStringLiteral("m%1").arg(m);
            member.name = QStringLiteral("Member %1").arg(m);
            member.email =
                m == 0 ? QStringLiteral("me@bench.example") : QStringLiteral("m%1@bench.example").arg(m);
            member.status = m % 7 == 0 ? QStringLiteral("Invited") : QStringLiteral("Active");
            team.members << member;
        }
        for (int j = 0; j < kJobs; ++j) {
            JobItem job;
            job.id = team.id + QStringLiteral("-job-%1").arg(j);
            job.title = QStringLiteral("Scaffold bay %1").arg(j);
            job.status = j % 5 == 0 ? QStringLiteral("archived") : QStringLiteral("ready");
            job.origin = QStringLiteral("team");
            if (j % 3) job.claimedByEmail = QStringLiteral("m1@bench.example");
            job.dueDate = now + std::chrono::hours(24 * (j % 20) - 48);
            if (j % 11 == 0) job.approvalStatus = QStringLiteral("pending");
            team.jobs << job;
        }
        for (int i = 0; i < kMessages; ++i) {
            TeamMessage message;
            message.id = QStringLiteral("msg-%1").arg(i);
            message.senderEmail =
                i % 4 ? QStringLiteral("m2@bench.example") : QStringLiteral("Me@bench.example");
            message.body = QStringLiteral("Message %1").arg(i);
            team.messages << message;
            if (i % 2) read << QStringLiteral("team-message:") + team.id + QLatin1Char(':') + message.id;
        }
        teams << team;
    }
    return teams;
}

// A plain pass over every job and message, reading what the rail reads.
qint64 floorPass(const QList<TeamSpace>& teams, const QString& me) {
    qint64 sum = 0;
    for (const TeamSpace& team : teams) {
        for (const JobItem& job : team.jobs) {
            sum += job.status.size() + job.approvalStatus.size();
            if (job.claimedByEmail) ++sum;
            if (job.dueDate) sum += job.dueDate->microsecondsSinceEpoch() & 1;
        }
        for (const TeamMessage& message : team.messages)
            sum += message.id.size() + (message.senderEmail == me);
    }
    return sum;
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("APPDATA", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;

    PellivaneState state;
    await(state.initialise());
    StateSeed::setProfile(state, QStringLiteral("Me"), QStringLiteral("me@bench.example"));
    QStringList read;
    const QList<TeamSpace> teams = makeTeams(count, read);
    StateSeed::load(state, {{"teams", seedRecords(teams)}, {"readNotificationIds", seedTexts(read)}});
    TeamsScreenState screen;
    screen.setState(&state);

    volatile qint64 sink = 0;
    qint64 best = -1, bestFloor = -1;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        // A change of the teams: the page selects its cards and rail again.
        state.teamsState().access().notifyTeamChange();
        const qint64 rebuild = timer.nsecsElapsed();
        timer.restart();
        sink = sink + floorPass(state.teams(), QStringLiteral("me@bench.example"));
        const qint64 floor = timer.nsecsElapsed();
        best = best < 0 ? rebuild : std::min(best, rebuild);
        bestFloor = bestFloor < 0 ? floor : std::min(bestFloor, floor);
    }
    const QVariantMap rail = screen.rail();
    std::printf("teams %d, jobs %d, messages %d\n", count, count * kJobs, count * kMessages);
    std::printf("rail rows %lld, cards %d\n", static_cast<long long>(rail.value("rows").toList().size()),
                screen.landingCards()->count());
    std::printf("landing rebuild  %10.3f ms\n", best / 1e6);
    std::printf("plain pass floor %10.3f ms\n", bestFloor / 1e6);
    std::printf("ratio %.2f (goal: at most 3)\n", bestFloor > 0 ? double(best) / double(bestFloor) : 0.0);
    return 0;
}
