#pragma once

#include <functional>

// The team writes that every screen shares: the membership checks, the one save of a team
// job (with its claim and review rules) and the two that build on it, and the upload of the
// user's photo to a team.

#include "records/team_records.h"
#include "state/state_core.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class TeamsState;

class TeamsWorkbenchState {
public:
    TeamsWorkbenchState(StateCore& core, TeamsState& teams) : core_(core), teams_(teams) {}

    // The owner or an active listed member.
    bool isTeamMember(const TeamSpace& team) const;
    // Throws "Your team membership is not active. Refresh the workspace." otherwise.
    void requireTeamMember(const TeamSpace& team) const;

    // Every save of a team job: checks who may change what, sends it for a connected team,
    // then puts it first in the team's jobs (and in the personal list while the user holds its
    // claim), persists and announces.
    QCoro::Task<void> saveTeamJobAndWait(QString teamId, JobItem job, bool reviewAction = false);
    QCoro::Task<void> claimTeamJobAndWait(QString teamId, JobItem job);
    QCoro::Task<void> releaseTeamJobAndWait(QString teamId, JobItem job);

    // Sends the profile photo to a connected team once per photo version.
    QCoro::Task<void> syncTeamAvatar(TeamSpace team);

    // The owner's change of a team's name and description (stored as given; the dialog trims
    // them), sent first for a connected team.
    QCoro::Task<void> updateTeamDetailsAndWait(TeamSpace team, QString name, QString description);

    // The owner's delete from the Teams page: the team, its jobs in the personal list and its
    // schedule entries; its jobs are kept in the recovery vault first.
    QCoro::Task<void> deleteTeamAndWait(TeamSpace team);

    // Conversations and chat messages. Each is sent to the service first on a connected team and
    // only then kept here, so a refusal leaves the team as it was; a local team changes offline.
    // Stores `channel` (new, or in place of the stored one with its id when `replace`), last.
    QCoro::Task<void> createTeamChannel(QString teamId, TeamChannel channel, bool replace);
    // Removes the conversation and every message in it.
    QCoro::Task<void> deleteTeamChannel(QString teamId, QString channelId);
    // Posts the trimmed text (a blank one does nothing); `messageId` none takes a fresh id. The
    // service's copy replaces any earlier message with its id, so a retry never doubles it.
    QCoro::Task<void> sendTeamChannelMessage(QString teamId, QString channelId, QString text,
                                             std::optional<QString> messageId, QString replyTo);

private:
    // Applies `change` to the stored team, writes the workspace and announces the team change.
    QCoro::Task<void> commitTeamChange(QString teamId, std::function<void(TeamSpace&)> change);

    StateCore& core_;
    TeamsState& teams_;
};
