/*
 * Runs one editing session of a job's form: answers are copied from the job, edited in memory and
 * written back through an autosave. Each edit goes through setAnswer, which stores the value,
 * rebuilds the rows and issues, and marks the autosave, whose save step merges the edits into the
 * newest stored job. Closing takes two stages: a close request saves and then either approves or
 * asks, and once the dialog has closed a last save runs before the object deletes itself. start
 * must run before the rows or preview have anything to show. The coroutines hold a guarded pointer
 * to the form, since it may be destroyed while they wait.
 */
#include "jobs/job_form_state.h"

#include "jobs/filled_form_document.h"
#include "jobs/job_operations.h"
#include "jobs/job_view_values.h"
#include "platform/open_file_dialog.h"
#include "records/errors.h"
#include "shell/kit/label_helpers.h"
#include "state/app_state.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <boost/json/serialize.hpp>

namespace {

const QString kJobRemoved = QStringLiteral("Job removed · keep this editor open to copy your responses.");
const QString kJobNotEditable =
    QStringLiteral("This Job is no longer editable. Keep this editor open to copy your responses.");

// Returns a pointer into `answers`, or null when the key is absent, so the result must not be kept
// across a change to that object. The UTF-8 bytes stay in a local because the string view does not
// own them.
const boost::json::value* answerAt(const boost::json::object& answers, const QString& key) {
    const QByteArray utf8 = key.toUtf8();
    return answers.if_contains(
        boost::json::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

// Collects one section's visible questions as maps for the paper preview. The "kind" entry decides
// which other entries exist: headings and rows for a table, yes and no for a checkbox, text and
// blank for everything else.
QVariantList previewFields(const JobFormPlan::Evaluation& evaluation, int templateIndex, int sectionIndex,
                           const boost::json::object& answers) {
    QVariantList out;
    for (const JobFormPlan::VisibleQuestion& q : evaluation.visible) {
        if (q.templateIndex != templateIndex || q.sectionIndex != sectionIndex) continue;
        const JobTemplateField& field = *q.field;
        const boost::json::value* answer = answerAt(answers, q.key);
        QVariantMap item{{"key", q.key}, {"label", field.label}, {"depth", q.depth}};
        if (field.type == u"table") {
            const QStringList headings = tableHeadings(field);
            QVariantList rows;
            for (qint64 r = 0; r < field.rowCount; ++r) {
                QStringList cells;
                // A row counts as filled once one cell holds more than whitespace; other rows are
                // left out. With five rows of which the first and fourth have text, the preview
                // gets two.
                bool filled = false;
                for (int c = 0; c < headings.size(); ++c) {
                    cells << tableCellValue(field, answer, r, c);
                    if (!cells.last().trimmed().isEmpty()) filled = true;
                }
                if (filled) rows << QVariant(cells);
            }
            // An unanswered table still gets one row of empty cells, one per heading, so it does
            // not shrink to its headings.
            if (rows.isEmpty()) {
                QStringList empty;
                for (int c = 0; c < headings.size(); ++c) empty << QString();
                rows << QVariant(empty);
            }
            item.insert("kind", "table");
            item.insert("headings", headings);
            item.insert("rows", rows);
        } else if (field.type == u"checkbox") {
            item.insert("kind", "checkbox");
            // Yes and no are separate flags because there are three states: with no boolean answer
            // both are false, which differs from an explicit no.
            item.insert("yes", answer && answer->is_bool() && answer->get_bool());
            item.insert("no", answer && answer->is_bool() && !answer->get_bool());
        } else {
            const QString text = filledTemplateValueText(field, answer);
            // Judged from the stored answer and not from the display text, so a string of spaces
            // counts as blank.
            const bool blank = !answer || !answer->is_string() || answer->get_string().empty() ||
                               QString::fromUtf8(answer->get_string().data(),
                                                 static_cast<qsizetype>(answer->get_string().size()))
                                   .trimmed()
                                   .isEmpty();
            item.insert("kind", "value");
            item.insert("text", text);
            item.insert("blank", blank);
        }
        out << item;
    }
    return out;
}

}  // namespace

JobFormState::JobFormState(QObject* parent) : QObject(parent), rows_(this) {
    // The autosave calls back into saveStep for the writing, and its own changes are passed on as
    // this object's `changed`.
    autosave_ = new EditorAutosave([this] { return saveStep(); }, this);
    connect(autosave_, &EditorAutosave::changed, this, &JobFormState::changed);
}

JobFormState::~JobFormState() = default;

void JobFormState::start(PellivaneState* state, const JobItem& job, bool readOnly, bool showValidation) {
    state_ = state;
    job_ = job;
    templates_ = state ? jobTemplatesFor(*state, job) : QList<JobTemplate>{};
    // The template and section indexes in the plan's results are matched against positions in
    // templates_, so the plan and the list have to be replaced together.
    plan_ = std::make_unique<JobFormPlan>(templates_);
    // The base keeps the answers as stored, before migrate touches the working copy. Keys moved by
    // migrate therefore differ from the base and are merged as edits.
    base_ = copyEditorAnswers(job.values);
    answers_ = copyEditorAnswers(job.values);
    plan_->migrate(answers_);
    // The caller can make an editable job read-only, but cannot make a locked one editable.
    // Without an application state nothing could be saved, so that is read-only too.
    readOnly_ = readOnly || !state || !jobCanBeEdited(*state, job);
    showValidation_ = showValidation;
    // Answers found under older keys are written under their full keys without any input.
    if (!readOnly_ && boost::json::serialize(answers_) != boost::json::serialize(job.values))
        autosave_->markChanged();
    rebuild();
    emit changed();
}

QString JobFormState::heading() const {
    if (!readOnly_) return QStringLiteral("Fill out form");
    return job_.status == u"archived" ? QStringLiteral("View completed form") : QStringLiteral("View form");
}

QString JobFormState::caption() const {
    return readOnly_ ? QStringLiteral("Job responses · view only")
                     : QStringLiteral("Job responses · Autosave on");
}

QString JobFormState::intro() const {
    return readOnly_ ? QStringLiteral("Saved responses for this Job.")
                     : QStringLiteral(
                           "Answer the questions for this Job. This does not change the reusable template.");
}

void JobFormState::setShowPreview(bool v) {
    if (showPreview_ == v) return;
    showPreview_ = v;
    emit changed();
    // previewPages depends on this switch but notifies through answersChanged, so `changed` alone
    // would leave a bound preview stale.
    emit answersChanged();
}

void JobFormState::setShowValidation(bool v) {
    if (showValidation_ == v) return;
    showValidation_ = v;
    emit changed();
}

QVariantList JobFormState::issues() const {
    QVariantList out;
    for (const JobFormIssue& issue : issues_)
        out << QVariantMap{{"key", issue.key}, {"message", issue.message}};
    return out;
}

QString JobFormState::issueSummary() const {
    if (issues_.isEmpty()) return QStringLiteral("Form ready to complete");
    return QString::number(issues_.size()) +
           (issues_.size() == 1 ? QStringLiteral(" item needs") : QStringLiteral(" items need")) +
           QStringLiteral(" attention");
}

// Makes one page per section, whether or not the section has visible questions. While the preview
// is hidden it returns nothing and skips the evaluation.
QVariantList JobFormState::previewPages() const {
    QVariantList pages;
    if (!showPreview_ || !plan_) return pages;
    const JobFormPlan::Evaluation evaluation = plan_->evaluate(answers_, JobFormPlan::Visible);
    for (int t = 0; t < templates_.size(); ++t) {
        const JobTemplate& tpl = templates_[t];
        for (int s = 0; s < tpl.sections.size(); ++s) {
            const JobTemplateSection& section = tpl.sections[s];
            QStringList descriptions;
            // The template's and the job's descriptions go on a template's first page only; blank
            // ones are dropped.
            if (s == 0) {
                if (!tpl.description.trimmed().isEmpty()) descriptions << tpl.description.trimmed();
                if (!job_.description.trimmed().isEmpty()) descriptions << job_.description.trimmed();
            }
            // The printed number is the section's position plus one, counting unnumbered sections
            // as well: a numbered section at index 2 titled "Checks" becomes "3. Checks".
            pages << QVariantMap{
                {"key", tpl.id + QLatin1Char(':') + section.id},
                {"jobTitle", job_.title},
                {"templateName", tpl.name},
                {"descriptions", descriptions},
                {"heading", section.numbered ? QString::number(s + 1) + QStringLiteral(". ") + section.title
                                             : section.title},
                {"fields", previewFields(evaluation, t, s, answers_)},
            };
        }
    }
    return pages;
}

// Recomputes issues and rows from answers_ as a whole, because one answer can show or hide other
// questions.
void JobFormState::rebuild() {
    if (!plan_) return;
    const JobFormPlan::Evaluation evaluation =
        plan_->evaluate(answers_, JobFormPlan::Visible | JobFormPlan::Issues);
    issues_ = evaluation.issues;
    QList<RowModel::Row> rows;
    const QList<LibraryItem> library = state_ ? state_->libraryItems() : QList<LibraryItem>{};
    int next = 0;
    for (int t = 0; t < templates_.size(); ++t) {
        const JobTemplate& tpl = templates_[t];
        // Heading, attachment and empty-section rows have prefixed keys, while a question's row
        // uses its bare answer key, so the kinds stay apart within one model.
        rows << RowModel::Row{
            QStringLiteral("template:") + tpl.id,
            {"template", tpl.name, tpl.description, QVariant(), QString(), QVariant(), 0, QVariantList()}};
        QVariantList attachments;
        // Attachments keep the template's order. An id with no matching Library item is skipped,
        // and if none match there is no attachments row.
        for (const QString& id : tpl.attachmentIds)
            for (const LibraryItem& item : library)
                if (item.id == id) {
                    attachments << QVariantMap{
                        {"id", item.id}, {"name", item.name}, {"icon", fileIconName(fileIcon(item.name))}};
                    break;
                }
        if (!attachments.isEmpty())
            rows << RowModel::Row{QStringLiteral("attachments:") + tpl.id,
                                  {"attachments", QStringLiteral("Reference attachments"), QString(),
                                   QVariant(), QString(), QVariant(), 0, attachments}};
        for (int s = 0; s < tpl.sections.size(); ++s) {
            const JobTemplateSection& section = tpl.sections[s];
            const QString title = section.numbered
                                      ? QString::number(s + 1) + QStringLiteral(". ") + section.title
                                      : section.title;
            rows << RowModel::Row{
                QStringLiteral("section:") + tpl.id + QLatin1Char(':') + section.id,
                {"section", title, QString(), QVariant(), QString(), QVariant(), 0, QVariantList()}};
            // This note is for a section defined without fields. A section whose questions are all
            // hidden shows just its heading.
            if (section.fields.isEmpty()) {
                rows << RowModel::Row{QStringLiteral("empty:") + tpl.id + QLatin1Char(':') + section.id,
                                      {"empty", QString(), QStringLiteral("This section has no fields yet."),
                                       QVariant(), QString(), QVariant(), 0, QVariantList()}};
                continue;
            }
            // `next` is shared by all sections, so the visible list is walked once. This relies on
            // the list being in template and section order: if section 0 owns entries 0 and 1, the
            // loop stops at 2 and section 1 resumes there. An entry out of order would hold back
            // those after it.
            for (; next < evaluation.visible.size(); ++next) {
                const JobFormPlan::VisibleQuestion& q = evaluation.visible[next];
                if (q.templateIndex != t || q.sectionIndex != s) break;
                const boost::json::value* answer = answerAt(answers_, q.key);
                rows << RowModel::Row{
                    q.key,
                    {"field", q.field->label, QString(), jobFieldToVariant(*q.field), q.key,
                     answer ? jobJsonToVariant(*answer) : QVariant(), q.depth, QVariantList()}};
            }
        }
    }
    rows_.setRows(std::move(rows));
    // Issues, their summary and the preview all notify through this signal, so it comes after
    // issues_ and the rows are both up to date.
    emit answersChanged();
}

void JobFormState::setAnswer(const QString& key, const QVariant& value) {
    if (readOnly_) return;
    const QByteArray utf8 = key.toUtf8();
    // Indexing adds the key if the question had no answer yet. Answers of questions that this edit
    // hides are not removed, so they return if the question is shown again.
    answers_[boost::json::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()))] =
        jobVariantToJson(value);
    rebuild();
    autosave_->markChanged();
}

QString JobFormState::markdown() const { return filledTemplateMarkdown(job_, templates_, answers_); }

void JobFormState::saveNow() {
    // The outcome of the flush is ignored here; unlike a close request, this path emits no signal
    // of its own about it.
    QCoro::connect(autosave_->flush(), this, [](bool) {});
}

// Writes the answers once. Failures leave as exceptions, with sentences that tell the user to keep
// the editor open, because the unsaved responses exist only in this form.
QCoro::Task<void> JobFormState::saveStep() {
    if (readOnly_) co_return;
    if (!state_) throw StateError(kJobRemoved);
    // The job is looked up again since it may have been removed, archived or changed after the
    // form opened; job_ is still the copy taken at start.
    const std::optional<JobItem> current = currentJobForEditor(*state_, job_.id);
    if (!current) throw StateError(kJobRemoved);
    if (current->status == u"archived" || !jobCanBeEdited(*state_, *current))
        throw StateError(kJobNotEditable);
    // A snapshot, because the user can go on typing while the save is awaited.
    boost::json::object edited = copyEditorAnswers(answers_);
    JobItem::Changes changes;
    // With the base as reference the merge can tell edits made here from those made elsewhere. If
    // the base and this form hold B = 1 but the stored job now has B = 2, B was not edited here
    // and the stored 2 stays.
    changes.values = mergeEditorAnswers(current->values, base_, edited);
    // The first save of answers moves a job that is still "ready" to "active".
    if (current->status == u"ready") changes.status = QStringLiteral("active");
    QPointer<JobFormState> self(this);
    auto saving = state_->jobsState().operations().saveJobAndWait(current->copyWith(changes));
    co_await saving;
    // The base advances only after a successful save, and to the snapshot, not to answers_. An
    // answer typed during the save still differs from the base, so the next save includes it.
    if (self) base_ = std::move(edited);
}

void JobFormState::requestClose() {
    QCoro::connect(requestCloseAndWait(), this, [] {});
}

QCoro::Task<void> JobFormState::requestCloseAndWait() {
    if (closing_) co_return;
    closing_ = true;
    emit changed();
    QPointer<JobFormState> self(this);
    auto flushing = autosave_->flush();
    const bool saved = co_await flushing;
    if (!self) co_return;
    if (saved) {
        closing_ = false;
        emit changed();
        emit closeApproved();
    } else {
        // closing_ stays true while the question is open, so further close requests are ignored
        // until leaveAnswered resets it.
        emit leaveAsked();
    }
}

// Ends the wait begun by leaveAsked. With false the form stays open and can be asked to close
// again; with true it closes although the last save failed.
void JobFormState::leaveAnswered(bool closeAnyway) {
    closing_ = false;
    emit changed();
    if (closeAnyway) emit closeApproved();
}

void JobFormState::pickEvidence(const QString& key, const QString& path, const QString& name) {
    QCoro::connect(pickEvidenceAndWait(key, path, name), this, [] {});
}

// Records the answer only after attachJobEvidence has returned, so a file that is missing, too
// large or could not be imported leaves the previous answer in place.
QCoro::Task<void> JobFormState::pickEvidenceAndWait(QString key, QString path, QString name) {
    if (readOnly_ || !state_) co_return;
    QPointer<JobFormState> self(this);
    std::optional<QString> problem;
    QString failure;
    try {
        auto attaching = state_->jobsState().operations().attachJobEvidence(job_, key, name, path);
        const JobEvidenceResult result = co_await attaching;
        problem = result.deliveryProblem;
    } catch (...) {
        failure = jobFailureSentence(std::current_exception());
        // 21 is the length of the prefix tested here, including the colon and the space; only the
        // sentence after it is shown.
        if (failure.startsWith(QStringLiteral("FileSystemException: "))) failure = failure.mid(21);
    }
    // The form may have been destroyed during the upload, and everything below uses its members or
    // signals.
    if (!self) co_return;
    if (!failure.isEmpty()) {
        emit message(failure);
        co_return;
    }
    // The answer is the file's name, not its path. It is set even when delivery failed, since the
    // Library copy exists; the problem is then reported separately.
    setAnswer(key, name);
    if (problem) emit message(*problem);
}

// finishing_ is never reset, so repeated calls cannot start a second final save or a second
// deletion.
void JobFormState::dialogClosed() {
    if (finishing_) return;
    finishing_ = true;
    QCoro::connect(finishAndWait(), this, [] {});
}

QCoro::Task<void> JobFormState::finishAndWait() {
    QPointer<JobFormState> self(this);
    // The result is not checked: the dialog has already closed, so nobody is left to ask.
    auto flushing = autosave_->flush();
    co_await flushing;
    if (!self) co_return;
    autosave_->dispose();
    emit finished();
    // Deletion is deferred to the event loop, so handlers of `finished` can still read this
    // object.
    deleteLater();
}

// ---- JobFormAnswers -----------------------------------------------------------------------

QStringList JobFormAnswers::tableHeadings(const QVariant& field) const {
    // The leading :: selects the free function; without it the name would resolve to this member.
    return ::tableHeadings(jobFieldFromVariant(field));
}

QString JobFormAnswers::tableCellValue(const QVariant& field, const QVariant& answer, int row,
                                       int column) const {
    // An empty answer arrives as JSON null and is passed on as a null pointer, the same form in
    // which a missing answer is passed elsewhere here.
    const boost::json::value json = jobVariantToJson(answer);
    return ::tableCellValue(jobFieldFromVariant(field), json.is_null() ? nullptr : &json, row, column);
}

// Works on a copy and returns the complete new answer. Nothing is stored until the caller hands
// the result on, for the form through setAnswer.
QVariant JobFormAnswers::withTableCell(const QVariant& field, const QVariant& answer, int row, int column,
                                       const QString& text) const {
    const JobTemplateField f = jobFieldFromVariant(field);
    const boost::json::value json = jobVariantToJson(answer);
    boost::json::object map = tableAnswerMap(f, json.is_null() ? nullptr : &json);
    const QByteArray key = tableCellId(f, row, column).toUtf8();
    const QByteArray value = text.toUtf8();
    map[boost::json::string_view(key.constData(), static_cast<std::size_t>(key.size()))] =
        boost::json::string(value.constData(), static_cast<std::size_t>(value.size()));
    return jobJsonToVariant(map);
}

void JobFormAnswers::chooseFile(QQuickItem* context, const QString& title, const QJSValue& picked) {
    // The lambda captures nothing and takes its inputs by value: the closure is gone when
    // chooseFile returns, while the parameters live on in the suspended coroutine.
    auto choosing = [](QPointer<QQuickItem> context, QString title, QJSValue picked) -> QCoro::Task<void> {
        QStringList chosen;
        try {
            OpenFileDialog::Request request;
            request.title = title;
            request.context = context;
            auto opening = OpenFileDialog::platform().open(request);
            chosen = co_await opening;
        } catch (...) {
            // A chooser that fails is treated like a cancelled one: the callback does not run.
            co_return;
        }
        // `context` is a guarded pointer, so it is null if the item was destroyed while the
        // chooser was open; the callback is then dropped.
        if (chosen.isEmpty() || !context || !picked.isCallable()) co_return;
        picked.call({QJSValue(chosen.first()), QJSValue(pickedFileName(chosen.first()))});
    };
    QCoro::connect(choosing(context, title, picked), this, [] {});
}
