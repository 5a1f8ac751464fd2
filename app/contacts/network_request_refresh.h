#pragma once

// The refresh of contact and team requests: publishes the user's network profile, fetches
// the incoming contact requests and the join requests of the teams the user owns, registers
// the user's local owned teams, polls the answers to the requests the user sent (joining an
// accepted contact or team), then syncs shared jobs and the team mirror. The inbox wraps it,
// the People page calls it directly; both may overlap, and one accepted request is still
// joined once.

#include "state/state_core.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>

#include <boost/json/object.hpp>

class NetworkRequestRefresh {
public:
    explicit NetworkRequestRefresh(StateCore& core) : core_(core) {}

    // Fails with the online client's sentence when publishing the profile or fetching the
    // incoming contact requests fails; every later step keeps what it could not refresh.
    QCoro::Task<void> refreshNetworkRequests();

private:
    // The workspace and account a run began with: a run that outlives them writes nothing more.
    struct Run {
        qint64 generation = 0;
        QString account;
    };
    Run noteRun() const;
    bool current(const Run& run) const;
    PellivaneState& state();
    QCoro::Task<void> registerLocalOwnedTeams();
    QCoro::Task<void> refreshTeamRequests();
    QCoro::Task<void> pollOutbox();

    StateCore& core_;
    // Outbox entries whose accepted answer is being joined now: a refresh that overlaps
    // leaves them to the one joining them.
    QSet<QString> joining_;
};
