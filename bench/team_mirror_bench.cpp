// The team mirror's own work, against a local `brelt-service`.
//
// TEAMS teams (first argument, default 50), each with 200 messages, 50 jobs, 20 members and
// 100 schedule entries, are written to the service; their seven replies are read once. The
// benchmark then times what the mirror does besides the HTTP reads (decoding each reply as the
// transport does, rebuilding the teams, merging the lists and installing them; no write to
// disk) against a plain Boost.JSON parse of the same reply bytes, best of five runs each, and
// prints the ratio (goal: at most 3). It also times one whole mirror run with the reads.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <boost/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_service.h"
#include "records/json_read.h"
#include "service/collaboration_protocol.h"
#include "teams/team_life_cycle.h"
#include "teams/team_mirror.h"

using brelt::bench::bestOf;
using brelt::bench::post;
using brelt::test::await;

namespace {

// Fills a local service once, then times two things: the mirror's in-memory work on reply bytes
// read beforehand, and a full sync that goes back to the service. main sets the team count, the
// first benchmark to run builds the shared fixture through fill, and both then use the same owner
// state. What one run installs in that state is still there for the next, so the second benchmark
// puts the held teams back before it measures.
int gTeams = 50;
constexpr int kMessages = 200, kJobs = 50, kMembers = 20, kSessions = 100;

// Every post is created before the first is awaited. A QCoro task starts running when it is
// created, so up to 369 requests for one team (19 + 50 + 200 + 100) can overlap. The team must
// already hold a token, since base dereferences it.
QCoro::Task<void> fill(PellivaneState& state, TeamSpace team) {
    const auto base = [&] {
        boost::json::object o;
        o["workspaceId"] = json_write::text(team.id);
        o["token"] = json_write::text(*team.token);
        return o;
    };
    const std::string actor = state.profile().email.toStdString();
    const std::string actorToken = state.personalCodeToken().toStdString();
    std::vector<QCoro::Task<void>> pending;
    // Starts at 1, so 19 members are posted and the team's creator takes the twentieth place.
    for (int i = 1; i < kMembers; ++i) {
        boost::json::object o = base();
        o["name"] = "Member " + std::to_string(i);
        o["email"] = "member" + std::to_string(i) + "@bench.example";
        o["role"] = "member";
        o["actorEmail"] = actor;
        o["actorToken"] = actorToken;
        o["invitationCode"] =
            json_write::text(state.teamsState().lifeCycle().privateTeamInvitationCode(team));
        pending.push_back(post(state, QStringLiteral("/api/team-members"), o));
    }
    for (int i = 0; i < kJobs; ++i) {
        JobItem job;
        job.id = team.id + QStringLiteral("-job-") + QString::number(i);
        job.title = QStringLiteral("Inspection of scaffold bay ") + QString::number(i);
        job.description = QStringLiteral("Check ties, boards, guard rails and the tag before the shift.");
        job.status = QStringLiteral("ready");
        job.origin = QStringLiteral("team");
        job.createdByEmail = state.profile().email;
        job.createdAt = RecordTime::now();
        boost::json::object o = base();
        o["actorEmail"] = actor;
        o["actorToken"] = actorToken;
        o["job"] = job.toJson();
        pending.push_back(post(state, QStringLiteral("/api/team-jobs"), o));
    }
    for (int i = 0; i < kMessages; ++i) {
        boost::json::object o = base();
        o["authorName"] = "Olivia Hart";
        o["authorEmail"] = actor;
        o["body"] = "Reminder " + std::to_string(i) + ": harnesses are inspected before anyone goes up.";
        pending.push_back(post(state, QStringLiteral("/api/team-messages"), o));
    }
    for (int i = 0; i < kSessions; ++i) {
        ScheduleBlock entry;
        entry.id = team.id + QStringLiteral("-session-") + QString::number(i);
        entry.title = QStringLiteral("Toolbox talk ") + QString::number(i);
        // The day stays within 1 to 28 and the start within 480 to 900. Entry 30 falls on 3 March
        // (30 % 28 = 2) at 840 (30 % 8 = 6). Date and start repeat together after 56 entries; id
        // and title still differ.
        entry.date = RecordTime::fromLocal(2026, 3, 1 + i % 28);
        entry.startMinutes = 480 + (i % 8) * 60;
        entry.durationMinutes = 45;
        entry.visibility = QStringLiteral("team");
        entry.teamId = team.id;
        entry.teamName = team.name;
        boost::json::object o = base();
        o["actorEmail"] = actor;
        o["actorToken"] = actorToken;
        o["session"] = entry.toJson();
        pending.push_back(post(state, QStringLiteral("/api/team-schedule"), o));
    }
    for (auto& task : pending) co_await task;
}

// held and bodies run in parallel: bodies[t] was read for held[t], so both must keep the same
// order and length.
struct Fixture {
    brelt::test::TwoAccounts people;
    brelt::bench::ReplyBodies<7> bodies;  // per team, the seven replies' bytes
    QList<TeamSpace> held;
    bool ready = false;
};

// Built on the first call and kept in a function-local static, so either benchmark can run alone
// and the setup stays outside the timed parts. Later calls return at once through ready.
Fixture& fixture() {
    static Fixture f;
    if (f.ready) return f;
    brelt::bench::startOrExit(f.people);
    PellivaneState& owner = f.people.first();
    for (int t = 0; t < gTeams; ++t)
        owner.teamsState().createTeam(QStringLiteral("Crew ") + QString::number(t),
                                      QStringLiteral("Bench team"));
    while (owner.teamWritesInFlight() > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    for (const TeamSpace& team : owner.teams()) await(fill(owner, team));
    f.held = owner.teams();
    // The position here is also the slot in TeamReplies, because the benchmark decodes reply i of
    // a team into replies[i]. A new order here would hand readTeamReplies the wrong reply in a
    // slot.
    static const std::array<const char*, 7> paths = {
        "/api/team-members",  "/api/team-messages", "/api/team-jobs",      "/api/team-files",
        "/api/team-schedule", "/api/team-channels", "/api/team-workspaces"};
    for (const TeamSpace& team : f.held) f.bodies.push_back(brelt::bench::readReplies(owner, team, paths));
    f.ready = true;
    return f;
}

void BM_MirrorWorkAgainstPlainParse(benchmark::State& bench) {
    Fixture& f = fixture();
    PellivaneState& owner = f.people.first();
    const std::size_t bytes = brelt::bench::replyBytes(f.bodies);
    double floorMs = 0, workMs = 0;
    for (auto _ : bench) {
        floorMs = brelt::bench::plainParseMs(f.bodies);
        // Each run starts from the lists the run before it installed, so from the second run on
        // mergeMirror meets a state that already holds its results.
        workMs = bestOf(5, [&] {
            QList<TeamSpace> rebuilt;
            QList<QPair<QString, QList<ScheduleBlock>>> recorded;
            for (qsizetype t = 0; t < f.held.size(); ++t) {
                TeamMirror::TeamReplies replies;
                for (int i = 0; i < 7; ++i)
                    replies[i] = decodeCollaborationResponse(QString::fromUtf8(f.bodies[t][i]), 200);
                TeamMirror::TeamRefresh refreshed = TeamMirror::readTeamReplies(f.held[t], replies);
                recorded.append({f.held[t].id, std::move(refreshed.sessions)});
                rebuilt.append(std::move(refreshed.team));
            }
            // mergeMirror works on these local lists, and they are moved into the state only
            // afterwards. rebuilt must also stay whole until the merge has read it.
            QList<ScheduleBlock> sessions = owner.sessions();
            QList<JobItem> jobs = owner.jobs();
            TeamMirror::mergeMirror(rebuilt, recorded, owner.profile().email, sessions, jobs);
            owner.scheduleState().setSessions(std::move(sessions));
            owner.jobsState().setJobs(std::move(jobs));
            owner.teamsState().setTeams(std::move(rebuilt));
        });
        // Google Benchmark takes seconds here, so 45 ms is passed on as 0.045.
        bench.SetIterationTime(workMs / 1000);
    }
    const double ratio = workMs / floorMs;
    bench.counters["teams"] = double(f.held.size());
    bench.counters["reply_MB"] = double(bytes) / 1e6;
    bench.counters["plain_parse_ms"] = floorMs;
    bench.counters["mirror_work_ms"] = workMs;
    bench.counters["ratio"] = ratio;
    std::printf("mirror work %.1f ms vs plain parse %.1f ms of %.1f MB: ratio %.2f (goal <= 3)\n", workMs,
                floorMs, double(bytes) / 1e6, ratio);
}

void BM_WholeMirrorRun(benchmark::State& bench) {
    Fixture& f = fixture();
    PellivaneState& owner = f.people.first();
    // Puts the filled teams back, since the other benchmark may have installed rebuilt ones. This
    // happens once: the second and third iterations sync from what the previous one left.
    owner.teamsState().setTeams(f.held);
    for (auto _ : bench) {
        QElapsedTimer timer;
        timer.start();
        await(owner.teamsState().syncTeamWorkspaces());
        bench.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    // Read after the last iteration. A value above zero means the sync reported errors, so the
    // times may not stand for a full run.
    bench.counters["sync_errors"] = double(owner.teamSyncErrors().size());
}

}  // namespace

// One iteration is enough, because the body repeats each measurement itself. Manual time reports
// the value given to SetIterationTime, not the length of the loop, which also contains the plain
// parse.
BENCHMARK(BM_MirrorWorkAgainstPlainParse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WholeMirrorRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Must come before the benchmarks run, as fixture reads the count only while it is being
    // built. Text that is not a number gives 0 from atoi and becomes 1; an argument with a leading
    // dash is left to the benchmark library.
    if (argc > 1 && argv[1][0] != '-') gTeams = std::max(1, std::atoi(argv[1]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
