/*
 * Answers questions about a team's people from the records passed in, keeping no state between
 * calls. The status and role words made here are also the values the filters compare with and the
 * test for who counts as active, so the labels, rows, menu rights and session recipients agree.
 * Addresses are normalised by TeamAccessPolicy::email before they are compared, and an empty
 * result matches nobody.
 */
#include "teams/team_people_rules.h"

#include "teams/team_access_policy.h"

#include <QStringList>

#include <algorithm>

namespace teampeople {

QString membershipStatus(const TeamMember& member) {
    const QString status = member.status.trimmed();
    const QString normal = status.toLower();
    if (normal == u"invited" || normal == u"pending") return QStringLiteral("Pending");
    // A member stored without a status counts as active, so the blank must be caught before the
    // fallback below.
    if (normal.isEmpty() || normal == u"accepted" || normal == u"active" || normal == u"available")
        return QStringLiteral("Active");
    if (normal == u"expired") return QStringLiteral("Expired");
    if (normal == u"failed") return QStringLiteral("Failed");
    // An unknown word is still shown: "on hold" becomes "On hold".
    return status.left(1).toUpper() + status.mid(1);
}

QString displayName(const TeamMember& member) {
    const QString name = member.name.trimmed();
    if (!name.isEmpty()) return name;
    const QString email = member.email.trimmed();
    const qsizetype at = email.indexOf(u'@');
    // Needs at least one character before the "@": "@site" finds it at 0 and an address without
    // one gives -1, and both fall through to "Team member".
    if (at > 0) return email.left(at);
    return QStringLiteral("Team member");
}

QString memberRole(const TeamSpace& team, const TeamMember& member) {
    // The owner test comes first, so an owner who is also an administrator is labelled "Owner".
    if (TeamAccessPolicy::owner(team, member.email)) return QStringLiteral("Owner");
    if (TeamAccessPolicy::administrator(member)) return QStringLiteral("Administrator");
    return QStringLiteral("Member");
}

QList<JobItem> assignedJobs(const TeamSpace& team, const TeamMember& member) {
    QList<JobItem> held;
    const QString email = TeamAccessPolicy::email(member.email);
    // Without this return, a member with no address would match a claim whose address is empty
    // too.
    if (email.isEmpty()) return held;
    for (const JobItem& job : team.jobs)
        if (job.claimedByEmail && TeamAccessPolicy::email(*job.claimedByEmail) == email) held << job;
    return held;
}

QStringList roleFilters() {
    return {kAllRoles, QStringLiteral("Owner"), QStringLiteral("Administrator"), QStringLiteral("Member")};
}

QStringList statusFilters() {
    return {kAllStatuses, QStringLiteral("Active"), QStringLiteral("Pending"), QStringLiteral("Failed"),
            QStringLiteral("Expired")};
}

QList<TeamMember> filteredMembers(const TeamSpace& team, const QString& query, const QString& roleFilter,
                                  const QString& statusFilter) {
    const QString needle = query.trimmed().toLower();
    QList<TeamMember> kept;
    for (const TeamMember& member : team.members) {
        // Name and address are searched as one text joined by a space, so a query may match either
        // or run from one into the other.
        if (!needle.isEmpty() && !(member.name + u' ' + member.email).toLower().contains(needle)) continue;
        if (roleFilter != kAllRoles && roleFilter != memberRole(team, member)) continue;
        if (statusFilter != kAllStatuses && statusFilter != membershipStatus(member)) continue;
        kept << member;
    }
    return kept;
}

QString peopleSubtitle(const TeamSpace& team) {
    qsizetype active = 0;
    for (const TeamMember& member : team.members)
        if (membershipStatus(member) == u"Active") ++active;
    // Whoever is not "Active" is counted here, "Expired" and "Failed" included: 4 members with 3
    // active leave 1.
    const qsizetype others = team.members.size() - active;
    QString line =
        countLabel(active, QStringLiteral("member")) + QStringLiteral(" with access to ") + team.name + u'.';
    if (others > 0) line += u' ' + countLabel(others, QStringLiteral("pending invitation")) + u'.';
    return line;
}

MemberActions memberActions(const TeamSpace& team, const QString& userEmail, const TeamMember& member,
                            bool networkBlocked) {
    MemberActions can;
    can.editAccess = TeamAccessPolicy::canEditAccess(team, userEmail, member);
    // Removal follows the same right as editing access. The network block is weighed here for
    // resending only; callers handle it for messages.
    can.remove = can.editAccess;
    can.changeRole = TeamAccessPolicy::canChangeRole(team, userEmail, member);
    const bool active = membershipStatus(member) == u"Active";
    can.resend =
        !active && !networkBlocked && TeamAccessPolicy::allows(team, userEmail, TeamPermission::invitePeople);
    const QString email = TeamAccessPolicy::email(member.email);
    can.message = active && !email.isEmpty() && email != TeamAccessPolicy::email(userEmail);
    return can;
}

InspectorLayout inspectorLayout(double availableWidth, double textScale) {
    // Larger text needs more room: 1300 available at scale 1.25 counts as 1040, below 1100, so the
    // layout is narrow. The panel's own scale stops at 1.2, so it grows from 416 to at most 499.2
    // and is cut to the available width.
    const double s = std::clamp(textScale, 1.0, 1.8);
    InspectorLayout layout;
    layout.wide = availableWidth / s >= 1100;
    layout.panelWidth = std::min(416 * std::clamp(textScale, 1.0, 1.2), std::max(0.0, availableWidth));
    return layout;
}

bool accessBoxChecked(const TeamPermissions& chosen, TeamPermission permission, const QString& chosenRole) {
    // An explicit choice wins, even an explicit no to an administrator. Only an unset right falls
    // back to the role: all for "admin", uploading and folders for others.
    if (const auto set = chosen.flag(permission)) return *set;
    return chosenRole == u"admin" || permission == TeamPermission::uploadDocuments ||
           permission == TeamPermission::manageFolders;
}

bool accessBoxEnabled(const AccessBoxInputs& in) {
    if (!in.supported || !in.mayEdit || !in.writable || in.saving) return false;
    // checkedNow lets a user untick a right they lack; once unticked, the box is disabled for
    // them.
    return in.userIsOwner || in.userHoldsRight || in.checkedNow;
}

QStringList sessionRecipients(const TeamSpace& team, const ScheduleBlock& session) {
    QStringList emails;
    if (session.personalAudience == u"all") {
        for (const TeamMember& member : team.members)
            if (membershipStatus(member) == u"Active") emails << member.email;
    } else if (session.personalAudience == u"selected") {
        emails = session.participantEmails;
    }
    return emails;
}

std::optional<ScheduleBlock> upcomingSession(const QList<ScheduleBlock>& sessions, const TeamSpace& team,
                                             const QString& memberEmail, const QDate& today) {
    const QString wanted = TeamAccessPolicy::email(memberEmail);
    if (wanted.isEmpty()) return std::nullopt;
    std::optional<ScheduleBlock> first;
    QDate firstDay;
    for (const ScheduleBlock& session : sessions) {
        if (session.teamId.value_or(QString()) != team.id) continue;
        const QDate day = session.date.toLocal().toQDateTime().date();
        // Whole days are compared, so a session earlier today still counts. On equal day and start
        // minute the one listed first stays.
        if (day < today) continue;
        bool included = false;
        for (const QString& email : sessionRecipients(team, session))
            if (TeamAccessPolicy::email(email) == wanted) included = true;
        if (!included) continue;
        if (!first || day < firstDay || (day == firstDay && session.startMinutes < first->startMinutes)) {
            first = session;
            firstDay = day;
        }
    }
    return first;
}

QList<WeekPreviewDay> memberWeekPreview(const QString& memberId, int dayHeight) {
    // The sum of the id's characters seeds the pattern. For "a" it is 97, so Monday's first block
    // starts at 97 % 26 + 6 = 25 with height 97 % 24 + 25 = 26. The second starts at 25 + 26 + 13
    // + 1 = 65, unless dayHeight - 24 is smaller. Wednesday has no second block, as 99 divides by
    // 3.
    long long s = 0;
    for (QChar unit : memberId) s += unit.unicode();
    const auto mod = [](long long value, long long divisor) {
        return ((value % divisor) + divisor) % divisor;
    };
    QList<WeekPreviewDay> days;
    for (int i = 0; i < 5; ++i) {
        WeekPreviewDay day;
        day.firstTop = static_cast<int>(mod(11 * i + s, 26) + 6);
        day.firstHeight = static_cast<int>(mod(7 * i + s, 24) + 25);
        day.second = mod(s + i, 3) != 0;
        if (day.second) {
            day.secondTop = static_cast<int>(
                std::min<long long>(dayHeight - 24, day.firstTop + day.firstHeight + 13 + ((i + s) & 7)));
            day.secondHeight = static_cast<int>(mod(s + 3 * i, 17) + 20);
        }
        days << day;
    }
    return days;
}

}  // namespace teampeople
