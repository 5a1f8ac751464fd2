/*
 * Resolves a job id to the current stored job, checks that it may be shown, and opens the matching
 * QML dialog over the caller's window. Simple dialogs get plain values; the record, editor and
 * form dialogs get a state object that is started first, then deleted by hand if the dialog fails
 * to open or given an owner if it does. The sign-off opener diverts to the form or the document
 * opener while work is missing. Saves from the rich editor come back through a callback that looks
 * the job up again, so they build on the copy stored at that moment.
 */
#include "jobs/job_dialogs.h"

#include "documents/word_editor.h"
#include "jobs/filled_form_document.h"
#include "jobs/form_answers.h"
#include "jobs/job_editor_state.h"
#include "jobs/job_form_state.h"
#include "jobs/job_operations.h"
#include "jobs/job_record_state.h"
#include "jobs/job_view_values.h"
#include "platform/launcher.h"
#include "records/errors.h"
#include "shell/kit/workspace_motion.h"
#include "state/app_state.h"

#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickWindow>

namespace {

// Shared by the refusals in saveJobDocument: the state is gone, the job is gone, it is archived,
// or it may no longer be edited.
const QString kDocumentNotEditable =
    QStringLiteral("This Job is no longer editable. Export a copy to keep your changes.");

// A null state or an empty id gives none before the state is dereferenced. Callers rely on this:
// once a job was found, they use the state without checking it again.
std::optional<JobItem> findJob(PellivaneState* state, const QString& id) {
    if (!state || id.isEmpty()) return std::nullopt;
    return currentJobForEditor(*state, id);
}

// The answers a reviewer signs off, question by question as the form shows them: rows of
// {section, question, answer}; a table's filled rows are its answer, one line each.
QVariantList reviewedAnswers(const PellivaneState& state, const JobItem& job) {
    const QList<JobTemplate> templates = jobTemplatesFor(state, job);
    // The migration changes the answers it is given, so it runs on a copy and a review leaves the
    // stored job untouched. It has to come before visibleSectionFields and jobFieldValue, which
    // both read the migrated answers.
    boost::json::object answers = job.values;
    migrateJobTemplateValues(answers, templates);
    QVariantList rows;
    for (const JobTemplate& tpl : templates)
        for (const JobTemplateSection& section : tpl.sections)
            for (const JobTemplateField& field : visibleSectionFields(tpl, section, answers)) {
                const boost::json::value* answer = jobFieldValue(answers, tpl, section, field);
                QString text;
                if (field.type == u"table") {
                    QStringList lines;
                    for (qint64 row = 0; row < field.rowCount; ++row) {
                        QStringList cells;
                        bool filled = false;
                        // Empty cells are kept as empty strings so that the later ones stay in
                        // their column: "A", "", "C" becomes "A ·  · C". A row is dropped only
                        // when all its cells are blank, and trimming makes a cell of spaces count
                        // as blank.
                        for (int column = 0; column < tableColumnCount(field); ++column) {
                            const QString cell = tableCellValue(field, answer, row, column).trimmed();
                            filled = filled || !cell.isEmpty();
                            cells << cell;
                        }
                        if (filled) lines << cells.join(QStringLiteral(" · "));
                    }
                    // A table without a single filled row still gets an answer text, so the
                    // reviewer sees that the question was left open.
                    text = lines.isEmpty() ? QStringLiteral("Not completed") : lines.join(u'\n');
                } else {
                    text = filledTemplateValueText(field, answer);
                }
                rows << QVariantMap{{QStringLiteral("section"), section.title},
                                    {QStringLiteral("question"), field.label},
                                    {QStringLiteral("answer"), text}};
            }
    return rows;
}

// Stores one save of the rich editor in the newest stored copy of the job.
QCoro::Task<void> saveJobDocument(QPointer<PellivaneState> state, QString id, boost::json::object map) {
    // The parameters are taken by value because the coroutine can outlive the call that started
    // it. The QPointer reads as null once the state has been destroyed. A throw here reaches
    // whoever awaits the task.
    if (!state) throw StateError(kDocumentNotEditable);
    // The editor may have been open for a long time, so the right to edit is checked again at
    // every save, against the job as it is now and not as it was on opening.
    const std::optional<JobItem> current = currentJobForEditor(*state, id);
    if (!current || current->status == u"archived" || !jobCanBeEdited(*state, *current))
        throw StateError(kDocumentNotEditable);
    JobItem::Changes changes;
    changes.documentStarted = true;
    // The editor's map is stored whole, and its "plain" entry is also kept as the document body,
    // which the sign-off checks for text. If the entry is missing or not a string, the body
    // becomes empty.
    const boost::json::value* plain = map.if_contains("plain");
    changes.documentBody = plain && plain->is_string()
                               ? QString::fromUtf8(plain->get_string().data(),
                                                   static_cast<qsizetype>(plain->get_string().size()))
                               : QString();
    changes.documentEditorData = map;
    // Saving the document counts as starting work, so a ready job becomes active. Any other status
    // is left as it is.
    if (current->status == u"ready") changes.status = QStringLiteral("active");
    auto saving = state->jobsState().operations().saveJobAndWait(current->copyWith(changes));
    // Waiting here lets the editor's save end together with the job's save and passes on an
    // exception from it. Nothing after the wait uses the state, which may be gone by then.
    co_await saving;
}

}  // namespace

JobDialogs* JobDialogs::of(const QObject* object) {
    // An object that does not belong to a QML engine has no singleton to find, so the result is
    // null, as it is for a null object.
    QQmlEngine* engine = object ? qmlEngine(object) : nullptr;
    if (!engine) return nullptr;
    // The id is looked up once, on the first call that gets this far, and then kept for the whole
    // run. The QML type must therefore be registered before that call.
    static const int typeId = qmlTypeId("Brelt", 1, 0, "JobDialogs");
    return engine->singletonInstance<JobDialogs*>(typeId);
}

QObject* JobDialogs::showJobDetails(QQuickItem* context, PellivaneState* state, const QString& jobId) {
    const std::optional<JobItem> job = findJob(state, jobId);
    if (!job || !context || !context->window()) return nullptr;
    // The record has no parent until the dialog exists, so the failure path below has to delete
    // it. Once the dialog is its parent, both are destroyed together.
    auto* record = new JobRecordState();
    record->start(state, *job);
    QObject* dialog = openWorkspaceDialog("JobRecordDialog.qml", context,
                                          {{QStringLiteral("state"), QVariant::fromValue(state)},
                                           {QStringLiteral("record"), QVariant::fromValue(record)}});
    if (!dialog) {
        delete record;
        return nullptr;
    }
    record->setParent(dialog);
    return dialog;
}

QObject* JobDialogs::showJobEditor(QQuickItem* context, PellivaneState* state, const QString& jobId,
                                   const QString& presetTemplateId) {
    if (!state || !context || !context->window()) return nullptr;
    std::optional<JobItem> job;
    if (!jobId.isEmpty()) {
        job = findJob(state, jobId);
        // An id that no longer resolves has to stop here. Going on with an empty job would open
        // the editor for creating a new one.
        if (!job) return nullptr;
        if (job->origin == u"team") return nullptr;
        if (job->origin == u"sent") {
            WorkspaceDialogs dialogs;
            return dialogs.showSimpleNotice(
                context, QStringLiteral("Outgoing Job is view only"),
                QStringLiteral(
                    "The recipient owns the working copy after it is sent. You can monitor its progress "
                    "and completed documents without changing their work."));
        }
    }
    auto* editor = new JobEditorState();
    // The preset template applies only to a new job; an existing job brings its own template list.
    editor->start(state, job, job ? QString() : presetTemplateId);
    QObject* dialog = openWorkspaceDialog("JobEditorDialog.qml", context,
                                          {{QStringLiteral("state"), QVariant::fromValue(state)},
                                           {QStringLiteral("editor"), QVariant::fromValue(editor)}});
    if (!dialog) {
        delete editor;
        return nullptr;
    }
    editor->setParent(dialog);
    return dialog;
}

QObject* JobDialogs::showJobTemplateForm(QQuickItem* context, PellivaneState* state, const QString& jobId,
                                         bool readOnly, bool showValidation) {
    const std::optional<JobItem> job = findJob(state, jobId);
    if (!job || !context || !context->window()) return nullptr;
    // The form is returned in place of the dialog and still has saving to finish after the dialog
    // closes, so it belongs to the window's content item and not to the dialog.
    auto* form = new JobFormState(context->window()->contentItem());
    form->start(state, *job, readOnly, showValidation);
    // This can be asked only after start, which gives the form its job. The unused form is deleted
    // before the notice is shown, since otherwise it would stay until the window goes.
    if (!form->hasTemplates()) {
        delete form;
        WorkspaceDialogs dialogs;
        return dialogs.showSimpleNotice(
            context, QStringLiteral("No template attached"),
            QStringLiteral("Edit this Job and attach one or more templates first."));
    }
    QObject* dialog = openWorkspaceDialog("JobFormDialog.qml", context,
                                          {{QStringLiteral("state"), QVariant::fromValue(state)},
                                           {QStringLiteral("form"), QVariant::fromValue(form)}},
                                          false);
    if (!dialog) {
        delete form;
        return nullptr;
    }
    // The dialog's finished signal is declared in QML and has no C++ member to point to, so the
    // connection is made by name at run time.
    connect(dialog, SIGNAL(finished(QVariant)), form, SLOT(dialogClosed()));
    return form;
}

QObject* JobDialogs::showJobDocumentEditor(QQuickItem* context, PellivaneState* state, const QString& jobId,
                                           bool readOnly) {
    const std::optional<JobItem> job = findJob(state, jobId);
    if (!job || !context || !context->window()) return nullptr;
    // Passing readOnly as false cannot unlock a job: the editor is also read-only whenever the job
    // itself may not be edited.
    QObject* dialog =
        openWorkspaceDialog("WordEditor.qml", context,
                            {{QStringLiteral("title"), job->title},
                             {QStringLiteral("plainText"), job->documentBody},
                             {QStringLiteral("document"), jobJsonToVariant(job->documentEditorData)},
                             {QStringLiteral("readOnly"), readOnly || !jobCanBeEdited(*state, *job)},
                             {QStringLiteral("libraryFolder"), state->libraryRoot()}},
                            false);
    if (!dialog) return nullptr;
    if (auto* editor = dialog->property("editorState").value<WordEditorState*>()) {
        QPointer<PellivaneState> guard(state);
        const QString id = job->id;
        // Only the id and a guarded pointer are captured, so no outdated job is written back. The
        // lambda is not a coroutine itself; it passes copies to one, so a running save does not
        // depend on the lambda staying alive.
        editor->setOnSave(
            [guard, id](boost::json::object map) { return saveJobDocument(guard, id, std::move(map)); });
    }
    return dialog;
}

QString JobDialogs::openTemplateAttachment(PellivaneState* state, const QString& itemId) const {
    const QString gone = QStringLiteral("This attachment is no longer available.");
    if (!state) return gone;
    for (const LibraryItem& item : state->libraryItems())
        if (item.id == itemId) {
            // An item without a path, with an empty path or with a file that has since been
            // removed gets the same sentence as an unknown item.
            if (!item.path || item.path->isEmpty() || !QFileInfo::exists(*item.path)) return gone;
            return openLocalFile(*item.path).value_or(QString());
        }
    return gone;
}

QObject* JobDialogs::leaveUnsavedEditor(QQuickItem* context) {
    return openWorkspaceDialog("LeaveUnsavedEditorDialog.qml", context, {});
}

QObject* JobDialogs::showCompleteJobDialog(QQuickItem* context, PellivaneState* state, const QString& jobId) {
    const std::optional<JobItem> job = findJob(state, jobId);
    if (!job) return nullptr;
    // Work still missing opens where it is missing instead of asking for a note.
    if (!jobFormIssues(jobTemplatesFor(*state, *job), job->values).isEmpty())
        return showJobTemplateForm(context, state, jobId, false, true);
    // Checked after the form, so a job that lacks both answers and text opens the form first. A
    // document of nothing but whitespace counts as empty.
    if (job->hasDocument() && job->documentBody.trimmed().isEmpty())
        return showJobDocumentEditor(context, state, jobId, false);
    const bool submit = job->origin == u"received" || job->origin == u"team";
    return openWorkspaceDialog("CompleteJobDialog.qml", context,
                               {{QStringLiteral("state"), QVariant::fromValue(state)},
                                {QStringLiteral("jobId"), jobId},
                                {QStringLiteral("title"), submit ? QStringLiteral("Submit completed work?")
                                                                 : QStringLiteral("Complete this Job?")}});
}

QVariantList JobDialogs::reviewAnswers(PellivaneState* state, const QString& jobId) const {
    const std::optional<JobItem> job = findJob(state, jobId);
    // An empty list can mean that the job was not found or that its templates show no fields.
    return job ? reviewedAnswers(*state, *job) : QVariantList{};
}

QObject* JobDialogs::showReviewJobDialog(QQuickItem* context, PellivaneState* state, const QString& jobId,
                                         bool approve) {
    const std::optional<JobItem> job = findJob(state, jobId);
    if (!job) return nullptr;
    return openWorkspaceDialog("ReviewJobDialog.qml", context,
                               {{QStringLiteral("state"), QVariant::fromValue(state)},
                                {QStringLiteral("jobId"), jobId},
                                {QStringLiteral("completionNote"), job->completionNote},
                                {QStringLiteral("approve"), approve}});
}

QObject* JobDialogs::showJobReassignDialog(QQuickItem* context, PellivaneState* state, const QString& jobId) {
    const std::optional<JobItem> job = findJob(state, jobId);
    // A job without a team has nobody to be reassigned to.
    if (!job || !job->teamId) return nullptr;
    const TeamSpace* team = nullptr;
    for (const TeamSpace& t : state->teams())
        if (t.id == *job->teamId) {
            team = &t;
            break;
        }
    // A team missing from the user's list is refused in the same way as one the user may not
    // manage.
    if (!team || !state->teamsState().canManageTeam(*team)) return nullptr;
    return openWorkspaceDialog("JobReassignDialog.qml", context,
                               {{QStringLiteral("state"), QVariant::fromValue(state)},
                                {QStringLiteral("jobId"), jobId},
                                {QStringLiteral("jobTitle"), job->title}});
}

QObject* JobDialogs::confirmDeleteJob(QQuickItem* context, PellivaneState* state, const QString& jobId) {
    // Only the job's existence is checked here, not whether it is personal, so the caller has to
    // choose between this and confirmDeleteTeamJob.
    const std::optional<JobItem> job = findJob(state, jobId);
    if (!job) return nullptr;
    return openWorkspaceDialog("ConfirmDeleteJobDialog.qml", context,
                               {{QStringLiteral("state"), QVariant::fromValue(state)},
                                {QStringLiteral("jobId"), jobId},
                                {QStringLiteral("jobTitle"), job->title}});
}

QObject* JobDialogs::confirmDeleteTeamJob(QQuickItem* context, PellivaneState* state, const QString& jobId) {
    const std::optional<JobItem> job = findJob(state, jobId);
    if (!job) return nullptr;
    return openWorkspaceDialog("ConfirmDeleteTeamJobDialog.qml", context,
                               {{QStringLiteral("state"), QVariant::fromValue(state)},
                                {QStringLiteral("jobId"), jobId},
                                {QStringLiteral("jobTitle"), job->title}});
}
