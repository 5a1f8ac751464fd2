// Deleting Jobs, team Jobs and templates into the recovery vault, and restoring them.

#include "state/workspace_record_recovery_state.h"

#include "state/app_state.h"
#include "state/storage_gate.h"
#include "state/undo_controller.h"

#include "records/errors.h"
#include "state/workspace_record_recovery.h"

#include <QUrl>

#include <boost/json.hpp>

namespace {

const QString kSentJob = QStringLiteral("A sent Job must be managed through its shared workspace.");
const QString kJobChanged =
    QStringLiteral("This Job changed while it was being backed up. Review it and try again.");
const QString kTemplateChanged =
    QStringLiteral("This template changed while it was being backed up. Review it and try again.");
const QString kTeamGone = QStringLiteral("This team is no longer in your workspace.");
const QString kTeamJobGone = QStringLiteral("This Team Job is no longer available.");
const QString kNotManager = QStringLiteral("Only an administrator or the owner can delete this Team Job.");
const QString kTeamJobChanged =
    QStringLiteral("The Team Job changed while its recovery copy was being saved. Review it and try again.");
const QString kAccountChangedDuringDelete =
    QStringLiteral("The account changed. Its recovery copy remains in the original account.");
const QString kUnsupportedRecord = QStringLiteral("Unsupported workspace recovery record.");

// The result points into the given list, or is null when no item has the id. It is good only until
// that list changes, which is why callers copy the record before they await and search again
// afterwards.
template <typename T>
const T* findById(const QList<T>& list, const QString& id) {
    for (const T& item : list) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

}  // namespace

// Used for local and team Jobs alike. The templates are packed in with the Job as they are at this
// moment, so a later restore does not depend on them still being in the workspace.
QCoro::Task<RecoveryEntry> VimraWorkspaceRecordRecovery::captureDeletedJobSnapshot(JobItem job) {
    auto vault = core_.state().storage().recoveryRepository();
    auto capturing =
        vault->capture(QStringLiteral("job-deleted"), job.title,
                       jobRecoveryPayload(job, collectJobTemplates(job, core_.state().templates())));
    RecoveryEntry entry = co_await capturing;
    co_return entry;
}

// Copies first and deletes second: the vault entry is awaited, the Job is checked for changes, and
// only then is it removed from memory and the workspace written. A capture that throws therefore
// leaves the Job in place. An id that is no longer in the list ends quietly, without an error or
// an undo offer.
QCoro::Task<void> VimraWorkspaceRecordRecovery::deleteJobWithRecovery(QString id) {
    auto change = core_.storageGate().mutate([this, id]() -> QCoro::Task<void> {
        const JobItem* found = findById(core_.state().jobs(), id);
        if (!found) co_return;
        const JobItem job = *found;
        if (job.origin == u"sent") throw StateError(kSentJob);
        // Generation, account and JSON text are noted before the capture because other code can
        // run while it is awaited. Together they show afterwards whether this is still the same
        // workspace, the same user and the same content.
        const qint64 generation = core_.workspaceGeneration();
        const QString email = core_.accountEmail();
        const QString before = recordJsonText(job.toJson());
        // Held across the await so that, if the account changes meanwhile, the removal below still
        // goes to the vault asked for here and not to that of the new account.
        auto vault = core_.state().storage().recoveryRepository();
        auto capturing = captureDeletedJobSnapshot(job);
        const RecoveryEntry entry = co_await capturing;

        const JobItem* now = findById(core_.state().jobs(), id);
        if (core_.workspaceGeneration() != generation || core_.accountEmail() != email || !now ||
            recordJsonText(now->toJson()) != before) {
            // The Job stays, so its copy must go; otherwise Recovery would list a Job that was
            // never deleted.
            auto removing = vault->remove(entry.id);
            co_await removing;
            throw StateError(kJobChanged);
        }
        // Taken after the await, so a rollback brings back other Jobs' changes made during the
        // capture too.
        const QList<JobItem> previousJobs = core_.state().jobs();
        const std::optional<QString> previousAssistantJob = core_.state().assistantState().assistantJobId();
        core_.state().jobsState().removeJobsIf([&](const JobItem& j) { return j.id == id; });
        // The assistant hears of it only when it was talking about this Job.
        Change::Areas areas = Change::Jobs | Change::Storage;
        if (core_.state().assistantState().assistantJobId() == id) {
            core_.state().assistantState().setAssistantJobId(std::nullopt);
            areas |= Change::Assistant;
        }
        // The rollback refers to locals of this coroutine, so the write has to be awaited before
        // they go out of scope.
        auto written = core_.persistOrRollBack(
            [&] {
                core_.state().jobsState().replaceJobs(previousJobs);
                core_.state().assistantState().setAssistantJobId(previousAssistantJob);
            },
            areas);
        co_await written;
        const QString entryId = entry.id;
        // Reached only if the awaited write did not throw. The action carries just the entry's id,
        // so undo restores from the vault copy, as a restore by id does, and not from a record
        // kept in memory.
        core_.undo().offer(QStringLiteral("Job moved to Recovery"),
                           [this, entryId] { return core_.state().storage().undoRecovery(entryId); });
        core_.notifyChanged(areas);
    });
    co_await change;
}

// Follows the same steps as deleteJobWithRecovery, but changes two lists: the template goes, and
// the Jobs that used it gain a snapshot. Both changes share one write and one rollback, so a Job
// is not left listing a template that it can find nowhere.
QCoro::Task<void> VimraWorkspaceRecordRecovery::deleteTemplateWithRecovery(QString id) {
    auto change = core_.storageGate().mutate([this, id]() -> QCoro::Task<void> {
        const JobTemplate* found = findById(core_.state().templates(), id);
        if (!found) co_return;
        const JobTemplate deleted = *found;
        const qint64 generation = core_.workspaceGeneration();
        const QString email = core_.accountEmail();
        const QString before = recordJsonText(deleted.toJson());
        auto vault = core_.state().storage().recoveryRepository();
        auto capturing = vault->capture(QStringLiteral("template-deleted"), deleted.name,
                                        boost::json::object{{"template", deleted.toJson()}});
        const RecoveryEntry entry = co_await capturing;

        const JobTemplate* now = findById(core_.state().templates(), id);
        if (core_.workspaceGeneration() != generation || core_.accountEmail() != email || !now ||
            recordJsonText(now->toJson()) != before) {
            auto removing = vault->remove(entry.id);
            co_await removing;
            throw StateError(kTemplateChanged);
        }
        const QList<JobTemplate> previousTemplates = core_.state().templates();
        const QList<JobItem> previousJobs = core_.state().jobs();
        const QStringList categories = core_.state().templateCategories();
        QList<JobTemplate> kept;
        for (const JobTemplate& t : previousTemplates) {
            if (t.id != id) kept << t;
        }
        JobsState& jobs = core_.state().jobsState();
        jobs.replaceTemplates(std::move(kept), categories);
        // The check above showed that deleted still equals the stored template, so the snapshots
        // hold its current content. A Job listing it without a snapshot gains one; a Job with its
        // own snapshot stays as it is.
        jobs.replaceJobs(jobsKeepingTemplate(previousJobs, deleted));
        auto written = core_.persistOrRollBack(
            [&] {
                jobs.replaceTemplates(previousTemplates, categories);
                jobs.replaceJobs(previousJobs);
            },
            Change::Templates | Change::Jobs | Change::Storage);
        co_await written;
        const QString entryId = entry.id;
        core_.undo().offer(QStringLiteral("Template moved to Recovery"),
                           [this, entryId] { return core_.state().storage().undoRecovery(entryId); });
        core_.notifyChanged(Change::Templates | Change::Jobs | Change::Storage);
    });
    co_await change;
}

// Rights are checked before anything is copied. The vault copy then comes before the request to
// the service, because a delete there cannot be rolled back from here. The local lists change
// last, so a request that throws leaves them untouched.
QCoro::Task<void> VimraWorkspaceRecordRecovery::deleteTeamJobWithRecovery(QString teamId, JobItem job) {
    auto change = core_.storageGate().mutate([this, teamId, job]() -> QCoro::Task<void> {
        const TeamSpace* teamFound = findById(core_.state().teams(), teamId);
        if (!teamFound) throw StateError(kTeamGone);
        const TeamSpace team = *teamFound;
        const JobItem* jobFound = findById(team.jobs, job.id);
        if (!jobFound) throw StateError(kTeamJobGone);
        const JobItem teamJob = *jobFound;
        if (!core_.state().teamsState().canManageTeam(team)) throw StateError(kNotManager);
        const QString email = core_.accountEmail();
        const qint64 generation = core_.workspaceGeneration();
        const QString before = recordJsonText(teamJob.toJson());

        // The vault gets a copy marked as a team Job. Its origin is not "self", so restoredJobFrom
        // treats it as shared and brings it back as a private Job with a new id. The text in
        // before comes from teamJob instead, because these added fields could make it differ from
        // the stored record.
        JobItem shared = teamJob;
        shared.origin = QStringLiteral("team");
        shared.teamId = team.id;
        shared.teamName = team.name;
        auto capturing = captureDeletedJobSnapshot(shared);
        const RecoveryEntry entry = co_await capturing;

        const TeamSpace* teamNow = findById(core_.state().teams(), teamId);
        const JobItem* jobNow = teamNow ? findById(teamNow->jobs, job.id) : nullptr;
        // A null jobNow covers both cases: the team has gone, or the team remains without this
        // Job.
        if (core_.workspaceGeneration() != generation || core_.accountEmail() != email || !jobNow ||
            recordJsonText(jobNow->toJson()) != before)
            throw StateError(kTeamJobChanged);

        if (team.token && !team.token->isEmpty()) {
            // A connected team's Job lives on the online service; a failed request leaves the
            // local Job as it is and the recovery copy in the vault.
            const auto encode = [](const QString& text) {
                // Encoding keeps characters with a meaning in URLs from splitting the path or
                // query: an id "a&b" is sent as "a%26b".
                return QString::fromLatin1(QUrl::toPercentEncoding(text));
            };
            const QString path = QStringLiteral("/api/team-jobs/") + encode(job.id) +
                                 QStringLiteral("?workspaceId=") + encode(team.id) +
                                 QStringLiteral("&token=") + encode(*team.token) +
                                 QStringLiteral("&actorEmail=") + encode(email);
            auto request = core_.state().serviceClient().collaborationRequest(path, QStringLiteral("DELETE"));
            co_await request;
        }
        // The request was another await, so the account is checked once more; without this, the
        // lists of a newly opened workspace would be changed.
        if (core_.workspaceGeneration() != generation || core_.accountEmail() != email)
            throw StateError(kAccountChangedDuringDelete);

        // Read again after the request rather than taken from the team copied at the start, so
        // changes made to any team in the meantime survive.
        const QList<TeamSpace> previousTeams = core_.state().teams();
        const QList<JobItem> previousJobs = core_.state().jobs();
        QList<TeamSpace> teams;
        for (const TeamSpace& t : previousTeams) {
            if (t.id != teamId) {
                teams << t;
                continue;
            }
            QList<JobItem> remaining;
            for (const JobItem& j : t.jobs) {
                if (j.id != job.id) remaining << j;
            }
            TeamSpace copy = t;
            copy.jobs = remaining;
            teams << copy;
        }
        core_.state().teamsState().replaceTeams(teams);
        // A Job with the same id in the user's own list goes as well, which is why the rollback
        // restores both lists.
        core_.state().jobsState().removeJobsIf([&](const JobItem& j) { return j.id == job.id; });
        auto written = core_.persistOrRollBack(
            [&] {
                core_.state().teamsState().replaceTeams(previousTeams);
                core_.state().jobsState().replaceJobs(previousJobs);
            },
            Change::Teams | Change::Jobs | Change::Storage);
        co_await written;
        const QString entryId = entry.id;
        core_.undo().offer(QStringLiteral("Team Job saved in Recovery; restore as a private copy"),
                           [this, entryId] { return core_.state().storage().undoRecovery(entryId); });
        core_.notifyChanged(Change::Teams | Change::Jobs | Change::Storage);
    });
    co_await change;
}

// Does not enter the storage gate itself, unlike the deletes, so keeping other storage changes out
// is left to the caller. The payload is read before any list is touched, so an incomplete one
// throws FormatError with the workspace unchanged. The vault entry is not removed here.
QCoro::Task<QString> VimraWorkspaceRecordRecovery::restoreWorkspaceRecord(RecoveryEntry entry) {
    if (entry.kind == u"template-deleted") {
        const RestoredTemplate restored = restoredTemplateFrom(entry.payload, core_.state().templates());
        const QList<JobTemplate> previousTemplates = core_.state().templates();
        const QStringList previousCategories = core_.state().templateCategories();
        core_.state().jobsState().restoreTemplate(restored.record);
        auto written = core_.persistOrRollBack(
            [&] { core_.state().jobsState().replaceTemplates(previousTemplates, previousCategories); },
            Change::Templates | Change::Storage);
        co_await written;
        int unavailable = 0;
        // Library items are not restored along with the template, so the user is told how many are
        // lacking. With attachments x and y and only x in the Library, the count is 1.
        for (const QString& attachment : restored.record.attachmentIds) {
            if (!findById(core_.state().libraryItems(), attachment)) ++unavailable;
        }
        core_.notifyChanged(Change::Templates | Change::Storage);
        co_return templateRestoreSentence(restored.idTaken, unavailable);
    }
    if (entry.kind == u"job-deleted") {
        // No await lies between this and the list change below, so idTaken is judged against the
        // very list that the Job is added to.
        const RestoredJob restored = restoredJobFrom(entry.payload, core_.state().jobs());
        const QList<JobItem> previous = core_.state().jobs();
        // Last in the list, where it is found again after the restore.
        core_.state().jobsState().replaceJobs(previous + QList<JobItem>{restored.record});
        auto written = core_.persistOrRollBack([&] { core_.state().jobsState().replaceJobs(previous); },
                                               Change::Jobs | Change::Storage);
        co_await written;
        core_.notifyChanged(Change::Jobs | Change::Storage);
        co_return jobRestoreSentence(restored);
    }
    // Any other kind ends here, before anything was changed or written.
    throw FormatError(kUnsupportedRecord);
}
