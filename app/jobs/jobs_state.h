#pragma once

// The jobs' part of the central state: the jobs, the form templates with their categories
// and favourites, and the queues that keep the editors' saves in order.

#include "jobs/job_operations.h"
#include "records/job_records.h"
#include "records/template_records.h"
#include "core/serial_queue.h"
#include "state/snapshot_keys.h"
#include "state/state_core.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The two form templates that a fresh workspace starts with.
QList<JobTemplate> builtInJobTemplates();

class JobsState : public StateGroup {
public:
    explicit JobsState(StateCore& core)
        : StateGroup(core), operations_(std::make_unique<JobOperations>(core)) {}

    // Every change of a job goes through these.
    JobOperations& operations() { return *operations_; }
    const JobOperations& operations() const { return *operations_; }

    const QList<JobItem>& jobs() const { return jobs_; }
    // Raised by every change of the job list (a put, a replacement, a read at start-up).
    quint64 jobChanges() const { return jobEdits_.changes(); }
    const QList<JobTemplate>& templates() const { return templates_; }
    const QStringList& templateCategories() const { return templateCategories_; }
    const QStringList& templateFavouriteIds() const { return templateFavouriteIds_; }
    // Replace the lists; the caller writes and announces the change.
    void setJobs(QList<JobItem> jobs) {
        jobs_ = std::move(jobs);
        jobEdits_.replacedAll();
    }
    // Puts `job` in the place of the first job with its id, or first in the list when none
    // has it, changing the list in place: the other jobs are not copied unless a write that
    // is still encoding holds the list. The caller writes and announces the change. Returns
    // the job's row.
    qsizetype putJob(JobItem job);
    // Puts `job` in the place of the job with `id`, or at `row` (at most the end) when none
    // has it; none removes the job with `id`. In place, as putJob; the caller writes and
    // announces the change.
    void putJobAt(const QString& id, std::optional<JobItem> job, qsizetype row);
    // Removes the jobs `drop` picks, in place, noting each so the next write re-encodes only
    // those; returns how many went. The caller writes and announces the change.
    qsizetype removeJobsIf(const std::function<bool(const JobItem&)>& drop);
    // The whole list as another group worked it out (a merge with the service's copy, or the
    // list it held before a change that failed). The caller writes and announces the change.
    void replaceJobs(QList<JobItem> jobs) { setJobs(std::move(jobs)); }
    void setTemplates(QList<JobTemplate> templates) { templates_ = std::move(templates); }
    void setTemplateCategories(QStringList categories) { templateCategories_ = std::move(categories); }
    // A template brought back from the recovery vault, last in the list, its category added
    // when no category of that name in any letter case is listed. The caller writes and
    // announces the change.
    void restoreTemplate(JobTemplate restored);
    // The templates and categories as another group held them before a change that failed.
    void replaceTemplates(QList<JobTemplate> templates, QStringList categories) {
        templates_ = std::move(templates);
        templateCategories_ = std::move(categories);
    }

    // Start-up, after the snapshot and the migrations: installs the built-in templates when
    // the snapshot held no template list, and rebuilds the categories ("General" first, the
    // stored ones trimmed, then every template's, without repeats).
    void completeLoad();

    // ---- Template operations (app/templates/template_operations.cpp) ----------------------
    // Stores a template (ids repaired, a blank category as "General", a new category added
    // to the list) and starts the write without waiting; a rename offers "Template renamed".
    void saveTemplate(const JobTemplate& given);
    // As saveTemplate, then waits for this save's write; refuses before any change while
    // storage is not ready.
    QCoro::Task<void> saveTemplateAndWait(JobTemplate given);
    // False for a blank name, one over 60 units, or one already listed in any letter case.
    bool addTemplateCategory(const QString& name);
    // Marks or unmarks a template as a favourite; an unknown id changes nothing.
    QCoro::Task<void> toggleTemplateFavourite(QString id);

    void registerKeys(SnapshotKeys& keys) override;
    void prepareFreshWorkspace() override;
    void clearLocalData() override;

private:
    std::unique_ptr<JobOperations> operations_;
    SerialQueue templateSaveQueue_;
    QList<JobItem> jobs_;
    RecordListEdits jobEdits_;
    SnapshotKeys* keys_ = nullptr;
    QList<JobTemplate> templates_;
    QStringList templateCategories_ = {QStringLiteral("General")};
    QStringList templateFavouriteIds_;
    // The write started by the latest saveTemplate; fails when that write failed.
    std::shared_ptr<PendingResult<void>> templateSaveResult_;
    // Whether the snapshot's `templates` was a list, even an empty one.
    bool templatesWasList_ = false;
};
