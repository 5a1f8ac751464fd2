/*
 * Feeds the Jobs tab of an open team: the table's rows, the filter choices and summary, and the
 * selected job's inspector. A change of the screen or of the application state leads to rebuild,
 * which copies the team and lists the ids that pass the filters; a row's values are made only when
 * a view asks for them, from that copy. The job commands look the job up in the live team instead
 * and run as coroutines through the screen's launch. Those coroutines can outlive the screen, so
 * they hold it weakly and test it again after waiting.
 */
#include "teams/team_jobs_tab.h"

#include "records/errors.h"
#include "records/library_records.h"
#include "shell/kit/label_helpers.h"
#include "state/app_state.h"
#include "state/workspace_record_recovery_state.h"
#include "teams/team_access_state.h"
#include "teams/team_job_rules.h"
#include "teams/team_mirror.h"
#include "teams/team_schedule_rules.h"
#include "teams/team_tasks.h"
#include "teams/teams_screen_state.h"
#include "teams/teams_state.h"
#include "teams/teams_workbench_state.h"

namespace {

// Read from the time's own calendar fields, as its QDateTime would give them, but without a
// time-zone look-up for every job of a long list.
QString dueLabel(const RecordTime::Fields& f, bool withYear) {
    // Midnight exists on every UTC date, while a local zone can skip it when its clocks change, so
    // the label keeps the calendar day given by the fields.
    const QDateTime day(QDate(f.year, f.month, f.day), QTime(0, 0), Qt::UTC);
    return withYear ? dateLabel(day) + u' ' + QString::number(f.year) : dateLabel(day);
}

QString dueLabel(const std::optional<RecordTime>& due, bool withYear) {
    return due ? dueLabel(due->fields(), withYear) : QString();
}

}  // namespace

// The order of these role names is a contract with makeJobRow, whose list must give its values in
// the same order.
TeamJobsTabModel::TeamJobsTabModel(QObject* parent)
    : QObject(parent), rows_({"title", "reference", "assignee", "assigneeEmail", "due", "status"}) {
    // Values are fetched on demand. The role's distance from FirstRole is the position in the
    // job's list, and an unknown id or a position past the end gives an invalid QVariant.
    rows_.setValueSource(
        [this](const QString& id, int role) { return jobRow(id).value(role - RowModel::FirstRole); });
}

// Moves both connections to the new screen. A null screen is allowed: the rebuild at the end then
// empties the tab.
void TeamJobsTabModel::setScreenState(TeamsScreenState* screen) {
    if (screen_ == screen) return;
    // Without this the previous screen and its state would go on triggering rebuilds here.
    disconnect(screenConnection_);
    disconnect(stateConnection_);
    screen_ = screen;
    if (screen_) {
        screenConnection_ =
            connect(screen_, &TeamsScreenState::changed, this, &TeamJobsTabModel::screenChanged);
        if (PellivaneState* s = screen_->state())
            stateConnection_ = connect(s, &PellivaneState::areasChanged, this, [this](Change::Areas areas) {
                // Account counts too, because the rights and the viewer's e-mail behind the
                // inspector's buttons depend on who is signed in.
                if (areas & (Change::Teams | Change::Jobs | Change::Sessions | Change::Account)) rebuild();
            });
    }
    emit screenStateChanged();
    rebuild();
}

PellivaneState* TeamJobsTabModel::state() const { return screen_ ? screen_->state() : nullptr; }
const TeamSpace* TeamJobsTabModel::team() const { return screen_ ? screen_->team() : nullptr; }

// Finds the first job with the id in the live team, or null without a screen, team or match. The
// pointer leads into the team's own list, so callers copy the record before they wait for
// anything. A result that is not null also proves that team() and screen_ are set.
const JobItem* TeamJobsTabModel::job(const QString& jobId) const {
    const TeamSpace* t = team();
    if (!t) return nullptr;
    for (const JobItem& j : t->jobs)
        if (j.id == jobId) return &j;
    return nullptr;
}

QStringList TeamJobsTabModel::statusOptions() const { return team_jobs::statusFilterValues(); }

bool TeamJobsTabModel::filtersInUse() const {
    if (!screen_) return false;
    return !screen_->jobQuery().isEmpty() || !screen_->jobAssigneeFilter().isEmpty() ||
           screen_->jobStatusFilter() != team_jobs::kAllStatuses;
}

// Everything on the screen that a rebuild reads. The date is included because the summary counts
// jobs due soon: the first screen change after midnight rebuilds even if nothing else differs.
TeamJobsTabModel::ScreenInputs TeamJobsTabModel::screenInputs() const {
    if (!screen_) return {};
    return {screen_->state(),           screen_->openTeamId(),
            screen_->jobQuery(),        screen_->jobAssigneeFilter(),
            screen_->jobStatusFilter(), screen_->selectedJobId(),
            QDate::currentDate()};
}

// The screen has one signal for all its changes; those that leave the inputs equal, such as
// opening the details, cost no rebuild. Changed records don't come this way but through
// areasChanged, which rebuilds without this test.
void TeamJobsTabModel::screenChanged() {
    if (screenInputs() != builtFor_) rebuild();
}

// Makes the whole tab anew from the live team. The steps depend on their order: old values are set
// aside, the copy and its indexes are replaced, the row ids are set, and only then are old and new
// values compared.
void TeamJobsTabModel::rebuild() {
    builtFor_ = screenInputs();
    const TeamSpace* t = team();
    QList<RowModel::Row> rows;
    // Takes the values already handed to views and leaves the cache empty, so that jobRow can't
    // return a row from before this rebuild.
    QHash<QString, QVariantList> made = std::exchange(madeRows_, {});
    listedAt_.clear();
    // The index holds pointers to the members of listedTeam_, so it must go before that copy is
    // replaced.
    members_.reset();
    listedTeam_ = t ? *t : TeamSpace();
    // Read only: a write to the shared lists would copy every job.
    const TeamSpace& listed = listedTeam_;
    summary_.clear();
    assigneeValues_.clear();
    assigneeLabels_.clear();
    inspector_.clear();
    canCreate_ = manager_ = false;
    if (t && state()) {
        team_jobs::JobFilter filter;
        filter.query = screen_->jobQuery();
        filter.assignee = screen_->jobAssigneeFilter();
        filter.status = screen_->jobStatusFilter();
        const QString selected = screen_->selectedJobId();
        const JobItem* selectedJob = nullptr;
        // Built from the copy, not from the live team, so its pointers still hold when a row is
        // made long after the store has changed.
        members_.emplace(listed);
        const QList<qsizetype> shown = team_jobs::filteredTeamJobs(listed, filter);
        rows.reserve(shown.size());
        listedAt_.reserve(shown.size());
        for (qsizetype i : shown) {
            const JobItem& j = listed.jobs[i];
            // Should an id occur twice, the first job keeps it and supplies the values shown.
            if (!listedAt_.contains(j.id)) listedAt_.insert(j.id, i);
            rows.append({j.id, {}});
            // Looked for among the shown jobs only: a selected job that the filters hide leaves
            // the inspector empty.
            if (j.id == selected) selectedJob = &j;
        }
        summary_ = team_jobs::jobSummaryText(team_jobs::jobSummary(*t, QDate::currentDate()));
        for (const auto& option : team_jobs::assigneeOptions(*t)) {
            assigneeValues_.append(option.value);
            assigneeLabels_.insert(option.value, option.label);
        }
        canCreate_ = state()->teamsState().workbench().isTeamMember(*t);
        // Must be set before inspectorFor, which reads manager_ for the viewer's rights.
        manager_ = state()->teamsState().canManageTeam(*t);
        if (selectedJob) inspector_ = inspectorFor(*t, *selectedJob);
    }
    // The new ids must be in place before indexOf is used below, since a job may have moved or
    // left the list.
    rows_.setRows(std::move(rows));
    // The rows a view was given are made again; the views hear of the values that changed.
    for (auto it = made.cbegin(); it != made.cend(); ++it) {
        const int row = rows_.indexOf(it.key());
        if (row < 0) continue;
        // Rows no view ever asked for are not in the old set and are not made here, so a long list
        // costs only what was displayed.
        const QVariantList& fresh = jobRow(it.key());
        QList<int> roles;
        // If only the status differs, position 5 alone is reported, as FirstRole + 5. The longer
        // of the two sizes is used so that a value present on one side only also counts as
        // changed.
        for (qsizetype r = 0; r < std::max(fresh.size(), it.value().size()); ++r)
            if (fresh.value(r) != it.value().value(r)) roles << RowModel::FirstRole + int(r);
        if (!roles.isEmpty()) rows_.valuesChanged(row, roles);
    }
    emit changed();
}

// Returns the cached row or makes and caches it. The reference points into madeRows_, so use it
// before another row is made or the tab is rebuilt. An id that is not listed gives an empty row
// and is not cached.
const QVariantList& TeamJobsTabModel::jobRow(const QString& id) {
    static const QVariantList none;
    if (const auto made = madeRows_.constFind(id); made != madeRows_.cend()) return *made;
    const auto at = listedAt_.constFind(id);
    if (at == listedAt_.cend()) return none;
    // listedAt_ and listedTeam_ are replaced together, so the index always fits this copy. The
    // const access keeps the shared job list from being detached and copied.
    return *madeRows_.insert(id, makeJobRow(std::as_const(listedTeam_).jobs[*at]));
}

// The assignee is the member found for the claim, else the name stored with the claim, else the
// unclaimed text; so a claim whose holder is no longer in the team still shows a name, with an
// empty e-mail.
QVariantList TeamJobsTabModel::makeJobRow(const JobItem& j) {
    const TeamMember* holder = members_ ? members_->claimant(j) : nullptr;
    QString assignee;
    if (holder)
        assignee = team_schedule::memberDisplayName(*holder);
    else if (j.claimedBy && !j.claimedBy->trimmed().isEmpty())
        assignee = *j.claimedBy;
    else
        assignee = QStringLiteral("—  Unclaimed");
    QString due = QStringLiteral("—");
    if (j.dueDate) {
        // Many jobs fall on one day: each day's label is made once.
        const RecordTime::Fields f = j.dueDate->fields();
        // Packs the date into one number: months stay below 16 and days below 32, so no two dates
        // share a key. 9 March 2025 gives (2025 * 16 + 3) * 32 + 9 = 1036905.
        const qint64 day = (qint64(f.year) * 16 + f.month) * 32 + f.day;
        auto known = dueLabels_.constFind(day);
        if (known == dueLabels_.cend()) known = dueLabels_.insert(day, dueLabel(f, false));
        due = *known;
    }
    return {j.title, team_jobs::jobReference(j.id), assignee, holder ? holder->email : QString(),
            due,     team_jobs::jobStatusLabel(j)};
}

// Collects all the inspector shows into one map. It uses the state unchecked, so call it only when
// state() is set, as rebuild does. The button flags come from jobButtons and depend on the viewer
// filled in here.
QVariantMap TeamJobsTabModel::inspectorFor(const TeamSpace& t, const JobItem& j) const {
    PellivaneState* s = state();
    const bool completed = j.status == u"archived";
    team_jobs::Viewer viewer;
    viewer.email = s->profileEmail();
    viewer.manager = manager_;
    viewer.owner = s->teamsState().access().canEditTeamDetails(t);
    viewer.controller = s->teamsState().canControlTeamJob(j);
    const team_jobs::JobButtons b = team_jobs::jobButtons(j, viewer);

    QVariantList attachments;
    // A completed job is passed as not workable, even for the person who holds its claim.
    for (const auto& line : team_jobs::jobAttachmentLines(j, viewer.controller && !completed))
        attachments.append(
            QVariantMap{{"name", line.name}, {"action", line.action}, {"document", line.document}});
    QVariantList sessions;
    for (const ScheduleBlock& session : team_jobs::linkedSessions(s->sessions(), t.id, j.id))
        sessions.append(QVariantMap{{"id", session.id}, {"text", team_jobs::linkedSessionText(session)}});
    QVariantList history;
    for (const JobAuditEntry& entry : team_jobs::jobHistory(j))
        history.append(QVariantMap{{"title", entry.details},
                                   {"subtitle", entry.actorName + QStringLiteral(" · ") +
                                                    dateLabel(entry.createdAt.toQDateTime())}});
    // A single job needs one pass over the members, so the index made for the rows is not used
    // here.
    const TeamMember* holder = team_jobs::claimant(t, j);
    QString assignee = QStringLiteral("Unclaimed");
    if (holder)
        assignee = team_schedule::memberDisplayName(*holder);
    else if (j.claimedBy && !j.claimedBy->isEmpty())
        assignee = *j.claimedBy;
    return {{"id", j.id},
            {"title", j.title},
            {"line", team_jobs::jobReference(j.id) + QStringLiteral(" · ") + team_jobs::jobStatusLabel(j)},
            {"rawDescription", j.description},
            {"dueDate", j.dueDate ? QVariant(j.dueDate->toQDateTime()) : QVariant()},
            {"description",
             j.description.trimmed().isEmpty() ? QStringLiteral("No instructions added.") : j.description},
            {"assignee", assignee},
            {"assigneeEmail", holder ? holder->email : QString()},
            {"due", j.dueDate ? dueLabel(j.dueDate, true) : QStringLiteral("No due date")},
            {"attachments", attachments},
            {"sessions", sessions},
            {"visibility", QStringLiteral("Shared with ") + t.name},
            {"history", history},
            {"claim", b.claim},
            {"complete", b.complete},
            {"approve", b.approve},
            {"release", b.release},
            {"forceRelease", b.forceRelease},
            {"edit", b.edit},
            {"remove", b.remove}};
}

void TeamJobsTabModel::selectJob(const QString& jobId) {
    if (!screen_) return;
    screen_->setSelectedJobId(jobId);
    screen_->setDetailsOpen(true);
}

void inspectTeamJob(TeamsScreenState* screen, const QString& jobId) {
    if (!screen) return;
    // The callback may run after the screen is gone, hence the weak pointer and the test inside.
    QPointer<TeamsScreenState> guarded = screen;
    screen->selectTeamTab(0, [guarded, jobId] {
        if (!guarded) return;
        guarded->setSelectedJobId(jobId);
        // The filters are cleared because the inspector is filled only for a job that passes them.
        guarded->setJobQuery({});
        guarded->setJobAssigneeFilter({});
        guarded->setJobStatusFilter(team_jobs::kAllStatuses);
        guarded->setDetailsOpen(true);
    });
}

void TeamJobsTabModel::inspectJob(const QString& jobId) { inspectTeamJob(screen_, jobId); }

void TeamJobsTabModel::clearFilters() {
    if (!screen_) return;
    screen_->setJobQuery({});
    screen_->setJobAssigneeFilter({});
    screen_->setJobStatusFilter(team_jobs::kAllStatuses);
}

// Anyone may view. A manager may also delete, and may edit while the job is neither claimed nor
// archived: for a claimed job the manager gets "View details" and "Delete job".
QVariantList TeamJobsTabModel::menuItems(const QString& jobId) const {
    QVariantList items{QVariantMap{{"value", "view"}, {"label", "View details"}}};
    const JobItem* j = job(jobId);
    if (!j || !manager_) return items;
    if ((!j->claimedByEmail || j->claimedByEmail->isEmpty()) && j->status != u"archived")
        items.append(QVariantMap{{"value", "edit"}, {"label", "Edit job"}});
    items.append(QVariantMap{{"value", "delete"}, {"label", "Delete job"}});
    return items;
}

bool TeamJobsTabModel::canEditDetails(const QString& jobId) const {
    const JobItem* j = job(jobId);
    return j && manager_ && (!j->claimedByEmail || j->claimedByEmail->isEmpty());
}

void TeamJobsTabModel::deleteJob(const QString& jobId) {
    if (!screen_ || !team() || !manager_) return;
    QPointer<TeamsScreenState> screen = screen_;
    // Kept from before the question, to notice below that another team was opened while it was
    // showing.
    const QString teamId = team()->id;
    screen_->launch([screen, teamId, jobId]() -> QCoro::Task<void> {
        auto ask = screen->confirm(QStringLiteral("Delete this job?"),
                                   QStringLiteral("This removes the shared job from the team."));
        const bool yes = co_await ask;
        if (!yes || !screen || !screen->state()) co_return;
        // The team and job are looked up afresh after the answer, so the current record is the one
        // deleted. If the job has gone meanwhile, nothing happens.
        const TeamSpace* t = screen->team();
        if (!t || t->id != teamId) co_return;
        for (const JobItem& j : t->jobs) {
            if (j.id != jobId) continue;
            // The loop's reference leads into the live list, which the deletion may change while
            // it is awaited.
            const JobItem copy = j;
            auto deleting = screen->state()->recordRecovery().deleteTeamJobWithRecovery(teamId, copy);
            co_await deleting;
            co_return;
        }
    });
}

namespace {

using ClaimChange = QCoro::Task<void> (TeamsState::*)(QString, JobItem);

// Claiming and releasing differ only in the state operation they await.
void launchClaimChange(TeamsScreenState* owner, const QString& teamId, const JobItem& job,
                       ClaimChange change) {
    QPointer<TeamsScreenState> screen = owner;
    owner->launch([screen, teamId, copy = job, change]() -> QCoro::Task<void> {
        if (!screen || !screen->state()) co_return;
        auto changing = (screen->state()->teamsState().*change)(teamId, copy);
        co_await changing;
    });
}

}  // namespace

void TeamJobsTabModel::claimJob(const QString& jobId) {
    const JobItem* j = job(jobId);
    if (!j || !screen_) return;
    launchClaimChange(screen_, team()->id, *j, &TeamsState::claimTeamJobAndWait);
}

void TeamJobsTabModel::releaseJob(const QString& jobId) {
    const JobItem* j = job(jobId);
    if (!j || !screen_) return;
    launchClaimChange(screen_, team()->id, *j, &TeamsState::releaseTeamJobAndWait);
}

void TeamJobsTabModel::forceReleaseJob(const QString& jobId) {
    const JobItem* j = job(jobId);
    if (!j || !screen_) return;
    QPointer<TeamsScreenState> screen = screen_;
    // Team id and job are fixed before the question, so opening another team while it is showing
    // can't redirect the release.
    const QString teamId = team()->id;
    const JobItem copy = *j;
    screen_->launch([screen, teamId, copy]() -> QCoro::Task<void> {
        auto ask =
            screen->confirm(QStringLiteral("Release this claim?"),
                            QStringLiteral("The current member will no longer be able to edit this job."));
        const bool yes = co_await ask;
        if (!yes || !screen || !screen->state()) co_return;
        auto releasing = screen->state()->teamsState().mirror().forceUnclaimTeamJob(teamId, copy);
        co_await releasing;
    });
}

// Goes through the jobs state, with no team id; approve being false is the "Request changes"
// answer.
void TeamJobsTabModel::reviewJob(const QString& jobId, bool approve) {
    const JobItem* j = job(jobId);
    if (!j || !screen_) return;
    QPointer<TeamsScreenState> screen = screen_;
    const JobItem copy = *j;
    screen_->launch([screen, copy, approve]() -> QCoro::Task<void> {
        if (!screen || !screen->state()) co_return;
        auto reviewing = screen->state()->jobsState().operations().reviewJob(copy, approve);
        co_await reviewing;
    });
}

// Starts no change of its own: it waits for the latest job save, whichever job that was for, which
// is why the id is not needed.
void TeamJobsTabModel::completed(const QString& jobId) {
    Q_UNUSED(jobId);
    if (!screen_) return;
    QPointer<TeamsScreenState> screen = screen_;
    screen_->launch([screen]() -> QCoro::Task<void> {
        if (!screen || !screen->state()) co_return;
        auto saved = screen->state()->jobsState().operations().latestJobSave();
        co_await saved;
    });
}

// Starts the save and returns at once; the outcome arrives through jobDetailsSaved, where an empty
// error means success.
void TeamJobsTabModel::saveJobDetails(const QString& jobId, const QString& title, const QString& description,
                                      const QDateTime& due) {
    QPointer<TeamJobsTabModel> self(this);
    // The values are parameters, not captures: a coroutine keeps its parameters in its own frame,
    // while captures would die with this temporary lambda at the end of the statement.
    auto saving = [](QPointer<TeamJobsTabModel> self, QString jobId, QString title, QString description,
                     QDateTime due) -> QCoro::Task<void> {
        QString error;
        try {
            auto save = self->saveJobDetailsTask(jobId, title, description, due);
            co_await save;
        } catch (const std::exception& e) {
            error = TeamsScreenState::cleanError(e);
        }
        // The tab may have been destroyed during the wait; then nobody is left to tell.
        if (self) emit self->jobDetailsSaved(jobId, error);
    }(self, jobId, title, description, due);
    team_tasks::detach(this, std::move(saving));
}

// Each refusal is thrown before anything is sent, so a failed check leaves the stored job
// untouched.
QCoro::Task<void> TeamJobsTabModel::saveJobDetailsTask(QString jobId, QString title, QString description,
                                                       QDateTime due) {
    if (title.trimmed().isEmpty()) throw StateError(QStringLiteral("Enter a Job title."));
    const TeamSpace* t = team();
    // Read again at saving time, since the job may have been deleted or claimed while the dialog
    // was open.
    const JobItem* stored = job(jobId);
    if (!t || !stored)
        throw StateError(
            QStringLiteral("This Job is no longer available. Close the dialog and refresh the team."));
    if (stored->claimedByEmail && !stored->claimedByEmail->trimmed().isEmpty())
        throw StateError(
            QStringLiteral("This Job was claimed while you were editing it. Its protected details can no "
                           "longer be changed."));
    // Starts from the stored record so that the fields the dialog doesn't offer keep their current
    // values.
    JobItem changed = *stored;
    changed.title = title.trimmed();
    changed.description = description.trimmed();
    // An invalid date leaves the stored due date as it is.
    if (due.isValid()) changed.dueDate = RecordTime::fromQDateTime(due);
    const QString teamId = t->id;
    auto saving = state()->teamsState().saveTeamJobAndWait(teamId, changed);
    co_await saving;
}
