#pragma once

// The view models of the dashboard, the global search, the notification centre and the
// Reports page. Each follows the central state and selects again only when a change touched
// one of the areas it reads; its lists reach the views as row models, which tell the views
// only what changed.

#include "shell/dashboard/home_screen_state.h"
#include "shell/kit/row_model.h"
#include "shell/kit/state_follower.h"
#include "shell/notifications/notification_centre.h"
#include "shell/reports/insights_screen_state.h"
#include "shell/search/global_search_model.h"
#include "state/app_state.h"
#include "state/change_areas.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The rows of the dashboard's cards, of the Reports page and of the notification centre: one
// role table each, in the order of the row values.
namespace rows {
enum DashboardJob {
    JobTitle = RowModel::FirstRole,
    JobSite,
    JobDue,
    JobStatus,
    JobStatusRole,
    JobAssignee,
    JobInitials
};
enum DashboardSession {
    SessionTitle = RowModel::FirstRole,
    SessionType,
    SessionPlace,
    SessionStart,
    SessionEnd,
    SessionColour,
    SessionRunning
};
enum DashboardDocument {
    DocumentName = RowModel::FirstRole,
    DocumentKind,
    DocumentColour,
    DocumentLastEdited,
    DocumentOwner
};
enum Metric { MetricTitle = RowModel::FirstRole, MetricValue, MetricDetail, MetricIcon };
enum Bar { BarDay = RowModel::FirstRole, BarLabel, BarHeight, BarToday };
enum Attention { AttentionIcon = RowModel::FirstRole, AttentionTitle, AttentionSubtitle };
enum Notification {
    NotificationTitle = RowModel::FirstRole,
    NotificationSubtitle,
    NotificationTime,
    NotificationIcon,
    NotificationRead
};
}  // namespace rows

class HomeScreenModel : public StateFollower {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString greeting READ greeting NOTIFY greetingChanged)
    Q_PROPERTY(QString longDate READ longDate NOTIFY greetingChanged)
    Q_PROPERTY(RowModel* jobs READ jobs CONSTANT)
    // The Today rows the card builds so far: `jobs` from the top, a slice more on each turn
    // of the event loop, so a day with hundreds of jobs due never holds the window while
    // their rows are made.
    Q_PROPERTY(RowModel* shownJobs READ shownJobs CONSTANT)
    Q_PROPERTY(RowModel* sessions READ sessions CONSTANT)
    Q_PROPERTY(RowModel* documents READ documents CONSTANT)
    // The first part of each card's identity (what the card's width adds follows in the view).
    Q_PROPERTY(QString jobsKey READ jobsKey NOTIFY identityChanged)
    Q_PROPERTY(QString sessionsKey READ sessionsKey NOTIFY identityChanged)
    Q_PROPERTY(QString documentsKey READ documentsKey NOTIFY identityChanged)

public:
    explicit HomeScreenModel(QObject* parent = nullptr);
    QString greeting() const { return greeting_; }
    QString longDate() const { return longDate_; }
    RowModel* jobs() { return &jobs_; }
    RowModel* shownJobs() { return &shownJobs_; }
    static constexpr int kJobRowsPerSlice = 12;
    RowModel* sessions() { return &sessions_; }
    RowModel* documents() { return &documents_; }
    QString jobsKey() const { return jobsKey_; }
    QString sessionsKey() const { return sessionsKey_; }
    QString documentsKey() const { return documentsKey_; }

    Q_INVOKABLE void refresh() { recompute(Change::All); }

signals:
    void greetingChanged();
    void identityChanged();

protected:
    void recompute(Change::Areas changed) override;

private:
    // A Today row kept with what it was made from, so an unchanged job costs a comparison.
    struct JobRow {
        QString title, status, origin;
        std::optional<RecordTime> dueDate;
        QList<QString> assigneeNames;
        std::optional<QString> claimedBy, counterpartyName, teamName;
        QString lowerTitle, keyPart;
        QVariantList values;
        bool madeFrom(const JobItem& job) const;
    };
    JobRow makeJobRow(const JobItem& job, const RecordTime& now) const;
    void selectJobs(const QList<JobItem>& jobs, const RecordTime& now);
    // Follows a change of the jobs `ids` alone: each leaves, joins or moves within the card;
    // false when the whole selection must be made again.
    bool mendJobs(const QStringList& ids, const QList<JobItem>& jobs, const RecordTime& now);
    void showJobRows(const QStringList& order);
    void showJobs();

    QString greeting_, longDate_, jobsKey_, sessionsKey_, documentsKey_;
    RowModel jobs_, shownJobs_, sessions_, documents_;
    qsizetype jobRowsShown_ = kJobRowsPerSlice;
    bool showingMore_ = false;
    QHash<QString, JobRow> jobRows_;
    RecordTime jobRowsDay_;  // the day the kept rows were made on
};

class InsightsScreenModel : public StateFollower {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RowModel* metrics READ metrics CONSTANT)
    Q_PROPERTY(RowModel* bars READ bars CONSTANT)
    Q_PROPERTY(RowModel* attention READ attention CONSTANT)

public:
    explicit InsightsScreenModel(QObject* parent = nullptr);
    RowModel* metrics() { return &metrics_; }
    RowModel* bars() { return &bars_; }
    RowModel* attention() { return &attention_; }
    // The progress report of the figures on screen, written when it is exported.
    Q_INVOKABLE QString report() const { return figures_.reportMarkdown(); }
    Q_INVOKABLE double cardWidth(double available) const { return insightsCardWidth(available); }

protected:
    void recompute(Change::Areas changed) override;

private:
    InsightsScreenState figures_;
    RowModel metrics_, bars_, attention_;
};

class NotificationCentreModel : public StateFollower {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RowModel* notifications READ notifications CONSTANT)
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY unreadChanged)
    Q_PROPERTY(QString unreadText READ unreadText NOTIFY unreadChanged)

public:
    explicit NotificationCentreModel(QObject* parent = nullptr);
    RowModel* notifications() { return &rows_; }
    int unreadCount() const { return unread_; }
    QString unreadText() const { return notificationUnreadText(unread_); }

    // Marks every listed notification read, read or not.
    Q_INVOKABLE void markAllRead();
    // Marks the row read when it is not, then opens it on the main window that `context`
    // belongs to.
    Q_INVOKABLE void open(int row, QQuickItem* context);

signals:
    void unreadChanged();

protected:
    void recompute(Change::Areas changed) override;

private:
    // A row kept with what it shows, for the minute its time label was written in.
    struct NotificationRow {
        QString title, subtitle, icon;
        RecordTime time;
        bool read = false;
        QVariantList values;
    };

    QList<PellivaneNotification> list_;
    // Each kind's notifications, derived again only when one of its sources changed.
    QList<PellivaneNotification> sessionsPart_, jobsPart_, teamsPart_;
    RecordTime partsDay_;
    qint64 rowsMinute_ = -1;
    QHash<QString, NotificationRow> rowCache_;
    int unread_ = 0;
    RowModel rows_;
};
