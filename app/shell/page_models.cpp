/*
 * Fills the rows that the dashboard, the Reports page and the notification centre show from the
 * workspace state. Each model names the areas it follows in its constructor, and its recompute
 * turns the state into RowModel rows, working from empty lists when there is no state. The
 * dashboard and the notification centre remake only the parts whose areas changed; job and
 * notification rows are also kept by id and reused while the fields they were made from stay the
 * same. Reports computes everything again each time. Change signals are emitted last, once the new
 * values are stored.
 */
#include "shell/page_models.h"

#include "shell/kit/day_start.h"
#include "shell/kit/same_value.h"
#include "shell/page_labels.h"
#include "shell/workspace_intents.h"

#include <QColor>
#include <QTimer>

using namespace pagelabels;

namespace {

// fromRgba keeps the alpha byte; the QColor constructor that takes the same number would make the
// colour opaque.
QColor argb(quint32 colour) { return QColor::fromRgba(colour); }

}  // namespace

namespace {

// Stores the value and tells whether it differed, so that callers emit a change signal only for a
// real change.
template <typename T>
bool assign(T& field, const T& value) {
    if (field == value) return false;
    field = value;
    return true;
}

}  // namespace

// ---- Dashboard --------------------------------------------------------------------------

HomeScreenModel::HomeScreenModel(QObject* parent)
    : StateFollower(Change::Jobs | Change::Sessions | Change::Library | Change::Account, parent),
      jobs_({"title", "site", "due", "status", "statusRole", "assignee", "initials"}),
      shownJobs_({"title", "site", "due", "status", "statusRole", "assignee", "initials"}),
      sessions_({"title", "type", "place", "start", "end", "colour", "running"}),
      documents_({"name", "kind", "colour", "lastEdited", "owner"}) {}

// Remakes the cards whose areas are in `changed`; `identity` gathers whether the key of at least
// one card moved, so that identityChanged goes out once at most for a pass.
void HomeScreenModel::recompute(Change::Areas changed) {
    const PellivaneState* s = state();
    const RecordTime now = dashboardClock();
    const AccountProfile profile = s ? s->profile() : AccountProfile{};
    HomeScreenState selection;
    bool identity = false;
    if (changed.testFlag(Change::Jobs)) {
        // Both mendJobs and selectJobs write jobsKey_, so the old key is put aside here to compare
        // with afterwards.
        const QString key = jobsKey_;
        const QStringList* ids = changedJobIds();
        // When the change names its jobs, only those are placed again. Without names, or when
        // mendJobs gives up, the whole selection runs.
        if (!s || !ids || !mendJobs(*ids, s->jobs(), now)) selectJobs(s ? s->jobs() : QList<JobItem>{}, now);
        identity = key != jobsKey_;
    }
    // The profile is an input of the selection too, so an account change has to select the
    // sessions again.
    if (changed.testAnyFlags(Change::Sessions | Change::Account)) {
        selection.todaySessions =
            s ? dashboardTodaySessions(s->sessions(), profile, now) : QList<ScheduleBlock>{};
        QList<RowModel::Row> rows;
        for (const ScheduleBlock& session : std::as_const(selection.todaySessions)) {
            const QString location = session.location.trimmed();
            // A session without a location shows its type in the place column. The values follow
            // the order of the column names given to sessions_ in the constructor.
            rows << RowModel::Row{
                session.id,
                {session.title, session.type.toUpper(), location.isEmpty() ? session.type : location,
                 formatMinutes(session.startMinutes),
                 formatMinutes(session.startMinutes + session.durationMinutes),
                 argb(dashboardSessionColour(session.type)), dashboardSessionRunning(session, now)}};
        }
        sessions_.setRows(std::move(rows));
        // assign stands first on purpose: with `identity` on the left, || would skip it and the
        // new key would not be stored.
        identity = assign(sessionsKey_, selection.sessionsIdentity()) || identity;
    }
    if (changed.testFlag(Change::Library)) {
        selection.recentDocuments = s ? dashboardRecentDocuments(s->libraryItems()) : QList<LibraryItem>{};
        QList<RowModel::Row> rows;
        for (const LibraryItem& item : std::as_const(selection.recentDocuments)) {
            const auto kind = dashboardDocumentSpec(item.name, item.contentType);
            // An item that was never updated is dated by when it was added, and a blank owner is
            // shown as "You".
            rows << RowModel::Row{item.id,
                                  {item.name, kind.label, argb(kind.colour),
                                   dashboardRelativeDate(item.updatedAt.value_or(item.addedAt), now),
                                   item.owner.trimmed().isEmpty() ? QStringLiteral("You") : item.owner}};
        }
        documents_.setRows(std::move(rows));
        identity = assign(documentsKey_, selection.documentsKey()) || identity;
    }
    // The greeting follows the clock as well as the profile: it is read again on every
    // recomputation.
    const bool greeting = assign(greeting_, s ? dashboardGreeting(now, profile.displayLabel()) : QString()) |
                          assign(longDate_, s ? dashboardLongDate(now) : QString());
    // The single | above evaluates both sides, so the date is stored even when the greeting has
    // already changed.
    if (greeting) emit greetingChanged();
    if (identity) emit identityChanged();
}

// Compares the job with the copies taken when the row was made. A further job field that
// makeJobRow or its helpers come to read has to be added here too, or a change of it would leave
// the old row on the card. The id is not compared because rows are looked up by it.
bool HomeScreenModel::JobRow::madeFrom(const JobItem& job) const {
    return sameValue(title, job.title) && sameValue(status, job.status) && sameValue(origin, job.origin) &&
           sameValue(dueDate, job.dueDate) && sameValue(assigneeNames, job.assigneeNames) &&
           sameValue(claimedBy, job.claimedBy) && sameValue(counterpartyName, job.counterpartyName) &&
           sameValue(teamName, job.teamName);
}

// Makes the row in three parts: copies of the job's fields for madeFrom, the lower-case title and
// key part for sorting and for jobsKey_, and the displayed values in the column order of jobs_.
HomeScreenModel::JobRow HomeScreenModel::makeJobRow(const JobItem& job, const RecordTime& now) const {
    const auto pill = dashboardStatusPill(job, now);
    const QString assignee = dashboardAssigneeText(job);
    return {job.title,
            job.status,
            job.origin,
            job.dueDate,
            job.assigneeNames,
            job.claimedBy,
            job.counterpartyName,
            job.teamName,
            job.title.toLower(),
            dashboardJobKeyPart(job),
            {job.title, dashboardSiteText(job),
             job.dueDate ? dashboardDueLabel(*job.dueDate, now) : QStringLiteral("Not set"), pill.text,
             pill.colourRole, assignee, dashboardInitials(assignee)}};
}

// The Today card: the selection of dashboardTodayJobs, with each row made again only when
// its job changed (or the day did).
void HomeScreenModel::selectJobs(const QList<JobItem>& jobs, const RecordTime& now) {
    const DayWindow today(now);
    // Due labels and status pills are worked out against the current time, so rows of another day
    // are dropped even when their jobs are unchanged.
    if (!jobRowsDay_.isAtSameMomentAs(today.day().local())) {
        jobRows_.clear();
        jobRowsDay_ = today.day().local();
    }
    struct Pick {
        // Points into `jobs`, which must stay unchanged until the picks have been turned into
        // rows.
        const JobItem* job;
        JobRow row;
    };
    std::vector<Pick> picks;
    for (const JobItem& job : jobs) {
        if (!dashboardListsJob(job, today)) continue;
        if (const auto found = jobRows_.constFind(job.id); found != jobRows_.cend() && found->madeFrom(job)) {
            picks.push_back({&job, *found});
            continue;
        }
        picks.push_back({&job, makeJobRow(job, now)});
    }
    // The sort is stable, so jobs with equal deadlines and titles keep their stored order. The
    // titles were put in lower case once per row, not once per comparison.
    std::stable_sort(picks.begin(), picks.end(), [](const Pick& a, const Pick& b) {
        return dashboardJobBefore(*a.job, a.row.lowerTitle, *b.job, b.row.lowerTitle);
    });
    QList<RowModel::Row> rows;
    rows.reserve(static_cast<qsizetype>(picks.size()));
    QStringList parts;
    // Only listed jobs are carried over, so jobRows_ holds the jobs on the card and no others;
    // mendJobs relies on this to tell whether a job is listed.
    QHash<QString, JobRow> kept;
    kept.reserve(static_cast<qsizetype>(picks.size()));
    for (Pick& p : picks) {
        // The values and the key part are read before the row is moved into `kept` below.
        rows << RowModel::Row{p.job->id, p.row.values};
        parts << p.row.keyPart;
        kept.insert(p.job->id, std::move(p.row));
    }
    jobs_.setRows(std::move(rows));
    jobsKey_ = QStringLiteral("dashboard-jobs-") + parts.join(QLatin1Char('|'));
    jobRows_ = std::move(kept);
    showJobs();
}

// Updates the card for the named jobs alone by taking them out of the present order and putting
// them back at their place. Returns false when only selectJobs can give the right order. Rows
// already replaced by then do no harm, since selectJobs checks each one against its job and builds
// the map anew.
bool HomeScreenModel::mendJobs(const QStringList& ids, const QList<JobItem>& jobs, const RecordTime& now) {
    const DayWindow today(now);
    if (!jobRowsDay_.isAtSameMomentAs(today.day().local())) return false;
    QStringList order;
    order.reserve(jobs_.count());
    // Taken from jobs_, the full list, because shownJobs_ may still hold only its first rows.
    for (const RowModel::Row& row : jobs_.rows()) order << row.id;
    for (const QString& id : ids) {
        const JobItem* job = nullptr;
        for (const JobItem& j : jobs)
            if (j.id == id) {
                job = &j;
                break;
            }
        const bool listed = jobRows_.contains(id);
        // The job has left the workspace or no longer belongs on the card; if it was not listed
        // before either, there is nothing to do.
        if (!job || !dashboardListsJob(*job, today)) {
            if (!listed) continue;
            order.removeOne(id);
            jobRows_.remove(id);
            continue;
        }
        if (listed && jobRows_.constFind(id)->madeFrom(*job)) continue;
        JobRow row = makeJobRow(*job, now);
        // Taken out first, so that the job is not compared with its own old row.
        if (listed) order.removeOne(id);
        // Among equal deadlines and titles the stored order decides, which the card does not
        // keep: such a job is placed by the whole selection.
        qsizetype at = 0;
        // Walks to the first row that the job goes before. With A, B and D listed and the job
        // belonging between B and D, `at` reaches 2 and the job is inserted ahead of D; when it
        // goes before none, it lands at the end.
        for (const QString& other : std::as_const(order)) {
            const JobRow& o = *jobRows_.constFind(other);
            const bool rowFirst = dashboardJobBefore(row.dueDate, row.lowerTitle, o.dueDate, o.lowerTitle);
            if (!rowFirst && !dashboardJobBefore(o.dueDate, o.lowerTitle, row.dueDate, row.lowerTitle))
                return false;
            if (rowFirst) break;
            ++at;
        }
        order.insert(at, id);
        jobRows_.insert(id, std::move(row));
    }
    showJobRows(order);
    return true;
}

// Each id in `order` must have its entry in jobRows_, as the lookup is dereferenced unchecked.
void HomeScreenModel::showJobRows(const QStringList& order) {
    QList<RowModel::Row> rows;
    rows.reserve(order.size());
    QStringList parts;
    for (const QString& id : order) {
        const JobRow& row = *jobRows_.constFind(id);
        rows << RowModel::Row{id, row.values};
        parts << row.keyPart;
    }
    jobs_.setRows(std::move(rows));
    // Built in the same form as in selectJobs; a difference would make recompute report a new
    // identity for an unchanged card.
    jobsKey_ = QStringLiteral("dashboard-jobs-") + parts.join(QLatin1Char('|'));
    showJobs();
}

// Shows the first jobRowsShown_ rows and adds a slice on each later turn of the event loop, so a
// long list is not created in one go. With 10 shown and slices of 10, 25 jobs appear as 10, 20 and
// then 25. showingMore_ keeps a second timer from being started while one is pending.
void HomeScreenModel::showJobs() {
    const QList<RowModel::Row>& all = jobs_.rows();
    shownJobs_.setRows(all.first(std::min(all.size(), jobRowsShown_)));
    if (jobRowsShown_ >= all.size() || showingMore_) return;
    showingMore_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before showJobs runs again, which otherwise could not start the timer for the
        // next slice.
        showingMore_ = false;
        jobRowsShown_ += kJobRowsPerSlice;
        showJobs();
    });
}

// ---- Reports ----------------------------------------------------------------------------

InsightsScreenModel::InsightsScreenModel(QObject* parent)
    : StateFollower(Change::Jobs | Change::Sessions | Change::Teams, parent),
      metrics_({"title", "value", "detail", "icon"}),
      bars_({"day", "label", "barHeight", "today"}),
      attention_({"icon", "title", "subtitle"}) {}

// The figures draw on jobs, sessions and teams together, so the changed areas are ignored and all
// three lists are made again.
void InsightsScreenModel::recompute(Change::Areas) {
    const PellivaneState* s = state();
    figures_ = InsightsScreenState::compute(s ? s->jobs() : QList<JobItem>{},
                                            s ? s->sessions() : QList<ScheduleBlock>{},
                                            s ? s->teams() : QList<TeamSpace>{}, RecordTime::now());
    QList<RowModel::Row> metrics;
    for (const InsightsMetric& m : figures_.metrics())
        metrics << RowModel::Row{m.title, {m.title, m.value, m.detail, m.icon}};
    metrics_.setRows(std::move(metrics));
    static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    QList<RowModel::Row> bars;
    // Index 0 is Monday here and must be so in the figures' daily minutes, bar heights and today
    // index as well.
    for (int i = 0; i < 7; ++i) {
        const QString day = QString::fromLatin1(days[i]);
        bars << RowModel::Row{day,
                              {day, durationLabel(figures_.dailyMinutes[i]), figures_.barHeight(i),
                               figures_.todayIndex() == i}};
    }
    bars_.setRows(std::move(bars));
    QList<RowModel::Row> attention;
    for (const InsightsAttentionRow& row : figures_.attentionRows())
        attention << RowModel::Row{row.icon, {row.icon, row.title, row.subtitle}};
    attention_.setRows(std::move(attention));
}

// ---- Notification centre ----------------------------------------------------------------

NotificationCentreModel::NotificationCentreModel(QObject* parent)
    : StateFollower(kNotificationSourceAreas, parent),
      rows_({"title", "subtitle", "timeLabel", "glyph", "read"}) {}

// Derives again only the kinds whose sources changed, joins them with the kept ones, and sorts and
// marks the whole list on every pass.
void NotificationCentreModel::recompute(Change::Areas changed) {
    const PellivaneState* s = state();
    const RecordTime now = RecordTime::now();
    const RecordTime today = pagelabels::startOfDay(now);
    // A new day moves every window; a read mark or a setting may change any kind.
    if (!partsDay_.isAtSameMomentAs(today) || changed.testAnyFlags(Change::Notifications | Change::Settings))
        changed = Change::All;
    partsDay_ = today;
    // Declared outside the branch because the sort below needs it without a state too.
    // NotificationSources only refers to the set, so it is filled before the sources are put
    // together.
    QSet<QString> read;
    if (s) {
        read = QSet<QString>(s->readNotificationIds().cbegin(), s->readNotificationIds().cend());
        const NotificationSources sources{s->sessions(),
                                          s->jobs(),
                                          s->teams(),
                                          s->profile(),
                                          read,
                                          s->settingsState().scheduleReminders(),
                                          s->settingsState().jobNotifications(),
                                          s->settingsState().teamNotifications()};
        if (changed.testFlag(Change::Sessions))
            sessionsPart_ = pellivaneNotificationsOf(NotificationSource::sessions, sources, now);
        if (changed.testFlag(Change::Jobs))
            jobsPart_ = pellivaneNotificationsOf(NotificationSource::jobs, sources, now);
        // Team messages are those from others, so they also depend on whose account it is.
        if (changed.testAnyFlags(Change::Teams | Change::Account))
            teamsPart_ = pellivaneNotificationsOf(NotificationSource::teams, sources, now);
    } else {
        sessionsPart_.clear();
        jobsPart_.clear();
        teamsPart_.clear();
    }
    const QList<PellivaneNotification> all =
        sortedNotifications(sessionsPart_ + jobsPart_ + teamsPart_, read);

    // Time labels count minutes: the kept rows serve within the minute they were written in.
    const qint64 minute = now.microsecondsSinceEpoch() / 60'000'000;
    // The cache goes when the minute number changes, not after sixty seconds: a pass at 10:05:59
    // and one at 10:06:00 share no rows.
    if (minute != rowsMinute_) rowCache_.clear();
    rowsMinute_ = minute;
    QHash<QString, NotificationRow> kept;
    kept.reserve(all.size());
    list_.clear();
    QList<RowModel::Row> rows;
    rows.reserve(all.size());
    // Rows are keyed by id; two records sharing an id (damaged data) would give two
    // notifications of one id, and only the first is listed, so a row's index is its
    // notification's index.
    for (const PellivaneNotification& n : all) {
        if (kept.contains(n.id)) continue;
        // A kept row is reused only if each field its values are made from is the same, the read
        // mark included.
        const auto found = rowCache_.constFind(n.id);
        NotificationRow row;
        if (found != rowCache_.cend() && found->read == n.read && found->time == n.time &&
            sameValue(found->title, n.title) && sameValue(found->subtitle, n.subtitle) &&
            sameValue(found->icon, n.icon))
            row = *found;
        else
            row = {n.title, n.subtitle,
                   n.icon,  n.time,
                   n.read,  {n.title, n.subtitle, notificationTimeLabel(n.time, now), n.icon, n.read}};
        rows << RowModel::Row{n.id, row.values};
        kept.insert(n.id, std::move(row));
        list_ << n;
    }
    rowCache_ = std::move(kept);
    rows_.setRows(std::move(rows));
    if (assign(unread_, unreadNotificationCount(all))) emit unreadChanged();
}

// Hands over all listed ids in one call, which makes one write and one announcement; those already
// marked are not added twice. The ids are collected first because marking rebuilds list_.
void NotificationCentreModel::markAllRead() {
    if (!state()) return;
    QStringList ids;
    for (const PellivaneNotification& n : list_) ids << n.id;
    state()->markNotificationsRead(ids);
}

// A row index from the view is also the index in list_. An index outside the list, or a missing
// state, does nothing.
void NotificationCentreModel::open(int row, QQuickItem* context) {
    if (row < 0 || row >= list_.size() || !state()) return;
    const PellivaneNotification n = list_[row];  // the list is rebuilt by the mark below
    if (!n.read) state()->markNotificationRead(n.id);
    // The read mark stays even when no intents are found and nothing can be opened. The state is
    // looked up again because marking has announced a change in between.
    if (WorkspaceIntents* intents = WorkspaceIntents::of(this))
        openNotification(n, *intents, context, state() && state()->settingsState().reduceMotion());
}
