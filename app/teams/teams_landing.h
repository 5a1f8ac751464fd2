#pragma once

// What the Teams landing shows, selected from the teams without a window: the teams that
// pass the search and the role filter, each card's counts and role, and the information
// rail's counts across every team with the team each of its rows opens.

#include "records/kept_records.h"
#include "records/library_records.h"
#include "records/team_records.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace teams_landing {

// "Owner", "Administrator" or "Member" (the core's "Admin" spelt out).
QString landingRole(const TeamSpace& team, const QString& userEmail);
// Members whose status is neither invited nor pending (cards).
int cardMemberCount(const TeamSpace& team);
// Members whose status is not invited (the rail and the workspace header).
int railMemberCount(const TeamSpace& team);
int activeJobCount(const TeamSpace& team);
// The trimmed name, or "Untitled team".
QString teamTitle(const TeamSpace& team);
// The trimmed description when it has 3 or more characters, else the general line.
QString cardDescription(const TeamSpace& team);

bool isFiltered(const QString& query, const QString& roleFilter);
// Positions in `teams` of the listed teams, in list order.
QList<int> listedTeams(const QList<TeamSpace>& teams, const QString& query, const QString& roleFilter,
                       const QString& userEmail);

struct JoinRequestRow {
    QString teamId;
    QString senderName;  // "Someone" when the request has none
};

struct Rail {
    int unclaimed = 0;
    QString unclaimedTeamId;
    int due = 0;
    QString dueTeamId;
    int awaitingReview = 0;
    QString reviewTeamId;
    int unread = 0;
    QString unreadTeamId;
    // Requests for teams the user owns, in their order (all of them; the rail shows three).
    QList<JoinRequestRow> requests;
    int workspaces = 0;

    bool upToDate() const {
        return unclaimed == 0 && due == 0 && awaitingReview == 0 && unread == 0 && requests.isEmpty();
    }
};

// The read marks of team messages by team, made once from the read notification ids.
class TeamReadMarks {
public:
    TeamReadMarks() = default;
    explicit TeamReadMarks(const QSet<QString>& readNotificationIds);
    explicit TeamReadMarks(const QStringList& readNotificationIds);
    bool isRead(const QString& teamId, const QString& messageId) const;
    // The read message ids of one team; null when none is read.
    const QSet<QString>* forTeam(const QString& teamId) const;

private:
    void add(const QString& id);
    QHash<QString, QSet<QString>> byTeam_;
};

// `today` is the local date; a job is due from today up to (not including) today + 7.
Rail rail(const QList<TeamSpace>& teams, const QList<IncomingTeamRequest>& requests,
          const QSet<QString>& readNotificationIds, const AccountProfile& profile, QDate today);
Rail rail(const QList<TeamSpace>& teams, const QList<IncomingTeamRequest>& requests,
          const TeamReadMarks& read, const AccountProfile& profile, QDate today);

}  // namespace teams_landing
