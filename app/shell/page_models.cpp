#include "shell/page_models.h"

#include "shell/page_labels.h"
#include "shell/workspace_intents.h"

#include <QColor>

using namespace pagelabels;

namespace {

QColor argb(quint32 colour) { return QColor::fromRgba(colour); }

}  // namespace

void StateFollower::setState(PellivaneState* state) {
    if (state_ == state) return;
    disconnect(connection_);
    state_ = state;
    if (state_) connection_ = connect(state_, &PellivaneState::changed, this, [this] { recompute(); });
    emit stateChanged();
    recompute();
}

// ---- Dashboard --------------------------------------------------------------------------

void HomeScreenModel::recompute() {
    jobs_.clear();
    sessions_.clear();
    documents_.clear();
    if (!state()) {
        selection_ = {};
        emit refreshed();
        return;
    }
    const PellivaneState& s = *state();
    const RecordTime now = dashboardClock();
    selection_ = HomeScreenState::select(s.jobs(), s.sessions(), s.libraryItems(), s.profile(), now);
    for (const JobItem& job : selection_.todayJobs) {
        const auto pill = dashboardStatusPill(job, now);
        const QString assignee = dashboardAssigneeText(job);
        jobs_ << QVariantMap{
            {"id", job.id},
            {"title", job.title},
            {"site", dashboardSiteText(job)},
            {"due", job.dueDate ? dashboardDueLabel(*job.dueDate, now) : QStringLiteral("Not set")},
            {"status", pill.text},
            {"statusRole", pill.colourRole},
            {"assignee", assignee},
            {"initials", dashboardInitials(assignee)}};
    }
    for (const ScheduleBlock& session : selection_.todaySessions) {
        const QString location = session.location.trimmed();
        sessions_ << QVariantMap{{"id", session.id},
                                 {"title", session.title},
                                 {"type", session.type.toUpper()},
                                 {"place", location.isEmpty() ? session.type : location},
                                 {"start", formatMinutes(session.startMinutes)},
                                 {"end", formatMinutes(session.startMinutes + session.durationMinutes)},
                                 {"colour", argb(dashboardSessionColour(session.type))},
                                 {"running", dashboardSessionRunning(session, now)}};
    }
    for (const LibraryItem& item : selection_.recentDocuments) {
        const auto kind = dashboardDocumentSpec(item.name, item.contentType);
        documents_ << QVariantMap{
            {"id", item.id},
            {"name", item.name},
            {"kind", kind.label},
            {"icon", kind.icon},
            {"colour", argb(kind.colour)},
            {"lastEdited", dashboardRelativeDate(item.updatedAt.value_or(item.addedAt), now)},
            {"owner", item.owner.trimmed().isEmpty() ? QStringLiteral("You") : item.owner}};
    }
    emit refreshed();
}

// ---- Reports ----------------------------------------------------------------------------

void InsightsScreenModel::recompute() {
    metrics_.clear();
    bars_.clear();
    attention_.clear();
    const PellivaneState* s = state();
    figures_ = InsightsScreenState::compute(s ? s->jobs() : QList<JobItem>{},
                                            s ? s->sessions() : QList<ScheduleBlock>{},
                                            s ? s->teams() : QList<TeamSpace>{}, RecordTime::now());
    for (const InsightsMetric& m : figures_.metrics())
        metrics_ << QVariantMap{
            {"title", m.title}, {"value", m.value}, {"detail", m.detail}, {"icon", m.icon}};
    static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    for (int i = 0; i < 7; ++i)
        bars_ << QVariantMap{{"day", QString::fromLatin1(days[i])},
                             {"label", durationLabel(figures_.dailyMinutes[i])},
                             {"height", figures_.barHeight(i)},
                             {"today", figures_.todayIndex() == i}};
    for (const InsightsAttentionRow& row : figures_.attentionRows())
        attention_ << QVariantMap{{"icon", row.icon}, {"title", row.title}, {"subtitle", row.subtitle}};
    emit refreshed();
}

// ---- Notification centre ----------------------------------------------------------------

void NotificationCentreModel::recompute() {
    rows_.clear();
    list_.clear();
    if (const PellivaneState* s = state()) {
        const QSet<QString> read(s->readNotificationIds().cbegin(), s->readNotificationIds().cend());
        const RecordTime now = RecordTime::now();
        list_ =
            pellivaneNotifications({s->sessions(), s->jobs(), s->teams(), s->profile(), read,
                                    s->scheduleReminders(), s->jobNotifications(), s->teamNotifications()},
                                   now);
        for (const PellivaneNotification& n : list_)
            rows_ << QVariantMap{{"id", n.id},
                                 {"title", n.title},
                                 {"subtitle", n.subtitle},
                                 {"timeLabel", notificationTimeLabel(n.time, now)},
                                 {"icon", n.icon},
                                 {"read", n.read}};
    }
    emit refreshed();
}

void NotificationCentreModel::markAllRead() {
    if (!state()) return;
    QStringList ids;
    for (const PellivaneNotification& n : list_) ids << n.id;
    state()->markNotificationsRead(ids);
}

void NotificationCentreModel::open(int row, QQuickItem* context) {
    if (row < 0 || row >= list_.size() || !state()) return;
    const PellivaneNotification n = list_[row];  // the list is rebuilt by the mark below
    if (!n.read) state()->markNotificationRead(n.id);
    if (WorkspaceIntents* intents = WorkspaceIntents::of(this))
        openNotification(n, *intents, context, state() && state()->reduceMotion());
}

// ---- Global search ----------------------------------------------------------------------

void GlobalSearchModel::setState(PellivaneState* state) {
    if (state_ == state) return;
    disconnect(connection_);
    state_ = state;
    if (state_) connection_ = connect(state_, &PellivaneState::changed, this, [this] { rerun(); });
    emit stateChanged();
    rerun();
}

void GlobalSearchModel::setQuery(const QString& query) {
    if (query_ == query) return;
    query_ = query;
    rerun();
}

GlobalSearchSources GlobalSearchModel::sources() const {
    const PellivaneState& s = *state_;
    return {s.sessions(), s.jobs(), s.templates(), s.libraryItems(), s.teams(), s.contacts(), s.profile()};
}

void GlobalSearchModel::rerun() {
    beginResetModel();
    items_ = state_ ? globalSearchMatches(query_, sources()) : globalSearchQuickActions();
    described_ = QList<bool>(items_.size(), false);
    groupCounts_.clear();
    for (const GlobalSearchItem& item : items_) ++groupCounts_[item.group];
    endResetModel();
    emit resultsChanged();
}

int GlobalSearchModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant GlobalSearchModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= items_.size()) return {};
    GlobalSearchItem& item = items_[index.row()];
    switch (role) {
        case TitleRole:
            return item.title;
        case SubtitleRole:
            if (!described_[index.row()] && state_) {
                describeGlobalSearchItem(item, sources());
                described_[index.row()] = true;
            }
            return item.subtitle;
        case GroupRole:
            return item.group;
        case IconRole:
            return item.icon;
        case HeadingRole:
            if (index.row() > 0 && items_[index.row() - 1].group == item.group) return QString();
            return item.group + QStringLiteral(" (") + QString::number(groupCounts_.value(item.group)) +
                   QStringLiteral(")");
    }
    return {};
}

QHash<int, QByteArray> GlobalSearchModel::roleNames() const {
    return {{TitleRole, "title"},
            {SubtitleRole, "subtitle"},
            {GroupRole, "group"},
            {IconRole, "icon"},
            {HeadingRole, "heading"}};
}

void GlobalSearchModel::open(int row, QQuickItem* context) {
    if (row < 0 || row >= items_.size() || !state_) return;
    const GlobalSearchItem item = items_[row];
    if (WorkspaceIntents* intents = WorkspaceIntents::of(this))
        openGlobalSearchItem(item, sources(), *intents, context, state_->reduceMotion());
}
