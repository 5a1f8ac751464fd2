#pragma once

// The job record: what the record dialog shows of one job (worked out once, when it opens),
// the display rules its pieces share with other job views (the status pill, the completion
// green, the activity record), and the actions that sign off, review, reassign and delete
// jobs. Every action waits for its operation and keeps its dialog open with the sentence when
// the operation fails.

#include "shell/kit/row_model.h"
#include "records/models.h"

#include <QCoro/QCoroTask>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class PellivaneState;

// The label and the colours of a job status: "In progress", "Completed", else "Ready".
struct JobStatusPillStyle {
    QString label;
    QColor color;
};
JobStatusPillStyle jobStatusPillStyle(const QString& status, bool dark);
// The colour of finished work.
QColor jobCompletionGreen(bool dark);
// Words of a document body: pieces between runs of white space.
int jobDocumentWordCount(const QString& body);
// The activity record, newest first: {icon, title, detail} for each entry, or the single
// "Job created" row of a job without entries.
QVariantList jobAuditRows(const JobItem& job);

// The rules above for the views.
class JobLooks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE QString statusLabel(const QString& status) const {
        return jobStatusPillStyle(status, false).label;
    }
    Q_INVOKABLE QColor statusColor(const QString& status, bool dark) const {
        return jobStatusPillStyle(status, dark).color;
    }
    Q_INVOKABLE QColor completionGreen(bool dark) const { return jobCompletionGreen(dark); }
    // The activity record of the newest stored copy of a job.
    Q_INVOKABLE QVariantList auditRows(PellivaneState* state, const QString& jobId) const;
};

class JobRecordState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through JobDialogs.showJobDetails.")

    Q_PROPERTY(QString jobId READ jobId CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(bool isSent READ isSent NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    // The facts under the title, keyed by position: "chipIcon", "chipText".
    Q_PROPERTY(RowModel* chips READ chipRows CONSTANT)
    Q_PROPERTY(bool showCompletion READ showCompletion NOTIFY changed)
    Q_PROPERTY(QString completionTitle READ completionTitle NOTIFY changed)
    Q_PROPERTY(QString completionDetail READ completionDetail NOTIFY changed)
    Q_PROPERTY(QString approvalIcon READ approvalIcon NOTIFY changed)
    Q_PROPERTY(QString approvalTitle READ approvalTitle NOTIFY changed)
    Q_PROPERTY(QString approvalDetail READ approvalDetail NOTIFY changed)
    // The attached templates keyed by template id: "name", "detail".
    Q_PROPERTY(RowModel* templates READ templateRows CONSTANT)
    Q_PROPERTY(bool hasDocument READ hasDocument NOTIFY changed)
    Q_PROPERTY(QString documentTitle READ documentTitle NOTIFY changed)
    Q_PROPERTY(QString documentDetail READ documentDetail NOTIFY changed)
    Q_PROPERTY(QVariantList auditRows READ auditRows NOTIFY changed)
    Q_PROPERTY(bool canDelete READ canDelete NOTIFY changed)
    Q_PROPERTY(bool canEditDetails READ canEditDetails NOTIFY changed)
    Q_PROPERTY(bool canReview READ canReview NOTIFY changed)
    Q_PROPERTY(bool canComplete READ canComplete NOTIFY changed)
    Q_PROPERTY(QString completeLabel READ completeLabel NOTIFY changed)
    Q_PROPERTY(bool workReadOnly READ workReadOnly NOTIFY changed)

public:
    explicit JobRecordState(QObject* parent = nullptr);
    void start(PellivaneState* state, const JobItem& job);

    QString jobId() const { return job_.id; }
    QString title() const { return job_.title; }
    QString subtitle() const;
    QString status() const { return job_.status; }
    bool isSent() const { return job_.origin == u"sent"; }
    QString description() const;
    QVariantList chips() const;
    bool showCompletion() const;
    QString completionTitle() const;
    QString completionDetail() const;
    QString approvalIcon() const;
    QString approvalTitle() const;
    QString approvalDetail() const;
    RowModel* templateRows() { return &templates_; }
    RowModel* chipRows() { return &chips_; }
    bool hasDocument() const { return job_.hasDocument(); }
    QString documentTitle() const;
    QString documentDetail() const;
    QVariantList auditRows() const { return jobAuditRows(job_); }
    bool canDelete() const { return isCreator_ && job_.origin == u"team"; }
    bool canEditDetails() const { return canEdit_ && job_.origin != u"team"; }
    bool canReview() const { return canReview_; }
    bool canComplete() const { return canEdit_ && job_.status != u"archived"; }
    // Worded as the Jobs page's inspector words it, so both ways of opening a job agree.
    QString completeLabel() const {
        if (!needsApproval_) return QStringLiteral("Complete Job");
        return job_.approvalStatus == u"changes_requested" ? QStringLiteral("Resubmit for sign-off")
                                                           : QStringLiteral("Submit for sign-off");
    }
    // The forms and the document open read-only unless the user can edit an open job.
    bool workReadOnly() const { return !canEdit_ || job_.status == u"archived"; }

signals:
    void changed();

private:
    JobItem job_;
    RowModel templates_{{"name", "detail"}};
    RowModel chips_{{"chipIcon", "chipText"}};
    bool canEdit_ = false;
    bool isCreator_ = false;
    bool canReview_ = false;
    bool needsApproval_ = false;
};

// What the sign-off, review, reassignment and deletion dialogs run. The dialog sets the
// state and the job id; each action looks up the newest stored copy of the job, waits for
// its operation and then emits `succeeded`, or sets `errorText` (the dialog stays open) or
// emits `message` for the window's message bar.
class JobActions : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(PellivaneState* state READ state WRITE setState NOTIFY changed)
    Q_PROPERTY(QString jobId READ jobId WRITE setJobId NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // The reassignment's choices ({value, label}) and where the drop-down starts.
    Q_PROPERTY(QVariantList assigneeChoices READ assigneeChoices NOTIFY changed)
    Q_PROPERTY(QString initialAssignee READ initialAssignee NOTIFY changed)

public:
    explicit JobActions(QObject* parent = nullptr);

    PellivaneState* state() const { return state_; }
    void setState(PellivaneState* v);
    QString jobId() const { return jobId_; }
    void setJobId(const QString& v);
    bool busy() const { return busy_; }
    QString errorText() const { return errorText_; }
    QVariantList assigneeChoices() const;
    QString initialAssignee() const;

    Q_INVOKABLE void complete(const QString& note);
    Q_INVOKABLE void review(bool approve, const QString& note);
    Q_INVOKABLE void reassign(const QString& assignee);
    Q_INVOKABLE void deletePersonal();
    Q_INVOKABLE void deleteTeamJob();

    QCoro::Task<bool> completeAndWait(QString note);
    QCoro::Task<bool> reviewAndWait(bool approve, QString note);
    QCoro::Task<bool> reassignAndWait(QString assignee);
    QCoro::Task<bool> deletePersonalAndWait();
    QCoro::Task<bool> deleteTeamJobAndWait();

signals:
    void changed();
    void succeeded(const QVariant& result);
    void message(const QString& text);

private:
    std::optional<JobItem> currentJob() const;
    std::optional<TeamSpace> jobTeam() const;
    QCoro::Task<bool> run(QCoro::Task<void> operation, QVariant result, QString failurePrefix, bool toBar);

    QPointer<PellivaneState> state_;
    QString jobId_;
    bool busy_ = false;
    QString errorText_;
};
