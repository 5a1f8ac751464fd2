/*
 * Turns the open team's shared sessions into the maps and numbers the Schedule tab's view binds
 * to. Data passes through two stages: rebuild() fetches the merged sessions and the manage
 * permission, then relayout() derives either the time grid or the month cells and emits changed().
 * A new size or text scale needs only the second stage. The view name, focus date and selected
 * session live in the screen state, so user actions write there and the getters read them back.
 * Duplicating and deleting run as coroutines that outlive the call, so they carry copies and a
 * guarded screen pointer.
 */
#include "teams/team_schedule_tab.h"

#include "state/app_state.h"
#include "teams/team_job_rules.h"
#include "teams/team_tasks.h"
#include "teams/teams_screen_state.h"

#include <QHash>

using namespace team_schedule;

TeamScheduleTabModel::TeamScheduleTabModel(QObject* parent) : QObject(parent) {}

// All three connections go before the pointer changes, so a former screen or its state can no
// longer trigger a rebuild; disconnecting a connection that was never made does nothing. The state
// is read from the screen once, here, and the areasChanged connection stays with that object until
// another screen is set.
void TeamScheduleTabModel::setScreenState(TeamsScreenState* screen) {
    if (screen_ == screen) return;
    disconnect(screenConnection_);
    disconnect(clockConnection_);
    disconnect(stateConnection_);
    screen_ = screen;
    if (screen_) {
        screenConnection_ =
            connect(screen_, &TeamsScreenState::changed, this, &TeamScheduleTabModel::rebuild);
        // The now line moves with the screen's 30-second clock; the month view has none.
        clockConnection_ = connect(screen_, &TeamsScreenState::clockTick, this, [this] {
            if (view() != u"Month") relayout();
        });
        if (PellivaneState* s = screen_->state())
            stateConnection_ = connect(s, &PellivaneState::areasChanged, this, [this](Change::Areas areas) {
                // The areas are bit flags, so one shared bit is enough. Sessions feed the blocks,
                // while teams and the account can alter the team or what the user may manage.
                if (areas & (Change::Sessions | Change::Teams | Change::Account)) rebuild();
            });
    }
    emit screenStateChanged();
    rebuild();
}

void TeamScheduleTabModel::setGridWidth(double width) {
    // Writing the same width again stops here, so a binding that repeats its value does not cause
    // another layout and another changed().
    if (qFuzzyCompare(width, gridWidth_)) return;
    gridWidth_ = width;
    relayout();
}

void TeamScheduleTabModel::setGutter(double gutter) {
    if (qFuzzyCompare(gutter, gutter_)) return;
    gutter_ = gutter;
    relayout();
}

void TeamScheduleTabModel::setTextScale(double scale) {
    if (qFuzzyCompare(scale, textScale_)) return;
    textScale_ = scale;
    relayout();
}

PellivaneState* TeamScheduleTabModel::state() const { return screen_ ? screen_->state() : nullptr; }

// Without a screen, or with no valid date stored in it, today stands in, so the period functions
// get a valid date.
QDate TeamScheduleTabModel::focus() const {
    const QDate date = screen_ ? screen_->scheduleFocusDate() : QDate();
    return date.isValid() ? date : QDate::currentDate();
}

QString TeamScheduleTabModel::view() const {
    // The round trip through the enum normalises the stored name: callers can compare with the
    // names scheduleViewName() produces, whatever text the screen holds.
    return scheduleViewName(scheduleViewFromName(screen_ ? screen_->scheduleView() : QString()));
}

QString TeamScheduleTabModel::periodLabel() const {
    return team_schedule::periodLabel(scheduleViewFromName(view()), focus());
}

QString TeamScheduleTabModel::subtitle() const {
    const qsizetype n = sessions_.blocks.size();
    return QString::number(n) + (n == 1 ? QStringLiteral(" session") : QStringLiteral(" sessions")) +
           QStringLiteral(" shared with this team.");
}

// The key changes with the period, not with each focus date. Two days in the same June share one
// month key, and two days of one week share the key made from that week's first day. The view name
// keeps a Day and a Week starting on the same date apart. Taking first() requires shownDays() to
// return at least one day.
QString TeamScheduleTabModel::frameKey() const {
    const ScheduleView v = scheduleViewFromName(view());
    if (v == ScheduleView::Month)
        return QStringLiteral("month-%1-%2").arg(focus().year()).arg(focus().month());
    return view() + u'-' + QDateTime(shownDays(v, focus()).first(), QTime(0, 0)).toString(Qt::ISODate);
}

// Replaces the block list, so pointers from find() must not be kept across a call. Without a state
// or a team, the sessions and the permission are cleared rather than left over from the previous
// team.
void TeamScheduleTabModel::rebuild() {
    PellivaneState* s = state();
    const TeamSpace* t = screen_ ? screen_->team() : nullptr;
    if (s && t) {
        sessions_ = teamScheduleBlocks(s->sessions(), t->id);
        canManage_ = s->teamsState().canManageTeam(*t);
    } else {
        sessions_ = {};
        canManage_ = false;
    }
    relayout();
}

// Recomputes everything from sessions_ and the screen. The output of both layouts is cleared
// first, so going from Week to Month leaves no columns, blocks or now line behind. changed() comes
// last, when all fields agree with each other.
void TeamScheduleTabModel::relayout() {
    const ScheduleView v = scheduleViewFromName(view());
    const QDate focusDate = focus();
    const QDate today = QDate::currentDate();
    days_.clear();
    hours_.clear();
    blocks_.clear();
    nowLine_.reset();
    monthCells_.clear();
    if (v == ScheduleView::Month) {
        grid_ = {};
        // Sessions by day in start order (the list is sorted already).
        QHash<qint64, QList<const ScheduleBlock*>> byDay;
        // Keyed by Julian day number. The stored pointers refer to elements of sessions_.blocks,
        // which must stay unmodified until the cells are built.
        for (const ScheduleBlock& b : sessions_.blocks) byDay[sessionDay(b).toJulianDay()].append(&b);
        // The namespace is spelled out because the member function monthCells() would otherwise be
        // found first.
        for (const QDate& day : team_schedule::monthCells(focusDate)) {
            const auto list = byDay.value(day.toJulianDay());
            QStringList lines;
            // A cell lists two sessions at most and counts the rest: five sessions give two lines
            // and "+3 more", while exactly two give an empty "more".
            for (qsizetype i = 0; i < list.size() && i < 2; ++i)
                lines.append(twTime(list[i]->startMinutes) + u' ' + list[i]->title);
            monthCells_.append(QVariantMap{
                {"iso", day.toString(Qt::ISODate)},
                {"day", day.day()},
                {"inMonth", day.month() == focusDate.month()},
                {"today", day == today},
                {"lines", lines},
                {"more", list.size() > 2 ? QStringLiteral("+%1 more").arg(list.size() - 2) : QString()}});
        }
    } else {
        TimeGridInput in;
        in.days = shownDays(v, focusDate);
        in.sessions = sessions_.blocks;
        in.width = gridWidth_;
        in.gutter = gutter_;
        in.now = QDateTime::currentDateTime();
        in.textScale = textScale_;
        in.selectedSessionId = screen_ ? screen_->selectedSessionId() : QString();
        in.focusDate = focusDate;
        grid_ = calendarTimeline(in);
        for (const QDate& day : in.days)
            days_.append(QVariantMap{{"label", scheduleDate(day, false)},
                                     {"focus", day == focusDate},
                                     {"sunday", day.dayOfWeek() == 7},
                                     {"iso", day.toString(Qt::ISODate)}});
        // Both ends are included, so the closing hour gets a label too. With h0 = 7, h1 = 9 and an
        // hour height of 60, the labels 07:00, 08:00 and 09:00 sit at 0, 60 and 120.
        for (int h = grid_.h0; h <= grid_.h1; ++h)
            hours_.append(QVariantMap{{"text", QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0'))},
                                      {"y", (h - grid_.h0) * grid_.hourHeight}});
        // Grid blocks carry geometry and times; the title and location are looked up by id in the
        // session list. An id without a match gives a null pointer, and the block then shows empty
        // texts.
        QHash<QString, const ScheduleBlock*> byId;
        for (const ScheduleBlock& b : sessions_.blocks) byId.insert(b.id, &b);
        // The height needed for the location grows with the text only up to this cap: 58 at scale
        // 1, 72.5 at 1.25 and still 72.5 at 2.
        const double capped = std::min(textScale_, 1.25);
        for (const TimeGridBlock& block : grid_.blocks) {
            const ScheduleBlock* s = byId.value(block.id);
            const bool narrow = grid_.dayWidth < 110;
            // Details appear as space allows. A block 30 high shows its time and a one-line title,
            // and one 50 high gets two title lines. The location also needs a day width of 125, so
            // columns from 110 up to that show the full time range without it.
            blocks_.append(QVariantMap{
                {"id", block.id},
                {"left", block.left},
                {"width", block.width},
                {"top", block.top},
                {"height", block.height},
                {"marked", block.marked},
                {"title", s ? s->title : QString()},
                {"time", narrow ? twTime(block.start)
                                : twTime(block.start) + QStringLiteral(" \u2013 ") + twTime(block.end)},
                {"narrow", narrow},
                {"location", s ? s->location : QString()},
                {"tooltip", block.tooltip},
                {"showTime", block.height >= 27},
                {"titleLines", block.height >= 42 ? 2 : 1},
                {"showLocation",
                 s && !s->location.isEmpty() && grid_.dayWidth >= 125 && block.height >= 58 * capped}});
        }
        nowLine_ = grid_.nowLine;
    }
    emit changed();
}

// The result points into sessions_.blocks and is good until the next rebuild(); null means the
// session is no longer in the list.
const ScheduleBlock* TeamScheduleTabModel::find(const QString& id) const {
    for (const ScheduleBlock& b : sessions_.blocks)
        if (b.id == id) return &b;
    return nullptr;
}

void TeamScheduleTabModel::setView(const QString& name) {
    if (screen_) screen_->setScheduleView(scheduleViewName(scheduleViewFromName(name)));
}

void TeamScheduleTabModel::movePeriod(int step) {
    if (screen_)
        screen_->setScheduleFocusDate(team_schedule::movePeriod(scheduleViewFromName(view()), focus(), step));
}

void TeamScheduleTabModel::today() {
    if (screen_) screen_->setScheduleFocusDate(QDate::currentDate());
}

void TeamScheduleTabModel::focusDay(const QString& iso) {
    const QDate day = QDate::fromString(iso, Qt::ISODate);
    if (screen_ && day.isValid()) screen_->setScheduleFocusDate(day);
}

void TeamScheduleTabModel::openDay(const QString& iso) {
    const QDate day = QDate::fromString(iso, Qt::ISODate);
    if (!screen_ || !day.isValid()) return;
    // The date is set before the view, so the Day view is not laid out for the old focus date in
    // between.
    screen_->setScheduleFocusDate(day);
    screen_->setScheduleView(QStringLiteral("Day"));
}

bool TeamScheduleTabModel::tapSession(const QString& id, double workspaceWidth) {
    const ScheduleBlock* s = find(id);
    if (!s || !screen_) return false;
    // The day is copied out before the screen is written to: a changed() from the screen runs
    // rebuild(), which replaces the list s points into. From here on only id is used.
    const QDate day = sessionDay(*s);
    screen_->setScheduleFocusDate(day);
    screen_->setSelectedSessionId(id);
    return tapOpensDetailsDialog(workspaceWidth);
}

QVariantMap TeamScheduleTabModel::selectedDetails() const {
    return screen_ ? details(screen_->selectedSessionId()) : QVariantMap();
}

QVariantMap TeamScheduleTabModel::details(const QString& id) const {
    const ScheduleBlock* s = find(id);
    const TeamSpace* t = screen_ ? screen_->team() : nullptr;
    if (!s || !t) return {};
    const QStringList recipients = scheduleRecipientEmails(*s, *t);
    QVariantList attendees;
    QStringList names;
    // Fills two forms in the same order, name and email pairs for the attendee list and plain
    // names for the recipients line. When no attendee is found, that line reads "Team schedule
    // only".
    for (const TeamMember& m : sessionAttendees(recipients, *t)) {
        attendees.append(QVariantMap{{"name", memberDisplayName(m)}, {"email", m.email}});
        names.append(memberDisplayName(m));
    }
    // Null when no job is found; the job id and title in the card are then empty strings.
    const JobItem* job = linkedJob(*t, s->jobId);
    return {{"id", s->id},
            {"title", s->title},
            {"dateLine", sessionDateLine(*s)},
            {"typeLine", s->type + QStringLiteral(" · ") + durationText(s->durationMinutes)},
            {"description", s->description.trimmed()},
            {"when", sessionWhenText(*s)},
            {"location", s->location.trimmed().isEmpty() ? QStringLiteral("No location") : s->location},
            {"team", t->name},
            {"attendees", attendees},
            {"recipients",
             names.isEmpty() ? QStringLiteral("Team schedule only") : names.join(QStringLiteral(", "))},
            {"jobId", job ? job->id : QString()},
            {"jobTitle", job ? job->title : QString()},
            {"attachments", sessionAttachments(job)},
            {"notes", s->notes.trimmed().isEmpty() ? QStringLiteral("No notes added.") : s->notes.trimmed()},
            {"canManage", canManage_}};
}

QDateTime TeamScheduleTabModel::sessionDate(const QString& id) const {
    const ScheduleBlock* s = find(id);
    return s ? QDateTime(sessionDay(*s), QTime(0, 0)) : QDateTime();
}

QDateTime TeamScheduleTabModel::focusDateTime() const { return QDateTime(focus(), QTime(0, 0)); }

void TeamScheduleTabModel::openJob(const QString& jobId) {
    if (!screen_) return;
    QPointer<TeamsScreenState> screen = screen_;
    // The job is selected in the callback, after the tab change. It captures a guarded screen
    // pointer and not this model, so it still works if the model is gone, and does nothing if the
    // screen is.
    screen_->selectTeamTab(0, [screen, jobId] {
        if (screen) screen->setSelectedJobId(jobId);
    });
}

namespace {

// The card's writes, as plain coroutines: g++ 12 cannot build these as capturing lambdas.
QCoro::Task<void> duplicateInTeam(QPointer<TeamsScreenState> screen, ScheduleBlock copy, QString teamId) {
    // The parameters are taken by value because the coroutine frame must own them across the
    // suspension. The team id is compared so that the copy is not saved into another team opened
    // in the meantime.
    if (!screen || !screen->state() || !screen->team() || screen->team()->id != teamId) co_return;
    // A copy, because the screen's team pointer may change while the save is awaited.
    const TeamSpace team = *screen->team();
    QList<ScheduleBlock> entries{copy};
    auto saving = screen->state()->teamsState().saveTeamSessions(team, entries);
    co_await saving;
    if (screen) screen->setSelectedSessionId(copy.id);
}

QCoro::Task<void> deleteFromTeam(QPointer<TeamsScreenState> screen, QStringList ids, QString teamId) {
    auto ask = screen->confirm(QStringLiteral("Delete this session?"),
                               QStringLiteral("This removes the session from the shared team schedule."));
    const bool yes = co_await ask;
    if (!yes) co_return;
    for (const QString& storedId : ids) {
        // Checked again for each id, since the screen can go or the team can change during any
        // wait; the remaining deletions are then dropped. The deletions run one after another, and
        // the selection is cleared only after the last.
        if (!screen || !screen->state() || !screen->team() || screen->team()->id != teamId) co_return;
        const TeamSpace team = *screen->team();
        auto deleting = screen->state()->teamsState().deleteTeamSession(team, storedId);
        co_await deleting;
    }
    if (screen) screen->setSelectedSessionId({});
}

}  // namespace

void TeamScheduleTabModel::duplicateSession(const QString& id) {
    const ScheduleBlock* s = find(id);
    const TeamSpace* t = screen_ ? screen_->team() : nullptr;
    if (!s || !t) return;
    QPointer<TeamsScreenState> screen = screen_;
    // Copied before launching, so the coroutine does not depend on s, which the next rebuild()
    // invalidates.
    const ScheduleBlock copy = team_schedule::duplicateSession(*s);
    const QString teamId = t->id;
    screen_->launch([screen, copy, teamId] { return duplicateInTeam(screen, copy, teamId); });
}

// The ids are collected before the question is asked, so a rebuild during the dialog does not
// alter what gets deleted. A session with no entry in mergedIds falls back to its own id alone.
void TeamScheduleTabModel::deleteSession(const QString& id) {
    const TeamSpace* t = screen_ ? screen_->team() : nullptr;
    if (!find(id) || !t) return;
    QPointer<TeamsScreenState> screen = screen_;
    // Every stored copy merged into the shown session goes, or the next build shows it again.
    const QStringList ids = sessions_.mergedIds.value(id, {id});
    const QString teamId = t->id;
    screen_->launch([screen, ids, teamId] { return deleteFromTeam(screen, ids, teamId); });
}
