#pragma once

// The job form dialog's state: the templates a job is filled from, the answers being edited
// with the answers last written as the merge base, the rows the form shows for the current
// answers, the form's problems, the paper preview, and the autosave that writes the answers
// 700 ms after the last change. Each save re-reads the newest stored copy of the job and
// merges against the base, so answers written elsewhere meanwhile survive.

#include "jobs/form_answers.h"
#include "records/models.h"
#include "shell/kit/editor_autosave.h"
#include "shell/kit/row_model.h"

#include <QCoro/QCoroTask>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class PellivaneState;

// The rows of the form: a template's heading, its reference attachments, a section's
// heading, a question, or the note of an empty section.
class JobFormRows : public RowModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role { Kind = FirstRole, Title, Text, Field, AnswerKey, Value, Depth, Attachments };
    explicit JobFormRows(QObject* parent = nullptr)
        : RowModel({"kind", "title", "text", "field", "answerKey", "value", "depth", "attachments"}, parent) {
    }
};

class JobFormState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through JobDialogs.showJobTemplateForm.")

    Q_PROPERTY(bool hasTemplates READ hasTemplates NOTIFY changed)
    Q_PROPERTY(bool readOnly READ readOnly NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QString jobTitle READ jobTitle NOTIFY changed)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(QString intro READ intro NOTIFY changed)
    Q_PROPERTY(bool showPreview READ showPreview WRITE setShowPreview NOTIFY changed)
    Q_PROPERTY(bool showValidation READ showValidation WRITE setShowValidation NOTIFY changed)
    Q_PROPERTY(QVariantList issues READ issues NOTIFY answersChanged)
    Q_PROPERTY(QString issueSummary READ issueSummary NOTIFY answersChanged)
    Q_PROPERTY(QVariantList previewPages READ previewPages NOTIFY answersChanged)
    Q_PROPERTY(RowModel* rows READ rows CONSTANT)
    Q_PROPERTY(EditorAutosave* autosave READ autosave CONSTANT)
    Q_PROPERTY(QString exportTitle READ exportTitle NOTIFY changed)
    Q_PROPERTY(bool closing READ closing NOTIFY changed)

public:
    explicit JobFormState(QObject* parent = nullptr);
    ~JobFormState() override;

    // Opens the form on a job; `readOnly` on top of the job's own rule.
    void start(PellivaneState* state, const JobItem& job, bool readOnly, bool showValidation);

    bool hasTemplates() const { return !templates_.isEmpty(); }
    bool readOnly() const { return readOnly_; }
    QString heading() const;
    QString jobTitle() const { return job_.title; }
    QString caption() const;
    QString intro() const;
    bool showPreview() const { return showPreview_; }
    void setShowPreview(bool v);
    bool showValidation() const { return showValidation_; }
    void setShowValidation(bool v);
    QVariantList issues() const;
    QString issueSummary() const;
    QVariantList previewPages() const;
    RowModel* rows() { return &rows_; }
    EditorAutosave* autosave() const { return autosave_; }
    QString exportTitle() const { return job_.title + QStringLiteral(" — completed template"); }
    bool closing() const { return closing_; }
    const boost::json::object& answers() const { return answers_; }
    const JobItem& job() const { return job_; }

    // One question's new answer (any QML value); rebuilds the rows and marks the autosave.
    Q_INVOKABLE void setAnswer(const QString& key, const QVariant& value);
    // The filled form as Markdown, for the Word export.
    Q_INVOKABLE QString markdown() const;
    // Ctrl+S.
    Q_INVOKABLE void saveNow();
    // A close attempt: ends in `closeApproved`, or `leaveAsked` when the last save failed.
    // A second attempt while one runs is ignored.
    Q_INVOKABLE void requestClose();
    // The answer of the leave-unsaved question.
    Q_INVOKABLE void leaveAnswered(bool closeAnyway);
    // An evidence file for a "file" question: kept in the Library, then the name becomes
    // the answer; failures and undelivered copies go to `message`.
    Q_INVOKABLE void pickEvidence(const QString& key, const QString& path, const QString& name);
    QCoro::Task<void> pickEvidenceAndWait(QString key, QString path, QString name);
    // After the dialog has closed: one more save, then the autosave stops; `finished` fires.
    Q_INVOKABLE void dialogClosed();
    QCoro::Task<void> requestCloseAndWait();
    QCoro::Task<void> finishAndWait();

    // The save step of the autosave.
    QCoro::Task<void> saveStep();

signals:
    void changed();
    void answersChanged();
    void closeApproved();
    void leaveAsked();
    void message(const QString& text);
    void finished();

private:
    void rebuild();

    QPointer<PellivaneState> state_;
    JobItem job_;
    QList<JobTemplate> templates_;
    std::unique_ptr<JobFormPlan> plan_;
    boost::json::object answers_;
    boost::json::object base_;
    bool readOnly_ = false;
    bool showPreview_ = false;
    bool showValidation_ = false;
    bool closing_ = false;
    bool finishing_ = false;
    QList<JobFormIssue> issues_;
    JobFormRows rows_;
    EditorAutosave* autosave_ = nullptr;
};

// The helpers of a single question input, shared by the form and the template designer's
// preview: the table cells, and the file chooser of a "file" question.
class JobFormAnswers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QStringList tableHeadings(const QVariant& field) const;
    Q_INVOKABLE QString tableCellValue(const QVariant& field, const QVariant& answer, int row,
                                       int column) const;
    // The whole table answer with one cell changed (an older list of rows becomes a cell map).
    Q_INVOKABLE QVariant withTableCell(const QVariant& field, const QVariant& answer, int row, int column,
                                       const QString& text) const;
    // The platform's file chooser for one file; `picked(path, name)` runs with the choice.
    Q_INVOKABLE void chooseFile(QQuickItem* context, const QString& title, const QJSValue& picked);
};
