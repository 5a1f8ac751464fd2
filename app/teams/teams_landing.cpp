/*
 * Computes the landing's texts, counts and filtered list as free functions over records passed in,
 * so nothing here keeps page state or needs a window. The card helpers each answer one question
 * about one team, while `rail` walks the teams once, adding up jobs and messages and noting the
 * first team behind each count. That same walk collects the teams the user owns, which the join
 * requests are then checked against. TeamReadMarks turns the flat read notification ids into sets
 * by team, so that the walk can test a message without building an id for it.
 */
#include "teams/teams_landing.h"

#include "teams/team_access_policy.h"

#include <boost/json/value.hpp>

namespace teams_landing {

namespace {

// Trimmed and lower-cased, so " Invited" and "invited" compare equal.
QString statusKey(const TeamMember& member) { return member.status.trimmed().toLower(); }

// A missing key and a value that is not a string both give an empty text, so callers need one
// check. The size is passed along with the data, so the text is taken at its full length.
QString storedText(const boost::json::object& stored, const char* key) {
    const auto* value = stored.if_contains(key);
    if (!value || !value->is_string()) return {};
    const auto& s = value->get_string();
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

// The role filter compares with this exact text, so the wording here must stay equal to the
// entries of TeamsScreenState::teamRoleFilters.
QString landingRole(const TeamSpace& team, const QString& userEmail) {
    const QString role = TeamAccessPolicy::role(team, userEmail);
    return role == u"Admin" ? QStringLiteral("Administrator") : role;
}

// With one active, one pending and one invited member this gives 1, while railMemberCount gives 2.
// An empty status counts as a member.
int cardMemberCount(const TeamSpace& team) {
    int count = 0;
    for (const TeamMember& m : team.members) {
        const QString s = statusKey(m);
        if (s != u"invited" && s != u"pending") ++count;
    }
    return count;
}

int railMemberCount(const TeamSpace& team) {
    int count = 0;
    for (const TeamMember& m : team.members)
        if (m.status.toLower() != u"invited") ++count;
    return count;
}

int activeJobCount(const TeamSpace& team) {
    int count = 0;
    for (const JobItem& job : team.jobs)
        if (job.status != u"archived") ++count;
    return count;
}

QString teamTitle(const TeamSpace& team) {
    const QString name = team.name.trimmed();
    return name.isEmpty() ? QStringLiteral("Untitled team") : name;
}

// The length is taken after trimming: "  ok " has 2 characters left and gives the general line.
QString cardDescription(const TeamSpace& team) {
    const QString text = team.description.trimmed();
    return text.size() >= 3 ? text : QStringLiteral("Shared Jobs, documents and conversations");
}

bool isFiltered(const QString& query, const QString& roleFilter) {
    return !query.trimmed().isEmpty() || roleFilter != u"All teams";
}

// The result holds indexes into `teams`, not ids, so it is valid only while that list is
// unchanged. For teams named "Site" and "Office" with empty descriptions, the query " OFF "
// becomes "off" and gives [1].
QList<int> listedTeams(const QList<TeamSpace>& teams, const QString& query, const QString& roleFilter,
                       const QString& userEmail) {
    const QString q = query.trimmed().toLower();
    const bool allRoles = roleFilter == u"All teams";
    QList<int> out;
    for (qsizetype i = 0; i < teams.size(); ++i) {
        const TeamSpace& team = teams[i];
        if (!q.isEmpty() && !team.name.toLower().contains(q) && !team.description.toLower().contains(q))
            continue;
        if (!allRoles && landingRole(team, userEmail) != roleFilter) continue;
        out.append(static_cast<int>(i));
    }
    return out;
}

// Indexes the read ids anew on each call. A caller that rebuilds often keeps a TeamReadMarks and
// uses the other overload.
Rail rail(const QList<TeamSpace>& teams, const QList<IncomingTeamRequest>& requests,
          const QSet<QString>& readNotificationIds, const AccountProfile& profile, QDate today) {
    return rail(teams, requests, TeamReadMarks(readNotificationIds), profile, today);
}

TeamReadMarks::TeamReadMarks(const QSet<QString>& readNotificationIds) {
    for (const QString& id : readNotificationIds) add(id);
}

TeamReadMarks::TeamReadMarks(const QStringList& readNotificationIds) {
    for (const QString& id : readNotificationIds) add(id);
}

// The search for the colon starts after the 13 characters of the prefix, which itself ends in one.
// "team-message:t1:m:2" finds the colon at 15 and stores message "m:2" under team "t1"; later
// colons stay in the message id. Ids of other kinds, or without a second colon, are ignored.
void TeamReadMarks::add(const QString& id) {
    static const QLatin1String prefix("team-message:");
    if (!id.startsWith(prefix)) return;
    // "team-message:" + team id + ":" + message id; a team id holds no colon.
    const qsizetype colon = id.indexOf(QLatin1Char(':'), prefix.size());
    if (colon < 0) return;
    byTeam_[id.mid(prefix.size(), colon - prefix.size())].insert(id.mid(colon + 1));
}

bool TeamReadMarks::isRead(const QString& teamId, const QString& messageId) const {
    const QSet<QString>* read = forTeam(teamId);
    return read && read->contains(messageId);
}

// The pointer leads into `byTeam_`, so it must not outlive this object or a new value assigned to
// it.
const QSet<QString>* TeamReadMarks::forTeam(const QString& teamId) const {
    const auto it = byTeam_.constFind(teamId);
    return it == byTeam_.constEnd() ? nullptr : &*it;
}

Rail rail(const QList<TeamSpace>& teams, const QList<IncomingTeamRequest>& requests,
          const TeamReadMarks& read, const AccountProfile& profile, QDate today) {
    Rail r;
    r.workspaces = static_cast<int>(teams.size());
    // Local midnights bound the due window: today up to, not including, today + 7.
    const RecordTime from = RecordTime::fromLocal(today.year(), today.month(), today.day());
    // Counting in calendar days keeps both bounds at local midnight even when the clocks change in
    // between. For 10 March the window ends at 17 March 00:00: a job due on 16 March at 23:59
    // counts, one due at the bound does not, nor does an overdue one.
    const QDate last = today.addDays(7);
    const RecordTime until = RecordTime::fromLocal(last.year(), last.month(), last.day());
    const QString me = accountKey(profile.email);
    const QString label = profile.displayLabel();
    // TeamMessage::isFrom without an allocation per message.
    const auto fromMe = [&](const TeamMessage& m) {
        // A sender address, when present, decides alone. The names are compared only for messages
        // without one, so a colleague with the same name is not taken for the user.
        const QStringView sender = QStringView(m.senderEmail).trimmed();
        if (!sender.isEmpty()) return sender.compare(me, Qt::CaseInsensitive) == 0;
        return m.sender == profile.name || m.sender == label;
    };
    // Filled during the walk over the teams and read by the requests loop, which therefore has to
    // come second.
    QSet<QString> owned;
    for (const TeamSpace& team : teams) {
        if (TeamAccessPolicy::owner(team, profile.email)) owned.insert(team.id);
        for (const JobItem& job : team.jobs) {
            const bool archived = job.status == u"archived";
            if (!archived && !job.claimedByEmail) {
                // The old value is 0 for the first hit only, so the id kept is that of the first
                // team in list order.
                if (r.unclaimed++ == 0) r.unclaimedTeamId = team.id;
            }
            // The increment has to stay last in the condition: the tests before it stop the
            // evaluation, so only a job inside the window is counted.
            if (!archived && job.dueDate && *job.dueDate >= from && *job.dueDate < until && r.due++ == 0)
                r.dueTeamId = team.id;
            if (job.approvalStatus == u"pending" && r.awaitingReview++ == 0) r.reviewTeamId = team.id;
        }
        int unread = 0;
        // The lookup is made once per team rather than per message, and not at all for a team
        // without messages.
        const QSet<QString>* readHere = team.messages.isEmpty() ? nullptr : read.forTeam(team.id);
        for (const TeamMessage& message : team.messages)
            if (!(readHere && readHere->contains(message.id)) && !fromMe(message)) ++unread;
        // Must run before the sum below, while `r.unread` still covers the earlier teams only.
        // Unread counts of 0, 3 and 2 keep the second team's id and add up to 5.
        if (unread > 0 && r.unread == 0) r.unreadTeamId = team.id;
        r.unread += unread;
    }
    for (const IncomingTeamRequest& request : requests) {
        const QString teamId = storedText(request.stored, "teamId");
        if (!owned.contains(teamId)) continue;
        QString sender = storedText(request.stored, "senderName");
        if (sender.isEmpty()) sender = QStringLiteral("Someone");
        r.requests.append({teamId, sender});
    }
    return r;
}

}  // namespace teams_landing
