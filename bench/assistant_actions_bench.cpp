// The assistant's changes on a large workspace, each next to the same change made through the
// owning operation directly: a daily series of 120 schedule entries (the schedule save) and
// 200 form answers on one job (the job save). Prints each ratio and the longest single run,
// which is the time the UI thread is held. Usage: assistant_actions_bench [JOBS] (default 10000).

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "assistant/assistant_action_arguments.h"
#include "assistant/assistant_state.h"
#include "bench_jobs.h"
#include "records/json_read.h"
#include "records/record_ids.h"
#include "state/app_state.h"
#include "support/state_seed.h"

#include <QCoro/QCoroTask>
#include <boost/json/parse.hpp>

namespace {

// Both figures are in microseconds. The starting values are extremes, so the first timed run
// replaces each of them.
struct Timing {
    double best = 1e300;
    double worst = 0;
};

// Best and worst of several runs, in microseconds; `reset` runs before each, untimed.
Timing timed(const std::function<void()>& work, const std::function<void()>& reset, int runs = 15) {
    Timing t;
    // One untimed run first: lazily built tables and caches are not part of a change.
    reset();
    work();
    for (int i = 0; i < runs; ++i) {
        reset();
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto end = std::chrono::steady_clock::now();
        const double us = std::chrono::duration<double, std::micro>(end - start).count();
        t.best = std::min(t.best, us);
        t.worst = std::max(t.worst, us);
    }
    return t;
}

// The arguments must be the text of a JSON object, since parse throws on malformed text. Callers
// build the action before timing starts, so parsing the request is no part of the measured change.
PellivaneAiAction action(const QString& name, const std::string& arguments) {
    PellivaneAiAction made;
    made.name = name;
    made.arguments = boost::json::parse(arguments).as_object();
    return made;
}

// The ratio sets best run against best run, which keeps stray pauses out of it, while the longest
// run is the assistant's alone. For example, bests of 2400 and 1200 us give a ratio of 2.00, and a
// worst of 3500 us prints as 3.5 ms.
void report(const char* what, const Timing& assistant, const Timing& direct) {
    std::printf("%-34s assistant %9.0f us  direct %9.0f us  ratio %5.2f  longest run %6.1f ms\n", what,
                assistant.best, direct.best, assistant.best / direct.best, assistant.worst / 1000.0);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to 1, so there is always at least one job
    // to carry the form.
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;

    JobTemplate form;
    form.id = QStringLiteral("tpl-bench");
    form.name = QStringLiteral("Large inspection");
    JobTemplateSection section;
    section.id = QStringLiteral("sec-bench");
    section.title = QStringLiteral("Checks");
    // The ids f-0 to f-199 are spelled out again in the assistant's request and in the keys of the
    // direct save, so the three loops must keep the same count and format.
    for (int f = 0; f < 200; ++f) {
        JobTemplateField field;
        field.id = QStringLiteral("f-%1").arg(f);
        field.label = QStringLiteral("Check %1").arg(f);
        field.type = QStringLiteral("text");
        section.fields << field;
    }
    form.sections = {section};

    const RecordTime base = RecordTime::fromLocal(2026, 1, 5);
    QList<JobItem> jobs;
    for (int i = 0; i < count; ++i) jobs << benchmarkJob(i, base);
    // One job in the middle of the list carries the form, both as a template id and as a snapshot:
    // index 5000 of 10000, or index 0 when there is only one.
    jobs[count / 2].origin = QStringLiteral("self");
    jobs[count / 2].templateIds = {form.id};
    jobs[count / 2].templateSnapshots = {form};
    const QString target = jobs[count / 2].id;

    // Not initialised: the writes the operations start have no file to go to, so the figures
    // are the operations' own.
    PellivaneState state;
    StateSeed::load(state, {{"jobs", seedRecords(jobs)}, {"templates", seedRecords(QList{form})}});
    // A copy taken before any series is saved. Putting it back before each run stops entries from
    // piling up and making later runs work on a longer list.
    const QList<ScheduleBlock> sessions = state.sessions();
    const auto resetSessions = [&] { state.scheduleState().setSessions(sessions); };
    // Puts the whole seeded list back, so each run fills in a job without the answers of the run
    // before.
    const auto resetJobs = [&] { state.jobsState().setJobs(jobs); };

    // Title, date, start and duration must match the entries built by hand in the direct run
    // below, or the two timings would cover different changes.
    const PellivaneAiAction series = action(
        "create_schedule",
        R"({"title":"Gate check","date":"2026-05-01","start_minutes":450,"duration_minutes":15,"repeat":"daily"})");
    QString answer;
    // The wait runs until the task has finished, so the timing covers the whole action and not
    // just its start. The answer printed afterwards is the one from the last run, which shows what
    // the action reported.
    const Timing assistantSeries =
        timed([&] { answer = QCoro::waitFor(state.assistantState().executeAssistantAiAction(series)); },
              resetSessions);
    std::printf("%s\n", qPrintable(answer));
    // The dates come from the same helper the assistant's arguments use, bounded by the date six
    // months on. Working them out and building the entries is timed too, and the full list goes to
    // the schedule in a single save.
    const Timing directSeries = timed(
        [&] {
            const RecordTime first = RecordTime::fromLocal(2026, 5, 1);
            const auto dates =
                assistant_args::scheduleDates(first, "daily", assistant_args::monthDate(first, 6));
            // One id is made for the series and each entry adds its position to it, as in "-0",
            // "-1" and "-2", which keeps the entries distinct.
            const QString id = makeId(u"series");
            QList<ScheduleBlock> entries;
            for (qsizetype i = 0; i < dates.size(); ++i) {
                ScheduleBlock entry;
                entry.id = id + u'-' + QString::number(i);
                entry.title = QStringLiteral("Gate check");
                entry.date = dates[i];
                entry.startMinutes = 450;
                entry.durationMinutes = 15;
                entries << entry;
            }
            state.scheduleState().saveSessions(entries);
        },
        resetSessions);
    report("create_schedule, daily x120", assistantSeries, directSeries);

    // The request is put together as text, with a comma before every answer but the first. The job
    // id goes in unescaped, so it must hold no quotes or backslashes. Answer 7 names field "f-7"
    // with the text "Checked and in order 7".
    std::string responses = R"({"job_id":")" + target.toStdString() + R"(","responses":[)";
    for (int f = 0; f < 200; ++f)
        responses += std::string(f ? "," : "") + R"({"template_id":"tpl-bench","field_id":"f-)" +
                     std::to_string(f) + R"(","text_value":"Checked and in order )" + std::to_string(f) +
                     R"("})";
    responses += "]}";
    const PellivaneAiAction answers = action("set_job_template_values", responses);
    // Resets run before a run and not after it, so the entries of the last direct series are still
    // in the schedule while the answers are timed. That holds for both sides of this comparison.
    const Timing assistantAnswers =
        timed([&] { answer = QCoro::waitFor(state.assistantState().executeAssistantAiAction(answers)); },
              resetJobs);
    std::printf("%s\n", qPrintable(answer));
    const Timing directAnswers = timed(
        [&] {
            // The job is copied out and changed as a copy, leaving the state's own list untouched
            // until the save. The search goes through the whole list even after a match, and its
            // cost counts towards the direct time.
            JobItem job;
            for (const JobItem& j : state.jobs())
                if (j.id == target) job = j;
            // A key joins template, section and field, such as "tpl-bench:sec-bench:f-7". The
            // assistant's request gives only the template and field ids, so the section appears on
            // this side alone.
            for (int f = 0; f < 200; ++f)
                job.values[json_read::toJsonString(QStringLiteral("tpl-bench:sec-bench:f-%1").arg(f))] =
                    json_read::toJsonString(QStringLiteral("Checked and in order %1").arg(f));
            job.status = QStringLiteral("active");
            state.jobsState().operations().saveJob(job);
        },
        resetJobs);
    report("set_job_template_values, 200", assistantAnswers, directAnswers);
    return 0;
}
