#pragma once

// The notifications derived afresh from the workspace: sessions of the coming week, jobs
// waiting for review, returned or falling due, and the newest team messages from others.

#include "records/models.h"
#include "state/change_areas.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class QObject;
class WorkspaceIntents;

// The areas of the workspace the notifications are derived from.
inline constexpr Change::Areas kNotificationSourceAreas = Change::Jobs | Change::Sessions | Change::Teams |
                                                          Change::Account | Change::Settings |
                                                          Change::Notifications;

enum class NotificationKind { schedule, job, teamMessage };

struct PellivaneNotification {
    QString id;
    QString title;
    QString subtitle;
    RecordTime time;
    QString icon;
    bool read = false;
    NotificationKind kind = NotificationKind::schedule;
    QString jobId;   // for job notifications: the job to open
    QString teamId;  // for team messages
};

struct NotificationSources {
    const QList<ScheduleBlock>& sessions;
    const QList<JobItem>& jobs;
    const QList<TeamSpace>& teams;
    const AccountProfile& profile;
    const QSet<QString>& readIds;
    bool scheduleReminders = true;
    bool jobNotifications = true;
    bool teamNotifications = true;
};

// The three kinds of notification, each derived from its own sources.
enum class NotificationSource { sessions, jobs, teams };
// One kind's notifications, unsorted and without read marks.
QList<PellivaneNotification> pellivaneNotificationsOf(NotificationSource kind,
                                                      const NotificationSources& sources,
                                                      const RecordTime& now);
// The full list from its kinds: read marks set, unread first, later first.
QList<PellivaneNotification> sortedNotifications(QList<PellivaneNotification> all,
                                                 const QSet<QString>& readIds);

QList<PellivaneNotification> pellivaneNotifications(const NotificationSources& sources,
                                                    const RecordTime& now);
int unreadNotificationCount(const QList<PellivaneNotification>& notifications);
// The same count as of the full list, without building each notification's texts or
// copying its job; the bell asks for it on every change of the workspace.
int unreadNotificationCount(const NotificationSources& sources, const RecordTime& now);
// Opening a notification (after its read mark): a session shows the Schedules page; a job
// shows the Jobs page at once and its details after the pause (none with reduce motion) while
// `context` is still on screen; a team message selects its team on the Teams page.
void openNotification(const PellivaneNotification& notification, WorkspaceIntents& intents, QObject* context,
                      bool reduceMotion);
constexpr int kNotificationPauseMs = 160;
// The bell's count kept between changes: each kind of notification keeps its share with the
// areas it is derived from, and the jobs' share is kept job by job with what it was counted
// from, so an announcement that one job changed costs a comparison per job and a change of
// other areas costs nothing. The count is always the one of the full list.
class UnreadNotificationCounter {
public:
    // `changed`: the areas changed since the last call (anything for the first call);
    // `changedJobs`: the only jobs those changes touched, when they named them.
    int count(const NotificationSources& sources, const RecordTime& now, Change::Areas changed,
              const QStringList* changedJobs = nullptr);

private:
    // A job's share depends only on its id, on which of its three notifications exist and on
    // the read marks; the first two are kept with it.
    struct JobShare {
        QString id;
        int kinds = 0;
        int unread = 0;
    };
    int kindsOf(const JobItem& job) const;
    int jobUnread(const JobItem& job, int kinds, const QSet<QString>& readIds) const;
    // Counts the shares of the jobs `ids` again where they stand; false when one of them is
    // not where its share is kept (a job added or removed).
    bool mendShares(const NotificationSources& sources, const QStringList& ids);

    bool counted_ = false;
    RecordTime today_;
    RecordTime horizonEnd_, horizonEndUtc_;  // the first day start past the horizon, local and UTC
    QList<JobShare> jobs_;
    int sessionsUnread_ = 0, jobsUnread_ = 0, teamsUnread_ = 0;
};

QString notificationTimeLabel(const RecordTime& time, const RecordTime& now);
// "3 unread updates", "1 unread update" or "You are all caught up".
QString notificationUnreadText(int unread);
