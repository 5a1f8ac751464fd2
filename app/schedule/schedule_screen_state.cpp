/*
 * Derives everything the schedule page displays from the app's sessions, teams, settings and the
 * clock, in one full rebuild. User actions change a few inputs, namely the selected date, the
 * chosen session id and the filters, and then call build(), which works out the week, grid,
 * details, checklists and mini month afresh and emits changed. State changes and a one-minute
 * timer reach the same build() through recompute(). Team copies and deletions run as coroutines in
 * runTeamWrite(), which holds busy_ so that no second write starts from here meanwhile.
 */
#include "schedule/schedule_screen_state.h"

#include "records/record_ids.h"
#include "schedule/schedule_rules.h"
#include "shell/kit/label_helpers.h"
#include "schedule/schedule_writes.h"
#include "state/app_state.h"

#include <QPointer>

#include <QColor>

#include <algorithm>

namespace {

constexpr const char* kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Tints go by position in the team list, so the array's size and the 5 in build() must change
// together. The sixth team (5 % 5 = 0) takes the first tint again, and a team's tint can shift
// when the list's order changes.
constexpr quint32 kTeamColours[] = {0xFF6E59A9, 0xFF287260, 0xFF4D78A7, 0xFFB27A20, 0xFF5F8F85};

QColor colour(quint32 argb) { return QColor::fromRgba(argb); }

QString timesOf(const ScheduleBlock& s) {
    return formatMinutes(s.startMinutes) + QStringLiteral("–") + formatMinutes(s.endMinutes());
}

// The sort is stable, so sessions with the same start keep the state's order and the day's first
// session, which selectTime() chooses, stays the same from one call to the next.
QList<ScheduleBlock> byStart(QList<ScheduleBlock> list) {
    std::stable_sort(list.begin(), list.end(), [](const ScheduleBlock& a, const ScheduleBlock& b) {
        return a.startMinutes < b.startMinutes;
    });
    return list;
}

}  // namespace

// A visibility other than "private" or "contacts", an empty one included, gets the "Selected
// people" mark.
PrivacyBadge privacyBadge(const QString& visibility) {
    if (visibility == QLatin1String("private"))
        return {QStringLiteral("visibility_off"), QStringLiteral("Only me")};
    if (visibility == QLatin1String("contacts"))
        return {QStringLiteral("people"), QStringLiteral("Contacts")};
    return {QStringLiteral("person"), QStringLiteral("Selected people")};
}

// The row names must stay in the order of the header's enums and of the values build() puts into
// each row, because rows are plain lists matched by position. The selected date starts with the
// clock's time of day, while a day picked in the grid is a midnight, so days are compared through
// calendarDate or sameDay, not as moments.
ScheduleScreenState::ScheduleScreenState(QObject* parent)
    : StateFollower(Change::Sessions | Change::Teams | Change::Settings | Change::Account | Change::Jobs,
                    parent),
      selectedDate_(scheduleClock()),
      blocks_({"title", "times", "location", "colour", "column", "lane", "lanes", "blockTop", "blockHeight",
               "selected"}),
      compactRows_({"start", "title", "type", "colour", "detail", "privacyLabel", "privacyIcon"}) {
    // The now line, the "today" mark and the session status depend on the clock, so they need a
    // rebuild even when no record changes.
    refreshTimer_.setInterval(60 * 1000);
    connect(&refreshTimer_, &QTimer::timeout, this, [this] { rebuild(); });
    refreshTimer_.start();
}

// The changed areas are ignored: whichever area changed, the whole page is rebuilt.
void ScheduleScreenState::recompute(Change::Areas) { build(); }

// knownTeams_ remembers each team seen, apart from the filter itself. Without it an unticked team
// would look new at the next build and be ticked again.
void ScheduleScreenState::learnTeams() {
    if (!state()) return;
    for (const TeamSpace& team : state()->teams())
        if (!knownTeams_.contains(team.id)) {
            knownTeams_.insert(team.id);
            filters_.teams.insert(team.id);
        }
}

void ScheduleScreenState::build() {
    PellivaneState* s = state();
    const RecordTime now = scheduleClock();
    // A lasting empty list gives the reference below something to bind to when there is no state,
    // so the rest of the method needs no separate path.
    static const QList<ScheduleBlock> none;
    const QList<ScheduleBlock>& all = s ? s->sessions() : none;
    const QString email = s ? s->profile().email : QString();
    // This comes before the session loop, so a team seen for the first time is already ticked when
    // its sessions meet the filter.
    learnTeams();
    const bool weekends = s ? s->settingsState().showWeekends() : true;
    const int startHour = s ? s->settingsState().scheduleStartHour() : 7;
    const int endHour = s ? s->settingsState().scheduleEndHour() : 21;
    // Without a state the week is still laid out from the defaults, because first() and last()
    // below need at least one shown day.
    shownDays_ = scheduleWeekDays(selectedDate_, weekends,
                                  s ? s->settingsState().weekStartsOn() : QStringLiteral("Monday"));

    // One pass over the user's sessions, each date broken down once: the week's visible
    // sessions, the selected day's (unfiltered) list and the types in order of appearance.
    const QDate firstDay = calendarDate(shownDays_.first()), lastDay = calendarDate(shownDays_.last());
    const QDate selectedDay = calendarDate(selectedDate_);
    week_.clear();
    QList<ScheduleBlock> day;
    QStringList types;
    const QString* lastType = nullptr;
    bool anyPersonal = false;
    for (const ScheduleBlock& b : all) {
        if (!b.appearsFor(email)) continue;
        // Set before the date and filter checks, so hasSessions_ stays true when the shown week is
        // empty or everything is unticked.
        anyPersonal = true;
        // The set lookups are skipped while the type repeats: Focus, Focus, Meeting does them
        // twice. lastType points into the state's list, which must not change during this loop. A
        // new type is ticked here, before the same session meets the filter below.
        if (!lastType || *lastType != b.type) {
            if (!types.contains(b.type)) types << b.type;
            lastType = &b.type;
            if (!knownTypes_.contains(b.type)) {
                knownTypes_.insert(b.type);
                filters_.types.insert(b.type);
            }
        }
        const QDate d = calendarDate(b.date);
        if (d >= firstDay && d <= lastDay && filters_.passes(b)) week_ << b;
        if (d == selectedDay) day << b;
    }
    // The order matters beyond display: the first entry becomes the fallback selection, and the
    // grid placements refer to sessions by their index in this list.
    std::stable_sort(week_.begin(), week_.end(), [](const ScheduleBlock& a, const ScheduleBlock& b) {
        if (!a.date.isAtSameMomentAs(b.date)) return a.date.isBefore(b.date);
        return a.startMinutes < b.startMinutes;
    });
    // The selection is found again by id, so it picks up edits. A chosen session that is deleted,
    // filtered out or in another week gives way to the week's first one, but selectedSessionId_ is
    // kept, so it is selected again once it is back in week_.
    selected_.reset();
    for (const ScheduleBlock& b : week_)
        if (selectedSessionId_ && b.id == *selectedSessionId_) {
            selected_ = b;
            break;
        }
    if (!selected_ && !week_.isEmpty()) selected_ = week_.first();

    hasSessions_ = anyPersonal;
    rangeLabel_ = scheduleRangeLabel(shownDays_);
    days_.clear();
    for (const RecordTime& d : shownDays_) {
        const QDate date = calendarDate(d);
        days_ << QVariantMap{
            {"date", d.toQDateTime()},
            {"weekday", shortDay(d.toQDateTime())},
            {"dayMonth", QStringLiteral("%1 %2").arg(date.day()).arg(kShortMonths[date.month() - 1])},
            {"chip", shortDay(d.toQDateTime()) + QLatin1Char(' ') + QString::number(date.day())},
            {"today", sameDay(d, now)},
            {"selected", sameDay(d, selectedDate_)}};
    }
    hourLabels_.clear();
    // Both ends are included: 7 to 21 gives 15 labels, "07:00" to "21:00".
    for (int h = startHour; h <= endHour; ++h)
        hourLabels_ << QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0'));
    bodyHeight_ = scheduleBodyHeight(startHour, endHour);
    nowLineTop_ = currentTimeLineTop(shownDays_, now, startHour, endHour);

    QList<RowModel::Row> blockRows;
    // p.index points into week_ as it was passed in, so week_ must not be sorted or filtered again
    // before these rows are built.
    for (const GridPlacement& p : placeWeekSessions(shownDays_, week_, startHour, endHour)) {
        const ScheduleBlock& b = week_[p.index];
        blockRows << RowModel::Row{
            b.id,
            {b.title, timesOf(b), b.location.isEmpty() ? QStringLiteral("No location") : b.location,
             colour(sessionTypeColor(b.type)), p.column, p.lane, p.lanes, p.top, p.height,
             selected_ && selected_->id == b.id}};
    }
    blocks_.setRows(std::move(blockRows));

    // The compact list ignores the filters: every session of the selected day.
    QList<RowModel::Row> rows;
    for (const ScheduleBlock& b : byStart(day)) {
        const PrivacyBadge badge = privacyBadge(b.visibility);
        rows << RowModel::Row{
            b.id,
            {formatMinutes(b.startMinutes), b.title, b.type.toUpper(), colour(sessionTypeColor(b.type)),
             b.location + QStringLiteral(" · ends ") + formatMinutes(b.endMinutes()), badge.label,
             badge.icon}};
    }
    compactRows_.setRows(std::move(rows));

    if (selected_)
        showDetails(*selected_, email);
    else
        details_.clear();

    profileLabel_ = s ? s->profile().displayLabel() : QString();
    QList<RowModel::Row> teamChecks;
    if (s)
        for (int i = 0; i < s->teams().size(); ++i) {
            const TeamSpace& team = s->teams()[i];
            teamChecks << RowModel::Row{
                team.id, {team.name, filters_.teams.contains(team.id), colour(kTeamColours[i % 5])}};
        }
    teamChecks_.setRows(std::move(teamChecks));
    // These types are offered even when no session has them. They are not added to knownTypes_, so
    // the first real session of such a type still goes through the learning step above.
    for (const char* t : {"Planning", "Meeting", "Focus"})
        if (!types.contains(QLatin1String(t))) types << QLatin1String(t);
    QList<RowModel::Row> typeChecks;
    for (const QString& t : types)
        typeChecks << RowModel::Row{t, {t, filters_.types.contains(t), colour(sessionTypeColor(t))}};
    typeChecks_.setRows(std::move(typeChecks));

    const QDate sel = calendarDate(selectedDate_);
    miniMonthLabel_ = monthYearLabel(selectedDate_.toQDateTime());
    const QDate first(sel.year(), sel.month(), 1);
    // QDate numbers Monday 1 to Sunday 7, so this is the count of empty cells before the 1st in a
    // Monday-first grid. A month that starts on a Wednesday has 2, and cell i = 2 then gets day 2
    // + 1 - 2 = 1.
    const int blanks = first.dayOfWeek() - 1;
    miniCells_.clear();
    // Six weeks always suffice: a month of 31 days that starts on a Sunday needs 6 + 31 = 37
    // cells. Cells outside the month carry day 0.
    for (int i = 0; i < 42; ++i) {
        const int dayNumber = i + 1 - blanks;
        const bool inMonth = dayNumber >= 1 && dayNumber <= first.daysInMonth();
        miniCells_ << QVariantMap{{"day", inMonth ? dayNumber : 0},
                                  {"selected", inMonth && dayNumber == sel.day()}};
    }
    // Emitted once at the end, so a reader of the properties sees fields that all belong to the
    // same build.
    emit changed();
}

// Gathers the pane's fields from the session and from the team and job it names, looked up by id.
// A team or job that is not found leaves its part of the pane at the personal or empty form.
void ScheduleScreenState::showDetails(const ScheduleBlock& b, const QString& email) {
    PellivaneState* s = state();
    // The repeat text reads only the entries with the same title and start; the rest of the
    // user's sessions cannot change it.
    QList<ScheduleBlock> siblings;
    // The session itself is among the matches; repeatLabel skips it by its id.
    if (s)
        for (const ScheduleBlock& o : s->sessions())
            if (o.startMinutes == b.startMinutes && o.title == b.title && o.appearsFor(email)) siblings << o;
    const TeamSpace* team = nullptr;
    if (s && b.teamId)
        for (const TeamSpace& t : s->teams())
            if (t.id == *b.teamId) {
                team = &t;
                break;
            }
    QList<RowModel::Row> jobs;
    if (s && !b.jobId.isEmpty())
        for (const JobItem& job : s->jobs())
            if (job.id == b.jobId) jobs << RowModel::Row{job.id, {job.title}};
    ScheduleSessionFields f;
    // Avatars stop at five while the participants label counts everyone: a team of 8 shows 5
    // avatars and "Participants (8)".
    if (team)
        for (int i = 0; i < team->members.size() && i < 5; ++i) f.avatars << team->members[i].name;
    f.sessionId = b.id;
    f.title = b.title;
    f.colour = colour(sessionTypeColor(b.type));
    f.status = sessionStatus(b);
    f.when = dateLabel(b.date.toQDateTime()) + QLatin1Char('\n') + timesOf(b);
    f.repeat = repeatLabel(siblings, b);
    f.description = b.description;
    f.location = b.location.isEmpty() ? QStringLiteral("No location") : b.location;
    f.calendar = team ? team->name : QStringLiteral("Personal calendar");
    f.participants = team && !team->members.isEmpty()
                         ? QStringLiteral("Participants (%1)").arg(team->members.size())
                         : QString();
    f.team = team != nullptr;
    // Personal entries, and team entries for the team's managers, can be copied and deleted.
    f.canChange = !team || (s && s->teamsState().canManageTeam(*team));
    details_.show(std::move(f), std::move(jobs));
}

void ScheduleScreenState::selectTime(const RecordTime& date) {
    // date may refer to an element of shownDays_, as it does from selectShownDay(), and build()
    // replaces that list, so date must not be read after build().
    selectedDate_ = date;
    QList<ScheduleBlock> day;
    if (PellivaneState* s = state())
        for (const ScheduleBlock& b : s->scheduleState().personalSessions())
            if (sameDay(b.date, date) && filters_.passes(b)) day << b;
    day = byStart(day);
    // The id comes from the filtered day. On a day with no visible session it is cleared, and
    // build() then falls back to the first session of the week.
    selectedSessionId_ = day.isEmpty() ? std::nullopt : std::optional<QString>(day.first().id);
    build();
}

void ScheduleScreenState::selectDate(const QDateTime& date) { selectTime(RecordTime::fromQDateTime(date)); }

void ScheduleScreenState::selectShownDay(int index) {
    if (index >= 0 && index < shownDays_.size()) selectTime(shownDays_[index]);
}

// Unlike selectShownDay(), which ignores an index out of range, this clamps it: with 7 days, -1
// gives the first and 9 the last. With no shown days the result is an invalid QDateTime.
QDateTime ScheduleScreenState::shownDay(int index) const {
    if (shownDays_.isEmpty()) return {};
    return shownDays_[std::clamp<qsizetype>(index, 0, shownDays_.size() - 1)].toQDateTime();
}

// The width is shared equally, so 700 over 7 days gives columns of 100. With no days the division
// is skipped and shownDay() returns an invalid date.
QDateTime ScheduleScreenState::dayAtX(double x, double width) const {
    const int n = static_cast<int>(shownDays_.size());
    return shownDay(gridColumnAt(x, n > 0 ? width / n : 0, n));
}

void ScheduleScreenState::goToday() { selectTime(scheduleClock()); }

// Moves the day number and passes the time of day on unchanged, where subtracting 168 hours would
// shift it across a daylight-saving change. The number can leave the month (3 - 7 = -4), so this
// relies on fromLocal carrying it over.
void ScheduleScreenState::previousWeek() {
    const auto f = selectedDate_.fields();
    selectTime(RecordTime::fromLocal(f.year, f.month, f.day - 7, f.hour, f.minute, f.second, f.microsecond));
}

void ScheduleScreenState::nextWeek() {
    const auto f = selectedDate_.fields();
    selectTime(RecordTime::fromLocal(f.year, f.month, f.day + 7, f.hour, f.minute, f.second, f.microsecond));
}

// Neither the id nor the selected date is adjusted here: an id outside the visible week makes
// build() show the week's first session.
void ScheduleScreenState::chooseSession(const QString& id) {
    selectedSessionId_ = id;
    build();
}

void ScheduleScreenState::toggleMyCalendar() {
    filters_.myCalendar = !filters_.myCalendar;
    build();
}

// remove() reports whether the id was present, so one call both tests and unticks, and only an
// absent id is inserted.
void ScheduleScreenState::toggleTeam(const QString& teamId) {
    if (!filters_.teams.remove(teamId)) filters_.teams.insert(teamId);
    build();
}

void ScheduleScreenState::toggleType(const QString& type) {
    if (!filters_.types.remove(type)) filters_.types.insert(type);
    build();
}

void ScheduleScreenState::miniPreviousMonth() { selectTime(miniCalendarMonthStep(selectedDate_, -1)); }
void ScheduleScreenState::miniNextMonth() { selectTime(miniCalendarMonthStep(selectedDate_, 1)); }

// dayOfMonth must be a real day of the selected month, counted from 1.
void ScheduleScreenState::miniSelectDay(int dayOfMonth) {
    const QDate d = calendarDate(selectedDate_);
    selectTime(localMidnight(QDate(d.year(), d.month(), dayOfMonth)));
}

// Worked out on request because only the view knows the column width; a block's top and height
// come ready in its row.
double ScheduleScreenState::blockLeft(int column, int lane, int lanes, double columnWidth) const {
    GridPlacement p;
    p.column = column;
    p.lane = lane;
    p.lanes = lanes;
    return gridBlockBox(p, columnWidth).left;
}

double ScheduleScreenState::blockWidth(int lanes, double columnWidth) const {
    GridPlacement p;
    p.lanes = lanes;
    return gridBlockBox(p, columnWidth).width;
}

void ScheduleScreenState::duplicateSelected() {
    PellivaneState* s = state();
    if (!s || !selected_ || busy_) return;
    // o refers into selected_, which build() resets, so what is needed from it must be read before
    // a write starts.
    const ScheduleBlock& o = *selected_;
    const std::optional<TeamSpace> team = sessionTeam(*s, o);
    if (team && !s->teamsState().canManageTeam(*team)) return;
    // Fields are copied one by one, so a field added to ScheduleBlock reaches copies only if it is
    // added here too. The new id keeps the copy a separate entry.
    ScheduleBlock copy;
    copy.id = makeId(u"session");
    copy.title = o.title + QStringLiteral(" copy");
    copy.date = o.date;
    copy.startMinutes = o.startMinutes;
    copy.durationMinutes = o.durationMinutes;
    copy.location = o.location;
    copy.description = o.description;
    copy.jobId = o.jobId;
    copy.type = o.type;
    copy.visibility = o.visibility;
    if (!team) {
        s->scheduleState().saveSession(copy);
        return;
    }
    // A team copy is written to the team, with the original's audience, so the people who saw
    // the original see the copy too.
    copy.personalAudience = o.personalAudience;
    copy.participantEmails = o.participantEmails;
    // The callback is empty because runTeamWrite() itself clears busy_, rebuilds and reports a
    // failure.
    QCoro::connect(runTeamWrite(s->teamsState().saveTeamSessions(*team, {copy})), this, [] {});
}

void ScheduleScreenState::deleteSession(const QString& id) {
    PellivaneState* s = state();
    if (!s || busy_) return;
    // found points into the state's own list, so it is used only before the deletion changes that
    // list.
    const auto found = std::find_if(s->sessions().cbegin(), s->sessions().cend(),
                                    [&](const ScheduleBlock& b) { return b.id == id; });
    if (found == s->sessions().cend()) return;
    const std::optional<TeamSpace> team = sessionTeam(*s, *found);
    if (!team) {
        s->scheduleState().deleteSession(id);
        return;
    }
    // Checked here as well as in the pane's canChange, because the view can call this method with
    // an id other than the shown session's.
    if (!s->teamsState().canManageTeam(*team)) return;
    QCoro::connect(runTeamWrite(s->teamsState().deleteTeamSession(*team, id)), this, [] {});
}

QCoro::Task<void> ScheduleScreenState::runTeamWrite(QCoro::Task<void> write) {
    // The page can be destroyed while the write is awaited, so a guarded pointer is kept in the
    // coroutine to tell whether this object still exists.
    QPointer<ScheduleScreenState> self(this);
    busy_ = true;
    emit changed();
    QString failure;
    try {
        co_await std::move(write);
    } catch (const std::exception& e) {
        failure = scheduleErrorSentence(e);
    }
    // Once the page is gone no member may be touched, and the failure text is dropped with it.
    if (!self) co_return;
    busy_ = false;
    // build() also emits changed, which announces that busy_ is false again. The message follows
    // it, so a listener finds the page rebuilt and ready for another try.
    build();
    if (!failure.isEmpty()) emit message(failure);
}
