#pragma once

// JobOperations: every change of a job from any screen, dialog or the assistant: saving,
// completing, reviewing, deleting, evidence files, and the rules screens ask before they offer
// a change. It writes the jobs of JobsState and their audit trails, and hands team jobs,
// received shared jobs and jobs of connected teams on to the team and contact operations.
//
// E-mail addresses that decide a right or a label (creator, claimant, approver, reviewer) are
// compared by accountKey (trimmed, lower-cased) throughout, so a label a dialog shows matches
// what the operation then does.

#include "jobs/job_evidence.h"
#include "records/job_records.h"
#include "records/team_records.h"
#include "core/serial_queue.h"
#include "state/state_core.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class PellivaneState;

class JobOperations {
public:
    explicit JobOperations(StateCore& core);

    // Saves a job without waiting: a sent job is ignored; a team job (origin "team" with a
    // team id) goes to the team's save; any other job is stamped, stored (a new job first),
    // copied into its team's list when it names a team, written, announced, and pushed in the
    // background to the sender (received shared job) or the connected team. Renaming a
    // personal job offers the undo "Job renamed". Failures are kept in the save's task.
    void saveJob(JobItem job);
    // The same, and the task of this save: it fails with the write's or the team's error.
    // Refuses before changing anything while storage is not ready, and for a sent job.
    QCoro::Task<void> saveJobAndWait(JobItem job);
    // The task of the latest job save (completed when there was none); every caller that
    // awaits it sees its failure.
    QCoro::Task<void> latestJobSave() const;

    // Completes the job with the note (trimmed; a blank note gives the default audit text):
    // archived, and approved at once unless approval is needed (a received job, or a team job
    // the user did not create), else pending. Returns the task of its save, so the dialog that
    // started it can wait for it and show its failure; refuses a job the user may not edit.
    QCoro::Task<void> completeJob(JobItem job, QString note);
    // Reviews completed work: the sender's review of a sent job goes to the service and the
    // shared jobs are synced back; a team job is approved or sent back through the team's save
    // when the user manages the team or created the job. Failures reach the caller.
    QCoro::Task<void> reviewJob(JobItem job, bool approve, QString note = {});
    // Moves a personal job to the 30-day recovery vault and offers "Job moved to Recovery".
    QCoro::Task<void> deleteJob(QString id);
    // Keeps a 30-day recovery copy of a job as it is (restorable as a " (recovered)" copy);
    // the job editor asks for it before it empties a working document that holds text.
    QCoro::Task<void> keepJobRecoveryCopy(JobItem job);

    // Keeps a copy of an evidence file in the Library, then hands it on: to the team of a
    // team job, or to the sender of a received shared job. The file must exist and be at most
    // kJobEvidenceLimitBytes long. A failed hand-on keeps the Library copy and is told in the
    // result; the job itself is not changed (the caller stores the file name as the answer).
    QCoro::Task<JobEvidenceResult> attachJobEvidence(JobItem job, QString fieldKey, QString fileName,
                                                     QString path);

    // An audit entry by the signed-in profile (its name and e-mail, not the display label).
    JobAuditEntry jobAudit(const QString& action, const QString& details, const RecordTime& at) const;
    // A job as the assistant's undo or redo puts it back: `job` takes the place of the job
    // with `id`, or comes back at `row` when none has it; none removes the job `id`.
    struct JobVersion {
        QString id;
        std::optional<JobItem> job;
        qsizetype row = 0;
    };
    // Puts the kept versions back exactly (not stamped, pushed or offered for undo: they are
    // the jobs as they were) and announces the change of those jobs. The assistant's turn
    // writes it with the rest of the turn.
    void restoreJobVersions(const QList<JobVersion>& versions);
    // Replaces the job list and does nothing else: no write, no announcement (seeding and
    // tests).
    void setJobs(QList<JobItem> jobs);

private:
    PellivaneState& state();
    const PellivaneState& state() const;
    // Keeps `save` as the latest job save and returns a task of it.
    void keepSave(QCoro::Task<void> save);
    void offerRenameUndo(const QString& id, const QString& oldTitle);
    void pushInBackground(const JobItem& saved);

    StateCore& core_;
    std::shared_ptr<PendingResult<void>> jobSaveQueue_;
};

// ---- Rules the screens ask before they offer a change -------------------------------------

// Whether the user may fill the job's forms or document and complete it: never for a sent
// job; for a team job only its claimant who is still in the team; always otherwise.
bool jobCanBeEdited(const PellivaneState& state, const JobItem& job);
// Whether the signed-in user created the job (accountKey of both; no creator: false).
bool jobCreatedByUser(const PellivaneState& state, const JobItem& job);
// Whether completing the job needs someone's approval ("Submit for approval"): a received
// job, or a team job the user did not create.
bool jobCompletionNeedsApproval(const PellivaneState& state, const JobItem& job);
// Whether the user may review the job's completed work: a sent job with its shared id and
// sync token, or a team job whose team the user manages or whose creator the user is.
bool canReviewJob(const PellivaneState& state, const JobItem& job);
// Whether the member is the job's claimant or one of its assignees: e-mails compared with
// e-mails and names with names, ignoring letter case only.
bool jobIncludesMember(const JobItem& job, const TeamMember& member);
