// The online assistant's costs.
//
// RequestBody: the body of one question with a workspace of JOBS jobs (first argument,
// default 10,000), 200 templates and 20 teams, built as a turn builds it (the records copied
// on the UI thread, the JSON built and encoded on a worker), against a plain Boost.JSON
// serialise of the same records' stored form. Goals: ratio at most 3, ui_block_ms under 16.
//
// ForwardOverhead: a question through a local `brelt-service` to our test model server,
// against the same model server asked directly with the body the service sends it; p99 of
// 200 requests each. Goal: ratio at most 2.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUrl>

#include <boost/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "bench_jobs.h"
#include "bench_service.h"
#include "support/state_seed.h"
#include "support/test_model_server.h"

using brelt::bench::bestOf;
using brelt::test::await;
namespace json = boost::json;

namespace {

// Each benchmark does all its timing itself, then hands the finished figure to the library's loop,
// which only records it. BM_RequestBody works inside this process on seeded records, while
// BM_ForwardOverhead first needs a running model server and service and ends the process with
// status 1 if either fails to start. Both divide their cost by a floor measured in the same run,
// so the ratio depends less on the machine than the milliseconds do. main sets gJobs before the
// benchmarks run, because BM_RequestBody reads it while building its records.
int gJobs = 10'000;

// Four sections of six fields make 24 fields a form, alternating text (even f) and checkbox (odd
// f). The ids carry every index, so they stay distinct across forms, while section titles and
// field labels repeat.
JobTemplate benchTemplate(int i) {
    JobTemplate form;
    form.id = QStringLiteral("template-%1").arg(i);
    form.name = QStringLiteral("Site inspection form %1").arg(i);
    form.description = QStringLiteral("Walk-round checks of access, fire safety and welfare.");
    for (int s = 0; s < 4; ++s) {
        JobTemplateSection section;
        section.id = QStringLiteral("section-%1-%2").arg(i).arg(s);
        section.title = QStringLiteral("Section %1").arg(s + 1);
        for (int f = 0; f < 6; ++f) {
            JobTemplateField field;
            field.id = QStringLiteral("field-%1-%2-%3").arg(i).arg(s).arg(f);
            field.label = QStringLiteral("Check %1").arg(f + 1);
            field.type = f % 2 ? QStringLiteral("checkbox") : QStringLiteral("text");
            section.fields.append(field);
        }
        form.sections.append(section);
    }
    return form;
}

TeamSpace benchTeam(int i, const RecordTime& base) {
    TeamSpace team;
    team.id = QStringLiteral("team-%1").arg(i);
    team.name = QStringLiteral("Depot team %1").arg(i);
    team.ownerEmail = QStringLiteral("olivia@example.com");
    for (int m = 0; m < 12; ++m) {
        TeamMember member;
        member.id = QStringLiteral("member-%1-%2").arg(i).arg(m);
        member.name = QStringLiteral("Member %1").arg(m);
        member.email = QStringLiteral("member%1.%2@example.com").arg(i).arg(m);
        team.members.append(member);
    }
    for (int j = 0; j < 25; ++j) {
        // Each team takes its own block of job numbers: team 0 has 100000 to 100024, team 19 has
        // 101900 to 101924. They stay clear of the person's own jobs, numbered from 0, while gJobs
        // is at most 100,000.
        JobItem job = benchmarkJob(100000 + i * 100 + j, base);
        // benchmarkJob marks its job as the person's own, so the origin is replaced along with the
        // team's id and name.
        job.origin = QStringLiteral("team");
        job.teamId = team.id;
        job.teamName = team.name;
        team.jobs.append(job);
    }
    for (int k = 0; k < 60; ++k) {
        TeamMessage message;
        message.id = QStringLiteral("message-%1-%2").arg(i).arg(k);
        // The remainder matches the twelve member names above, so each member sends five of the 60
        // messages.
        message.sender = QStringLiteral("Member %1").arg(k % 12);
        message.body = QStringLiteral("Permit for bay %1 is on the board.").arg(k);
        message.sentAt = base;
        team.messages.append(message);
    }
    return team;
}

void BM_RequestBody(benchmark::State& bench) {
    PellivaneState state;
    const RecordTime base = RecordTime::fromUtc(2026, 1, 5, 8, 0);
    QList<JobItem> jobs;
    for (int i = 0; i < gJobs; ++i) jobs.append(benchmarkJob(i, base));
    QList<JobTemplate> templates;
    for (int i = 0; i < 200; ++i) templates.append(benchTemplate(i));
    QList<TeamSpace> teams;
    for (int i = 0; i < 20; ++i) teams.append(benchTeam(i, base));
    // The state is seeded from the same three lists that the floor serialises below, so both sides
    // cover the same records.
    StateSeed::load(
        state,
        {{"jobs", seedRecords(jobs)}, {"templates", seedRecords(templates)}, {"teams", seedRecords(teams)}});

    double uiMs = 0;
    const double buildMs = bestOf(5, [&] {
        QElapsedTimer ui;
        ui.start();
        auto builder = state.assistantState().assistantAppData();
        // The largest of the five copy times is kept, whereas bestOf keeps the smallest total. The
        // timer stops before builder() runs, so ui_block_ms covers the copy alone, and build_ms
        // covers copy, build and encoding.
        uiMs = std::max(uiMs, double(ui.nsecsElapsed()) / 1e6);
        const json::object body = PellivaneRemoteAiGateway::requestBody(
            builder(), {}, json::array{}, "olivia@example.com", "auto", "QDU-X", "t");
        benchmark::DoNotOptimize(json::serialize(body));
    });
    const double floorMs = bestOf(5, [&] {
        json::object plain;
        plain["jobs"] = json_write::recordList(jobs);
        plain["templates"] = json_write::recordList(templates);
        plain["teams"] = json_write::recordList(teams);
        benchmark::DoNotOptimize(json::serialize(plain));
    });
    for (auto _ : bench) bench.SetIterationTime(buildMs / 1000);
    bench.counters["build_ms"] = buildMs;
    bench.counters["plain_ms"] = floorMs;
    bench.counters["ratio"] = buildMs / floorMs;
    bench.counters["ui_block_ms"] = uiMs;
}

// Takes a copy because it sorts, and needs at least one sample, as size() - 1 would wrap on none.
// For 200 samples the index is 199 * 0.99 = 197.01, cut to 197, so the two slowest are left out.
double p99(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[std::size_t(double(samples.size() - 1) * 0.99)];
}

void BM_ForwardOverhead(benchmark::State& bench) {
    brelt::test::TestModelServer model;
    // The model server starts first because its address goes into the service's options.
    if (!model.start()) std::exit(1);
    model.replyWith(brelt::test::TestModelServer::completion("Two jobs are due this week."));
    brelt::test::TwoAccounts people(
        brelt::test::ServiceProcess::Options{true,
                                             false,
                                             {"--assistant-url", model.baseUrl(), "--assistant-model",
                                              "bench-model", "--assistant-per-minute", "1000"}});
    brelt::bench::startOrExit(people);
    PellivaneState& state = people.first();
    await(state.assistantState().sendAssistant("hello"));  // registers the personal code

    const json::object question{
        {"email", state.profile().email.toStdString()},
        {"code", state.personalCode().toStdString()},
        {"token", state.personalCodeToken().toStdString()},
        {"conversation", json::array{json::object{{"role", "user"}, {"content", "What is due this week?"}}}},
        {"appData", json::object{{"jobs", json::array{}}}},
        {"modelPreference", "auto"}};
    const std::string viaService = json::serialize(question);
    httplib::Client service(people.service().baseUrl().toStdString());
    service.set_keep_alive(true);
    // This untimed request opens the kept-alive connection, proves that the service answers with
    // 200, and leaves its forwarded body as the model server's latest request, which the next step
    // reads.
    if (auto first = service.Post("/api/assistant", viaService, "application/json");
        !first || first->status != 200)
        std::exit(1);
    const std::string direct = json::serialize(model.requests().back());
    httplib::Client upstream(
        QStringLiteral("http://127.0.0.1:%1").arg(QUrl(model.baseUrl()).port()).toStdString());
    // The direct side has no warm-up, but one slow connecting request falls among the two samples
    // p99 leaves out.
    upstream.set_keep_alive(true);

    const auto timed = [](const std::function<void()>& call) {
        std::vector<double> samples;
        for (int i = 0; i < 200; ++i) {
            QElapsedTimer timer;
            timer.start();
            call();
            samples.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        return p99(samples);
    };
    // The service's time includes the model server's own, so a ratio of 1.5 means forwarding adds
    // half of the direct time.
    const double serviceP99 = timed(
        [&] { benchmark::DoNotOptimize(service.Post("/api/assistant", viaService, "application/json")); });
    const double directP99 = timed(
        [&] { benchmark::DoNotOptimize(upstream.Post("/v1/chat/completions", direct, "application/json")); });
    for (auto _ : bench) bench.SetIterationTime(serviceP99 / 1000);
    bench.counters["service_p99_ms"] = serviceP99;
    bench.counters["direct_p99_ms"] = directP99;
    bench.counters["ratio"] = serviceP99 / directP99;
}

}  // namespace

// One iteration is enough, since repeating the loop would only record the same figure again.
BENCHMARK(BM_RequestBody)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ForwardOverhead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Text or 0 becomes one job. An argument starting with a dash is left to the library, and a
    // count placed after it is not read.
    if (argc > 1 && argv[1][0] != '-') gJobs = std::max(1, std::atoi(argv[1]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
