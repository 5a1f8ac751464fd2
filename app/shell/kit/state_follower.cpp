#include "shell/kit/state_follower.h"

StateFollower::StateFollower(Change::Areas areas, QObject* parent) : QObject(parent), areas_(areas) {}

void StateFollower::setState(PellivaneState* state) {
    if (state_ == state) return;
    disconnect(connection_);
    state_ = state;
    if (state_)
        connection_ = connect(state_, &PellivaneState::areasChanged, this, [this](Change::Areas changed) {
            if (!changed.testAnyFlags(areas_)) return;
            if (active_)
                recompute(changed);
            else
                pending_ |= changed;
        });
    emit stateChanged();
    pending_ = {};
    recompute(Change::All);
}

void StateFollower::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    emit activeChanged();
    if (!active_ || !pending_) return;
    const Change::Areas changed = pending_;
    pending_ = {};
    recompute(changed);
}
