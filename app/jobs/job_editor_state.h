#pragma once

// The job editor: creates a personal job or edits the details of one (name, description,
// value, deadline, the working document switch and the form templates it includes). Nothing
// is stored before Save. Switching off a working document that holds text is asked first
// by the view, and Save keeps a 30-day recovery copy of the job before emptying it.

#include "records/models.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class PellivaneState;

class JobEditorState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through JobDialogs.showJobEditor.")

    Q_PROPERTY(bool isNew READ isNew NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(QString valueText READ valueText NOTIFY changed)
    Q_PROPERTY(QDateTime deadline READ deadline NOTIFY changed)
    Q_PROPERTY(bool hasDeadline READ hasDeadline NOTIFY changed)
    Q_PROPERTY(QString deadlineText READ deadlineText NOTIFY changed)
    Q_PROPERTY(QDateTime pickerFirst READ pickerFirst NOTIFY changed)
    Q_PROPERTY(QDateTime pickerLast READ pickerLast NOTIFY changed)
    Q_PROPERTY(QDateTime pickerStart READ pickerStart NOTIFY changed)
    Q_PROPERTY(bool documentOn READ documentOn WRITE setDocumentOn NOTIFY changed)
    Q_PROPERTY(bool documentHoldsText READ documentHoldsText NOTIFY changed)
    Q_PROPERTY(QVariantList templateChoices READ templateChoices NOTIFY changed)
    Q_PROPERTY(bool hasTemplates READ hasTemplates NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    explicit JobEditorState(QObject* parent = nullptr);

    // A new job (`job` none, optionally with `presetTemplateId` ticked) or an existing one.
    void start(PellivaneState* state, const std::optional<JobItem>& job,
               const QString& presetTemplateId = {});

    bool isNew() const { return !job_.has_value(); }
    QString heading() const { return isNew() ? QStringLiteral("Create a Job") : QStringLiteral("Edit Job"); }
    QString saveLabel() const {
        return isNew() ? QStringLiteral("Create Job") : QStringLiteral("Save changes");
    }
    QString name() const { return job_ ? job_->title : QString(); }
    QString description() const { return job_ ? job_->description : QString(); }
    QString valueText() const;
    QDateTime deadline() const { return deadline_ ? deadline_->toQDateTime() : QDateTime(); }
    bool hasDeadline() const { return deadline_.has_value(); }
    QString deadlineText() const;
    QDateTime pickerFirst() const;
    QDateTime pickerLast() const;
    QDateTime pickerStart() const;
    bool documentOn() const { return documentOn_; }
    void setDocumentOn(bool on);
    // The edited job's stored document holds text that switching it off would discard.
    bool documentHoldsText() const { return job_ && !job_->documentBody.trimmed().isEmpty(); }
    QVariantList templateChoices() const;
    bool hasTemplates() const;
    bool busy() const { return busy_; }
    const QStringList& chosenTemplateIds() const { return chosen_; }

    Q_INVOKABLE void toggleTemplate(const QString& id);
    // A day from the picker (its calendar date at local midnight becomes the deadline).
    Q_INVOKABLE void pickDeadline(const QDateTime& day);
    Q_INVOKABLE void clearDeadline();
    // Saves and emits `finished`; a blank name does nothing. A failed recovery copy is told
    // through `message` and keeps the dialog open.
    Q_INVOKABLE void save(const QString& name, const QString& description, const QString& value);
    QCoro::Task<bool> saveAndWait(QString name, QString description, QString value);

    // The job a save would hand on; none for a blank name.
    std::optional<JobItem> buildJob(const QString& name, const QString& description,
                                    const QString& value) const;

signals:
    void changed();
    void finished();
    void message(const QString& text);

private:
    QPointer<PellivaneState> state_;
    std::optional<JobItem> job_;
    QStringList chosen_;
    std::optional<RecordTime> deadline_;
    bool documentOn_ = false;
    bool busy_ = false;
};
