/*
 * Carries a changed job into the in-memory state, the stored data and, where the job is shared, on
 * to a team or the service. Completing a job builds its new status and audit trail and then goes
 * through saveJob; the review of a team job goes straight to the team's save, and that of a sent
 * job to the service. saveJob picks the route by origin and keeps the running save in
 * jobSaveQueue_, which a waiting caller must read right after the call, before another save
 * replaces it. The free functions at the end decide who may edit, complete or review.
 */
#include "jobs/job_operations.h"

#include "records/errors.h"
#include "records/library_records.h"
#include "records/record_ids.h"
#include "state/app_state.h"
#include "state/storage_gate.h"
#include "state/undo_controller.h"

#include <boost/json.hpp>

#include <utility>

namespace {

const QString kReadOnly = QStringLiteral("This Job is read-only.");
const QString kCannotComplete = QStringLiteral("This Job can no longer be completed from your account.");
const QString kTeamGone = QStringLiteral("This team is no longer available.");
const QString kNotReviewer = QStringLiteral("Only a manager or the Job creator can review this work.");
const QString kSentNotLinked =
    QStringLiteral("This sent Job has no shared copy to review. Refresh your Jobs and try again.");
const QString kNotReviewable = QStringLiteral("Only team and sent Jobs can be reviewed.");

// Background work whose failure nobody waits for: its owner records what went wrong.
QCoro::Task<void> quietly(QCoro::Task<void> work) {
    try {
        co_await std::move(work);
    } catch (const std::exception&) {}
}

// Turns the end of `work` into a result that several callers can await, each seeing the same
// success or exception. Holding the shared pointer lets an older save still settle its own result
// after jobSaveQueue_ has moved on to a newer one.
QCoro::Task<void> settle(QCoro::Task<void> work, std::shared_ptr<PendingResult<void>> result) {
    try {
        co_await std::move(work);
        result->setValue();
    } catch (...) {
        result->setException(std::current_exception());
    }
}

// Null when there is no id or no team has it. The pointer leads into the state's own teams, so use
// it before the next co_await and don't keep it.
const TeamSpace* teamOf(const PellivaneState& state, const std::optional<QString>& teamId) {
    if (!teamId) return nullptr;
    for (const TeamSpace& team : state.teams())
        if (team.id == *teamId) return &team;
    return nullptr;
}

bool hasText(const std::optional<QString>& text) { return text && !text->isEmpty(); }

}  // namespace

JobOperations::JobOperations(StateCore& core)
    : core_(core), jobSaveQueue_(std::make_shared<PendingResult<void>>()) {
    // Settled from the start, so latestJobSave finishes at once when nothing has been saved yet.
    jobSaveQueue_->setValue();
}

PellivaneState& JobOperations::state() { return core_.state(); }
const PellivaneState& JobOperations::state() const { return core_.state(); }

// The new result replaces the old one before this returns, so code that reads jobSaveQueue_
// straight afterwards gets this very save. A failure is stored in the result rather than thrown
// here.
void JobOperations::keepSave(QCoro::Task<void> save) {
    auto pending = std::make_shared<PendingResult<void>>();
    jobSaveQueue_ = pending;
    QCoro::connect(settle(std::move(save), pending), core_.context(), [] {});
}

QCoro::Task<void> JobOperations::latestJobSave() const { return awaitResult(jobSaveQueue_); }

void JobOperations::setJobs(QList<JobItem> jobs) { state().jobsState().setJobs(std::move(jobs)); }

// Puts every version back before the single announcement, so listeners find the whole set restored
// and not a half-done state. Nothing is persisted here.
void JobOperations::restoreJobVersions(const QList<JobVersion>& versions) {
    if (versions.isEmpty()) return;
    QStringList ids;
    for (const JobVersion& version : versions) {
        state().jobsState().putJobAt(version.id, version.job, version.row);
        ids << version.id;
    }
    core_.notifyJobsChanged(Change::Jobs, std::move(ids));
}

JobAuditEntry JobOperations::jobAudit(const QString& action, const QString& details,
                                      const RecordTime& at) const {
    const AccountProfile& profile = state().profile();
    JobAuditEntry entry;
    entry.id = makeId(u"audit");
    entry.action = action;
    entry.actorName = profile.name;
    entry.actorEmail = profile.email;
    entry.details = details;
    entry.createdAt = at;
    return entry;
}

void JobOperations::saveJob(JobItem job) {
    // This return leaves jobSaveQueue_ at the previous save, so a caller that means to wait must
    // rule out sent jobs beforehand, as saveJobAndWait does.
    if (job.origin == u"sent") return;
    if (job.origin == u"team" && job.teamId) {
        // The team id is copied before the job is moved into the call: arguments are evaluated
        // in no fixed order, and a moved-from job has no team.
        const QString teamId = *job.teamId;
        keepSave(state().teamsState().saveTeamJobAndWait(teamId, std::move(job)));
        return;
    }
    const QList<JobItem>& jobs = state().jobs();
    qsizetype at = -1;
    for (qsizetype i = 0; i < jobs.size(); ++i)
        if (jobs[i].id == job.id) {
            at = i;
            break;
        }
    // Must run before putJob, while the list still holds the old title. A job saved as "B" that is
    // listed as "A" offers to go back to "A"; a new job has no row (`at` is -1) and offers
    // nothing.
    if (at >= 0 && job.origin == u"self" && !job.teamId && jobs[at].title != job.title)
        offerRenameUndo(job.id, jobs[at].title);

    const RecordTime now = RecordTime::now();
    JobItem saved = std::move(job);
    // The creation time is set once and kept on later saves; the update time moves with each save
    // that comes this way.
    if (!saved.createdAt) saved.createdAt = now;
    saved.updatedAt = now;

    state().jobsState().putJob(saved);

    Change::Areas areas = Change::Jobs;
    // Reached by jobs that name a team without having the origin "team". The team's list holds its
    // own copy, which has to follow the one just stored. The id is passed as a copy because `team`
    // points into the data being changed.
    if (const TeamSpace* team = teamOf(state(), saved.teamId)) {
        state().teamsState().putTeamJob(QString(team->id), saved);
        areas |= Change::Teams;
    }
    // The assistant now talks about this job; it hears of the save only when that is news.
    if (state().assistantState().assistantJobId() != saved.id) {
        state().assistantState().setAssistantJobId(saved.id);
        areas |= Change::Assistant;
    }
    // Comes after all the state changes above, so that both the write and the listeners work from
    // the finished state.
    keepSave(core_.persist());
    core_.notifyJobsChanged(areas, {saved.id});
    pushInBackground(saved);
}

// Picks at most one destination. A received job without a team needs both its shared id and its
// sync token; if one is missing it falls through, finds no team and stays local. A job with a team
// is pushed only if that team has a token.
void JobOperations::pushInBackground(const JobItem& saved) {
    if (!saved.teamId && saved.origin == u"received" && hasText(saved.sharedId) && hasText(saved.syncToken)) {
        QCoro::connect(quietly(state().saveSharedJobRemote(saved)), core_.context(), [] {});
        return;
    }
    // The team's push records its own failure among the team's sync errors.
    if (const TeamSpace* team = teamOf(state(), saved.teamId); team && hasText(team->token))
        state().teamsState().pushTeamJob(*team, saved);
}

// The id and old title are captured by value because the undo runs long after this call. It
// changes only the title of the matching job, and if that job is gone by then the list stays as it
// was. It writes the list itself instead of calling saveJob, so undoing offers no further undo.
void JobOperations::offerRenameUndo(const QString& id, const QString& oldTitle) {
    core_.undo().offer(QStringLiteral("Job renamed"), [this, id, oldTitle]() -> QCoro::Task<void> {
        // The list as it is when the undo runs, so other changes made meanwhile survive.
        QList<JobItem> jobs = state().jobs();
        for (JobItem& j : jobs)
            if (j.id == id) j = j.copyWith({.title = oldTitle});
        state().jobsState().setJobs(std::move(jobs));
        auto written = core_.persist();
        co_await written;
        core_.notifyChanged(Change::Jobs);
    });
}

QCoro::Task<void> JobOperations::saveJobAndWait(JobItem job) {
    state().checkEditorStorage();
    if (job.origin == u"sent") throw StateError(kReadOnly);
    saveJob(std::move(job));
    // A local copy of the pointer, since another save may replace the member while this one is
    // awaited.
    auto save = jobSaveQueue_;
    co_await *save;
}

QCoro::Task<void> JobOperations::completeJob(JobItem job, QString note) {
    // Also refuses sent jobs, which saveJob would silently skip, leaving the wait below on an
    // older save.
    if (!jobCanBeEdited(state(), job)) throw StateError(kCannotComplete);
    const RecordTime now = RecordTime::now();
    // Decides status and audit text together. A received job becomes "archived" and "pending" with
    // a "submitted" entry; a personal job becomes "archived" and "approved" with a "completed"
    // entry.
    const bool needsApproval = jobCompletionNeedsApproval(state(), job);
    const QString trimmed = note.trimmed();
    const AccountProfile& profile = state().profile();

    QList<JobAuditEntry> trail = job.auditTrail;
    trail.append(jobAudit(needsApproval ? QStringLiteral("submitted") : QStringLiteral("completed"),
                          !trimmed.isEmpty() ? trimmed
                          : needsApproval    ? QStringLiteral("Submitted for approval.")
                                             : QStringLiteral("Job completed and signed off."),
                          now));
    JobItem::Changes changes;
    changes.status = QStringLiteral("archived");
    changes.approvalStatus = needsApproval ? QStringLiteral("pending") : QStringLiteral("approved");
    changes.completedAt = now;
    changes.completedByName = profile.name;
    changes.completedByEmail = profile.email;
    changes.completionNote = trimmed;
    changes.reviewNote = QString();
    changes.auditTrail = trail;
    // A job handed in again may still carry the approver of an earlier round, so a pending one
    // asks for those values to be cleared. Without need of approval the user counts as approver,
    // at the same moment as the completion.
    if (needsApproval) {
        changes.clearApproval = true;
    } else {
        changes.approvedAt = now;
        changes.approvedByName = profile.name;
        changes.approvedByEmail = profile.email;
    }
    saveJob(job.copyWith(changes));
    auto save = jobSaveQueue_;
    co_await *save;
}

QCoro::Task<void> JobOperations::reviewJob(JobItem job, bool approve, QString note) {
    const QString trimmed = note.trimmed();
    const RecordTime now = RecordTime::now();
    const AccountProfile profile = state().profile();

    // The sender's decision is not written to the local job here. The service is told first and
    // the sync follows, so the outcome comes back from there; if the request fails, the exception
    // skips the sync.
    if (job.origin == u"sent") {
        if (!hasText(job.sharedId) || !hasText(job.syncToken)) throw StateError(kSentNotLinked);
        boost::json::object body;
        body["id"] = json_write::text(*job.sharedId);
        body["token"] = json_write::text(*job.syncToken);
        body["approvalStatus"] = approve ? "approved" : "changes_requested";
        body["reviewNote"] = json_write::text(trimmed);
        body["reviewerName"] = json_write::text(profile.name);
        body["reviewerEmail"] = json_write::text(profile.email);
        auto sending = state().serviceClient().collaborationRequest(
            QStringLiteral("/api/shared-jobs"), QStringLiteral("PATCH"), boost::json::value(std::move(body)));
        co_await sending;
        auto syncing = state().syncSharedJobs();
        co_await syncing;
        co_return;
    }
    if (job.origin != u"team" || !job.teamId) throw StateError(kNotReviewable);
    // The same conditions as canReviewJob, checked again one by one so that each refusal has its
    // own message, and because the team or the user's role may have changed since the screen
    // asked.
    const TeamSpace* team = teamOf(state(), job.teamId);
    if (!team) throw StateError(kTeamGone);
    if (!state().teamsState().canManageTeam(*team) && !jobCreatedByUser(state(), job))
        throw StateError(kNotReviewer);

    QList<JobAuditEntry> trail = job.auditTrail;
    trail.append(jobAudit(approve ? QStringLiteral("approved") : QStringLiteral("changes_requested"),
                          !trimmed.isEmpty() ? trimmed
                          : approve          ? QStringLiteral("Completion approved.")
                                             : QStringLiteral("Changes requested."),
                          now));
    JobItem::Changes changes;
    changes.reviewNote = trimmed;
    changes.auditTrail = trail;
    if (approve) {
        changes.status = QStringLiteral("archived");
        changes.approvalStatus = QStringLiteral("approved");
        changes.approvedAt = now;
        changes.approvedByName = profile.name;
        changes.approvedByEmail = profile.email;
    } else {
        // Sending work back makes the job active again, so its claimant can go on and complete it
        // once more, which sets it to "pending" or "approved" anew.
        changes.status = QStringLiteral("active");
        changes.approvalStatus = QStringLiteral("changes_requested");
        changes.clearApproval = true;
    }
    const QString teamId = *job.teamId;
    auto saving = state().teamsState().saveTeamJobAndWait(teamId, job.copyWith(changes), true);
    co_await saving;
}

QCoro::Task<void> JobOperations::deleteJob(QString id) {
    return state().recordRecovery().deleteJobWithRecovery(std::move(id));
}

// The snapshot is taken inside the storage gate, and the change is announced only once it has
// succeeded; a failure skips the announcement and reaches the caller.
QCoro::Task<void> JobOperations::keepJobRecoveryCopy(JobItem job) {
    auto keeping = core_.storageGate().mutate([this, job]() -> QCoro::Task<void> {
        auto capturing = state().recordRecovery().captureDeletedJobSnapshot(job);
        co_await capturing;
        core_.notifyChanged(Change::Storage);
    });
    co_await keeping;
}

// ---- Rules ---------------------------------------------------------------------------------

bool jobCanBeEdited(const PellivaneState& state, const JobItem& job) {
    if (job.origin == u"sent") return false;
    if (job.origin == u"team") return state.teamsState().canControlTeamJob(job);
    return true;
}

bool jobCreatedByUser(const PellivaneState& state, const JobItem& job) {
    // The check for an empty key keeps a profile without an address from matching a job whose
    // creator address is empty too.
    const QString me = accountKey(state.profileEmail());
    return job.createdByEmail && !me.isEmpty() && accountKey(*job.createdByEmail) == me;
}

bool jobCompletionNeedsApproval(const PellivaneState& state, const JobItem& job) {
    if (job.origin == u"received") return true;
    if (job.origin == u"team") return !jobCreatedByUser(state, job);
    return false;
}

// Answers only who may review. Whether the job is completed or awaiting approval is not looked at,
// so a screen has to check that itself, as inspectorCanReview is described to do.
bool canReviewJob(const PellivaneState& state, const JobItem& job) {
    if (job.origin == u"sent") return hasText(job.sharedId) && hasText(job.syncToken);
    if (job.origin != u"team" || !job.teamId) return false;
    const TeamSpace* team = teamOf(state, job.teamId);
    return team && (state.teamsState().canManageTeam(*team) || jobCreatedByUser(state, job));
}

// One match is enough, by address or by name, so a member who shares a name with an assignee
// counts as included even when the addresses differ.
bool jobIncludesMember(const JobItem& job, const TeamMember& member) {
    const QString email = member.email.toLower();
    const QString name = member.name.toLower();
    if (job.claimedByEmail && job.claimedByEmail->toLower() == email) return true;
    if (job.claimedBy && job.claimedBy->toLower() == name) return true;
    for (const QString& e : job.assigneeEmails)
        if (e.toLower() == email) return true;
    for (const QString& n : job.assigneeNames)
        if (n.toLower() == name) return true;
    return false;
}
