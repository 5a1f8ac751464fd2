#include "shell/notifications/notification_centre.h"

#include "jobs/job_view.h"
#include "shell/page_labels.h"
#include "shell/workspace_intents.h"
#include "state/app_state.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <algorithm>
#include <chrono>

using namespace pagelabels;
using namespace std::chrono;

namespace {

// The notifications of the sources; `detailed` false gives only each one's id and read mark,
// unsorted, which is all the bell's count needs.
QList<PellivaneNotification> collectNotifications(const NotificationSources& src, const RecordTime& now,
                                                  bool detailed) {
    const RecordTime today = startOfDay(now);
    const RecordTime horizon = today + hours(7 * 24);
    QList<PellivaneNotification> list;

    if (src.scheduleReminders) {
        for (const ScheduleBlock& session : src.sessions) {
            const RecordTime day = startOfDay(session.date);
            if (day.isBefore(today) || day.isAfter(horizon)) continue;
            PellivaneNotification n;
            n.id = QStringLiteral("schedule:") + session.id;
            n.kind = NotificationKind::schedule;
            if (!detailed) {
                list << n;
                continue;
            }
            const auto f = day.fields();
            n.title = session.title;
            n.subtitle =
                (sameDay(day, today) ? QStringLiteral("Today") : dateLabel(day)) + QStringLiteral(" · ") +
                formatMinutes(session.startMinutes) +
                (session.location.trimmed().isEmpty() ? QString() : QStringLiteral(" · ") + session.location);
            n.time =
                RecordTime::fromLocal(f.year, f.month, f.day, static_cast<int>(session.startMinutes / 60),
                                      static_cast<int>(session.startMinutes % 60));
            n.icon = QStringLiteral("event-available");
            list << n;
        }
    }

    if (src.jobNotifications) {
        for (const JobItem& job : src.jobs) {
            const auto jobNotification = [&](const QString& prefix) {
                PellivaneNotification n;
                n.id = prefix + job.id;
                n.kind = NotificationKind::job;
                if (detailed) n.job = job;
                return n;
            };
            if (job.approvalStatus == QLatin1String("pending") && job.origin == QLatin1String("sent")) {
                PellivaneNotification n = jobNotification(QStringLiteral("job-review:"));
                if (detailed) {
                    n.title = job.title + QStringLiteral(" is ready for review");
                    n.subtitle = QStringLiteral("Open the Job to approve the work or request changes.");
                    n.time = job.completedAt.value_or(job.updatedAt.value_or(now));
                    n.icon = QStringLiteral("checklist");
                }
                list << n;
            }
            if (job.approvalStatus == QLatin1String("changes_requested") &&
                job.origin != QLatin1String("sent")) {
                PellivaneNotification n = jobNotification(QStringLiteral("job-changes:"));
                if (detailed) {
                    n.title = job.title + QStringLiteral(" needs changes");
                    n.subtitle = job.reviewNote.isEmpty() ? QStringLiteral("The reviewer returned this Job.")
                                                          : job.reviewNote;
                    n.time = job.updatedAt.value_or(now);
                    n.icon = QStringLiteral("rate-review");
                }
                list << n;
            }
            if (isJobOpen(job) && job.dueDate) {
                const RecordTime due = startOfDay(*job.dueDate);
                if (due.isAfter(horizon)) continue;
                PellivaneNotification n = jobNotification(QStringLiteral("job:"));
                if (detailed) {
                    const bool overdue = isJobOverdue(job, now);
                    n.title = overdue ? job.title + QStringLiteral(" is overdue") : job.title;
                    n.subtitle = (overdue               ? QStringLiteral("Was due")
                                  : sameDay(due, today) ? QStringLiteral("Due today")
                                                        : QStringLiteral("Due")) +
                                 QLatin1Char(' ') + dateLabel(due) + QStringLiteral(" · ") +
                                 jobStatusLongLabel(jobStatusOf(job));
                    n.time = due;
                    n.icon = overdue ? QStringLiteral("priority-high") : QStringLiteral("briefcase");
                }
                list << n;
            }
        }
    }

    if (src.teamNotifications) {
        struct Pair {
            const TeamSpace* team;
            const TeamMessage* message;
        };
        QList<Pair> pairs;
        for (const TeamSpace& team : src.teams)
            for (const TeamMessage& message : team.messages)
                if (!message.isFrom(src.profile)) pairs.push_back({&team, &message});
        std::stable_sort(pairs.begin(), pairs.end(),
                         [](const Pair& a, const Pair& b) { return a.message->sentAt > b.message->sentAt; });
        for (qsizetype i = 0; i < std::min<qsizetype>(6, pairs.size()); ++i) {
            const Pair& p = pairs[i];
            PellivaneNotification n;
            n.id = QStringLiteral("team-message:") + p.team->id + QLatin1Char(':') + p.message->id;
            n.title = p.message->sender + QStringLiteral(" in ") + p.team->name;
            n.subtitle = p.message->body.simplified();
            n.time = p.message->sentAt;
            n.icon = QStringLiteral("forum");
            n.kind = NotificationKind::teamMessage;
            n.teamId = p.team->id;
            list << n;
        }
    }

    for (PellivaneNotification& n : list) n.read = src.readIds.contains(n.id);
    if (!detailed) return list;
    std::stable_sort(list.begin(), list.end(),
                     [](const PellivaneNotification& a, const PellivaneNotification& b) {
                         if (a.read != b.read) return !a.read;
                         return a.time > b.time;
                     });
    return list;
}

}  // namespace

QList<PellivaneNotification> pellivaneNotifications(const NotificationSources& sources,
                                                    const RecordTime& now) {
    return collectNotifications(sources, now, true);
}

int unreadNotificationCount(const NotificationSources& sources, const RecordTime& now) {
    return unreadNotificationCount(collectNotifications(sources, now, false));
}

int unreadNotificationCount(const QList<PellivaneNotification>& notifications) {
    return static_cast<int>(std::count_if(notifications.begin(), notifications.end(),
                                          [](const PellivaneNotification& n) { return !n.read; }));
}

void openNotification(const PellivaneNotification& n, WorkspaceIntents& intents, QObject* context,
                      bool reduceMotion) {
    switch (n.kind) {
        case NotificationKind::schedule:
            emit intents.openPage(WorkspacePage::Schedules);
            return;
        case NotificationKind::job: {
            emit intents.openPage(WorkspacePage::Jobs);
            const QPointer<WorkspaceIntents> target(&intents);
            WorkspaceIntents::after(context, reduceMotion ? 0 : kNotificationPauseMs,
                                    [target, jobId = n.job.id] {
                                        if (target) emit target->openJob(jobId);
                                    });
            return;
        }
        case NotificationKind::teamMessage:
            emit intents.openTeam(n.teamId);
            return;
    }
}

QString notificationTimeLabel(const RecordTime& time, const RecordTime& now) {
    const auto d = time - now;
    const auto m = duration_cast<minutes>(d).count();
    if (m >= -59 && m <= 59) {
        if (d.count() < 0) return QString::number(-m) + QStringLiteral("m ago");
        return QStringLiteral("In ") + QString::number(std::max<qint64>(m, 1)) + QStringLiteral("m");
    }
    const auto h = duration_cast<hours>(d).count();
    if (sameDay(time, now) && (h >= 12 || h <= -12)) return QStringLiteral("Today");
    if (h >= -23 && h <= 23) {
        if (d.count() < 0) return QString::number(-h) + QStringLiteral("h ago");
        return QStringLiteral("In ") + QString::number(h) + QStringLiteral("h");
    }
    if (sameDay(time, now)) return QStringLiteral("Today");
    if (sameDay(time, now + hours(24))) return QStringLiteral("Tomorrow");
    return dateLabel(time);
}

QString notificationUnreadText(int unread) {
    if (unread == 0) return QStringLiteral("You are all caught up");
    return QString::number(unread) + QStringLiteral(" unread update") +
           (unread == 1 ? QString() : QStringLiteral("s"));
}

namespace {

// A read mark that cannot be written stays in memory until the next write succeeds.
QCoro::Task<void> writeQuietly(QCoro::Task<void> write) {
    try {
        co_await std::move(write);
    } catch (const std::exception&) {}
}

}  // namespace

void PellivaneState::markNotificationRead(const QString& id) { markNotificationsRead({id}); }

void PellivaneState::markNotificationsRead(const QStringList& ids) {
    QStringList next = readNotificationIds_;
    QSet<QString> present(next.cbegin(), next.cend());
    for (const QString& id : ids)
        if (!present.contains(id)) {
            present.insert(id);
            next << id;
        }
    readNotificationIds_ = next;
    QCoro::connect(writeQuietly(persist()), this, [] {});
    notifyChanged(Change::Notifications);
}
