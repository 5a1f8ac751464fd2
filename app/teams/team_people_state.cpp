#include "teams/team_people_state.h"

#include "records/errors.h"
#include "shell/kit/label_helpers.h"
#include "state/app_state.h"
#include "teams/team_access_policy.h"
#include "teams/team_access_state.h"
#include "teams/team_life_cycle.h"
#include "teams/team_people_rules.h"
#include "teams/teams_state.h"

#include <QDate>
#include <QPointer>

namespace {

using namespace teampeople;

const QString kOwnerNote = QStringLiteral("Full control. Owner access cannot be changed here.");

struct RightInfo {
    TeamPermission permission;
    const char* label;
    const char* note;
};
constexpr RightInfo kRights[] = {
    {TeamPermission::uploadDocuments, "Upload documents", ""},
    {TeamPermission::editDocuments, "Edit documents",
     "Rename and move team records. Exported copies are not access-controlled."},
    {TeamPermission::deleteDocuments, "Delete documents", ""},
    {TeamPermission::manageFolders, "Manage folders", ""},
    {TeamPermission::invitePeople, "Invite people", ""},
};

std::optional<TeamPermission> rightNamed(const QString& name) {
    for (const RightInfo& right : kRights)
        if (teamPermissionName(right.permission) == name) return right.permission;
    return std::nullopt;
}

// HH:MM of a minute of the day (wrapping past midnight).
QString clock(qint64 minutes) {
    const qint64 m = ((minutes % 1440) + 1440) % 1440;
    return QStringLiteral("%1:%2").arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0'));
}

// The error's sentence without the kind prefixes a failure may carry.
QString cleanError(const std::exception& error) {
    QString text;
    if (const auto* ours = dynamic_cast<const BreltError*>(&error))
        text = ours->message();
    else
        text = QString::fromUtf8(error.what());
    for (const char* prefix : {"HttpException: ", "Bad state: ", "FormatException: "}) {
        const qsizetype at = text.indexOf(QLatin1String(prefix));
        if (at >= 0) text.remove(at, qsizetype(qstrlen(prefix)));
    }
    return text;
}

QVariantMap memberMap(const TeamMember& member) {
    return {{QStringLiteral("id"), member.id},
            {QStringLiteral("name"), member.name},
            {QStringLiteral("email"), member.email},
            {QStringLiteral("role"), member.role},
            {QStringLiteral("status"), member.status}};
}

}  // namespace

TeamPeopleState::TeamPeopleState(QObject* parent)
    : StateFollower(Change::Teams | Change::Inbox | Change::Sessions | Change::Account | Change::Storage,
                    parent),
      memberRoleFilter_(kAllRoles),
      memberStatusFilter_(kAllStatuses),
      rows_({"name", "email", "emailLabel", "avatarKey", "role", "status", "work", "selected"}) {}

const TeamSpace* TeamPeopleState::team() const {
    if (!state() || teamId_.isEmpty()) return nullptr;
    return state()->teamsState().findTeam(teamId_);
}

QString TeamPeopleState::teamName() const {
    const TeamSpace* t = team();
    return t ? t->name : QString();
}

std::optional<TeamMember> TeamPeopleState::memberByEmail(const QString& email) const {
    const TeamSpace* t = team();
    if (!t) return std::nullopt;
    return TeamAccessPolicy::member(*t, email);
}

bool TeamPeopleState::editingAccess(const TeamMember& member) const {
    return accessTeamId_ && *accessTeamId_ == teamId_ && accessMemberEmail_ &&
           *accessMemberEmail_ == TeamAccessPolicy::email(member.email);
}

std::optional<QString> TeamPeopleState::networkReason(const TeamSpace& t) const {
    return state()->teamsState().access().teamActionUnavailableReason(t, true);
}

std::optional<QString> TeamPeopleState::writeReason(const TeamSpace& t) const {
    return state()->teamsState().access().teamActionUnavailableReason(t, false);
}

void TeamPeopleState::setTeamId(const QString& id) {
    if (id == teamId_) return;
    teamId_ = id;
    ++actionGeneration_;
    errorNotice_.reset();
    selectedMemberEmail_.reset();
    memberDetailsOpen_ = true;
    if (const TeamSpace* t = team(); t && !t->members.isEmpty())
        selectedMemberEmail_ = t->members.first().email;
    recompute(Change::All);
}

void TeamPeopleState::setMemberQuery(const QString& text) {
    if (text == memberQuery_) return;
    memberQuery_ = text;
    recompute(Change::All);
}

void TeamPeopleState::setMemberRoleFilter(const QString& value) {
    if (value.isEmpty() || value == memberRoleFilter_) return;
    memberRoleFilter_ = value;
    recompute(Change::All);
}

void TeamPeopleState::setMemberStatusFilter(const QString& value) {
    if (value.isEmpty() || value == memberStatusFilter_) return;
    memberStatusFilter_ = value;
    recompute(Change::All);
}

QStringList TeamPeopleState::roleFilters() const { return teampeople::roleFilters(); }
QStringList TeamPeopleState::statusFilters() const { return teampeople::statusFilters(); }

QStringList TeamPeopleState::listedEmails() const {
    QStringList emails;
    for (int i = 0; i < rows_.count(); ++i) emails << rows_.value(i, rows::PersonEmail).toString();
    return emails;
}

void TeamPeopleState::selectMember(const QString& email) {
    selectedMemberEmail_ = email;
    memberDetailsOpen_ = true;
    recompute(Change::All);
    emit inspectRequested();
}

void TeamPeopleState::closeDetails() {
    memberDetailsOpen_ = false;
    recompute(Change::All);
}

void TeamPeopleState::clearFilters() {
    memberQuery_.clear();
    memberRoleFilter_ = kAllRoles;
    memberStatusFilter_ = kAllStatuses;
    recompute(Change::All);
}

void TeamPeopleState::dismissError() { setError(std::nullopt); }

void TeamPeopleState::setError(std::optional<QString> message) {
    if (message == errorNotice_) return;
    errorNotice_ = std::move(message);
    emit changed();
}

QString TeamPeopleState::displayName(const QString& email) const {
    const auto member = memberByEmail(email);
    return member ? teampeople::displayName(*member) : QString();
}

QVariantList TeamPeopleState::memberMenu(const QString& email) const {
    const TeamSpace* t = team();
    const auto member = memberByEmail(email);
    if (!t || !member) return {};
    const MemberActions can =
        memberActions(*t, state()->profile().email, *member, networkReason(*t).has_value());
    const auto item = [](const char* value, const char* label) {
        return QVariantMap{{QStringLiteral("value"), QString::fromLatin1(value)},
                           {QStringLiteral("label"), QString::fromLatin1(label)}};
    };
    QVariantList items{item("view", "View details")};
    if (can.editAccess) items << item("access", "Manage access");
    if (can.changeRole) items << item("role", "Change role");
    if (can.resend) items << item("resend", "Resend invitation");
    if (can.remove) items << item("remove", "Remove from team");
    return items;
}

QVariantMap TeamPeopleState::memberRecord(const QString& email) const {
    const auto member = memberByEmail(email);
    return member ? memberMap(*member) : QVariantMap{};
}

void TeamPeopleState::recompute(Change::Areas) {
    const TeamSpace* t = team();
    if (!t) {
        rows_.setRows({});
        subtitle_.clear();
        canInvite_ = false;
        inviteReason_.clear();
        connectionNotice_.clear();
        hasMembers_ = false;
        joinRequests_.clear();
        inspector_.clear();
        editor_.clear();
        emit changed();
        return;
    }
    // The state listener's rule: a selected member who left is no longer selected.
    if (selectedMemberEmail_ && !TeamAccessPolicy::member(*t, *selectedMemberEmail_)) {
        selectedMemberEmail_.reset();
        memberDetailsOpen_ = false;
    }

    const QList<TeamMember> listed =
        filteredMembers(*t, memberQuery_, memberRoleFilter_, memberStatusFilter_);
    const QString selected = TeamAccessPolicy::email(selectedMemberEmail_.value_or(QString()));
    QList<RowModel::Row> next;
    next.reserve(listed.size());
    for (const TeamMember& m : listed) {
        const QString email = m.email.trimmed();
        next << RowModel::Row{
            TeamAccessPolicy::email(m.email) + u'\n' + m.id,
            {teampeople::displayName(m), m.email,
             email.isEmpty() ? QStringLiteral("No email available") : m.email, m.email, memberRole(*t, m),
             membershipStatus(m), countLabel(assignedJobs(*t, m).size(), QStringLiteral("job")),
             !selected.isEmpty() && TeamAccessPolicy::email(m.email) == selected}};
    }
    rows_.setRows(std::move(next));

    subtitle_ = peopleSubtitle(*t);
    hasMembers_ = !t->members.isEmpty();
    TeamAccessState& access = state()->teamsState().access();
    canInvite_ = access.canInviteTeamPeople(*t);
    inviteReason_ = networkReason(*t).value_or(QString());
    connectionNotice_ = writeReason(*t).value_or(QString());

    joinRequests_.clear();
    if (access.canEditTeamDetails(*t)) {
        for (const IncomingTeamRequest& request : state()->incomingTeamRequests()) {
            const auto text = [&](const char* key) {
                const auto* value = request.stored.if_contains(key);
                return value && value->is_string() ? QString::fromUtf8(value->as_string().data(),
                                                                       qsizetype(value->as_string().size()))
                                                   : QString();
            };
            if (text("teamId") != t->id) continue;
            QString name = text("senderName").trimmed();
            if (name.isEmpty()) name = text("senderEmail").trimmed();
            if (name.isEmpty()) name = QStringLiteral("Someone");
            joinRequests_ << QVariantMap{
                {QStringLiteral("id"), request.id},
                {QStringLiteral("label"), name + QStringLiteral(" requested access")}};
        }
    }
    inspector_ = buildInspector(*t, listed);
    emit changed();
}

QVariantMap TeamPeopleState::buildInspector(const TeamSpace& t, const QList<TeamMember>& listed) {
    editor_.clear();
    if (!memberDetailsOpen_ || !selectedMemberEmail_) return {};
    const QString wanted = TeamAccessPolicy::email(*selectedMemberEmail_);
    const TeamMember* member = nullptr;
    for (const TeamMember& m : listed)
        if (TeamAccessPolicy::email(m.email) == wanted) {
            member = &m;
            break;
        }
    if (!member) return {};

    const QString user = state()->profile().email;
    const bool networkBlocked = networkReason(t).has_value();
    const MemberActions can = memberActions(t, user, *member, networkBlocked);
    QVariantMap info = memberMap(*member);
    info.insert(QStringLiteral("displayName"), teampeople::displayName(*member));
    info.insert(QStringLiteral("emailLabel"),
                member->email.trimmed().isEmpty() ? QStringLiteral("No email available") : member->email);
    info.insert(QStringLiteral("avatarKey"), member->email);
    info.insert(QStringLiteral("roleLabel"), memberRole(t, *member));
    info.insert(QStringLiteral("statusLabel"), membershipStatus(*member));

    QVariantList jobs;
    for (const JobItem& job : assignedJobs(t, *member))
        jobs << QVariantMap{{QStringLiteral("id"), job.id}, {QStringLiteral("title"), job.title}};
    info.insert(QStringLiteral("assignedJobs"), jobs);

    const auto session = upcomingSession(state()->sessions(), t, member->email, QDate::currentDate());
    if (session) {
        const QDateTime day = session->date.toLocal().toQDateTime();
        info.insert(QStringLiteral("sessionId"), session->id);
        info.insert(QStringLiteral("sessionLabel"),
                    session->title + QStringLiteral(" · ") + dateLabel(day) + QStringLiteral(", ") +
                        clock(session->startMinutes) + QStringLiteral("–") +
                        clock(session->startMinutes + session->durationMinutes));
    } else {
        info.insert(QStringLiteral("sessionId"), QString());
        info.insert(QStringLiteral("sessionLabel"), QString());
    }

    const bool owner = TeamAccessPolicy::owner(t, member->email);
    info.insert(QStringLiteral("owner"), owner);
    info.insert(QStringLiteral("ownerNote"), kOwnerNote);
    QVariantList rights;
    for (const RightInfo& right : kRights)
        rights << QVariantMap{
            {QStringLiteral("label"), QString::fromLatin1(right.label)},
            {QStringLiteral("on"), TeamAccessPolicy::allows(t, member->email, right.permission)}};
    info.insert(QStringLiteral("rights"), rights);

    info.insert(QStringLiteral("canManageAccess"), can.editAccess);
    info.insert(QStringLiteral("canMessage"), can.message);
    info.insert(QStringLiteral("messageEnabled"), !networkBlocked);
    info.insert(QStringLiteral("messageTooltip"),
                networkReason(t).value_or(QStringLiteral("Message this person")));
    info.insert(QStringLiteral("canChangeRole"), can.changeRole);
    info.insert(QStringLiteral("canResend"), can.resend);
    info.insert(QStringLiteral("canRemove"), can.remove);

    const bool editing = editingAccess(*member);
    info.insert(QStringLiteral("editing"), editing);
    if (editing) editor_ = buildEditor(t, *member);
    return info;
}

QVariantMap TeamPeopleState::buildEditor(const TeamSpace& t, const TeamMember& member) const {
    TeamAccessState& access = state()->teamsState().access();
    const QString user = state()->profile().email;
    const bool mayEdit = access.canEditMemberAccess(t, member);
    const bool supported = TeamAccessState::supportsTeamMemberPermissions(t);
    const bool writable = !writeReason(t).has_value();
    const bool userIsOwner = TeamAccessPolicy::owner(t, user);
    QVariantMap editor{{QStringLiteral("id"), member.id},
                       {QStringLiteral("displayName"), teampeople::displayName(member)},
                       {QStringLiteral("email"), member.email},
                       {QStringLiteral("avatarKey"), member.email},
                       {QStringLiteral("canChangeRole"), access.canChangeMemberRole(t, member)},
                       {QStringLiteral("roleLabel"), memberRole(t, member)},
                       {QStringLiteral("role"), accessRole_},
                       {QStringLiteral("mayEdit"), mayEdit},
                       {QStringLiteral("supported"), supported},
                       {QStringLiteral("writable"), writable},
                       {QStringLiteral("controlsEnabled"), mayEdit && writable && !savingMemberAccess_},
                       {QStringLiteral("saving"), savingMemberAccess_},
                       {QStringLiteral("error"), accessError_.value_or(QString())}};
    QVariantList boxes;
    for (const RightInfo& right : kRights) {
        AccessBoxInputs in;
        in.supported = supported;
        in.mayEdit = mayEdit;
        in.writable = writable;
        in.saving = savingMemberAccess_;
        in.userIsOwner = userIsOwner;
        in.userHoldsRight = TeamAccessPolicy::allows(t, user, right.permission);
        in.checkedNow = accessBoxChecked(accessPermissions_, right.permission, accessRole_);
        boxes << QVariantMap{{QStringLiteral("name"), teamPermissionName(right.permission)},
                             {QStringLiteral("label"), QString::fromLatin1(right.label)},
                             {QStringLiteral("note"), QString::fromLatin1(right.note)},
                             {QStringLiteral("checked"), in.checkedNow},
                             {QStringLiteral("enabled"), accessBoxEnabled(in)}};
    }
    editor.insert(QStringLiteral("boxes"), boxes);
    return editor;
}

void TeamPeopleState::manageAccess(const QString& email) {
    const TeamSpace* t = team();
    const auto member = memberByEmail(email);
    if (!t || !member || savingMemberAccess_) return;
    if (!state()->teamsState().access().canEditMemberAccess(*t, *member)) return;
    selectedMemberEmail_ = member->email;
    memberDetailsOpen_ = true;
    accessTeamId_ = t->id;
    accessMemberEmail_ = TeamAccessPolicy::email(member->email);
    accessRole_ = accessBaseRole_ =
        TeamAccessPolicy::administrator(*member) ? QStringLiteral("admin") : QStringLiteral("member");
    accessPermissions_ = accessBasePermissions_ = member->permissions;
    accessError_.reset();
    errorNotice_.reset();
    recompute(Change::All);
    emit inspectRequested();
}

void TeamPeopleState::setAccessRole(const QString& role) {
    if (savingMemberAccess_ || (role != u"admin" && role != u"member") || role == accessRole_) return;
    accessRole_ = role;
    recompute(Change::All);
}

void TeamPeopleState::setAccessRight(const QString& name, bool value) {
    const auto permission = rightNamed(name);
    if (!permission || savingMemberAccess_) return;
    accessPermissions_ = accessPermissions_.withValue(*permission, value);
    recompute(Change::All);
}

void TeamPeopleState::useRoleDefaults() {
    if (savingMemberAccess_) return;
    accessPermissions_ = TeamPermissions{};
    recompute(Change::All);
}

void TeamPeopleState::cancelAccess() {
    if (savingMemberAccess_) return;
    accessTeamId_.reset();
    accessMemberEmail_.reset();
    accessError_.reset();
    recompute(Change::All);
}

void TeamPeopleState::closeAccessEditor() {
    if (savingMemberAccess_) return;
    cancelAccess();
    closeDetails();
}

void TeamPeopleState::saveAccess() {
    const QString email = accessMemberEmail_.value_or(QString());
    QCoro::connect(saveMemberAccess(email), this, [] {});
}

QCoro::Task<void> TeamPeopleState::saveMemberAccess(QString email) {
    const TeamSpace* t = team();
    if (savingMemberAccess_ || !t || email.isEmpty()) co_return;
    const auto member = TeamAccessPolicy::member(*t, email);
    if (!member || !editingAccess(*member)) co_return;
    const QString teamId = t->id;
    const QString editedEmail = *accessMemberEmail_;
    const QString role = accessRole_;
    const TeamPermissions permissions = accessPermissions_;
    savingMemberAccess_ = true;
    accessError_.reset();
    recompute(Change::All);

    QPointer<TeamPeopleState> self(this);
    QPointer<PellivaneState> s(state());
    std::optional<QString> failure;
    try {
        auto save = s->teamsState().access().updateTeamMemberAccess(*t, *member, accessBasePermissions_,
                                                                    accessBaseRole_, permissions, role);
        co_await save;
    } catch (const std::exception& error) {
        failure = cleanError(error);
    }
    if (!self) co_return;
    const bool sameEditor = accessTeamId_ == teamId && accessMemberEmail_ == editedEmail && teamId_ == teamId;
    if (sameEditor) {
        if (failure) {
            accessError_ = failure;
        } else {
            accessTeamId_.reset();
            accessMemberEmail_.reset();
        }
    }
    savingMemberAccess_ = false;
    recompute(Change::All);
    if (sameEditor && !failure) emit accessSaved(QStringLiteral("Member access saved."));
}

void TeamPeopleState::run(std::function<QCoro::Task<void>()> action) {
    QCoro::connect(runAndWait(std::move(action)), this, [] {});
}

QCoro::Task<void> TeamPeopleState::runAndWait(std::function<QCoro::Task<void>()> action) {
    const QString noted = teamId_;
    const int generation = ++actionGeneration_;
    setError(std::nullopt);
    QPointer<TeamPeopleState> self(this);
    std::optional<QString> failure;
    try {
        auto task = action();
        co_await task;
    } catch (const std::exception& error) {
        failure = cleanError(error);
    }
    if (failure && self && self->teamId_ == noted && self->actionGeneration_ == generation)
        self->setError(failure);
}

bool TeamPeopleState::canRemove(const QString& email) const {
    const TeamSpace* t = team();
    const auto member = memberByEmail(email);
    return t && member && state()->teamsState().access().canEditMemberAccess(*t, *member);
}

void TeamPeopleState::removeMember(const QString& email) {
    if (!canRemove(email)) return;
    QPointer<PellivaneState> s(state());
    const QString id = teamId_;
    run([s, id, email]() -> QCoro::Task<void> {
        if (!s) co_return;
        const TeamSpace* t = s->teamsState().findTeam(id);
        if (!t) throw StateError(QStringLiteral("This team is no longer available."));
        const auto member = TeamAccessPolicy::member(*t, email);
        if (!member) throw StateError(QStringLiteral("That person is no longer on this team."));
        auto remove = s->teamsState().lifeCycle().removeTeamMember(*t, *member);
        co_await remove;
    });
}

void TeamPeopleState::resendInvitation(const QString& email) {
    const TeamSpace* t = team();
    const auto member = memberByEmail(email);
    if (!t || !member || !state()->teamsState().access().canInviteTeamPeople(*t)) return;
    QPointer<PellivaneState> s(state());
    const QString id = teamId_;
    const TeamMember invited = *member;
    const std::optional<QString> reason = networkReason(*t);
    run([s, id, invited, reason]() -> QCoro::Task<void> {
        if (reason) throw StateError(*reason);
        if (!s) co_return;
        auto invite = s->inviteMember(id, invited.name, invited.email, invited.role);
        co_await invite;
    });
}

void TeamPeopleState::changeRole(const QString& email) {
    const TeamSpace* t = team();
    const auto member = memberByEmail(email);
    if (!t || !member || !state()->teamsState().access().canChangeMemberRole(*t, *member)) return;
    manageAccess(email);
}

void TeamPeopleState::approveRequest(const QString& requestId) {
    QPointer<PellivaneState> s(state());
    if (!s) return;
    std::optional<boost::json::object> request;
    for (const IncomingTeamRequest& r : s->incomingTeamRequests())
        if (r.id == requestId) request = r.stored;
    if (!request) return;
    boost::json::object answered = *request;
    run([s, answered]() -> QCoro::Task<void> {
        if (!s) co_return;
        auto answer = s->teamsState().lifeCycle().answerTeamRequest(answered, true);
        co_await answer;
    });
}
