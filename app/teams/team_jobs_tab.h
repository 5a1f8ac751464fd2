#pragma once

// The Jobs tab of an open team and its job inspector: the table's rows, filters and summary,
// the selected job's details and the buttons the user's role and the job's claim allow, and
// the actions behind them. The search text, filters and selection live in the screen state;
// this object derives everything else from it and the central state.

#include "shell/kit/row_model.h"
#include "state/change_areas.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class PellivaneState;
#include "records/team_records.h"
#include "teams/team_job_rules.h"
#include "teams/teams_screen_state.h"

#include <optional>

// Shows a job on the Jobs tab whatever its filters: the chat's and the inspectors' job links.
void inspectTeamJob(TeamsScreenState* screen, const QString& jobId);

class TeamJobsTabModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(TeamsScreenState* screenState READ screenState WRITE setScreenState NOTIFY screenStateChanged)
    // Roles: title, reference, assignee, assigneeEmail, due, status.
    Q_PROPERTY(RowModel* rows READ rows CONSTANT)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    // Values of the assignee drop-down ("" first) and their labels by value.
    Q_PROPERTY(QStringList assigneeValues READ assigneeValues NOTIFY changed)
    Q_PROPERTY(QVariantMap assigneeLabels READ assigneeLabels NOTIFY changed)
    Q_PROPERTY(QStringList statusOptions READ statusOptions CONSTANT)
    Q_PROPERTY(bool filtersInUse READ filtersInUse NOTIFY changed)
    // The owner or an active member: New job and Create a job.
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY changed)
    Q_PROPERTY(bool manager READ manager NOTIFY changed)
    // The selected job's inspector, or an empty map when no listed job is selected.
    Q_PROPERTY(QVariantMap inspector READ inspector NOTIFY changed)

public:
    explicit TeamJobsTabModel(QObject* parent = nullptr);

    TeamsScreenState* screenState() const { return screen_; }
    void setScreenState(TeamsScreenState* screen);
    RowModel* rows() { return &rows_; }
    // How many rows were made so far: only those a view (or a caller) asked for.
    qsizetype madeRows() const { return madeRows_.size(); }
    QString summary() const { return summary_; }
    QStringList assigneeValues() const { return assigneeValues_; }
    QVariantMap assigneeLabels() const { return assigneeLabels_; }
    QStringList statusOptions() const;
    bool filtersInUse() const;
    bool canCreate() const { return canCreate_; }
    bool manager() const { return manager_; }
    QVariantMap inspector() const { return inspector_; }

    Q_INVOKABLE void selectJob(const QString& jobId);
    // Shows the job on this tab whatever the filters (chat and inspector links).
    Q_INVOKABLE void inspectJob(const QString& jobId);
    Q_INVOKABLE void clearFilters();
    // The row menu's and the footer's actions, each through the screen's runner.
    Q_INVOKABLE void deleteJob(const QString& jobId);
    Q_INVOKABLE void claimJob(const QString& jobId);
    Q_INVOKABLE void releaseJob(const QString& jobId);
    Q_INVOKABLE void forceReleaseJob(const QString& jobId);
    Q_INVOKABLE void reviewJob(const QString& jobId, bool approve);
    // After the completion dialog gave a note: waits for the job's save so a failure shows.
    Q_INVOKABLE void completed(const QString& jobId);
    // The Edit job details dialog's save; `jobDetailsSaved` answers with "" or the sentence.
    Q_INVOKABLE void saveJobDetails(const QString& jobId, const QString& title, const QString& description,
                                    const QDateTime& due);
    // Whether the user may open the Edit job details dialog for this job now.
    Q_INVOKABLE bool canEditDetails(const QString& jobId) const;
    // The row menu's items for a job: [{value, label}].
    Q_INVOKABLE QVariantList menuItems(const QString& jobId) const;

    // The logic behind the dialog's save, for tests.
    QCoro::Task<void> saveJobDetailsTask(QString jobId, QString title, QString description, QDateTime due);

signals:
    void screenStateChanged();
    void changed();
    void jobDetailsSaved(const QString& jobId, const QString& error);

private:
    // What the rows and the inspector read from the screen; the screen says `changed` for
    // every field of every tab, and most of those leave this tab as it is.
    struct ScreenInputs {
        PellivaneState* state = nullptr;
        QString team, query, assignee, status, selected;
        QDate today;  // the summary's "due in the next 7 days" moves with it
        bool operator==(const ScreenInputs&) const = default;
    };
    ScreenInputs screenInputs() const;
    void screenChanged();
    void rebuild();
    // A row's values, made the first time a view asks: a team of thousands of jobs shows a
    // screenful at a time.
    const QVariantList& jobRow(const QString& id);
    QVariantList makeJobRow(const JobItem& job);
    PellivaneState* state() const;
    const TeamSpace* team() const;
    const JobItem* job(const QString& jobId) const;
    QVariantMap inspectorFor(const TeamSpace& team, const JobItem& job) const;

    QPointer<TeamsScreenState> screen_;
    QMetaObject::Connection screenConnection_;
    QMetaObject::Connection stateConnection_;
    RowModel rows_;
    QString summary_;
    QStringList assigneeValues_;
    QVariantMap assigneeLabels_;
    bool canCreate_ = false;
    bool manager_ = false;
    QVariantMap inspector_;
    ScreenInputs builtFor_;
    // The team the rows stand for (its lists shared, not copied), where each listed job is in
    // it, and what was made of them so far.
    TeamSpace listedTeam_;
    std::optional<team_jobs::MemberIndex> members_;
    QHash<QString, qsizetype> listedAt_;
    QHash<QString, QVariantList> madeRows_;
    QHash<qint64, QString> dueLabels_;
};
