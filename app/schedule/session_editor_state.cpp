/*
 * Holds the draft of one schedule entry and turns it into the entries to write. start fills the
 * draft from a stored entry or from defaults; setters and pickers then change it, and one shared
 * signal, changed, makes the view read the properties again. save runs the typed texts through
 * buildEntries, which checks the draft and makes one entry per date. Personal entries go straight
 * to the schedule state, while team writes and team deletions pass through runTeamWrite, which
 * keeps busy_ set until they end.
 */
#include "schedule/session_editor_state.h"

#include "schedule/schedule_rules.h"
#include "schedule/schedule_writes.h"
#include "shell/kit/label_helpers.h"
#include "state/app_state.h"

#include <QCoro/QCoroTask>

#include <QLocale>

#include <algorithm>
#include <chrono>

namespace {

// Jobs in these states are left out of the choices, and one that reaches such a state can fail the
// check at save.
bool finishedStatus(const QString& status) {
    return status == QLatin1String("complete") || status == QLatin1String("completed") ||
           status == QLatin1String("archived");
}

// The date picker's range around now: a year back, two years ahead.
constexpr auto kPickerBack = std::chrono::seconds(31536000);
// Both spans count days of 86,400 seconds, 365 back and 730 ahead, so a leap day inside a span
// shifts its edge by one date.
constexpr auto kPickerAhead = std::chrono::seconds(63072000);

// The locale is fixed to English so that the date matches the English sentence around it, as in "5
// Mar 2025".
QString fullDate(const QDate& d) {
    return QLocale(QLocale::English).toString(d, QStringLiteral("d MMM yyyy"));
}

}  // namespace

SessionEditorState::SessionEditorState(QObject* parent) : QObject(parent) {}

void SessionEditorState::start(PellivaneState* state, const QString& sessionId, const QDateTime& day,
                               const QString& teamId) {
    // Stays empty for an unknown id, and the editor then opens as for a new entry.
    std::optional<ScheduleBlock> session;
    if (state && !sessionId.isEmpty())
        for (const ScheduleBlock& s : state->sessions())
            if (s.id == sessionId) {
                session = s;
                break;
            }
    const std::optional<RecordTime> when =
        day.isValid() ? std::optional<RecordTime>(RecordTime::fromQDateTime(day)) : std::nullopt;
    start(state, session, when, state && !teamId.isEmpty() ? teamById(*state, teamId) : std::nullopt);
}

void SessionEditorState::start(PellivaneState* state, const std::optional<ScheduleBlock>& session,
                               const std::optional<RecordTime>& day, const std::optional<TeamSpace>& team) {
    // The team is settled first because the jobs, the visibility and the read-only flag below all
    // depend on it.
    state_ = state;
    editing_ = session;
    team_ = team;
    // A team passed in wins over the entry's own. If neither is found, the entry is handled as a
    // personal one.
    if (!team_ && session && state) team_ = sessionTeam(*state, *session);
    title_ = session ? session->title : QString();
    location_ = session ? session->location : QString();
    description_ = session ? session->description : QString();
    notes_ = session ? session->notes : QString();
    attachableJobs_.clear();
    const QList<JobItem> jobs = team_ ? team_->jobs : (state ? state->jobs() : QList<JobItem>{});
    for (const JobItem& job : jobs)
        if (!finishedStatus(job.status)) attachableJobs_ << job;
    jobId_ = session ? session->jobId : QString();
    // With false the search uses attachableJobs_, so that list must be filled before this line. A
    // stored job that has finished or is gone is dropped from the draft.
    if (!jobId_.isEmpty() && !jobAttachable(jobId_, false)) jobId_.clear();
    date_ = session ? session->date : day ? *day : RecordTime::now();
    // Minutes from midnight: 540 is 9 * 60, so a new entry starts at 09:00.
    startMinutes_ = session ? static_cast<int>(session->startMinutes) : 540;
    duration_ = session ? static_cast<int>(session->durationMinutes) : 60;
    type_ = session ? session->type : QStringLiteral("Planning");
    visibility_ = session ? session->visibility
                          : (state ? state->settingsState().defaultPrivacy() : QStringLiteral("private"));
    audience_ = session ? session->personalAudience : QStringLiteral("none");
    participants_.clear();
    // Repeated emails are dropped because toggleParticipant removes one occurrence; a second one
    // would leave the person ticked.
    if (session)
        for (const QString& e : session->participantEmails)
            if (!participants_.contains(e)) participants_ << e;
    // Not read from the stored entry: an edit writes a single date, so the rule counts for new
    // entries only.
    repeatRule_ = QStringLiteral("none");
    until_ = sameDayInMonth(date_, 6);
    errorText_.clear();
    // Personal entries are never read-only. save and remove test this flag themselves and do not
    // rely on the view to block them.
    readOnly_ = team_ && state && !state->teamsState().canManageTeam(*team_);
    if (team_) visibility_ = QStringLiteral("team");
    emit changed();
}

QString SessionEditorState::heading() const {
    return editing_ ? QStringLiteral("Edit schedule") : QStringLiteral("New schedule");
}

QString SessionEditorState::readOnlyTitle() const {
    return title_.isEmpty() ? QStringLiteral("Team schedule") : title_;
}

QString SessionEditorState::readOnlyText() const {
    return description_ + QLatin1Char('\n') + location_ + QLatin1Char('\n') +
           QStringLiteral("Only the owner or an administrator can edit team sessions.");
}

QVariantList SessionEditorState::jobChoices() const {
    QVariantList out{QVariantMap{{"id", QString()}, {"title", QStringLiteral("No job attached")}}};
    for (const JobItem& job : attachableJobs_) out << QVariantMap{{"id", job.id}, {"title", job.title}};
    return out;
}

// The id is taken unchecked here; buildEntries looks it up among the jobs at save.
void SessionEditorState::setJobId(const QString& id) {
    if (jobId_ == id) return;
    jobId_ = id;
    emit changed();
}

QString SessionEditorState::dateText() const { return dateLabel(date_.toQDateTime()); }
QString SessionEditorState::timeText() const { return formatMinutes(startMinutes_); }

void SessionEditorState::setDuration(int minutes) {
    if (duration_ == minutes) return;
    // Only the lengths the duration list offers; a stored odd length stays as it was opened.
    const QVariantList offered = durationChoices();
    const bool listed = std::any_of(offered.cbegin(), offered.cend(), [&](const QVariant& c) {
        return c.toMap().value(QStringLiteral("value")).toInt() == minutes;
    });
    // refuse emits changed, so bindings read the kept duration again.
    if (!listed) return refuse(QStringLiteral("Choose a duration from the list."));
    duration_ = minutes;
    emit changed();
}

QVariantList SessionEditorState::durationChoices() const {
    QList<int> values{30, 45, 60, 90, 120};
    // A stored 50 gives 30, 45, 50, 60, 90, 120. Once 60 is chosen, 50 leaves the list and
    // setDuration refuses it.
    if (!values.contains(duration_)) values << duration_;
    std::sort(values.begin(), values.end());
    QVariantList out;
    for (int v : values) out << QVariantMap{{"value", v}, {"label", QStringLiteral("%1 minutes").arg(v)}};
    return out;
}

void SessionEditorState::setType(const QString& type) {
    if (type_ == type) return;
    type_ = type;
    emit changed();
}

QStringList SessionEditorState::typeChoices() const {
    QStringList out{QStringLiteral("Planning"), QStringLiteral("Meeting"), QStringLiteral("Focus"),
                    QStringLiteral("Personal")};
    // A stored type outside the four is offered for as long as it is the current one.
    if (!out.contains(type_)) out << type_;
    return out;
}

void SessionEditorState::setVisibility(const QString& visibility) {
    // With a team the value stays "team", as start set it.
    if (team_ || visibility_ == visibility) return;
    visibility_ = visibility;
    emit changed();
}

QVariantList SessionEditorState::visibilityChoices() const {
    if (team_) return {QVariantMap{{"value", "team"}, {"label", "Everyone in this team"}}};
    QVariantList out{QVariantMap{{"value", "private"}, {"label", "Only me"}},
                     QVariantMap{{"value", "contacts"}, {"label", "All contacts"}},
                     QVariantMap{{"value", "selected"}, {"label", "Selected people"}}};
    // A stored value that is none of the choices is shown as it is, so it is never lost.
    if (visibility_ != u"private" && visibility_ != u"contacts" && visibility_ != u"selected")
        out << QVariantMap{{"value", visibility_}, {"label", visibility_}};
    return out;
}

void SessionEditorState::setAudience(const QString& audience) {
    if (audience_ == audience) return;
    audience_ = audience;
    emit changed();
}

QVariantList SessionEditorState::members() const {
    QVariantList out;
    if (!team_) return out;
    // Rows come from the members alone. participants_ may hold emails without a row, and those are
    // saved unchanged.
    for (const TeamMember& m : team_->members)
        if (m.status != u"Invited")
            out << QVariantMap{
                {"email", m.email}, {"name", m.name}, {"ticked", participants_.contains(m.email)}};
    return out;
}

void SessionEditorState::setRepeatRule(const QString& rule) {
    if (repeatRule_ == rule) return;
    static const QStringList rules{QStringLiteral("none"),    QStringLiteral("daily"),
                                   QStringLiteral("weekly"),  QStringLiteral("fortnightly"),
                                   QStringLiteral("monthly"), QStringLiteral("quarterly")};
    // The rule goes to repeatingScheduleDates as it stands, so unknown words are stopped here.
    if (!rules.contains(rule))
        return refuse(QStringLiteral("Choose how often the session repeats from the list."));
    repeatRule_ = rule;
    emit changed();
}

QString SessionEditorState::untilText() const { return dateLabel(until_.toQDateTime()); }

QDateTime SessionEditorState::datePickerFirst() const {
    return (RecordTime::now() - kPickerBack).toQDateTime();
}
QDateTime SessionEditorState::datePickerLast() const {
    return (RecordTime::now() + kPickerAhead).toQDateTime();
}

QDateTime SessionEditorState::untilPickerLast() const {
    const QDate d = calendarDate(date_);
    // Counting from the first of the month avoids an invalid date: for 29 Feb 2024 it takes 1 Feb
    // 2027 and adds 28 days, giving 1 Mar 2027.
    return localMidnight(QDate(d.year() + 3, d.month(), 1).addDays(d.day() - 1)).toQDateTime();
}

QDateTime SessionEditorState::untilPickerStart() const {
    return (until_.isBefore(date_) ? date_ : until_).toQDateTime();
}

void SessionEditorState::pickDate(const QDateTime& day) {
    // Whole dates are compared, so the first and last day are both accepted whatever the time of
    // day is now.
    const QDate first = datePickerFirst().date(), last = datePickerLast().date();
    if (!day.isValid() || day.date() < first || day.date() > last)
        return refuse(
            QStringLiteral("Choose a date between %1 and %2.").arg(fullDate(first), fullDate(last)));
    // A picked day is held at its start; the time of day is the start minute's.
    date_ = localMidnight(day.date());
    // Tested against the new date_, so it has to follow the assignment. An until date that is
    // still on or after it is kept.
    if (until_.isBefore(date_)) until_ = sameDayInMonth(date_, 6);
    emit changed();
}

void SessionEditorState::pickTime(int hour, int minute) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return refuse(QStringLiteral("Choose a time between 12:00 AM and 11:59 PM."));
    // The range check above keeps this within 0 to 1439; 14:30 becomes 14 * 60 + 30 = 870.
    startMinutes_ = hour * 60 + minute;
    emit changed();
}

void SessionEditorState::pickUntil(const QDateTime& day) {
    // The end may fall on the entry's own date, which is the earliest day accepted.
    const QDate first = calendarDate(date_), last = untilPickerLast().date();
    if (!day.isValid() || day.date() < first || day.date() > last)
        return refuse(
            QStringLiteral("Choose a repeat end between %1 and %2.").arg(fullDate(first), fullDate(last)));
    until_ = localMidnight(day.date());
    emit changed();
}

void SessionEditorState::toggleParticipant(const QString& email) {
    // removeOne reports whether it found the email, so one call both tests and unticks.
    if (!participants_.removeOne(email)) participants_ << email;
    emit changed();
}

// Touches no value but the error text, so callers must return before they assign theirs.
void SessionEditorState::refuse(const QString& sentence) {
    errorText_ = sentence;
    emit changed();
}

bool SessionEditorState::jobAttachable(const QString& id, bool current) const {
    // At save a personal entry is checked against the current jobs, which catches one finished or
    // removed while the dialog was open. A team entry is checked against the list start made from
    // its copy of the team.
    const QList<JobItem> jobs = team_ || !current || !state_ ? attachableJobs_ : state_->jobs();
    return std::any_of(jobs.cbegin(), jobs.cend(),
                       [&](const JobItem& j) { return j.id == id && !finishedStatus(j.status); });
}

std::optional<QList<ScheduleBlock>> SessionEditorState::buildEntries(const QString& title,
                                                                     const QString& description,
                                                                     const QString& notes,
                                                                     const QString& location) {
    // The texts are stored before the checks because a failed check emits changed, and the view
    // would otherwise read the old texts back.
    title_ = title;
    description_ = description;
    notes_ = notes;
    location_ = location;
    const auto fail = [this](const char* sentence) -> std::optional<QList<ScheduleBlock>> {
        errorText_ = QString::fromUtf8(sentence);
        emit changed();
        return std::nullopt;
    };
    // The checks run in order and the first failure ends the build, so one sentence is shown at a
    // time.
    if (team_ && audience_ == u"selected" && participants_.isEmpty())
        return fail("Select at least one person, or choose Team schedule only.");
    if (title.trimmed().isEmpty()) return fail("Enter a title");
    if (!jobId_.isEmpty() && !jobAttachable(jobId_, true))
        return fail("The attached job is no longer available. Choose another job.");
    // An edit yields exactly one date, whatever the repeat rule says.
    const QList<RecordTime> dates =
        editing_ ? QList<RecordTime>{date_} : repeatingScheduleDates(date_, repeatRule_, until_);
    // Made once, outside the loop, so that the entries of one series share it.
    const QString series = newSeriesId();
    QList<ScheduleBlock> entries;
    for (int i = 0; i < dates.size(); ++i) {
        ScheduleBlock b;
        // Keeping the id makes the save replace the stored entry. New entries need an id each,
        // because putSessions would merge two with the same one.
        b.id = editing_ ? editing_->id : seriesEntryId(series, i);
        b.title = title.trimmed();
        b.location = location.trimmed();
        b.description = description.trimmed();
        b.notes = notes.trimmed();
        b.date = dates[i];
        b.startMinutes = startMinutes_;
        b.durationMinutes = duration_;
        b.jobId = jobId_;
        b.type = type_;
        b.visibility = team_ ? QStringLiteral("team") : visibility_;
        // An entry whose team is gone skips this block and is written without a team id.
        if (team_) {
            b.teamId = team_->id;
            b.teamName = team_->name;
        }
        b.personalAudience = audience_;
        b.participantEmails = participants_;
        entries << b;
    }
    return entries;
}

void SessionEditorState::save(const QString& title, const QString& description, const QString& notes,
                              const QString& location) {
    // busy_ turns away a second save while a team write is still running.
    if (!state_ || busy_ || readOnly_) return;
    const auto entries = buildEntries(title, description, notes, location);
    if (!entries) return;
    if (!team_) {
        // saveSessions does not wait for its write, so finished follows at once and says nothing
        // about the outcome on disk.
        state_->scheduleState().saveSessions(*entries);
        emit finished(static_cast<int>(entries->size()));
        return;
    }
    // The callback can be empty because runTeamWrite emits the result itself.
    QCoro::connect(runTeamWrite(state_->teamsState().saveTeamSessions(*team_, *entries),
                                static_cast<int>(entries->size())),
                   this, [] {});
}

void SessionEditorState::remove() {
    // A new entry has nothing stored to delete.
    if (!state_ || !editing_ || busy_ || readOnly_) return;
    if (!team_) {
        state_->scheduleState().deleteSession(editing_->id);
        emit finished(0);
        return;
    }
    QCoro::connect(runTeamWrite(state_->teamsState().deleteTeamSession(*team_, editing_->id), 0), this,
                   [] {});
}

QCoro::Task<void> SessionEditorState::runTeamWrite(QCoro::Task<void> write, int written) {
    // The editor may be destroyed while the write is suspended, so a guarded pointer in the
    // coroutine's frame tells whether it still exists.
    QPointer<SessionEditorState> self(this);
    busy_ = true;
    emit changed();
    QString failure;
    try {
        co_await std::move(write);
    } catch (const std::exception& e) {
        // Kept in a local, since no member may be touched until the guard has been tested.
        failure = scheduleErrorSentence(e);
    }
    if (!self) co_return;
    // Cleared before the result is emitted, so a handler of finished or message can start another
    // write.
    busy_ = false;
    emit changed();
    if (failure.isEmpty())
        emit finished(written);
    else
        emit message(failure);
}
