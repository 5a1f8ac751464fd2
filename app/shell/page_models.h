#pragma once

// The view models of the dashboard, the global search, the notification centre and the
// Reports page: each reads the central state afresh whenever it announces a change and
// hands the views plain lists of maps.

#include "shell/search/global_search.h"
#include "shell/dashboard/home_screen_state.h"
#include "shell/reports/insights_screen_state.h"
#include "shell/notifications/notification_centre.h"
#include "state/app_state.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// Shared by the four models: follows one state and recomputes on each of its changes.
class StateFollower : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(PellivaneState* state READ state WRITE setState NOTIFY stateChanged)

public:
    using QObject::QObject;
    PellivaneState* state() const { return state_; }
    void setState(PellivaneState* state);

signals:
    void stateChanged();
    void refreshed();

protected:
    virtual void recompute() = 0;

private:
    QPointer<PellivaneState> state_;
    QMetaObject::Connection connection_;
};

class HomeScreenModel : public StateFollower {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString greeting READ greeting NOTIFY refreshed)
    Q_PROPERTY(QString longDate READ longDate NOTIFY refreshed)
    Q_PROPERTY(QVariantList jobs READ jobs NOTIFY refreshed)
    Q_PROPERTY(QVariantList sessions READ sessions NOTIFY refreshed)
    Q_PROPERTY(QVariantList documents READ documents NOTIFY refreshed)

public:
    using StateFollower::StateFollower;
    QString greeting() const { return selection_.greeting; }
    QString longDate() const { return selection_.longDate; }
    QVariantList jobs() const { return jobs_; }
    QVariantList sessions() const { return sessions_; }
    QVariantList documents() const { return documents_; }

    Q_INVOKABLE QString jobsIdentity(bool siteShown, bool assigneeShown) const {
        return selection_.jobsIdentity(siteShown, assigneeShown);
    }
    Q_INVOKABLE QString sessionsIdentity() const { return selection_.sessionsIdentity(); }
    Q_INVOKABLE QString documentsIdentity(bool typeShown, bool ownerShown) const {
        return selection_.documentsIdentity(typeShown, ownerShown);
    }
    Q_INVOKABLE void refresh() { recompute(); }

protected:
    void recompute() override;

private:
    HomeScreenState selection_;
    QVariantList jobs_, sessions_, documents_;
};

class InsightsScreenModel : public StateFollower {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList metrics READ metrics NOTIFY refreshed)
    Q_PROPERTY(QVariantList bars READ bars NOTIFY refreshed)
    Q_PROPERTY(QVariantList attention READ attention NOTIFY refreshed)
    Q_PROPERTY(QString report READ report NOTIFY refreshed)

public:
    using StateFollower::StateFollower;
    QVariantList metrics() const { return metrics_; }
    QVariantList bars() const { return bars_; }
    QVariantList attention() const { return attention_; }
    QString report() const { return figures_.reportMarkdown(); }
    Q_INVOKABLE double cardWidth(double available) const { return insightsCardWidth(available); }

protected:
    void recompute() override;

private:
    InsightsScreenState figures_;
    QVariantList metrics_, bars_, attention_;
};

class NotificationCentreModel : public StateFollower {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList notifications READ notifications NOTIFY refreshed)
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY refreshed)
    Q_PROPERTY(QString unreadText READ unreadText NOTIFY refreshed)

public:
    using StateFollower::StateFollower;
    QVariantList notifications() const { return rows_; }
    int unreadCount() const { return unreadNotificationCount(list_); }
    QString unreadText() const { return notificationUnreadText(unreadCount()); }

    // Marks every listed notification read, read or not.
    Q_INVOKABLE void markAllRead();
    // Marks the row read when it is not, then opens it on the main window that `context`
    // belongs to.
    Q_INVOKABLE void open(int row, QQuickItem* context);

protected:
    void recompute() override;

private:
    QList<PellivaneNotification> list_;
    QVariantList rows_;
};

class GlobalSearchModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PellivaneState* state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY resultsChanged)
    Q_PROPERTY(QString caption READ caption NOTIFY resultsChanged)
    Q_PROPERTY(int count READ count NOTIFY resultsChanged)

public:
    enum Role { TitleRole = Qt::UserRole + 1, SubtitleRole, GroupRole, IconRole, HeadingRole };

    using QAbstractListModel::QAbstractListModel;
    PellivaneState* state() const { return state_; }
    void setState(PellivaneState* state);
    QString query() const { return query_; }
    void setQuery(const QString& query);
    QString caption() const { return globalSearchCaption(query_, items_.size()); }
    int count() const { return static_cast<int>(items_.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Opens a row on the main window that `context` belongs to (the search has closed).
    Q_INVOKABLE void open(int row, QQuickItem* context);

signals:
    void stateChanged();
    void resultsChanged();

private:
    void rerun();
    GlobalSearchSources sources() const;

    QPointer<PellivaneState> state_;
    QMetaObject::Connection connection_;
    QString query_;
    mutable QList<GlobalSearchItem> items_;
    mutable QList<bool> described_;
    QHash<QString, int> groupCounts_;
};
