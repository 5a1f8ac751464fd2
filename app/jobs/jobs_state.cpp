/*
 * Holds the logic that changes the workspace's jobs and templates and ties both to the stored
 * snapshot. Registered readers fill the lists on load, then completeLoad settles what depends on
 * more than one of them: the built-in templates and the category list. Job edits share one order:
 * find the job, note its id in jobEdits_, release the texts kept from the last write, and only
 * then change jobs_.
 */
#include "jobs/jobs_state.h"

#include "state/snapshot_keys.h"
#include "state/snapshot_read.h"

#include <boost/json.hpp>

#include <algorithm>

namespace json = boost::json;
using namespace snapshot_read;

namespace {

// ---- the built-in templates --------------------------------------------------------------

JobTemplateField field(const char* id, const char* label, const char* type, bool required,
                       QList<QString> options = {}, QList<QString> columns = {}, qint64 rows = 3) {
    // Every field carries a row count whatever its type: 3 unless the caller gives one, as the two
    // built-in tables do with 4.
    JobTemplateField f;
    f.id = QString::fromUtf8(id);
    f.label = QString::fromUtf8(label);
    f.type = QString::fromUtf8(type);
    f.required = required;
    f.options = std::move(options);
    f.columns = std::move(columns);
    f.rowCount = rows;
    return f;
}

JobTemplateSection section(const char* id, const char* title, bool numbered, QList<JobTemplateField> fields) {
    JobTemplateSection s;
    s.id = QString::fromUtf8(id);
    s.title = QString::fromUtf8(title);
    s.numbered = numbered;
    s.fields = std::move(fields);
    return s;
}

// Built-ins go under "General", the category completeLoad puts first, so their category is listed
// after any load.
JobTemplate builtInTemplate(const char* id, const char* name, const char* description,
                            QList<JobTemplateSection> sections) {
    JobTemplate t;
    t.id = QString::fromUtf8(id);
    t.name = QString::fromUtf8(name);
    t.description = QString::fromUtf8(description);
    t.category = QStringLiteral("General");
    t.sections = std::move(sections);
    return t;
}

}  // namespace

// Builds new templates with the same fixed ids on each call, so appending the result to a list
// that already holds them would repeat ids.
QList<JobTemplate> builtInJobTemplates() {
    return {
        builtInTemplate(
            "template-risk", "Site risk assessment",
            "A structured inspection with findings, controls, photographs and a practical action plan.",
            {section("risk-overview", "Assessment overview", true,
                     {field("scope", "Scope and purpose", "paragraph", true),
                      field("people-present", "People consulted", "text", false),
                      field("overall-risk", "Overall risk level", "dropdown", true,
                            {"Low", "Moderate", "High", "Critical"})}),
             section("risk-findings", "Findings and evidence", true,
                     {field("controls", "Existing controls are suitable", "checkbox", false),
                      field("findings", "Key findings", "textarea", true),
                      field("photos", "Photographs and supporting files", "file", false),
                      field("actions-table", "Action plan", "table", false, {},
                            {"Finding", "Action required", "Owner", "Target date"}, 4)})}),
        builtInTemplate(
            "template-compliance", "Compliance review",
            "Record evidence, compliance status, exceptions and follow-up responsibilities.",
            {section("compliance-checks", "Review checks", false,
                     {field("reference", "Reference or regulation", "text", true),
                      field("status", "Compliance status", "dropdown", true,
                            {"Compliant", "Partially compliant", "Action required", "Not applicable"}),
                      field("evidence", "Evidence reviewed", "textarea", true),
                      field("exceptions", "Exceptions and observations", "paragraph", false),
                      field("register", "Compliance register", "table", false, {},
                            {"Requirement", "Evidence", "Status", "Action"}, 4)})}),
    };
}

void JobsState::registerKeys(SnapshotKeys& keys) {
    // Kept as a plain pointer for the job edits below, so the keys must outlive them; before
    // registration it is null and those edits skip the release.
    keys_ = &keys;
    keys.addRecordList("jobs", jobs_, 128, &jobEdits_);
    keys.add(
        "templates", [this] { return SnapshotValue::records(templates_, 16); },
        [this](const json::object& s) {
            // Remembers whether an array was stored at all, because after the read an empty list
            // alone can't tell "no templates kept" from "nothing stored".
            const json::value* stored = s.if_contains("templates");
            templatesWasList_ = stored && stored->is_array();
            templates_ = recordListInParallel<JobTemplate>(s, "templates", 16);
        });
    keys.add(
        "templateCategories", [this] { return json::value(json_write::textList(templateCategories_)); },
        [this](const json::object& s) {
            // When the strict read gives no value, the list starts as "General" alone.
            templateCategories_ =
                textEntriesStrict(s, "templateCategories").value_or(QStringList{QStringLiteral("General")});
        });
    keys.add(
        "templateFavouriteIds", [this] { return json::value(json_write::textList(templateFavouriteIds_)); },
        [this](const json::object& s) {
            templateFavouriteIds_ = withoutDuplicates(textEntriesLenient(s, "templateFavouriteIds"));
        });
}

// Must run after the registered readers, since it uses the templates, the categories and
// templatesWasList_ they set.
void JobsState::completeLoad() {
    // A stored empty array stays empty; a missing or non-array value brings the built-ins.
    if (templates_.isEmpty() && !templatesWasList_) templates_ = builtInJobTemplates();
    QStringList categories = {QStringLiteral("General")};
    for (const QString& category : templateCategories_)
        if (!category.trimmed().isEmpty()) categories.append(category.trimmed());
    // A template's category is listed even when the stored categories lack it. Stored " Safety "
    // and "" with one template under "Audit" give General, Safety, Audit.
    for (const JobTemplate& t : templates_) categories.append(t.category);
    templateCategories_ = withoutDuplicates(categories);
}

// Replaces the job with the same id where it stands, or puts a new one first, and returns its row.
// With A, B, C held, putting B returns 1; putting D gives D, A, B, C and returns 0.
qsizetype JobsState::putJob(JobItem job) {
    // Read through a const view: a non-const look would already copy a shared list.
    const QList<JobItem>& current = jobs_;
    qsizetype at = -1;
    for (qsizetype i = 0; i < current.size(); ++i)
        if (current[i].id == job.id) {
            at = i;
            break;
        }
    // Noted before the release, which relies on it, and before the job is moved from.
    jobEdits_.changed(job.id);
    // The last write's kept texts share the list; the edits noted above let them do without.
    if (!jobs_.isDetached() && keys_) keys_->releaseKeptRecords("jobs");
    if (at >= 0) {
        jobs_[at] = std::move(job);
        return at;
    }
    jobs_.prepend(std::move(job));
    return 0;
}

// Sets, inserts or, when `job` is empty, removes the job with this id. A job already listed keeps
// its place and `row` is ignored; otherwise `row` is clamped, so in a list of three, 7 appends and
// -1 puts it first. The lookup and the noted edit use `id`, so the job passed must carry the same
// one.
void JobsState::putJobAt(const QString& id, std::optional<JobItem> job, qsizetype row) {
    const QList<JobItem>& current = jobs_;
    qsizetype at = -1;
    for (qsizetype i = 0; i < current.size(); ++i)
        if (current[i].id == id) {
            at = i;
            break;
        }
    // Removing an unknown id changes nothing, so no edit is noted.
    if (at < 0 && !job) return;
    jobEdits_.changed(id);
    if (!jobs_.isDetached() && keys_) keys_->releaseKeptRecords("jobs");
    if (!job)
        jobs_.removeAt(at);
    else if (at >= 0)
        jobs_[at] = std::move(*job);
    else
        jobs_.insert(std::clamp<qsizetype>(row, 0, jobs_.size()), std::move(*job));
}

void JobsState::restoreTemplate(JobTemplate restored) {
    bool known = false;
    // Categories match without regard to case: with "Safety" listed, a template under "safety"
    // adds no second entry and keeps its own spelling.
    for (const QString& category : std::as_const(templateCategories_))
        known = known || category.toLower() == restored.category.toLower();
    if (!known) templateCategories_.append(restored.category);
    templates_.append(std::move(restored));
}

// Returns how many jobs were removed. `drop` is asked in two passes, first to collect ids and then
// to remove, so it must answer the same both times or the noted edits won't match the removals.
qsizetype JobsState::removeJobsIf(const std::function<bool(const JobItem&)>& drop) {
    QStringList gone;
    for (const JobItem& job : std::as_const(jobs_))
        if (drop(job)) gone.append(job.id);
    // With no match, the list stays shared and the kept texts stay in place.
    if (gone.isEmpty()) return 0;
    for (const QString& id : gone) jobEdits_.changed(id);
    if (!jobs_.isDetached() && keys_) keys_->releaseKeptRecords("jobs");
    return jobs_.removeIf(drop);
}

void JobsState::prepareFreshWorkspace() {
    setJobs({});
    templates_ = builtInJobTemplates();
    templateCategories_ = {QStringLiteral("General")};
    templateFavouriteIds_.clear();
}

// Unlike prepareFreshWorkspace, leaves the template list empty instead of filling in the
// built-ins.
void JobsState::clearLocalData() {
    setJobs({});
    templates_.clear();
    templateCategories_ = {QStringLiteral("General")};
}
