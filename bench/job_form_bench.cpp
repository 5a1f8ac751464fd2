// One answer change in a long job form: a form of 3 templates of QUESTIONS questions each (text,
// paragraphs, dropdowns and checkboxes with follow-ups, tables), every question answered. After
// the change the form editor recomputes the visible questions, the problems, the progress and
// the preview's Markdown. The floor is one plain pass that writes every answer's text into one
// string. Usage: job_form_bench [QUESTIONS [editor]] (default 100; "editor" times only the editor's path,
// for a profiler). Prints each ratio; the goal is at
// most 3 for the editor's path (the form laid out once when it opens).

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "jobs/filled_form_document.h"
#include "jobs/form_answers.h"
#include "records/json_read.h"

namespace json = boost::json;

namespace {

// The best of several runs, in microseconds.
double timed(const std::function<void()>& work, int runs = 200) {
    // Larger than any real time, so the first run replaces it. Keeping the minimum drops runs
    // slowed by other processes, since interruptions only add time.
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::micro>(end - start).count());
    }
    return best;
}

// The type follows n % 5 and required follows n % 2, so within ten questions each type occurs once
// required and once optional: checkbox 2 is required, checkbox 7 is not.
JobTemplateField question(int t, int n) {
    JobTemplateField f;
    f.id = QStringLiteral("q%1-%2").arg(t).arg(n);
    f.label = QStringLiteral("Question %1: describe the condition of the area you inspected").arg(n);
    f.required = n % 2 == 0;
    switch (n % 5) {
        case 0:
            f.type = QStringLiteral("text");
            break;
        case 1:
            f.type = QStringLiteral("paragraph");
            break;
        case 2:
            f.type = QStringLiteral("checkbox");
            // Follow-up ids extend the parent's id, so they stay unique across the form. This one
            // is required, while the dropdown's "-action" follow-up leaves that field at its
            // default.
            f.followUps = {{QStringLiteral("No"),
                            {JobTemplateField{.id = f.id + QStringLiteral("-why"),
                                              .label = QStringLiteral("Why not?"),
                                              .type = QStringLiteral("text"),
                                              .required = true}}}};
            break;
        case 3:
            f.type = QStringLiteral("dropdown");
            f.options = {QStringLiteral("Low"), QStringLiteral("Moderate"), QStringLiteral("High")};
            f.followUps = {{QStringLiteral("High"),
                            {JobTemplateField{.id = f.id + QStringLiteral("-action"),
                                              .label = QStringLiteral("Immediate action"),
                                              .type = QStringLiteral("textarea")}}}};
            break;
        default:
            f.type = QStringLiteral("table");
            f.columns = {QStringLiteral("Finding"), QStringLiteral("Action"), QStringLiteral("Owner"),
                         QStringLiteral("Due")};
            f.rowCount = 4;
            break;
    }
    return f;
}

// Sections hold up to 20 questions: 45 give sections of 20, 20 and 5, and 40 give exactly two, as
// the loop stops before an empty third. Numbering runs on across sections, which keeps question
// ids unique within a template.
QList<JobTemplate> formTemplates(int questions) {
    QList<JobTemplate> templates;
    for (int t = 0; t < 3; ++t) {
        JobTemplate tpl;
        tpl.id = QStringLiteral("template-%1").arg(t);
        tpl.name = QStringLiteral("Site inspection %1").arg(t);
        tpl.description = QStringLiteral("A walk-round of the site with findings and actions.");
        for (int s = 0; s * 20 < questions; ++s) {
            JobTemplateSection section;
            section.id = QStringLiteral("section-%1-%2").arg(t).arg(s);
            section.title = QStringLiteral("Area %1").arg(s + 1);
            for (int n = s * 20; n < std::min(questions, s * 20 + 20); ++n)
                section.fields.append(question(t, n));
            tpl.sections.append(section);
        }
        templates.append(tpl);
    }
    return templates;
}

// Keys come from the template, section and field, so pass the same templates that are evaluated
// later, with their stable ids already set.
json::object answersFor(const QList<JobTemplate>& templates) {
    json::object answers;
    for (const JobTemplate& t : templates)
        for (const JobTemplateSection& s : t.sections)
            for (const JobTemplateField& f : s.fields) {
                const std::string key = jobFieldKeyUtf8(t, s, f);
                if (f.type == u"checkbox") {
                    // Uses the length of the id to get both values: "q0-2" has four characters and
                    // is ticked, "q0-12" has five and is not. The follow-up under "No" is answered
                    // in either case.
                    answers[key] = f.id.size() % 2 == 0;
                    for (const JobTemplateField& follow : f.followUpsFor(QStringLiteral("No")))
                        answers[jobFieldKeyUtf8(t, s, follow)] =
                            "The guard rail was missing on the east side";
                } else if (f.type == u"dropdown") {
                    answers[key] = "High";
                    for (const JobTemplateField& follow : f.followUpsFor(QStringLiteral("High")))
                        answers[jobFieldKeyUtf8(t, s, follow)] =
                            "Cordon off the area and call the site manager";
                } else if (f.type == u"table") {
                    // All cells of a table sit in one nested object under the field's key, so a
                    // table counts as a single entry in the answers.
                    json::object cells;
                    // The text in each cell contains a bar, which is also the column separator of
                    // a Markdown table, so the preview has to cope with it in every cell.
                    for (qint64 row = 0; row < f.rowCount; ++row)
                        for (int column = 0; column < tableColumnCount(f); ++column)
                            cells[tableCellId(f, row, column).toStdString()] = "Loose | cover plate";
                    answers[key] = std::move(cells);
                } else {
                    answers[key] = "Clean, dry and clear of obstructions; signage in place and readable";
                }
            }
    return answers;
}

// The floor: every answer's text written into one string.
QString plainPass(const json::object& answers) {
    QString out;
    // Table cells are joined without a separator, and a value that is neither text, boolean nor
    // object adds only the line break.
    for (const auto& entry : answers) {
        const json::value& v = entry.value();
        if (v.is_string()) {
            out += json_read::toQString(v.get_string());
        } else if (v.is_bool()) {
            out += v.get_bool() ? QStringLiteral("Yes") : QStringLiteral("No");
        } else if (v.is_object()) {
            for (const auto& cell : v.get_object())
                if (cell.value().is_string()) out += json_read::toQString(cell.value().get_string());
        }
        out += u'\n';
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to 1, so each template has at least one
    // section and one field, which the changed key below relies on.
    const int questions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    QList<JobTemplate> templates;
    // Must happen before the answers are made and the plan is laid out, since both work from these
    // ids.
    for (const JobTemplate& t : formTemplates(questions)) templates.append(t.withStableIds());
    JobItem job;
    job.id = QStringLiteral("job-1");
    job.title = QStringLiteral("Quarterly inspection");
    job.description = QStringLiteral("All three buildings, with photographs.");
    json::object answers = answersFor(templates);
    // The first question of the second template, a required text question. Its key already has an
    // answer, so the edits replace a value and the number of answers stays the same.
    const std::string changedKey =
        jobFieldKeyUtf8(templates[1], templates[1].sections[0], templates[1].sections[0].fields[0]);

    std::size_t sink = 0;
    // Timed before any edit, on the answers as first filled in.
    const double floor = timed([&] { sink += static_cast<std::size_t>(plainPass(answers).size()); });

    // The editor's path: the form is laid out once when the dialog opens.
    const JobFormPlan plan(templates);
    // Counts on through all the measures below, so every run writes a value not used before and no
    // run sees the same answers as the one before it.
    int edit = 0;
    const double change = timed([&] {
        answers[changedKey] = json::string(std::to_string(++edit));
        // One call yields the visible questions, issues, progress and Markdown together. Adding
        // all four to the sink keeps each result in use.
        const JobFormPlan::Evaluation e = plan.evaluate(answers, JobFormPlan::All, &job, false);
        sink += static_cast<std::size_t>(e.visible.size() + e.issues.size() + e.progress + e.markdown.size());
    });

    // Timed apart from the edit, because the editor pays for the layout once on opening and not on
    // each change.
    const double layout = timed([&] {
        const JobFormPlan laidOut(templates);
        sink += laidOut.templates().size();
    });

    // Each answer through the free functions, which lay the form out on every call.
    const bool editorOnly = argc > 2 && std::string_view(argv[2]) == "editor";
    // Skipped in editor mode, where the last line of the report then shows 0.0 us and a ratio of
    // 0.00. Otherwise it makes the same kind of edit and asks for the same four results as the
    // plan does.
    const double fromScratch = editorOnly ? 0.0 : timed([&] {
        answers[changedKey] = json::string(std::to_string(++edit));
        const auto issues = jobFormIssues(templates, answers);
        const int progress = jobTemplateProgress(answers, templates);
        const QString markdown = filledTemplateMarkdown(job, templates, answers);
        // There is no single call for the whole form here, so visible questions are counted
        // section by section, which adds a call for each section.
        qsizetype visible = 0;
        for (const JobTemplate& t : templates)
            for (const JobTemplateSection& s : t.sections)
                visible += visibleSectionFields(t, s, answers).size();
        sink += static_cast<std::size_t>(issues.size() + progress + markdown.size() + visible);
    });

    if (editorOnly) {
        // Passes each value alone where the main measure passes All, with a fresh edit before
        // every run, so that the cost of an evaluation can be split up.
        for (int part : {1, 2, 4, 8}) {
            const double t = timed([&] {
                answers[changedKey] = json::string(std::to_string(++edit));
                sink += static_cast<std::size_t>(plan.evaluate(answers, part, &job, false).progress);
            });
            std::printf("part %d: %.1f us\n", part, t);
        }
    }
    // Follow-ups count as answers of their own. With 100 questions each template has 20 checkboxes
    // and 20 dropdowns with one follow-up each, so the total is 3 x (100 + 40) = 420.
    std::printf("form: 3 templates x %d questions, %zu answers\n", questions, answers.size());
    std::printf("one answer change (editor)   %9.1f us   plain pass %9.1f us   ratio %.2f (goal <= 3)\n",
                change, floor, change / floor);
    std::printf("laying the form out once      %9.1f us\n", layout);
    std::printf("one answer change (scratch)  %9.1f us   plain pass %9.1f us   ratio %.2f\n", fromScratch,
                floor, fromScratch / floor);
    // Reading the sink in the exit code keeps the timed work from being optimised away. The plain
    // pass writes at least one line break per answer, so a normal run returns 0.
    return sink == 0 ? 1 : 0;
}
