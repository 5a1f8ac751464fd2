#pragma once

// The device's copy of the connected teams, rebuilt from the online service (the mirror),
// and the team writes that the rest of the workspace calls outside the Teams screen.

#include "service/service_list_follower.h"
#include "records/schedule_records.h"
#include "records/team_records.h"
#include "service/service_http.h"
#include "core/serial_queue.h"
#include "state/state_core.h"

#include <QCoro/QCoroTask>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <boost/json/object.hpp>

#include <array>
#include <memory>
#include <optional>

class TeamsState;

class TeamMirror {
public:
    // The seven replies of one team, in the order the mirror reads them: members, messages,
    // jobs, files, schedule, channels, workspace.
    using TeamReplies = std::array<boost::json::object, 7>;
    struct TeamRefresh {
        TeamSpace team;
        QList<ScheduleBlock> sessions;
    };
    // The team rebuilt from its replies: the held id and tokens, everything else from the
    // service (the owner e-mail too, when the service names one). A reply key of the wrong
    // kind throws.
    static TeamRefresh readTeamReplies(const TeamSpace& held, const TeamReplies& replies);
    // The lists a committed run writes, from the rebuilt teams and their schedule entries
    // (by team id, in team order), over the current sessions and personal jobs. Only the
    // teams given are touched; a list whose part of those teams came back the same is left
    // as it is (its shared data not copied). Returns the areas that changed.
    static Change::Areas mergeMirror(const QList<TeamSpace>& rebuilt,
                                     const QList<QPair<QString, QList<ScheduleBlock>>>& recorded,
                                     const QString& userEmail, QList<ScheduleBlock>& sessions,
                                     QList<JobItem>& jobs);
    // The fingerprint of a team's replies together with the held fields its rebuild reads:
    // equal fingerprints rebuild the same team.
    static QByteArray replyDigest(const TeamSpace& held, const std::array<ServiceReply, 7>& replies);

    TeamMirror(StateCore& core, TeamsState& teams) : core_(core), teams_(teams) {}

    // Refreshes every connected team, one after another; completes at once while a team
    // write is under way (the write refreshes when it ends). Asked while a run is under way,
    // it completes after a run that started after the request, so a caller that has just
    // written sees its write. The result is committed only when no team change, team write,
    // reset or account switch happened meanwhile.
    QCoro::Task<void> syncTeamWorkspaces();

    QCoro::Task<void> saveTeamSessions(TeamSpace team, QList<ScheduleBlock> entries);
    QCoro::Task<void> deleteTeamSession(TeamSpace team, QString id);
    // The assistant's save: the central save, its failure ignored.
    void saveTeamJob(const QString& teamId, const JobItem& job);
    QCoro::Task<void> forceUnclaimTeamJob(QString teamId, JobItem job);
    QCoro::Task<void> addTeamMessage(QString teamId, QString body);
    // Replaces the team record; the owner's new name or description goes to the service in
    // the background (a failure shows under the team in the sync errors).
    void updateTeam(const TeamSpace& team);
    QList<TeamMessage> unreadTeamMessages(const TeamSpace& team) const;
    void markTeamMessagesRead(const TeamSpace& team);

    // Sends a team job to the service (the push of a saved job, the owner's release).
    QCoro::Task<void> saveTeamJobRemote(TeamSpace team, JobItem job, bool forceUnclaim = false);
    // The same in the background; a failure shows under the team in the sync errors.
    void pushTeamJob(const TeamSpace& team, const JobItem& job);

private:
    // One team's round: the replies' fingerprint, and the rebuilt team unless the fingerprint
    // equals the one given (then nothing was decoded).
    struct TeamRound {
        QByteArray digest;
        std::optional<TeamRefresh> refreshed;
        bool sameAsHeld = false;  // the rebuilt team equals the held one
    };
    QCoro::Task<TeamRound> refreshTeam(TeamSpace team, QByteArray lastDigest);
    QCoro::Task<void> runRound();
    struct NoTicket {};
    CoalescingRunner<NoTicket> rounds_{[this](const NoTicket&) { return runRound(); },
                                       [](NoTicket&, const NoTicket&) {}};

    // A team's six lists as last read (members, messages, jobs, files, schedule, channels),
    // each kept current from what changed since.
    using TeamLists = std::array<std::shared_ptr<ServiceListFollower>, 6>;
    TeamLists followedLists(const TeamSpace& team);
    QHash<QString, TeamLists> followed_;  // by team id and token
    QString followedEmail_;

    // What the last committed round made of each team, so a round whose replies are the same
    // decodes and merges nothing.
    struct Mirrored {
        QByteArray digest;
        TeamSpace team;
    };
    QHash<QString, Mirrored> mirrored_;

    StateCore& core_;
    TeamsState& teams_;
};
