// Deleting Jobs, team Jobs and templates into the recovery vault, and restoring them.

#include "state/app_state.h"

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

template <typename T>
const T* findById(const QList<T>& list, const QString& id) {
    for (const T& item : list) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

QString normalised(const QString& text) { return text.trimmed().toLower(); }

// The team access rule: the owner, or an administrator who is present in the team.
bool mayManageTeam(const TeamSpace& team, const QString& email) {
    static const QStringList presence = {QStringLiteral("available"), QStringLiteral("active"),
                                         QStringLiteral("accepted"),  QStringLiteral("online"),
                                         QStringLiteral("offline"),   QStringLiteral("away"),
                                         QStringLiteral("busy"),      QStringLiteral("do not disturb"),
                                         QStringLiteral("in focus"),  QStringLiteral("in a session")};
    const QString me = normalised(email);
    if (me.isEmpty()) return false;
    if (normalised(team.ownerEmail) == me) return true;
    for (const TeamMember& member : team.members) {
        const QString role = normalised(member.role);
        if (normalised(member.email) == me && presence.contains(normalised(member.status)) &&
            (role == u"admin" || role == u"administrator"))
            return true;
    }
    return false;
}

}  // namespace

QCoro::Task<RecoveryEntry> PellivaneState::captureDeletedJobSnapshot(JobItem job) {
    auto vault = recoveryRepository();
    auto capturing = vault->capture(QStringLiteral("job-deleted"), job.title,
                                    jobRecoveryPayload(job, collectJobTemplates(job, templates_)));
    RecoveryEntry entry = co_await capturing;
    co_return entry;
}

QCoro::Task<void> PellivaneState::deleteJobWithRecovery(QString id) {
    auto change = storageMutation([this, id]() -> QCoro::Task<void> {
        const JobItem* found = findById(jobs_, id);
        if (!found) co_return;
        const JobItem job = *found;
        if (job.origin == u"sent") throw StateError(kSentJob);
        const qint64 generation = workspaceGeneration_;
        const QString email = profile_.email;
        const QString before = recordJsonText(job.toJson());
        auto vault = recoveryRepository();
        auto capturing = captureDeletedJobSnapshot(job);
        const RecoveryEntry entry = co_await capturing;

        const JobItem* now = findById(jobs_, id);
        if (workspaceGeneration_ != generation || profile_.email != email || !now ||
            recordJsonText(now->toJson()) != before) {
            auto removing = vault->remove(entry.id);
            co_await removing;
            throw StateError(kJobChanged);
        }
        const QList<JobItem> previousJobs = jobs_;
        const std::optional<QString> previousAssistantJob = assistantJobId_;
        QList<JobItem> kept;
        for (const JobItem& j : previousJobs) {
            if (j.id != id) kept << j;
        }
        jobs_ = kept;
        if (assistantJobId_ == id) assistantJobId_.reset();
        auto written = persistOrRollBack([&] {
            jobs_ = previousJobs;
            assistantJobId_ = previousAssistantJob;
        });
        co_await written;
        const QString entryId = entry.id;
        undoController_->offer(QStringLiteral("Job moved to Recovery"),
                               [this, entryId] { return undoRecovery(entryId); });
        notifyStorageChanged();
    });
    co_await change;
}

QCoro::Task<void> PellivaneState::deleteTemplateWithRecovery(QString id) {
    auto change = storageMutation([this, id]() -> QCoro::Task<void> {
        const JobTemplate* found = findById(templates_, id);
        if (!found) co_return;
        const JobTemplate deleted = *found;
        const qint64 generation = workspaceGeneration_;
        const QString email = profile_.email;
        const QString before = recordJsonText(deleted.toJson());
        auto vault = recoveryRepository();
        auto capturing = vault->capture(QStringLiteral("template-deleted"), deleted.name,
                                        boost::json::object{{"template", deleted.toJson()}});
        const RecoveryEntry entry = co_await capturing;

        const JobTemplate* now = findById(templates_, id);
        if (workspaceGeneration_ != generation || profile_.email != email || !now ||
            recordJsonText(now->toJson()) != before) {
            auto removing = vault->remove(entry.id);
            co_await removing;
            throw StateError(kTemplateChanged);
        }
        const QList<JobTemplate> previousTemplates = templates_;
        const QList<JobItem> previousJobs = jobs_;
        QList<JobTemplate> kept;
        for (const JobTemplate& t : previousTemplates) {
            if (t.id != id) kept << t;
        }
        templates_ = kept;
        jobs_ = jobsKeepingTemplate(previousJobs, deleted);
        auto written = persistOrRollBack([&] {
            templates_ = previousTemplates;
            jobs_ = previousJobs;
        });
        co_await written;
        const QString entryId = entry.id;
        undoController_->offer(QStringLiteral("Template moved to Recovery"),
                               [this, entryId] { return undoRecovery(entryId); });
        notifyStorageChanged();
    });
    co_await change;
}

QCoro::Task<void> PellivaneState::deleteTeamJobWithRecovery(QString teamId, JobItem job) {
    auto change = storageMutation([this, teamId, job]() -> QCoro::Task<void> {
        const TeamSpace* teamFound = findById(teams_, teamId);
        if (!teamFound) throw StateError(kTeamGone);
        const TeamSpace team = *teamFound;
        const JobItem* jobFound = findById(team.jobs, job.id);
        if (!jobFound) throw StateError(kTeamJobGone);
        const JobItem teamJob = *jobFound;
        if (!mayManageTeam(team, profile_.email)) throw StateError(kNotManager);
        const QString email = profile_.email;
        const qint64 generation = workspaceGeneration_;
        const QString before = recordJsonText(teamJob.toJson());

        JobItem shared = teamJob;
        shared.origin = QStringLiteral("team");
        shared.teamId = team.id;
        shared.teamName = team.name;
        auto capturing = captureDeletedJobSnapshot(shared);
        const RecoveryEntry entry = co_await capturing;

        const TeamSpace* teamNow = findById(teams_, teamId);
        const JobItem* jobNow = teamNow ? findById(teamNow->jobs, job.id) : nullptr;
        if (workspaceGeneration_ != generation || profile_.email != email || !jobNow ||
            recordJsonText(jobNow->toJson()) != before)
            throw StateError(kTeamJobChanged);

        if (team.token && !team.token->isEmpty()) {
            // A connected team's Job lives on the online service; a failed request leaves the
            // local Job as it is and the recovery copy in the vault.
            const auto encode = [](const QString& text) {
                return QString::fromLatin1(QUrl::toPercentEncoding(text));
            };
            const QString path = QStringLiteral("/api/team-jobs/") + encode(job.id) +
                                 QStringLiteral("?workspaceId=") + encode(team.id) +
                                 QStringLiteral("&token=") + encode(*team.token) +
                                 QStringLiteral("&actorEmail=") + encode(email);
            auto request = collaborationRequest(path, QStringLiteral("DELETE"));
            co_await request;
        }
        if (workspaceGeneration_ != generation || profile_.email != email)
            throw StateError(kAccountChangedDuringDelete);

        const QList<TeamSpace> previousTeams = teams_;
        const QList<JobItem> previousJobs = jobs_;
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
        QList<JobItem> jobs;
        for (const JobItem& j : previousJobs) {
            if (j.id != job.id) jobs << j;
        }
        teams_ = teams;
        jobs_ = jobs;
        auto written = persistOrRollBack([&] {
            teams_ = previousTeams;
            jobs_ = previousJobs;
        });
        co_await written;
        const QString entryId = entry.id;
        undoController_->offer(QStringLiteral("Team Job saved in Recovery; restore as a private copy"),
                               [this, entryId] { return undoRecovery(entryId); });
        notifyStorageChanged();
    });
    co_await change;
}

QCoro::Task<QString> PellivaneState::restoreWorkspaceRecord(RecoveryEntry entry) {
    if (entry.kind == u"template-deleted") {
        const RestoredTemplate restored = restoredTemplateFrom(entry.payload, templates_);
        const QList<JobTemplate> previousTemplates = templates_;
        const QStringList previousCategories = templateCategories_;
        templates_ = previousTemplates + QList<JobTemplate>{restored.record};
        bool known = false;
        for (const QString& category : previousCategories)
            known = known || category.toLower() == restored.record.category.toLower();
        if (!known) templateCategories_ = previousCategories + QStringList{restored.record.category};
        auto written = persistOrRollBack([&] {
            templates_ = previousTemplates;
            templateCategories_ = previousCategories;
        });
        co_await written;
        int unavailable = 0;
        for (const QString& attachment : restored.record.attachmentIds) {
            if (!findById(libraryItems_, attachment)) ++unavailable;
        }
        notifyStorageChanged();
        co_return templateRestoreSentence(restored.idTaken, unavailable);
    }
    if (entry.kind == u"job-deleted") {
        const RestoredJob restored = restoredJobFrom(entry.payload, jobs_);
        const QList<JobItem> previous = jobs_;
        jobs_ = previous + QList<JobItem>{restored.record};
        auto written = persistOrRollBack([&] { jobs_ = previous; });
        co_await written;
        notifyStorageChanged();
        co_return jobRestoreSentence(restored);
    }
    throw FormatError(kUnsupportedRecord);
}
