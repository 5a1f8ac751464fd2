// Reading and writing a large workspace through the records, against a plain parse and
// serialisation of the same JSON text.

#include <benchmark/benchmark.h>

#include "records/json_read.h"
#include "records/models.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <string>

namespace {

// setBytes also reports this number as the "jobs" counter. It scales the text that all four
// benchmarks read, so figures taken with different values can't be compared.
constexpr int kJobs = 10'000;
// Job n takes template n % 20, so each template is copied as a snapshot into 500 jobs: jobs 0, 20,
// 40 and so on carry template-0.
constexpr int kTemplates = 20;

// The shape depends on n alone. Field 0 is a required checkbox with a follow-up, field 1 optional
// text, field 2 required text and field 3 an optional checkbox with a follow-up.
JobTemplateField benchField(int n) {
    JobTemplateField field{.id = QStringLiteral("field-%1").arg(n),
                           .label = QStringLiteral("Question number %1 about the site").arg(n),
                           .type = n % 3 == 0 ? QStringLiteral("checkbox") : QStringLiteral("text"),
                           .required = n % 2 == 0};
    if (n % 3 == 0)
        field.followUps = {{QStringLiteral("Yes"),
                            {JobTemplateField{.id = QStringLiteral("field-%1-yes").arg(n),
                                              .label = QStringLiteral("Why?")}}}};
    return field;
}

// Three sections of four fields give twelve fields. Numbers 0, 3, 6 and 9 add a nested follow-up,
// so one template holds sixteen field records, and so does the snapshot inside each job.
JobTemplate benchTemplate(int n) {
    JobTemplate t{.id = QStringLiteral("template-%1").arg(n),
                  .name = QStringLiteral("Site inspection %1").arg(n),
                  .description = QStringLiteral("Weekly walk-round of the site and its equipment"),
                  .category = QStringLiteral("Safety"),
                  .attachmentIds = {QStringLiteral("library-file-%1").arg(n)},
                  .updatedAt = RecordTime::fromUtc(2024, 3, 1 + n % 28, 10, 0, 0, n)};
    for (int s = 0; s < 3; ++s) {
        JobTemplateSection section{.id = QStringLiteral("section-%1-%2").arg(n).arg(s),
                                   .title = QStringLiteral("Area %1").arg(s)};
        for (int f = 0; f < 4; ++f) section.fields.append(benchField(s * 4 + f));
        t.sections.append(section);
    }
    return t;
}

// The text comes from the records' own toJson, so decode() reads back the shape that encode()
// writes. It is costly to build and belongs outside the timed loops, which is why it is reached
// through text().
std::string workspaceText() {
    boost::json::array templates;
    for (int t = 0; t < kTemplates; ++t) templates.emplace_back(benchTemplate(t).toJson());
    boost::json::array jobs;
    const RecordTime base = RecordTime::fromLocal(2024, 5, 1, 9, 0);
    for (int n = 0; n < kJobs; ++n) {
        const JobTemplate snapshot = benchTemplate(n % kTemplates);
        // The moduli mix present and absent optional values: job 0 is archived, priced and a
        // team's, while job 1 is active with neither price nor team. updatedAt is turned to UTC
        // while the other times stay as built from local time.
        JobItem job{
            .id = QStringLiteral("job-%1").arg(1714550400000000LL + n),
            .title = QStringLiteral("Inspect ladders on floor %1").arg(n % 40),
            .description = QStringLiteral("Check every ladder, its feet and its labels; note any damage."),
            .status = n % 3 == 0 ? QStringLiteral("archived") : QStringLiteral("active"),
            .dueDate = base + std::chrono::hours(n),
            .origin = n % 5 == 0 ? QStringLiteral("team") : QStringLiteral("self"),
            .price = n % 4 == 0 ? std::optional<double>(125.5) : std::nullopt,
            .templateIds = {snapshot.id},
            .templateSnapshots = {snapshot},
            .documentBody = QStringLiteral("Working notes for job %1.").arg(n),
            .teamId = n % 5 == 0 ? std::optional<QString>(QStringLiteral("team-1")) : std::nullopt,
            .createdAt = base + std::chrono::minutes(n),
            .updatedAt = (base + std::chrono::minutes(n) + std::chrono::microseconds(n)).toUtc()};
        boost::json::object values;
        for (int f = 0; f < 5; ++f)
            values[QStringLiteral("%1::section-0::field-%2").arg(snapshot.id).arg(f).toStdString()] =
                f % 3 == 0 ? boost::json::value(true) : boost::json::value("Checked and fine");
        job.values = values;
        // Three entries a job make 30,000 in the workspace. Their times step by n * 10 + a
        // seconds, so job 7 has entries at 70, 71 and 72 seconds after the base.
        for (int a = 0; a < 3; ++a)
            job.auditTrail.append(JobAuditEntry{.id = QStringLiteral("audit-%1-%2").arg(n).arg(a),
                                                .action = QStringLiteral("completed"),
                                                .actorName = QStringLiteral("Ann Lee"),
                                                .actorEmail = QStringLiteral("ann@example.com"),
                                                .details = QStringLiteral("Step %1 done").arg(a),
                                                .createdAt = base + std::chrono::seconds(n * 10 + a)});
        jobs.emplace_back(job.toJson());
    }
    boost::json::object workspace;
    workspace["templates"] = std::move(templates);
    workspace["jobs"] = std::move(jobs);
    return boost::json::serialize(workspace);
}

// The static is built on the first call and returned by reference from then on. main() makes that
// first call; otherwise the first benchmark to run would carry the building in its time.
const std::string& text() {
    static const std::string workspace = workspaceText();
    return workspace;
}

struct Workspace {
    QList<JobTemplate> templates;
    QList<JobItem> jobs;
};

// Parses the whole text into a JSON tree first, then makes records from it. The time therefore
// contains the plain parse, and what it takes beyond that is the records' share. at() throws when
// a key is absent.
Workspace decode(const std::string& json) {
    const boost::json::value parsed = boost::json::parse(json);
    const boost::json::object& o = parsed.as_object();
    Workspace workspace;
    for (const auto& t : o.at("templates").as_array()) workspace.templates.append(JobTemplate::fromJson(t));
    const auto& jobs = o.at("jobs").as_array();
    workspace.jobs.reserve(static_cast<qsizetype>(jobs.size()));
    for (const auto& j : jobs) workspace.jobs.append(JobItem::fromJson(j));
    return workspace;
}

std::string encode(const Workspace& workspace) {
    boost::json::object o;
    o["templates"] = json_write::recordList(workspace.templates);
    o["jobs"] = json_write::recordList(workspace.jobs);
    return boost::json::serialize(o);
}

void setBytes(benchmark::State& state) {
    // Needs the finished iteration count, so it is called after the loop. The text is counted once
    // per iteration, even where the loop both reads and writes it.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text().size()));
    state.counters["jobs"] = kJobs;
}

void BM_PlainParseAndSerialize(benchmark::State& state) {
    for (auto _ : state) {
        const boost::json::value parsed = boost::json::parse(text());
        std::string out = boost::json::serialize(parsed);
        benchmark::DoNotOptimize(out);
    }
    setBytes(state);
}
BENCHMARK(BM_PlainParseAndSerialize)->Unit(benchmark::kMillisecond);

void BM_DecodeRecords(benchmark::State& state) {
    for (auto _ : state) {
        // The workspace is declared inside the loop, so freeing its records is timed along with
        // making them.
        Workspace workspace = decode(text());
        benchmark::DoNotOptimize(workspace);
    }
    setBytes(state);
}
BENCHMARK(BM_DecodeRecords)->Unit(benchmark::kMillisecond);

void BM_EncodeRecords(benchmark::State& state) {
    // Decoded once before the loop, so that only the writing is timed.
    const Workspace workspace = decode(text());
    for (auto _ : state) {
        std::string out = encode(workspace);
        benchmark::DoNotOptimize(out);
    }
    setBytes(state);
}
BENCHMARK(BM_EncodeRecords)->Unit(benchmark::kMillisecond);

void BM_DecodeAndEncodeRecords(benchmark::State& state) {
    for (auto _ : state) {
        std::string out = encode(decode(text()));
        benchmark::DoNotOptimize(out);
    }
    setBytes(state);
}
BENCHMARK(BM_DecodeAndEncodeRecords)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Build the workspace text before any timing starts.
    const std::size_t bytes = text().size();
    benchmark::AddCustomContext("workspace_bytes", std::to_string(bytes));
    benchmark::Initialize(&argc, argv);
    // Initialize() has taken the flags it knows out of argv. Whatever is left is unknown, and the
    // program ends with 1 before running anything.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
