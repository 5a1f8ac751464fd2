/*
 * Turns the open team and the page state into what the People tab shows, and carries out what the
 * user asks there. Changes in the followed areas and the page state's changed signal both lead to
 * recompute, which refills the rows, heading, join requests, inspector and editor and then emits
 * changed. The access editor's draft lives in the page state, not here: manageAccess fills it, the
 * setters alter it and saveMemberAccess sends it. Work that waits holds guarded pointers and
 * copied values, because the page, this object or the team may be gone when it resumes.
 */
#include "teams/team_people_state.h"

#include "records/errors.h"
#include "shell/kit/label_helpers.h"
#include "state/app_state.h"
#include "teams/team_access_policy.h"
#include "teams/team_access_state.h"
#include "teams/team_life_cycle.h"
#include "teams/team_people_rules.h"
#include "teams/teams_screen_state.h"
#include "teams/teams_state.h"

#include <QDate>
#include <QPointer>

#include "teams/team_tasks.h"

namespace {

using namespace teampeople;

const QString kOwnerNote = QStringLiteral("Full control. Owner access cannot be changed here.");

struct RightInfo {
    TeamPermission permission;
    const char* label;
    const char* note;
};
// The inspector and the access editor list the rights in this order. rightNamed searches the same
// table, so a right left out here can be neither shown nor set through this class.
constexpr RightInfo kRights[] = {
    {TeamPermission::uploadDocuments, "Upload documents", ""},
    {TeamPermission::editDocuments, "Edit documents",
     "Rename and move team records. Exported copies are not access-controlled."},
    {TeamPermission::deleteDocuments, "Delete documents", ""},
    {TeamPermission::manageFolders, "Manage folders", ""},
    {TeamPermission::invitePeople, "Invite people", ""},
};

// Turns a box's name, written by buildEditor with teamPermissionName, back into the right. An
// unknown name gives nothing and setAccessRight then ignores the call.
std::optional<TeamPermission> rightNamed(const QString& name) {
    for (const RightInfo& right : kRights)
        if (teamPermissionName(right.permission) == name) return right.permission;
    return std::nullopt;
}

// HH:MM of a minute of the day (wrapping past midnight).
QString clock(qint64 minutes) {
    // A session from 23:30 lasting 90 minutes ends at 1410 + 90 = 1500, which folds to 60 and
    // reads 01:00. The second modulo is for negative input, since -30 % 1440 stays -30 in C++;
    // adding 1440 gives 23:30.
    const qint64 m = ((minutes % 1440) + 1440) % 1440;
    return QStringLiteral("%1:%2").arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0'));
}

// Holds the values as stored, untrimmed. The inspector starts from this map and adds its display
// texts under other keys, such as roleLabel beside role, and messageRequested carries it as it is.
QVariantMap memberMap(const TeamMember& member) {
    return {{QStringLiteral("id"), member.id},
            {QStringLiteral("name"), member.name},
            {QStringLiteral("email"), member.email},
            {QStringLiteral("role"), member.role},
            {QStringLiteral("status"), member.status}};
}

}  // namespace

// The column names are positional: recompute fills the values of a row in exactly this order, and
// listedEmails reads the address column back. Adding or moving a column means changing both places
// together.
TeamPeopleState::TeamPeopleState(QObject* parent)
    : StateFollower(Change::Teams | Change::Inbox | Change::Sessions | Change::Account | Change::Storage,
                    parent),
      rows_({"name", "email", "emailLabel", "avatarKey", "role", "status", "work", "selected"}) {}

void TeamPeopleState::setScreenState(TeamsScreenState* screen) {
    if (screen == screen_) return;
    // The old page must be disconnected before it is replaced, or its changes would go on
    // triggering recompute here. The early return above keeps the same page from being connected
    // twice.
    if (screenConnection_) disconnect(screenConnection_);
    screen_ = screen;
    if (screen_)
        screenConnection_ =
            connect(screen_, &TeamsScreenState::changed, this, [this] { recompute(Change::None); });
    emit screenStateChanged();
    recompute(Change::All);
}

// The page's open id, even when no such team is found; team() is then null.
QString TeamPeopleState::teamId() const { return screen_ ? screen_->openTeamId() : QString(); }

// The pointer leads into the teams state, so use it at once and look the team up again after any
// wait, as removeMemberTask does. A non-null answer also proves that state() and screen_ are set,
// which the callers rely on.
const TeamSpace* TeamPeopleState::team() const {
    if (!state() || !screen_ || screen_->openTeamId().isEmpty()) return nullptr;
    return state()->teamsState().findTeam(screen_->openTeamId());
}

QString TeamPeopleState::teamName() const {
    const TeamSpace* t = team();
    return t ? t->name : QString();
}

bool TeamPeopleState::savingMemberAccess() const { return screen_ && screen_->savingMemberAccess(); }

// Returns a copy, so the member stays usable after the team's record is replaced.
std::optional<TeamMember> TeamPeopleState::memberByEmail(const QString& email) const {
    const TeamSpace* t = team();
    if (!t) return std::nullopt;
    return TeamAccessPolicy::member(*t, email);
}

// The draft belongs to one team and one member, so it is not shown after another team is opened.
// The page holds the address already normalised by manageAccess, which is why only the member's
// side is normalised here.
bool TeamPeopleState::editingAccess(const TeamMember& member) const {
    return screen_ && !screen_->accessTeamId().isEmpty() &&
           screen_->accessTeamId() == screen_->openTeamId() &&
           screen_->accessMemberEmail() == TeamAccessPolicy::email(member.email);
}

// Why the team cannot be acted on when the network is needed; writeReason asks the same without
// that need. Both use state() unchecked, so call them only with a team at hand.
std::optional<QString> TeamPeopleState::networkReason(const TeamSpace& t) const {
    return state()->teamsState().access().teamActionUnavailableReason(t, true);
}

std::optional<QString> TeamPeopleState::writeReason(const TeamSpace& t) const {
    return state()->teamsState().access().teamActionUnavailableReason(t, false);
}

void TeamPeopleState::setMemberQuery(const QString& text) {
    if (screen_) screen_->setMemberQuery(text);
}

void TeamPeopleState::setMemberRoleFilter(const QString& value) {
    // An empty value is ignored because "no filter" has its own word, kAllRoles; an empty filter
    // would match no role and empty the list.
    if (screen_ && !value.isEmpty()) screen_->setMemberRoleFilter(value);
}

void TeamPeopleState::setMemberStatusFilter(const QString& value) {
    if (screen_ && !value.isEmpty()) screen_->setMemberStatusFilter(value);
}

QStringList TeamPeopleState::roleFilters() const { return teampeople::roleFilters(); }
QStringList TeamPeopleState::statusFilters() const { return teampeople::statusFilters(); }

// Read from the rows rather than the team, so the addresses come in the shown order with the
// filters applied.
QStringList TeamPeopleState::listedEmails() const {
    QStringList emails;
    for (int i = 0; i < rows_.count(); ++i) emails << rows_.value(i, rows::PersonEmail).toString();
    return emails;
}

// The inspector needs both the address and the member details flag; buildInspector returns nothing
// when either is missing.
void TeamPeopleState::selectMember(const QString& email) {
    if (!screen_) return;
    screen_->setSelectedMemberEmail(email);
    screen_->setMemberDetailsOpen(true);
    screen_->setDetailsOpen(true);
}

// The selected address is not cleared here, and recompute marks the selected row from that address
// alone.
void TeamPeopleState::closeDetails() {
    if (!screen_) return;
    screen_->setDetailsOpen(false);
    screen_->setMemberDetailsOpen(false);
}

void TeamPeopleState::clearFilters() {
    if (!screen_) return;
    screen_->setMemberQuery({});
    screen_->setMemberRoleFilter(kAllRoles);
    screen_->setMemberStatusFilter(kAllStatuses);
}

QString TeamPeopleState::displayName(const QString& email) const {
    const auto member = memberByEmail(email);
    return member ? teampeople::displayName(*member) : QString();
}

QVariantList TeamPeopleState::memberMenu(const QString& email) const {
    const TeamSpace* t = team();
    const auto member = memberByEmail(email);
    if (!t || !member) return {};
    // The rights are worked out when the menu is asked for, not taken from the last recompute.
    // Viewing details needs no right and is offered for any member found.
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

// The values are those memberMenu hands out, plus "message", which leaves this class as a signal.
// The branches that change a membership check the right again, since it may have gone while the
// menu was open. An unknown value does nothing.
void TeamPeopleState::memberAction(const QString& value, const QString& email) {
    if (value == u"view")
        selectMember(email);
    else if (value == u"access")
        manageAccess(email);
    else if (value == u"role")
        changeRole(email);
    else if (value == u"resend")
        resendInvitation(email);
    else if (value == u"remove")
        removeMember(email);
    else if (value == u"message") {
        const auto member = memberByEmail(email);
        if (member) emit messageRequested(memberMap(*member));
    }
}

QVariantMap TeamPeopleState::memberRecord(const QString& email) const {
    const auto member = memberByEmail(email);
    return member ? memberMap(*member) : QVariantMap{};
}

void TeamPeopleState::recompute(Change::Areas areas) {
    // The page state announces every change of its own; one pass answers them all.
    if (recomputing_) return;
    recomputing_ = true;
    const TeamSpace* t = team();
    if (!t) {
        // With no team the answers are emptied and changed is still emitted, so that the views
        // drop what they showed.
        rows_.setRows({});
        subtitle_.clear();
        canInvite_ = false;
        inviteReason_.clear();
        hasMembers_ = false;
        joinRequests_.clear();
        inspector_.clear();
        editor_.clear();
        recomputing_ = false;
        emit changed();
        return;
    }
    const QList<TeamMember> listed = filteredMembers(*t, screen_->memberQuery(), screen_->memberRoleFilter(),
                                                     screen_->memberStatusFilter());
    const QString selected = TeamAccessPolicy::email(screen_->selectedMemberEmail());
    // The page state announces each of its own changes; most of them (the access editor's
    // values, the other tabs' fields) leave the rows as they are.
    const RowsKey key{t,
                      state()->teamChangeRevision(),
                      listed.size(),
                      screen_->memberQuery(),
                      screen_->memberRoleFilter(),
                      screen_->memberStatusFilter(),
                      selected};
    if (areas != Change::None || !(key == rowsKey_)) {
        rowsKey_ = key;
        // Claimed jobs counted once per address, not once per member and job.
        QHash<QString, int> claimed;
        // Counting under the normalised address makes claims that differ only in how the address
        // is written add up for one member.
        for (const JobItem& job : t->jobs)
            if (job.claimedByEmail) ++claimed[TeamAccessPolicy::email(*job.claimedByEmail)];
        QList<RowModel::Row> next;
        next.reserve(listed.size());
        for (const TeamMember& m : listed) {
            const QString email = TeamAccessPolicy::email(m.email);
            // The row key joins address and id with a line break, so two members without an
            // address stay distinct by id. Such members get 0 jobs outright, because a claim with
            // an empty address would otherwise be counted for them.
            next << RowModel::Row{
                email + u'\n' + m.id,
                {teampeople::displayName(m), m.email,
                 email.isEmpty() ? QStringLiteral("No email available") : m.email, m.email, memberRole(*t, m),
                 membershipStatus(m),
                 countLabel(email.isEmpty() ? 0 : claimed.value(email), QStringLiteral("job")),
                 !selected.isEmpty() && email == selected}};
        }
        rows_.setRows(std::move(next));
    }

    subtitle_ = peopleSubtitle(*t);
    hasMembers_ = !t->members.isEmpty();
    TeamAccessState& access = state()->teamsState().access();
    // Permission and reason come from separate checks: a user without the right may see no reason,
    // and a reason may stand beside a granted right. invitePeople therefore tests both.
    canInvite_ = access.canInviteTeamPeople(*t);
    inviteReason_ = networkReason(*t).value_or(QString());

    joinRequests_.clear();
    // Join requests are listed only for a user who may edit the team's details; for others the
    // list stays empty.
    if (access.canEditTeamDetails(*t)) {
        for (const IncomingTeamRequest& request : state()->inboxState().incomingTeamRequests()) {
            const auto text = [&](const char* key) {
                // The request is raw JSON, so a missing or non-string field reads as empty text. A
                // request without a usable teamId then fails the comparison below and is skipped.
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
    // Also sets or clears editor_, so both belong to the same pass.
    inspector_ = buildInspector(*t, listed);
    // The flag falls before the signal, so a listener that changes the page state in response gets
    // a fresh pass instead of being ignored.
    recomputing_ = false;
    emit changed();
}

// Builds the selected member's details, and the editor when that member is being edited. The
// editor is cleared first, so the early returns leave none behind.
QVariantMap TeamPeopleState::buildInspector(const TeamSpace& t, const QList<TeamMember>& listed) {
    editor_.clear();
    if (!screen_->memberDetailsOpen() || screen_->selectedMemberEmail().isEmpty()) return {};
    const QString wanted = TeamAccessPolicy::email(screen_->selectedMemberEmail());
    const TeamMember* member = nullptr;
    // Only the filtered members are searched, so a member hidden by the search text or a filter
    // has no inspector, although the selection itself is kept.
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

    // "Today" is the date at the time of this pass; after midnight the answer moves on at the next
    // recompute.
    const auto session = upcomingSession(state()->sessions(), t, member->email, QDate::currentDate());
    if (session) {
        const QDateTime day = session->date.toLocal().toQDateTime();
        info.insert(QStringLiteral("sessionId"), session->id);
        info.insert(QStringLiteral("sessionLabel"),
                    session->title + QStringLiteral(" · ") + dateLabel(day) + QStringLiteral(", ") +
                        clock(session->startMinutes) + QStringLiteral("–") +
                        clock(session->startMinutes + session->durationMinutes));
    } else {
        // The keys stay present with empty text, so a reader can test the value without first
        // asking whether the key exists.
        info.insert(QStringLiteral("sessionId"), QString());
        info.insert(QStringLiteral("sessionLabel"), QString());
    }

    const bool owner = TeamAccessPolicy::owner(t, member->email);
    // The note is inserted for everyone; this flag tells whether it applies to the member.
    info.insert(QStringLiteral("owner"), owner);
    info.insert(QStringLiteral("ownerNote"), kOwnerNote);
    QVariantList rights;
    // These are the rights in force according to the access policy, while the editor's boxes show
    // the unsaved draft. The two may differ during an edit.
    for (const RightInfo& right : kRights)
        rights << QVariantMap{
            {QStringLiteral("label"), QString::fromLatin1(right.label)},
            {QStringLiteral("on"), TeamAccessPolicy::allows(t, member->email, right.permission)}};
    info.insert(QStringLiteral("rights"), rights);

    info.insert(QStringLiteral("canManageAccess"), can.editAccess);
    // Two separate answers: canMessage says whether messaging fits this member at all,
    // messageEnabled whether the network allows it now. The tooltip gives the reason when it does
    // not.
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

// Mixes saved and draft values on purpose: roleLabel is the member's present role, while role and
// the boxes follow the page's draft.
QVariantMap TeamPeopleState::buildEditor(const TeamSpace& t, const TeamMember& member) const {
    TeamAccessState& access = state()->teamsState().access();
    const QString user = state()->profile().email;
    const bool mayEdit = access.canEditMemberAccess(t, member);
    const bool supported = TeamAccessState::supportsTeamMemberPermissions(t);
    const bool writable = !writeReason(t).has_value();
    const bool userIsOwner = TeamAccessPolicy::owner(t, user);
    QVariantMap editor{
        {QStringLiteral("id"), member.id},
        {QStringLiteral("displayName"), teampeople::displayName(member)},
        {QStringLiteral("email"), member.email},
        {QStringLiteral("avatarKey"), member.email},
        {QStringLiteral("canChangeRole"), access.canChangeMemberRole(t, member)},
        {QStringLiteral("roleLabel"), memberRole(t, member)},
        {QStringLiteral("role"), screen_->accessRole()},
        {QStringLiteral("mayEdit"), mayEdit},
        {QStringLiteral("supported"), supported},
        {QStringLiteral("writable"), writable},
        {QStringLiteral("controlsEnabled"), mayEdit && writable && !screen_->savingMemberAccess()},
        {QStringLiteral("saving"), screen_->savingMemberAccess()},
        {QStringLiteral("error"), screen_->accessError()}};
    QVariantList boxes;
    for (const RightInfo& right : kRights) {
        AccessBoxInputs in;
        in.supported = supported;
        in.mayEdit = mayEdit;
        in.writable = writable;
        in.saving = screen_->savingMemberAccess();
        in.userIsOwner = userIsOwner;
        // Asks about the signed-in user's own right, not the member's, because users may not hand
        // out what they lack.
        in.userHoldsRight = TeamAccessPolicy::allows(t, user, right.permission);
        // Read from the draft together with the draft role. With no explicit choices, "member"
        // ticks uploading and folders, and switching to "admin" ticks all five.
        in.checkedNow =
            accessBoxChecked(screen_->accessPermissions(), right.permission, screen_->accessRole());
        boxes << QVariantMap{{QStringLiteral("name"), teamPermissionName(right.permission)},
                             {QStringLiteral("label"), QString::fromLatin1(right.label)},
                             {QStringLiteral("note"), QString::fromLatin1(right.note)},
                             {QStringLiteral("checked"), in.checkedNow},
                             {QStringLiteral("enabled"), accessBoxEnabled(in)}};
    }
    editor.insert(QStringLiteral("boxes"), boxes);
    return editor;
}

// Opens the editor by filling the page's draft from the member's record. It refuses during a save,
// which would otherwise find its draft replaced.
void TeamPeopleState::manageAccess(const QString& email) {
    const TeamSpace* t = team();
    const auto member = memberByEmail(email);
    if (!t || !member || savingMemberAccess()) return;
    if (!state()->teamsState().access().canEditMemberAccess(*t, *member)) return;
    const QString role =
        TeamAccessPolicy::administrator(*member) ? QStringLiteral("admin") : QStringLiteral("member");
    screen_->setSelectedMemberEmail(member->email);
    screen_->setMemberDetailsOpen(true);
    screen_->setDetailsOpen(true);
    screen_->setAccessTeamId(t->id);
    // Must be stored normalised, as editingAccess compares it directly with a normalised address.
    screen_->setAccessMemberEmail(TeamAccessPolicy::email(member->email));
    screen_->setAccessRole(role);
    // The base role and base permissions keep what the editor started from. The setters below
    // change only the draft, so the save can pass on both the starting point and the wish.
    screen_->setAccessBaseRole(role);
    screen_->setAccessPermissions(member->permissions);
    screen_->setAccessBasePermissions(member->permissions);
    screen_->setAccessError({});
    screen_->dismissError();
}

// Only these two words are accepted. Explicit choices on single rights are left alone and go on
// overriding the new role's defaults.
void TeamPeopleState::setAccessRole(const QString& role) {
    if (!screen_ || savingMemberAccess() || (role != u"admin" && role != u"member")) return;
    screen_->setAccessRole(role);
}

void TeamPeopleState::setAccessRight(const QString& name, bool value) {
    const auto permission = rightNamed(name);
    if (!screen_ || !permission || savingMemberAccess()) return;
    // Setting a box makes the right explicit, even when the value equals the role's default, so a
    // later role change no longer moves it.
    screen_->setAccessPermissions(screen_->accessPermissions().withValue(*permission, value));
}

void TeamPeopleState::useRoleDefaults() {
    if (!screen_ || savingMemberAccess()) return;
    screen_->setAccessPermissions(TeamPermissions{});
}

// Clearing the team and the address ends the edit; the leftover role and permissions do no harm
// because manageAccess fills them anew. Refused during a save, which compares these two fields
// when it finishes.
void TeamPeopleState::cancelAccess() {
    if (!screen_ || savingMemberAccess()) return;
    screen_->setAccessTeamId({});
    screen_->setAccessMemberEmail({});
    screen_->setAccessError({});
}

void TeamPeopleState::closeAccessEditor() {
    // The guard is repeated here because cancelAccess would only return quietly, and the panel
    // would then close over a running save.
    if (!screen_ || savingMemberAccess()) return;
    cancelAccess();
    closeDetails();
}

void TeamPeopleState::saveAccess() {
    if (!screen_) return;
    team_tasks::detach(this, saveMemberAccess(screen_->accessMemberEmail()));
}

// The address is taken by value: a coroutine keeps its own copy, while a reference could dangle
// once saveAccess has returned.
QCoro::Task<void> TeamPeopleState::saveMemberAccess(QString email) {
    const TeamSpace* t = team();
    if (!screen_ || savingMemberAccess() || !t || email.isEmpty()) co_return;
    const auto member = TeamAccessPolicy::member(*t, email);
    // The address must be that of the member whose draft is open in the open team, or the draft
    // would be saved to someone else.
    if (!member || !editingAccess(*member)) co_return;
    QPointer<TeamsScreenState> screen(screen_);
    QPointer<TeamPeopleState> self(this);
    const QString teamId = t->id;
    // Copied before the wait, so that the outcome can be matched with the editor it came from even
    // if the page has moved on.
    const QString editedEmail = screen->accessMemberEmail();
    const QString role = screen->accessRole();
    const TeamPermissions permissions = screen->accessPermissions();
    // Set before the first wait, so a second save or an edit of the draft through this class is
    // turned away until this one ends.
    screen->setSavingMemberAccess(true);
    screen->setAccessError({});

    std::optional<QString> failure;
    try {
        auto save = state()->teamsState().access().updateTeamMemberAccess(
            *t, *member, screen->accessBasePermissions(), screen->accessBaseRole(), permissions, role);
        co_await save;
    } catch (const std::exception& error) {
        failure = TeamsScreenState::cleanError(error);
    }
    if (!screen) co_return;
    // The user may have opened another team meanwhile. The outcome then touches neither that
    // page's error nor its editor, and no success is announced.
    const bool sameEditor = screen->accessTeamId() == teamId && screen->accessMemberEmail() == editedEmail &&
                            screen->openTeamId() == teamId;
    if (sameEditor) {
        if (failure) {
            // A failure leaves the editor open with the draft intact, so the user can try again;
            // success closes it.
            screen->setAccessError(*failure);
        } else {
            screen->setAccessTeamId({});
            screen->setAccessMemberEmail({});
        }
    }
    // Must run whether or not the editor is still the same, or the access editor would stay
    // locked.
    screen->setSavingMemberAccess(false);
    // The page can outlive this object, so self is tested separately.
    if (self && sameEditor && !failure) emit self->accessSaved(QStringLiteral("Member access saved."));
}

void TeamPeopleState::removeMember(const QString& email) {
    if (!screen_) return;
    QPointer<TeamPeopleState> self(this);
    screen_->launch([self, email]() -> QCoro::Task<void> {
        if (self) co_await self->removeMemberTask(email);
    });
}

QCoro::Task<void> TeamPeopleState::removeMemberTask(QString email) {
    const TeamSpace* t = team();
    const auto member = memberByEmail(email);
    if (!t || !member || !state()->teamsState().access().canEditMemberAccess(*t, *member)) co_return;
    // The question may stay open for long. After it, only these guarded pointers, the team id and
    // the copied member are used, not the team pointer from before.
    QPointer<PellivaneState> s(state());
    QPointer<TeamsScreenState> screen(screen_);
    const QString teamId = t->id;
    auto ask = screen->confirm(QStringLiteral("Remove ") + teampeople::displayName(*member) + u'?',
                               QStringLiteral("Their access to this team will be revoked."));
    const bool confirmed = co_await ask;
    if (!confirmed || !s) co_return;
    // The team is looked up again by id, since its record may have been replaced or removed while
    // the question was open. A missing team is raised as an error, unlike a declined question,
    // which ends quietly.
    const TeamSpace* now = s->teamsState().findTeam(teamId);
    if (!now) throw StateError(QStringLiteral("This team is no longer available."));
    auto remove = s->teamsState().lifeCycle().removeTeamMember(*now, *member);
    co_await remove;
}

void TeamPeopleState::resendInvitation(const QString& email) {
    const TeamSpace* t = team();
    const auto member = memberByEmail(email);
    if (!t || !member || !state()->teamsState().access().canInviteTeamPeople(*t)) return;
    QPointer<PellivaneState> s(state());
    const QString id = t->id;
    const TeamMember invited = *member;
    const std::optional<QString> reason = networkReason(*t);
    screen_->launch([s, id, invited, reason]() -> QCoro::Task<void> {
        // The reason is thrown inside the launched task, so being blocked is reported the same way
        // as a failed call rather than silently ignored.
        if (reason) throw StateError(*reason);
        if (!s) co_return;
        auto invite = s->teamsState().inviteMember(id, invited.name, invited.email, invited.role);
        co_await invite;
    });
}

// Opens the same editor as manageAccess, but only after the narrower role check; manageAccess then
// makes its own.
void TeamPeopleState::changeRole(const QString& email) {
    const TeamSpace* t = team();
    const auto member = memberByEmail(email);
    if (!t || !member || !state()->teamsState().access().canChangeMemberRole(*t, *member)) return;
    manageAccess(email);
}

// A blank team name reads as "the team". The name is used as given, so the caller trims it and
// supplies the fallback.
QString joinApprovedSentence(const QString& name, const QString& teamName) {
    return name + QStringLiteral(" may now join ") +
           (teamName.trimmed().isEmpty() ? QStringLiteral("the team") : teamName.trimmed()) +
           QStringLiteral(
               ". They are listed as pending until their Brelt takes the invitation, "
               "which happens the next time it checks for answers.");
}

void TeamPeopleState::approveRequest(const QString& requestId) {
    QPointer<PellivaneState> s(state());
    if (!s || !screen_) return;
    std::optional<boost::json::object> request;
    for (const IncomingTeamRequest& r : s->inboxState().incomingTeamRequests())
        if (r.id == requestId) request = r.stored;
    if (!request) return;
    // A copy of the stored request, so the answer does not depend on the inbox keeping it while
    // the task waits.
    const boost::json::object answered = *request;
    const TeamSpace* t = team();
    const QString teamName = t ? t->name : QString();
    QString name;
    // The sender's name is tried first, then the address; a blank or non-string value leaves the
    // name empty and lets the next one in. This gives the same name as the label in recompute.
    for (const char* key : {"senderName", "senderEmail"})
        if (const auto* value = answered.if_contains(key); name.isEmpty() && value && value->is_string())
            name =
                QString::fromUtf8(value->as_string().data(), qsizetype(value->as_string().size())).trimmed();
    if (name.isEmpty()) name = QStringLiteral("Someone");
    QPointer<TeamPeopleState> self(this);
    screen_->launch([s, self, answered, name, teamName]() -> QCoro::Task<void> {
        if (!s) co_return;
        auto answer = s->teamsState().lifeCycle().answerTeamRequest(answered, true);
        co_await answer;
        // The team's name was copied at the start, so the sentence names the team that was open
        // when the request was approved.
        if (self) emit self->accessSaved(joinApprovedSentence(name, teamName));
    });
}

void TeamPeopleState::invitePeople() {
    const TeamSpace* t = team();
    // canInvite_ dates from the last recompute, while the network reason is asked for anew, so a
    // connection lost since then still stops the invitation.
    if (!t || !canInvite_ || networkReason(*t)) return;
    emit inviteRequested(t->id);
}
