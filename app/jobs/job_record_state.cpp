/*
 * Turns one job into the worded text, icons, colours and rows of its record dialog, and runs the
 * actions that change a job. The record side works on a copy handed to start(), which fills the
 * permission flags and template rows and then emits changed(); that signal also rebuilds the
 * chips. The action side holds an app state and a job id, and all its actions but the personal
 * deletion look the job up afresh when they run. Once its checks pass, an action goes through
 * run(), which keeps the busy flag, catches a failure and reports how the operation ended.
 */
#include "jobs/job_record_state.h"

#include "jobs/form_answers.h"
#include "jobs/job_inspector.h"
#include "jobs/job_operations.h"
#include "jobs/job_view_values.h"
#include "records/errors.h"
#include "shell/kit/label_helpers.h"
#include "state/app_state.h"
#include "records/white_space.h"

#include <QRegularExpression>

namespace {

QString stamp(const RecordTime& at) {
    const QDateTime t = at.toQDateTime();
    return dateLabel(t) + QStringLiteral(" · ") + timeLabel(t);
}

QString withNote(QString detail, const QString& note) {
    if (!note.isEmpty()) detail += QLatin1Char('\n') + note;
    return detail;
}

}  // namespace

// Ready has no colour in the switch: it breaks out to the grey at the end, so a style is returned
// on each path.
JobStatusPillStyle jobStatusPillStyle(const QString& status, bool dark) {
    const JobStatus known = jobStatusOf(status);
    const QString label = jobStatusLabel(known);
    switch (known) {
        case JobStatus::active:
            return {label, dark ? QColor(0xFF87B9E2u) : QColor(0xFF2F6FA8u)};
        case JobStatus::archived:
            return {label, dark ? QColor(0xFF82C39Eu) : QColor(0xFF357653u)};
        case JobStatus::ready:
            break;
    }
    return {label, dark ? QColor(0xFFA9B5AFu) : QColor(0xFF5F6C66u)};
}

QColor jobCompletionGreen(bool dark) { return dark ? QColor(0xFF81C99Au) : QColor(0xFF2F754Bu); }

int jobDocumentWordCount(const QString& body) { return static_cast<int>(whiteSpaceWords(body).size()); }

// A job without entries gets one row built from createdAt, so the list is never empty, even when
// the creation time is missing too.
QVariantList jobAuditRows(const JobItem& job) {
    QVariantList rows;
    if (job.auditTrail.isEmpty()) {
        rows << QVariantMap{
            {"icon", "add"},
            {"title", "Job created"},
            {"detail", job.createdAt ? stamp(*job.createdAt) : QStringLiteral("Saved locally in Brelt.")}};
        return rows;
    }
    // The reverse walk puts the last entry of the trail first. An action not named below keeps the
    // "Updated" label and the "task" icon, so it still gets a row; "completed" changes the label
    // only.
    for (auto it = job.auditTrail.crbegin(); it != job.auditTrail.crend(); ++it) {
        QString label = QStringLiteral("Updated");
        QString icon = QStringLiteral("task");
        if (it->action == u"approved") {
            label = QStringLiteral("Approved");
            icon = QStringLiteral("verified");
        } else if (it->action == u"changes_requested") {
            label = QStringLiteral("Changes requested");
            icon = QStringLiteral("rate-review");
        } else if (it->action == u"submitted") {
            label = QStringLiteral("Submitted for approval");
            icon = QStringLiteral("arrow_forward");
        } else if (it->action == u"completed") {
            label = QStringLiteral("Completed");
        }
        rows << QVariantMap{{"icon", icon},
                            {"title", label + QStringLiteral(" · ") + it->actorName},
                            {"detail", withNote(stamp(it->createdAt), it->details)}};
    }
    return rows;
}

// Looks the job up by id on each call, while JobRecordState::auditRows() reads the copy taken at
// start(). A null state or a job that isn't found gives an empty list, not the "Job created" row.
QVariantList JobLooks::auditRows(PellivaneState* state, const QString& jobId) const {
    if (!state) return {};
    const std::optional<JobItem> job = currentJobForEditor(*state, jobId);
    return job ? jobAuditRows(*job) : QVariantList{};
}

// ---- JobRecordState ----------------------------------------------------------------------

JobRecordState::JobRecordState(QObject* parent) : QObject(parent) {
    // The chips follow the job wherever it changes; the rows tell the view only what differs.
    connect(this, &JobRecordState::changed, this, [this] {
        QList<RowModel::Row> rows;
        const QVariantList list = chips();
        for (int i = 0; i < list.size(); ++i) {
            const QVariantMap chip = list[i].toMap();
            // The row key is the position, so it shifts when an earlier chip is absent: without a
            // due date the price takes key "0". The values follow the order of the role names
            // chipIcon and chipText.
            rows << RowModel::Row{QString::number(i), {chip.value("icon"), chip.value("text")}};
        }
        chips_.setRows(std::move(rows));
    });
}

// Everything is filled before the single changed() at the end, because that signal makes the view
// read the properties again and rebuilds the chips from job_. With a null state the template list
// is emptied and the four flags keep their values, which in a new object are false and so offer no
// editing, review or deletion.
void JobRecordState::start(PellivaneState* state, const JobItem& job) {
    job_ = job;
    QList<RowModel::Row> templates;
    if (state) {
        for (const JobTemplate& tpl : jobTemplatesFor(*state, job))
            templates << RowModel::Row{tpl.id,
                                       {tpl.name, countLabel(tpl.sections.size(), QStringLiteral("section")) +
                                                      QStringLiteral(" · ") +
                                                      countLabel(tpl.fieldCount(), QStringLiteral("field"))}};
        canEdit_ = jobCanBeEdited(*state, job);
        isCreator_ = jobCreatedByUser(*state, job);
        needsApproval_ = jobCompletionNeedsApproval(*state, job);
        // Review is offered only for finished work: the job has to be archived with its approval
        // pending, and canReviewJob has to agree.
        canReview_ =
            job.status == u"archived" && job.approvalStatus == u"pending" && canReviewJob(*state, job);
    }
    templates_.setRows(std::move(templates));
    emit changed();
}

// Origin is tested before the team name, so a sent or received job shows the other party even when
// it carries a team name. An empty name or e-mail counts as missing and passes the choice on to
// the next.
QString JobRecordState::subtitle() const {
    if (isSent()) {
        const QString to = job_.counterpartyName && !job_.counterpartyName->isEmpty() ? *job_.counterpartyName
                           : job_.counterpartyEmail && !job_.counterpartyEmail->isEmpty()
                               ? *job_.counterpartyEmail
                               : QStringLiteral("recipient");
        return QStringLiteral("Sent to ") + to + QStringLiteral(" · view only");
    }
    if (job_.origin == u"received") return QStringLiteral("From ") + jobSenderName(job_);
    return job_.teamName && !job_.teamName->isEmpty() ? *job_.teamName
                                                      : QStringLiteral("Personal Job workspace");
}

QString JobRecordState::description() const {
    return job_.description.isEmpty() ? QStringLiteral("No description yet.") : job_.description;
}

QVariantList JobRecordState::chips() const {
    QVariantList out;
    if (job_.dueDate)
        out << QVariantMap{{"icon", "calendar"}, {"text", dateLabel(job_.dueDate->toQDateTime())}};
    // The test is whether a price is set, not its size, so 0 gives "£0.00" and 12.5 gives
    // "£12.50".
    if (job_.price)
        out << QVariantMap{{"icon", "briefcase"},
                           {"text", QStringLiteral("£") + QString::number(*job_.price, 'f', 2)}};
    if (job_.createdByName && !job_.createdByName->isEmpty())
        out << QVariantMap{{"icon", "person"}, {"text", QStringLiteral("Created by ") + *job_.createdByName}};
    if (job_.claimedBy && !job_.claimedBy->isEmpty())
        out << QVariantMap{{"icon", "person"}, {"text", QStringLiteral("Claimed by ") + *job_.claimedBy}};
    return out;
}

// The approval status alone is enough, so a job without a completion time can still have this
// section. The "Work reopened" wording below serves that case.
bool JobRecordState::showCompletion() const {
    return job_.completedAt.has_value() || job_.approvalStatus != u"not_required";
}

QString JobRecordState::completionTitle() const {
    if (!job_.completedAt) return QStringLiteral("Work reopened");
    return QStringLiteral("Completed by ") + (job_.completedByName && !job_.completedByName->isEmpty()
                                                  ? *job_.completedByName
                                                  : QStringLiteral("Brelt user"));
}

QString JobRecordState::completionDetail() const {
    if (!job_.completedAt) return QStringLiteral("The Job is back in progress.");
    return withNote(stamp(*job_.completedAt), job_.completionNote);
}

QString JobRecordState::approvalIcon() const {
    if (job_.approvalStatus == u"approved") return QStringLiteral("verified");
    if (job_.approvalStatus == u"changes_requested") return QStringLiteral("rate-review");
    return QStringLiteral("restart");
}

QString JobRecordState::approvalTitle() const {
    if (job_.approvalStatus == u"approved")
        return QStringLiteral("Approved by ") + (job_.approvedByName && !job_.approvedByName->isEmpty()
                                                     ? *job_.approvedByName
                                                     : QStringLiteral("the Job owner"));
    if (job_.approvalStatus == u"changes_requested") return QStringLiteral("Changes requested");
    if (job_.approvalStatus == u"pending") return QStringLiteral("Waiting for approval");
    return QStringLiteral("No separate approval required");
}

// A review note wins over the approval time, so an approved job with a note shows the note and no
// date.
QString JobRecordState::approvalDetail() const {
    if (!job_.reviewNote.isEmpty()) return job_.reviewNote;
    if (job_.approvedAt) return stamp(*job_.approvedAt);
    return QStringLiteral("The owner will be notified when a review is needed.");
}

// The body is trimmed before the test here and in documentDetail(), so a document of blanks and
// line breaks counts as not started in both.
QString JobRecordState::documentTitle() const {
    return job_.documentBody.trimmed().isEmpty() ? QStringLiteral("Document ready to start")
                                                 : QStringLiteral("Continue your document");
}

QString JobRecordState::documentDetail() const {
    if (job_.documentBody.trimmed().isEmpty()) return QStringLiteral("A working document is attached.");
    return QString::number(jobDocumentWordCount(job_.documentBody)) + QStringLiteral(" words saved");
}

// ---- JobActions --------------------------------------------------------------------------

namespace {

const QString kJobGone = QStringLiteral("This Job is no longer available.");

}  // namespace

JobActions::JobActions(QObject* parent) : QObject(parent) {}

// changed() is also the notify signal of assigneeChoices and initialAssignee, so a new state or
// job id makes the view read both again.
void JobActions::setState(PellivaneState* v) {
    if (state_ == v) return;
    state_ = v;
    emit changed();
}

void JobActions::setJobId(const QString& v) {
    if (jobId_ == v) return;
    jobId_ = v;
    emit changed();
}

// A result with a value also proves that state_ is set, which is why the actions can use state_
// after checking only the job.
std::optional<JobItem> JobActions::currentJob() const {
    if (!state_) return std::nullopt;
    return currentJobForEditor(*state_, jobId_);
}

std::optional<TeamSpace> JobActions::jobTeam() const {
    const std::optional<JobItem> job = currentJob();
    if (!job || !job->teamId || !state_) return std::nullopt;
    for (const TeamSpace& team : state_->teams())
        if (team.id == *job->teamId) return team;
    return std::nullopt;
}

// The "open" entry is there even without a team, so the drop-down is never empty. Members are
// identified by e-mail, the value initialAssignee() returns and reassignAndWait() looks for.
QVariantList JobActions::assigneeChoices() const {
    QVariantList out{QVariantMap{{"value", "open"}, {"label", "Open for any team member"}}};
    if (const std::optional<TeamSpace> team = jobTeam())
        for (const TeamMember& m : team->members)
            out << QVariantMap{{"value", m.email}, {"label", m.name + QStringLiteral(" · ") + m.role}};
    return out;
}

QString JobActions::initialAssignee() const {
    const std::optional<JobItem> job = currentJob();
    const std::optional<TeamSpace> team = jobTeam();
    if (!job || !team || job->assigneeEmails.isEmpty()) return QStringLiteral("open");
    // An assignee who is no longer a member starts the choice on "open", so the drop-down never
    // shows a value none of its entries holds.
    for (const TeamMember& m : team->members)
        if (m.email == job->assigneeEmails.first()) return m.email;
    return QStringLiteral("open");
}

// The callers refuse to start while busy_ is set, so one object runs one action at a time. The
// operation and the texts are taken by value and so live in the coroutine's frame during the wait.
QCoro::Task<bool> JobActions::run(QCoro::Task<void> operation, QVariant result, QString failurePrefix,
                                  bool toBar) {
    busy_ = true;
    errorText_.clear();
    emit changed();
    // The dialog may close and destroy this object during the wait. The guarded pointer is then
    // null, and the result is returned without touching a member or emitting a signal.
    QPointer<JobActions> self(this);
    QString failure;
    try {
        co_await operation;
    } catch (...) {
        // The exception is current only inside the handler, so it is put into words here. From now
        // on an empty failure means success, so the sentence must not be empty.
        failure = jobFailureSentence(std::current_exception());
    }
    if (!self) co_return failure.isEmpty();
    // The flag drops before succeeded is emitted, so a handler of that signal can start the next
    // action at once.
    busy_ = false;
    if (!failure.isEmpty()) {
        if (toBar)
            emit message(failurePrefix + failure);
        else
            errorText_ = failurePrefix + failure;
        emit changed();
        co_return false;
    }
    emit changed();
    emit succeeded(result);
    co_return true;
}

// Starts the coroutine and returns without waiting for its end, as the four methods below do. The
// bool is dropped because the outcome reaches the dialog through the signals.
void JobActions::complete(const QString& note) {
    QCoro::connect(completeAndWait(note), this, [](bool) {});
}
void JobActions::review(bool approve, const QString& note) {
    QCoro::connect(reviewAndWait(approve, note), this, [](bool) {});
}
void JobActions::reassign(const QString& assignee) {
    QCoro::connect(reassignAndWait(assignee), this, [](bool) {});
}
void JobActions::deletePersonal() {
    QCoro::connect(deletePersonalAndWait(), this, [](bool) {});
}
void JobActions::deleteTeamJob() {
    QCoro::connect(deleteTeamJobAndWait(), this, [](bool) {});
}

// The note is a by-value parameter, so the coroutine keeps its own copy once the caller's string
// has gone. A job that isn't found ends here with an error text, before the busy flag is set.
QCoro::Task<bool> JobActions::completeAndWait(QString note) {
    if (busy_) co_return false;
    const std::optional<JobItem> job = currentJob();
    if (!job) {
        errorText_ = kJobGone;
        emit changed();
        co_return false;
    }
    const QString trimmed = note.trimmed();
    auto running = run(state_->jobsState().operations().completeJob(*job, trimmed), trimmed, {}, false);
    co_return co_await running;
}

QCoro::Task<bool> JobActions::reviewAndWait(bool approve, QString note) {
    if (busy_) co_return false;
    const QString trimmed = note.trimmed();
    // Asking for changes needs a reason: a note of blanks is refused before the job is looked up.
    // An approval may go without a note.
    if (!approve && trimmed.isEmpty()) {
        errorText_ = QStringLiteral("Add a short note explaining the changes.");
        emit changed();
        co_return false;
    }
    const std::optional<JobItem> job = currentJob();
    if (!job) {
        errorText_ = kJobGone;
        emit changed();
        co_return false;
    }
    auto running = run(state_->jobsState().operations().reviewJob(*job, approve, trimmed),
                       QVariantMap{{"approve", approve}, {"note", trimmed}}, {}, false);
    co_return co_await running;
}

QCoro::Task<bool> JobActions::reassignAndWait(QString assignee) {
    if (busy_) co_return false;
    const std::optional<JobItem> job = currentJob();
    const std::optional<TeamSpace> team = jobTeam();
    if (!job || !team) {
        errorText_ = kJobGone;
        emit changed();
        co_return false;
    }
    // Both lists start empty, which stands for "open", and a matching member fills them together
    // so that name and e-mail stay a pair.
    JobItem::Changes changes;
    changes.assigneeNames = QList<QString>{};
    changes.assigneeEmails = QList<QString>{};
    for (const TeamMember& m : team->members)
        if (assignee != u"open" && m.email == assignee) {
            changes.assigneeNames = QList<QString>{m.name};
            changes.assigneeEmails = QList<QString>{m.email};
            break;
        }
    // Set for "open" as well as for a member, so an earlier claim isn't carried into the new
    // assignment.
    changes.clearClaim = true;
    auto running =
        run(state_->jobsState().operations().saveJobAndWait(job->copyWith(changes)), assignee, {}, false);
    co_return co_await running;
}

// Passes the id on without looking the job up, so state_ has to be tested here. A failure goes to
// the message bar and leaves errorText empty.
QCoro::Task<bool> JobActions::deletePersonalAndWait() {
    if (busy_ || !state_) co_return false;
    auto running = run(state_->jobsState().operations().deleteJob(jobId_), true,
                       QStringLiteral("Job was not deleted: "), true);
    co_return co_await running;
}

QCoro::Task<bool> JobActions::deleteTeamJobAndWait() {
    if (busy_ || !state_) co_return false;
    const std::optional<JobItem> job = currentJob();
    // The recovery call needs the team id besides the job, so a job without a team stops here. The
    // message has the same prefix that run() puts before a failure.
    if (!job || !job->teamId) {
        emit message(QStringLiteral("Team Job deletion could not complete: ") + kJobGone);
        co_return false;
    }
    auto running = run(state_->recordRecovery().deleteTeamJobWithRecovery(*job->teamId, *job), true,
                       QStringLiteral("Team Job deletion could not complete: "), true);
    co_return co_await running;
}
