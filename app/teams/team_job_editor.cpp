/*
 * Holds the entries of the team job dialog, checks them and saves the job. start() must come
 * first: it keeps the state and a copy of the team, which the assignee choices fall back on once
 * the live team is gone. Each change emits changed(), the one signal the properties refresh on.
 * submit() checks the entries against live data, builds a JobItem and hands it to save(), which
 * ends either with submitError_ set and the entries kept, or with finished().
 */
#include "teams/team_job_editor.h"

#include "records/account_key.h"
#include "records/errors.h"
#include "records/record_ids.h"
#include "records/record_time.h"
#include "shell/kit/label_helpers.h"
#include "state/app_state.h"

#include <cmath>

namespace {}  // namespace

// The first entry with an address wins; a later one that differs only in case or outer spaces is
// dropped. shownAssignee() and submit() look a choice up by the same key, so a value matches one
// member at most.
QList<TeamMember> teamJobAssignableMembers(const TeamSpace& team) {
    QList<TeamMember> members;
    QSet<QString> seen;
    for (const TeamMember& member : team.members) {
        const QString email = accountKey(member.email);
        if (member.status.toLower() == u"invited" || email.isEmpty() || seen.contains(email)) continue;
        seen.insert(email);
        members << member;
    }
    return members;
}

// Each prefix is cut once, wherever it stands, in list order: "Bad state: HttpException: offline"
// becomes "Bad state: offline" and then "offline".
QString cleanTeamJobError(const QString& text) {
    QString cleaned = text;
    for (const QString& prefix : {QStringLiteral("HttpException: "), QStringLiteral("Bad state: "),
                                  QStringLiteral("FormatException: ")}) {
        const qsizetype at = cleaned.indexOf(prefix);
        if (at >= 0) cleaned.remove(at, prefix.size());
    }
    return cleaned;
}

void TeamJobEditorState::start(PellivaneState* state, const QString& teamId) {
    state_ = state;
    // Without a matching team openedWith_ keeps the value it had.
    if (state)
        for (const TeamSpace& team : state->teams())
            if (team.id == teamId) openedWith_ = team;
    emit changed();
}

// Looks the team up again on each call, so members who joined or left since start() count. The
// getters fall back on openedWith_ when it is gone, while submit() treats that as an error.
std::optional<TeamSpace> TeamJobEditorState::currentTeam() const {
    if (!state_) return std::nullopt;
    for (const TeamSpace& team : state_->teams())
        if (team.id == openedWith_.id) return team;
    return std::nullopt;
}

void TeamJobEditorState::setTitle(const QString& v) {
    if (v == title_) return;
    title_ = v;
    titleError_.clear();
    submitError_.clear();
    emit changed();
}

// Leaves the errors alone, since no check in submit() reads the description.
void TeamJobEditorState::setDescription(const QString& v) {
    if (v == description_) return;
    description_ = v;
    emit changed();
}

void TeamJobEditorState::setPrice(const QString& v) {
    if (v == price_) return;
    price_ = v;
    priceError_.clear();
    submitError_.clear();
    emit changed();
}

// Only the shown value falls back to open; assigneeValue_ keeps the member's key. If that member
// leaves, the view shows the open choice, yet submit() still sees the old key and reports it.
QString TeamJobEditorState::shownAssignee() const {
    if (assigneeValue_ == kOpen) return kOpen;
    const std::optional<TeamSpace> team = currentTeam();
    for (const TeamMember& member : teamJobAssignableMembers(team.value_or(openedWith_)))
        if (accountKey(member.email) == assigneeValue_) return assigneeValue_;
    return kOpen;
}

void TeamJobEditorState::setAssigneeValue(const QString& v) {
    assigneeValue_ = v;
    submitError_.clear();
    emit changed();
}

void TeamJobEditorState::setWorkingDocument(bool v) {
    if (v == workingDocument_) return;
    workingDocument_ = v;
    emit changed();
}

QString TeamJobEditorState::dueLabel() const {
    return dueDate_.isValid() ? dateLabel(dueDate_) : QStringLiteral("Add due date");
}

// Read from the clock at each call, so the range moves on with the day. With no date chosen, the
// picker opened on 1 March starts at 8 March.
QDateTime TeamJobEditorState::pickerFirst() const { return QDateTime(QDate::currentDate(), QTime(0, 0)); }
QDateTime TeamJobEditorState::pickerLast() const { return pickerFirst().addDays(730); }
QDateTime TeamJobEditorState::pickerStart() const {
    return dueDate_.isValid() ? dueDate_ : pickerFirst().addDays(7);
}

QVariantList TeamJobEditorState::assignees() const {
    QVariantList list{
        QVariantMap{{QStringLiteral("value"), kOpen},
                    {QStringLiteral("label"), QStringLiteral("Open for any team member to claim")}}};
    for (const TeamMember& member : teamJobAssignableMembers(currentTeam().value_or(openedWith_)))
        list << QVariantMap{
            {QStringLiteral("value"), accountKey(member.email)},
            {QStringLiteral("label"), member.name + QStringLiteral(" \u00b7 ") + member.role}};
    return list;
}

QVariantList TeamJobEditorState::templates() const {
    QVariantList list;
    if (!state_) return list;
    for (const JobTemplate& t : state_->templates())
        list << QVariantMap{
            {QStringLiteral("id"), t.id},
            {QStringLiteral("name"), t.name},
            {QStringLiteral("detail"), countLabel(t.sections.size(), QStringLiteral("section")) +
                                           QStringLiteral(" \u00b7 ") +
                                           countLabel(t.fieldCount(), QStringLiteral("field"))},
            {QStringLiteral("ticked"), chosen_.contains(t.id)}};
    return list;
}

QString TeamJobEditorState::errorBox() const {
    if (submitError_.isEmpty()) return {};
    return QStringLiteral("Couldn\u2019t create this Job. ") + submitError_ +
           QStringLiteral(" Your entries are still here \u2014 correct anything needed and try again.");
}

// A running save outranks an error, and an error outranks the choice of assignee, so "Try again"
// stays until submitError_ is cleared.
QString TeamJobEditorState::mainLabel() const {
    if (submitting_) return QStringLiteral("Creating\u2026");
    if (!submitError_.isEmpty()) return QStringLiteral("Try again");
    return shownAssignee() == kOpen ? QStringLiteral("Post open Job") : QStringLiteral("Create Team Job");
}

void TeamJobEditorState::toggleTemplate(const QString& id) {
    if (submitting_) return;
    if (chosen_.contains(id))
        chosen_.remove(id);
    else
        chosen_.insert(id);
    submitError_.clear();
    emit changed();
}

void TeamJobEditorState::pickDueDate(const QDateTime& day) {
    if (submitting_ || !day.isValid()) return;
    // Only the calendar day is kept: 14:30 on 9 March becomes 00:00 on 9 March, in line with
    // pickerFirst().
    dueDate_ = QDateTime(day.date(), QTime(0, 0));
    emit changed();
}

void TeamJobEditorState::clearDueDate() {
    if (submitting_) return;
    dueDate_ = QDateTime();
    emit changed();
}

void TeamJobEditorState::submit() {
    // succeeded_ stops a second job from being created when submit() is called again after a save
    // that worked, because submitting_ is false again by then.
    if (submitting_ || succeeded_ || !state_) return;
    if (title_.trimmed().isEmpty()) {
        titleError_ = QStringLiteral("Enter a name for this Team Job.");
        submitError_.clear();
        emit changed();
        return;
    }
    std::optional<double> price;
    if (!price_.trimmed().isEmpty()) {
        bool ok = false;
        const double value = price_.trimmed().toDouble(&ok);
        // A price has to be a real amount: "nan" and "inf" read as numbers but are none.
        if (!ok || !std::isfinite(value)) {
            priceError_ = QStringLiteral("Enter a valid amount, for example 125 or 125.50.");
            submitError_.clear();
            emit changed();
            return;
        }
        price = value;
    }
    QSet<QString> available;
    for (const JobTemplate& t : state_->templates()) available.insert(t.id);
    // With a set as its argument contains() asks whether every chosen id is present, so an empty
    // choice passes. Otherwise the missing ids are dropped and the save stops, so the user learns
    // of it before a job with fewer templates is made.
    if (!available.contains(chosen_)) {
        chosen_.intersect(available);
        submitError_ = QStringLiteral(
            "A selected template is no longer available, so it was removed from this Job. Review the "
            "remaining tools "
            "and try again.");
        emit changed();
        return;
    }
    const std::optional<TeamSpace> team = currentTeam();
    if (!team) {
        submitError_ =
            QStringLiteral("This team is no longer available. Close this dialog and reopen the team.");
        emit changed();
        return;
    }
    std::optional<TeamMember> assignee;
    // Tests the stored value and not shownAssignee(), so a member who has left leads to an error
    // here and not to a job silently posted as open.
    if (assigneeValue_ != kOpen) {
        for (const TeamMember& member : teamJobAssignableMembers(*team))
            if (accountKey(member.email) == assigneeValue_) assignee = member;
        if (!assignee) {
            assigneeValue_ = kOpen;
            submitError_ = QStringLiteral(
                "That assignee is no longer an active team member. Choose another person and try again.");
            emit changed();
            return;
        }
    }
    // Has to be set before save() is called, because a QCoro task runs at once up to its first
    // suspension. Until save() resets it, further submits, template toggles and date changes are
    // ignored.
    submitting_ = true;
    titleError_.clear();
    priceError_.clear();
    submitError_.clear();
    emit changed();

    JobItem job;
    job.id = makeId(u"team-job");
    job.title = title_.trimmed();
    job.description = description_.trimmed();
    job.status = QStringLiteral("ready");
    if (dueDate_.isValid()) job.dueDate = RecordTime::fromQDateTime(dueDate_);
    job.origin = QStringLiteral("team");
    job.price = price;
    job.priority = QStringLiteral("normal");
    // chosen_ is a hash set without order, so the state's template list decides the order in the
    // job. Snapshot and id are appended together, which keeps the two lists in step by index.
    for (const JobTemplate& t : state_->templates()) {
        if (!chosen_.contains(t.id)) continue;
        const JobTemplate snapshot = t.withStableIds();
        job.templateSnapshots << snapshot;
        job.templateIds << snapshot.id;
    }
    job.documentStarted = workingDocument_;
    job.createdByName = state_->profile().displayLabel();
    job.createdByEmail = state_->profile().email;
    // The address is stored as the member record has it, not as the lower-cased key used for
    // matching.
    if (assignee) {
        job.assigneeNames = {assignee->name};
        job.assigneeEmails = {assignee->email};
    }
    job.teamId = team->id;
    job.teamName = team->name;
    const RecordTime now = RecordTime::now();
    job.createdAt = now;
    job.updatedAt = now;
    job.approvalStatus = QStringLiteral("not_required");
    QCoro::connect(save(team->id, std::move(job)), this, [] {});
}

QCoro::Task<void> TeamJobEditorState::save(QString teamId, JobItem job) {
    // This object may be destroyed while the save is awaited, so no member may be touched
    // afterwards until self is checked. The parameters are taken by value and live in the
    // coroutine's own frame.
    QPointer<TeamJobEditorState> self(this);
    QString failure;
    try {
        auto saving = state_->teamsState().saveTeamJobAndWait(teamId, job);
        co_await saving;
    } catch (const BreltError& error) {
        failure = error.message();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self) co_return;
    // Reset on success and failure alike; after a failure this is what lets the user submit again.
    submitting_ = false;
    if (!failure.isEmpty()) {
        submitError_ = cleanTeamJobError(failure);
        emit changed();
        co_return;
    }
    succeeded_ = true;
    emit changed();
    emit finished(job.id);
}
