/*
 * Holds the draft behind the job editor. start copies the template choice, deadline and document
 * switch out of the job, and the setters change only that draft and emit changed, which refreshes
 * the bound properties. Name, description and value stay in the view until a save passes them in;
 * buildJob then merges them with the draft into a complete job, and saveAndWait hands it to the
 * job operations. start has to run first, because without a state there are no templates to offer
 * and nothing can be saved.
 */
#include "jobs/job_editor_state.h"

#include "jobs/form_answers.h"
#include "jobs/job_view_values.h"
#include "records/record_ids.h"
#include "shell/kit/label_helpers.h"
#include "state/app_state.h"

#include <QCoro/QCoroTask>

namespace {

QDate today() { return QDate::currentDate(); }

}  // namespace

JobEditorState::JobEditorState(QObject* parent) : QObject(parent) {}

void JobEditorState::start(PellivaneState* state, const std::optional<JobItem>& job,
                           const QString& presetTemplateId) {
    state_ = state;
    job_ = job;
    chosen_.clear();
    if (job) {
        // Repeated ids are dropped and the first position is kept, so a, b, a becomes a, b. A
        // repeat would make buildJob attach the same snapshot twice.
        for (const QString& id : job->templateIds)
            if (!chosen_.contains(id)) chosen_ << id;
        deadline_ = job->dueDate;
        documentOn_ = job->hasDocument();
    } else {
        if (!presetTemplateId.isEmpty()) chosen_ << presetTemplateId;
        deadline_.reset();
        documentOn_ = false;
    }
    emit changed();
}

QString JobEditorState::valueText() const { return job_ ? jobPriceText(job_->price) : QString(); }

QString JobEditorState::deadlineText() const {
    return deadline_ ? dateLabel(deadline_->toQDateTime()) : QStringLiteral("Set deadline");
}

QDateTime JobEditorState::pickerFirst() const { return QDateTime(today(), QTime(0, 0)); }
// The range is worked out from the current day on each read and ends 730 days ahead.
QDateTime JobEditorState::pickerLast() const { return QDateTime(today().addDays(730), QTime(0, 0)); }
QDateTime JobEditorState::pickerStart() const {
    // The picker moves a deadline outside its range into it (see DatePickers.startDay).
    return deadline_ ? deadline_->toQDateTime() : QDateTime(today().addDays(1), QTime(0, 0));
}

void JobEditorState::setDocumentOn(bool on) {
    // Switching off changes only the draft, so switching on again before saving loses nothing. The
    // text is emptied in buildJob.
    if (documentOn_ == on) return;
    documentOn_ = on;
    emit changed();
}

QVariantList JobEditorState::templateChoices() const {
    QVariantList out;
    if (!state_) return out;
    // Only templates that still exist are listed. One that the job carries but that has since been
    // deleted does not appear, yet stays in chosen_ and is kept on saving.
    for (const JobTemplate& tpl : state_->templates())
        out << QVariantMap{{"id", tpl.id},
                           {"name", tpl.name},
                           {"detail", countLabel(tpl.fieldCount(), QStringLiteral("field"))},
                           {"ticked", chosen_.contains(tpl.id)}};
    return out;
}

bool JobEditorState::hasTemplates() const { return state_ && !state_->templates().isEmpty(); }

void JobEditorState::toggleTemplate(const QString& id) {
    if (chosen_.contains(id))
        chosen_.removeAll(id);
    else
        chosen_ << id;
    emit changed();
}

void JobEditorState::pickDeadline(const QDateTime& day) {
    if (!day.isValid()) return;
    const QDate d = day.date();
    deadline_ = RecordTime::fromLocal(d.year(), d.month(), d.day());
    emit changed();
}

void JobEditorState::clearDeadline() {
    if (!deadline_) return;
    deadline_.reset();
    emit changed();
}

std::optional<JobItem> JobEditorState::buildJob(const QString& name, const QString& description,
                                                const QString& value) const {
    if (name.trimmed().isEmpty() || !state_) return std::nullopt;
    // A template the job already carries keeps the job's snapshot of it; a newly ticked one
    // is taken as it is now.
    QList<JobTemplate> lookup = state_->templates();
    // For example, with A and C in the library and older snapshots of A and B in the job, the
    // lookup becomes old A, C, B. The list is a copy, so the library's own templates do not
    // change.
    if (job_)
        for (const JobTemplate& snapshot : job_->templateSnapshots) {
            bool replaced = false;
            for (JobTemplate& t : lookup)
                if (t.id == snapshot.id) {
                    t = snapshot;
                    replaced = true;
                }
            if (!replaced) lookup << snapshot;
        }
    QList<JobTemplate> snapshots;
    for (const QString& id : chosen_)
        for (const JobTemplate& t : lookup)
            if (t.id == id) {
                snapshots << t;
                break;
            }

    if (!job_) {
        // One timestamp serves both fields, so a new job has equal creation and update times.
        const RecordTime now = RecordTime::now();
        JobItem job;
        job.id = makeId(u"job");
        job.title = name.trimmed();
        job.description = description.trimmed();
        job.status = QStringLiteral("ready");
        job.dueDate = deadline_;
        job.origin = QStringLiteral("self");
        job.price = readJobPrice(value);
        job.priority = QStringLiteral("normal");
        job.templateIds = chosen_;
        job.templateSnapshots = snapshots;
        job.documentStarted = documentOn_;
        job.createdByName = state_->profile().displayLabel();
        job.createdByEmail = state_->profile().email;
        job.createdAt = now;
        job.updatedAt = now;
        job.approvalStatus = QStringLiteral("not_required");
        return job;
    }
    // Starting from the whole job keeps what the editor does not show, such as its status and its
    // answers, including those to templates that are now unticked.
    JobItem job = *job_;
    job.title = name.trimmed();
    job.description = description.trimmed();
    // copyWith cannot clear an optional field, so the deadline and the price are set here.
    job.dueDate = deadline_;
    applyJobPriceInput(job, value);
    job.templateIds = chosen_;
    job.templateSnapshots = snapshots;
    job.documentStarted = documentOn_;
    // saveJobDocument writes the plain text and the editor data as a pair, so both are emptied;
    // leaving either would keep discarded content in the job.
    if (!documentOn_) {
        job.documentBody.clear();
        job.documentEditorData = boost::json::object{};
    }
    return job;
}

void JobEditorState::save(const QString& name, const QString& description, const QString& value) {
    // The result can be ignored because the finished and message signals tell the view what
    // happened.
    QCoro::connect(saveAndWait(name, description, value), this, [](bool) {});
}

QCoro::Task<bool> JobEditorState::saveAndWait(QString name, QString description, QString value) {
    // Refuses a second save while the recovery copy is still being made.
    if (busy_) co_return false;
    // The job is built before any waiting, so changes made to the draft in the meantime do not
    // slip into this save.
    const std::optional<JobItem> job = buildJob(name, description, value);
    if (!job) co_return false;
    // The dialog can close during the wait and destroy this object, so self must be checked before
    // any member is touched again.
    QPointer<JobEditorState> self(this);
    if (job_ && !documentOn_ && documentHoldsText()) {
        busy_ = true;
        emit changed();
        QString failure;
        try {
            auto keeping = state_->jobsState().operations().keepJobRecoveryCopy(*job_);
            co_await keeping;
        } catch (...) {
            // The failure is only noted here, so that one path below checks self and clears busy_
            // for both outcomes.
            failure = jobFailureSentence(std::current_exception());
        }
        if (!self) co_return false;
        busy_ = false;
        emit changed();
        if (!failure.isEmpty()) {
            emit message(QStringLiteral("The document was not removed: ") + failure);
            co_return false;
        }
        // buildJob has already refused a missing state, but it may have gone during the wait.
        if (!state_) co_return false;
    }
    // Nothing waits for this save, so finished means that the job was handed on, not that it has
    // been stored.
    state_->jobsState().operations().saveJob(*job);
    emit finished();
    co_return true;
}
