#pragma once

// Opens the job dialogs over the window of any screen: the job record, the job editor, the
// form dialog, the working document in the rich editor, and the sign-off, review,
// reassignment and deletion dialogs. Each opener returns the object whose `finished(result)`
// signal fires once its dialog has closed (none when nothing opened), and takes the job by
// its id: the newest stored copy is the one shown and changed.

#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class PellivaneState;
class JobFormState;

class JobDialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The job record of one job.
    Q_INVOKABLE QObject* showJobDetails(QQuickItem* context, PellivaneState* state, const QString& jobId);
    // Creates a job (empty id, optionally with a template ticked) or edits one. A team job opens
    // nothing; a sent job shows only a notice.
    Q_INVOKABLE QObject* showJobEditor(QQuickItem* context, PellivaneState* state, const QString& jobId = {},
                                       const QString& presetTemplateId = {});
    // The form dialog; `finished` fires after its last save attempt has ended.
    Q_INVOKABLE QObject* showJobTemplateForm(QQuickItem* context, PellivaneState* state, const QString& jobId,
                                             bool readOnly = false, bool showValidation = false);
    // The working document in the rich editor; every save of the editor is stored in the job.
    Q_INVOKABLE QObject* showJobDocumentEditor(QQuickItem* context, PellivaneState* state,
                                               const QString& jobId, bool readOnly = false);
    // "Close anyway" (true) or "Keep editing" (false, also when dismissed).
    Q_INVOKABLE QObject* leaveUnsavedEditor(QQuickItem* context);
    // The sign-off: opens the form with its problems shown, or the empty started document,
    // instead while work is missing (result undefined); else the note dialog, which completes
    // the job and gives the trimmed note.
    Q_INVOKABLE QObject* showCompleteJobDialog(QQuickItem* context, PellivaneState* state,
                                               const QString& jobId);
    // Reviews the completed work; gives {approve, note} once the review is stored.
    // The dialog lists the answers under review and starts on approving, or on asking for
    // changes.
    Q_INVOKABLE QObject* showReviewJobDialog(QQuickItem* context, PellivaneState* state, const QString& jobId,
                                             bool approve = true);
    // The answers a reviewer signs off, as the form shows them: [{section, question, answer}].
    Q_INVOKABLE QVariantList reviewAnswers(PellivaneState* state, const QString& jobId) const;
    // Reassigns a team job; opens nothing unless the user manages the job's team.
    Q_INVOKABLE QObject* showJobReassignDialog(QQuickItem* context, PellivaneState* state,
                                               const QString& jobId);
    // Asks, then moves a personal job to Recovery.
    Q_INVOKABLE QObject* confirmDeleteJob(QQuickItem* context, PellivaneState* state, const QString& jobId);
    // Asks, then deletes a team job (owner or administrator); gives true when it was deleted.
    Q_INVOKABLE QObject* confirmDeleteTeamJob(QQuickItem* context, PellivaneState* state,
                                              const QString& jobId);

    // Opens a template's reference attachment (a Library item) with its default application;
    // "" when it opened, else the sentence to show.
    Q_INVOKABLE QString openTemplateAttachment(PellivaneState* state, const QString& itemId) const;

    static JobDialogs* of(const QObject* object);

signals:
    // A transient message for the window's message bar.
    void notice(const QString& text);
};
