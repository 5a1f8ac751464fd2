/*
 * Turns sessions, jobs and team messages into notifications, counts the unread ones, opens the one
 * chosen and words their times. The list and the bell's count go through the same per-source
 * functions, so they agree on which notifications exist; a read mark is matched by the
 * notification's id alone. UnreadNotificationCounter avoids recounting: it keeps a sum for each
 * source and a share for each job, and redoes only what the reported change can affect. Its
 * count() must set the day and the horizon before any share is worked out.
 */
#include "shell/notifications/notification_centre.h"

#include "jobs/job_inspector.h"
#include "jobs/job_view.h"
#include "shell/kit/day_start.h"
#include "shell/kit/same_value.h"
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

struct Window {
    // The order matters: members are initialised as declared, and `horizon` is computed from
    // `today`. Both ends count, so with 24-hour days a window opened on a Monday still takes in
    // the next Monday.
    RecordTime now, today, horizon;
    explicit Window(const RecordTime& time)
        : now(time), today(startOfDay(time)), horizon(today + hours(7 * 24)) {}
};

// Each kind's notifications; `detailed` false gives only each one's id (and kind), which is
// all the bell's count needs.
void sessionNotifications(const NotificationSources& src, const Window& w, bool detailed,
                          QList<PellivaneNotification>& list) {
    // The setting and the day test come before the `detailed` branch, so both forms give the same
    // set of ids.
    if (!src.scheduleReminders) return;
    for (const ScheduleBlock& session : src.sessions) {
        const RecordTime day = startOfDay(session.date);
        if (day.isBefore(w.today) || day.isAfter(w.horizon)) continue;
        PellivaneNotification n;
        // The prefix keeps ids of different kinds apart in the one set of read marks.
        n.id = QStringLiteral("schedule:") + session.id;
        n.kind = NotificationKind::schedule;
        if (!detailed) {
            list << n;
            continue;
        }
        const auto f = day.fields();
        n.title = session.title;
        n.subtitle =
            (sameDay(day, w.today) ? QStringLiteral("Today") : dateLabel(day)) + QStringLiteral(" · ") +
            formatMinutes(session.startMinutes) +
            (session.location.trimmed().isEmpty() ? QString() : QStringLiteral(" · ") + session.location);
        // Built from the day's calendar fields and the wall-clock minutes, so 570 is 9:30 local
        // time even on a day when the clocks change.
        n.time = RecordTime::fromLocal(f.year, f.month, f.day, static_cast<int>(session.startMinutes / 60),
                                       static_cast<int>(session.startMinutes % 60));
        n.icon = QStringLiteral("event-available");
        list << n;
    }
}

// One job can give two notifications, such as a review and a due date, each with its own id prefix
// and so its own read mark. The conditions here are mirrored in
// UnreadNotificationCounter::kindsOf, and the two must change together.
void jobNotifications(const JobItem& job, const Window& w, bool detailed,
                      QList<PellivaneNotification>& list) {
    const auto jobNotification = [&](const QString& prefix) {
        PellivaneNotification n;
        n.id = prefix + job.id;
        n.kind = NotificationKind::job;
        if (detailed) n.jobId = job.id;
        return n;
    };
    if (job.approvalStatus == QLatin1String("pending") && job.origin == QLatin1String("sent")) {
        PellivaneNotification n = jobNotification(QStringLiteral("job-review:"));
        if (detailed) {
            n.title = job.title + QStringLiteral(" is ready for review");
            n.subtitle = QStringLiteral("Open the Job to approve the work or request changes.");
            // Falls back from completion to last update to now, so the entry has a time to sort by
            // even when the job records neither.
            n.time = job.completedAt.value_or(job.updatedAt.value_or(w.now));
            n.icon = QStringLiteral("checklist");
        }
        list << n;
    }
    if (job.approvalStatus == QLatin1String("changes_requested") && job.origin != QLatin1String("sent")) {
        PellivaneNotification n = jobNotification(QStringLiteral("job-changes:"));
        if (detailed) {
            n.title = job.title + QStringLiteral(" needs changes");
            n.subtitle =
                job.reviewNote.isEmpty() ? QStringLiteral("The reviewer returned this Job.") : job.reviewNote;
            n.time = job.updatedAt.value_or(w.now);
            n.icon = QStringLiteral("rate-review");
        }
        list << n;
    }
    if (isJobOpen(job) && job.dueDate) {
        const RecordTime due = startOfDay(*job.dueDate);
        // There is no lower bound: an open job stays listed however long it is overdue. This
        // return skips only the due notification, as the others are already added.
        if (due.isAfter(w.horizon)) return;
        PellivaneNotification n = jobNotification(QStringLiteral("job:"));
        if (detailed) {
            const bool overdue = isJobOverdue(job, w.now);
            n.title = overdue ? job.title + QStringLiteral(" is overdue") : job.title;
            // A job someone sent says who it is from.
            n.subtitle = (job.origin == QLatin1String("received")
                              ? QStringLiteral("From ") + jobSenderName(job) + QStringLiteral(" · ")
                              : QString()) +
                         (overdue                 ? QStringLiteral("Was due")
                          : sameDay(due, w.today) ? QStringLiteral("Due today")
                                                  : QStringLiteral("Due")) +
                         QLatin1Char(' ') + dateLabel(due) + QStringLiteral(" · ") +
                         jobStatusLongLabel(jobStatusOf(job));
            n.time = due;
            n.icon = overdue ? QStringLiteral("priority-high") : QStringLiteral("briefcase");
        }
        list << n;
    }
}

void teamNotifications(const NotificationSources& src, QList<PellivaneNotification>& list) {
    if (!src.teamNotifications) return;
    struct Pair {
        // Pointers into `src`, good only during this call; they spare copying every message just
        // to pick a few.
        const TeamSpace* team;
        const TeamMessage* message;
    };
    QList<Pair> pairs;
    // Own messages are dropped before the limit is applied, so they take no place among the six.
    for (const TeamSpace& team : src.teams)
        for (const TeamMessage& message : team.messages)
            if (!message.isFrom(src.profile)) pairs.push_back({&team, &message});
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const Pair& a, const Pair& b) { return a.message->sentAt > b.message->sentAt; });
    // The newest six over all teams together, chosen without regard to read marks: reading one
    // does not bring in a seventh.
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

int unreadOf(const QList<PellivaneNotification>& list, const QSet<QString>& readIds) {
    return static_cast<int>(std::count_if(
        list.begin(), list.end(), [&](const PellivaneNotification& n) { return !readIds.contains(n.id); }));
}

}  // namespace

// Entries come back in source order with `read` not yet filled in; sortedNotifications does both.
QList<PellivaneNotification> pellivaneNotificationsOf(NotificationSource kind, const NotificationSources& src,
                                                      const RecordTime& now) {
    const Window w(now);
    QList<PellivaneNotification> list;
    switch (kind) {
        case NotificationSource::sessions:
            sessionNotifications(src, w, true, list);
            break;
        case NotificationSource::jobs:
            if (src.jobNotifications)
                for (const JobItem& job : src.jobs) jobNotifications(job, w, true, list);
            break;
        case NotificationSource::teams:
            teamNotifications(src, list);
            break;
    }
    return list;
}

QList<PellivaneNotification> sortedNotifications(QList<PellivaneNotification> list,
                                                 const QSet<QString>& readIds) {
    // The marks must be set before the sort, which compares them.
    for (PellivaneNotification& n : list) n.read = readIds.contains(n.id);
    std::stable_sort(list.begin(), list.end(),
                     [](const PellivaneNotification& a, const PellivaneNotification& b) {
                         if (a.read != b.read) return !a.read;
                         // Later times come first, so among unread entries a session next week
                         // stands above one today. Equal times keep the order they came in.
                         return a.time > b.time;
                     });
    return list;
}

QList<PellivaneNotification> pellivaneNotifications(const NotificationSources& sources,
                                                    const RecordTime& now) {
    return sortedNotifications(pellivaneNotificationsOf(NotificationSource::sessions, sources, now) +
                                   pellivaneNotificationsOf(NotificationSource::jobs, sources, now) +
                                   pellivaneNotificationsOf(NotificationSource::teams, sources, now),
                               sources.readIds);
}

// Counts from the sources directly, without texts or sorting. The team entries have no short form
// and are built in full.
int unreadNotificationCount(const NotificationSources& sources, const RecordTime& now) {
    const Window w(now);
    QList<PellivaneNotification> list;
    sessionNotifications(sources, w, false, list);
    if (sources.jobNotifications)
        for (const JobItem& job : sources.jobs) jobNotifications(job, w, false, list);
    teamNotifications(sources, list);
    return unreadOf(list, sources.readIds);
}

// Relies on the `read` flags, so it suits a list that has been through sortedNotifications.
int unreadNotificationCount(const QList<PellivaneNotification>& notifications) {
    return static_cast<int>(std::count_if(notifications.begin(), notifications.end(),
                                          [](const PellivaneNotification& n) { return !n.read; }));
}

// Which of a job's notifications exist, as flags, read from the fields alone (the conditions
// of jobNotifications; the horizon by one comparison).
int UnreadNotificationCounter::kindsOf(const JobItem& job) const {
    // Flags add up: a sent job pending review that is also due gives 1 + 4 = 5. Review and changes
    // exclude each other through `sent`.
    const bool sent = job.origin == QLatin1String("sent");
    const bool review = job.approvalStatus == QLatin1String("pending") && sent;
    const bool changes = job.approvalStatus == QLatin1String("changes_requested") && !sent;
    // Compares the raw due date with a limit worked out once per count, sparing a day-start
    // calculation for each job. Valid only after count() has set both limits.
    const bool due = isJobOpen(job) && job.dueDate &&
                     job.dueDate->isBefore(job.dueDate->isUtc() ? horizonEndUtc_ : horizonEnd_);
    return (review ? 1 : 0) | (changes ? 2 : 0) | (due ? 4 : 0);
}

// Builds the job's ids to look them up among the read marks: kinds 5 with only the review read
// gives 1.
int UnreadNotificationCounter::jobUnread(const JobItem& job, int kinds, const QSet<QString>& readIds) const {
    if (kinds == 0) return 0;
    QList<PellivaneNotification> list;
    // The start of the day can stand in for the present moment: it gives the same horizon, and the
    // exact time matters only to the detailed texts.
    jobNotifications(job, Window(today_), false, list);
    return unreadOf(list, readIds);
}

// Updates the shares of the named jobs alone, and relies on no other job having changed. It
// returns false when the saved list no longer lines up with the source, and count() then goes
// through all jobs.
bool UnreadNotificationCounter::mendShares(const NotificationSources& src, const QStringList& ids) {
    if (jobs_.size() != src.jobs.size()) return false;
    int unread = jobsUnread_;
    for (const QString& id : ids) {
        qsizetype at = -1;
        for (qsizetype i = 0; i < jobs_.size(); ++i)
            if (jobs_[i].id == id) {
                at = i;
                break;
            }
        // A named job that is new or has moved means the positions can't be trusted.
        if (at < 0 || src.jobs[at].id != id) return false;
        const JobItem& job = src.jobs[at];
        const int kinds = kindsOf(job);
        // The ids follow from the job's id and its kinds, and new read marks never reach this
        // path, so equal kinds mean an equal share. This also makes an id named twice harmless.
        if (kinds == jobs_[at].kinds) continue;
        const JobShare share{job.id, kinds, jobUnread(job, kinds, src.readIds)};
        // Only the difference is applied: a job going from no notification to an unread due one
        // moves a total of 3 to 4.
        unread += share.unread - jobs_[at].unread;
        jobs_[at] = share;
    }
    // Written only on success. After a failure some shares may already be new, which does no harm
    // because count() then sums the shares afresh.
    jobsUnread_ = unread;
    return true;
}

int UnreadNotificationCounter::count(const NotificationSources& src, const RecordTime& now,
                                     Change::Areas changed, const QStringList* changedJobs) {
    const Window w(now);
    // A new day moves every window; a new read mark or setting may change any share.
    if (!counted_ || !w.today.isAtSameMomentAs(today_) ||
        changed.testAnyFlags(Change::Notifications | Change::Settings))
        changed = Change::All;
    counted_ = true;
    // jobUnread reads this day and kindsOf the two limits below, so all three must be set before
    // any job is looked at.
    today_ = w.today;
    // A job's due notification exists while its due day starts no later than the horizon,
    // that is while its due date is before the first day start past the horizon.
    const DayStart pastHorizon = DayStart::of(w.horizon).plusDays(1);
    horizonEnd_ = pastHorizon.local();
    // Due dates may be held in UTC or local time; each is compared with a limit of its own sort.
    horizonEndUtc_ = pastHorizon.utc();

    if (changed.testFlag(Change::Sessions)) {
        QList<PellivaneNotification> list;
        sessionNotifications(src, w, false, list);
        sessionsUnread_ = unreadOf(list, src.readIds);
    }
    // The account matters as well, because the profile decides which messages are one's own.
    if (changed.testAnyFlags(Change::Teams | Change::Account)) {
        QList<PellivaneNotification> list;
        teamNotifications(src, list);
        teamsUnread_ = unreadOf(list, src.readIds);
    }
    // With no change to the jobs their saved total stands; with no relevant change at all this is
    // just three additions.
    if (!changed.testFlag(Change::Jobs)) return sessionsUnread_ + jobsUnread_ + teamsUnread_;
    if (!src.jobNotifications) {
        // Emptied so that no share from before the setting was turned off can be reused.
        jobs_.clear();
        jobsUnread_ = 0;
        return sessionsUnread_ + teamsUnread_;
    }
    // With everything changed no saved share may be reused, since a new read mark alters a share
    // without altering its kinds. Both shortcuts below are then skipped, and so is the lookup by
    // id.
    const bool all = changed == Change::All;
    // A change that names its jobs costs a share per named job.
    if (!all && changedJobs && mendShares(src, *changedJobs))
        return sessionsUnread_ + jobsUnread_ + teamsUnread_;
    int unread = 0;
    // The usual change leaves every job in its place: the shares are checked there.
    qsizetype i = 0;
    if (!all && jobs_.size() == src.jobs.size()) {
        // Taken once, so the shared list detaches here and not at each write in the loop.
        JobShare* kept = jobs_.data();
        for (; i < src.jobs.size(); ++i) {
            const JobItem& job = src.jobs[i];
            // From the first job out of place the positions say nothing more; `i` and `unread`
            // then cover the part that matched, and the next block carries on from there.
            if (!sameValue(kept[i].id, job.id)) break;
            const int kinds = kindsOf(job);
            if (kinds != kept[i].kinds) kept[i] = {job.id, kinds, jobUnread(job, kinds, src.readIds)};
            unread += kept[i].unread;
        }
    }
    // After an insertion or removal the rest is matched by id.
    if (i < src.jobs.size() || jobs_.size() != src.jobs.size()) {
        // The checked part is kept and its share is already in `unread`. The rest goes to a new
        // list, because the old one is still being read by position.
        QList<JobShare> next = jobs_.mid(0, i);
        next.reserve(src.jobs.size());
        QHash<QString, qsizetype> byId;
        // Left empty on a full recount, so every lookup below misses and each share is computed
        // anew.
        if (!all)
            for (qsizetype k = i; k < jobs_.size(); ++k) byId.insert(jobs_[k].id, k);
        for (; i < src.jobs.size(); ++i) {
            const JobItem& job = src.jobs[i];
            const int kinds = kindsOf(job);
            const auto at = byId.constFind(job.id);
            // One job inserted ahead of 200 unchanged ones finds 200 shares here and computes only
            // its own.
            if (at != byId.cend() && jobs_[*at].kinds == kinds)
                next << jobs_[*at];
            else
                next << JobShare{job.id, kinds, jobUnread(job, kinds, src.readIds)};
            unread += next.last().unread;
        }
        jobs_ = std::move(next);
    }
    jobsUnread_ = unread;
    return sessionsUnread_ + jobsUnread_ + teamsUnread_;
}

void openNotification(const PellivaneNotification& n, WorkspaceIntents& intents, QObject* context,
                      bool reduceMotion) {
    switch (n.kind) {
        case NotificationKind::schedule:
            emit intents.openPage(WorkspacePage::Schedules);
            return;
        case NotificationKind::job: {
            emit intents.openPage(WorkspacePage::Jobs);
            // The job is opened after a pause, by which time the intents object may be gone; the
            // guarded pointer turns that into doing nothing. The job's id is copied for the same
            // reason, as `n` is only a reference.
            const QPointer<WorkspaceIntents> target(&intents);
            WorkspaceIntents::after(context, reduceMotion ? 0 : kNotificationPauseMs,
                                    [target, jobId = n.jobId] {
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
    // duration_cast cuts towards zero, so 59 minutes and 59 seconds still count as 59 minutes.
    const auto m = duration_cast<minutes>(d).count();
    if (m >= -59 && m <= 59) {
        // The sign is read from the uncut difference, since under a minute `m` is 0 either way.
        // Thirty seconds ago gives "0m ago", thirty seconds ahead "In 1m".
        if (d.count() < 0) return QString::number(-m) + QStringLiteral("m ago");
        return QStringLiteral("In ") + QString::number(std::max<qint64>(m, 1)) + QStringLiteral("m");
    }
    const auto h = duration_cast<hours>(d).count();
    // Within one day, hours are given only below twelve: at 8:00 something at 21:00 reads "Today".
    // Across midnight they run up to 23, so at 22:00 something at 9:00 the next day reads "In
    // 11h".
    if (sameDay(time, now) && (h >= 12 || h <= -12)) return QStringLiteral("Today");
    if (h >= -23 && h <= 23) {
        if (d.count() < 0) return QString::number(-h) + QStringLiteral("h ago");
        return QStringLiteral("In ") + QString::number(h) + QStringLiteral("h");
    }
    if (sameDay(time, now)) return QStringLiteral("Today");
    // Reached only from a full 24 hours away: at 8:00, tomorrow at 10:00 reads "Tomorrow", while
    // tomorrow at 7:00 has already become "In 23h".
    if (sameDay(time, now + hours(24))) return QStringLiteral("Tomorrow");
    return dateLabel(time);
}

QString notificationUnreadText(int unread) {
    if (unread == 0) return QStringLiteral("You are all caught up");
    return QString::number(unread) + QStringLiteral(" unread update") +
           (unread == 1 ? QString() : QStringLiteral("s"));
}
