/*
 * Turns a state's change signals into `recompute` calls for the followed areas, at once while
 * active and as one merged call after a hidden stretch, while a newly set state recomputes in full
 * even when hidden and drops the notes kept for the old one.
 */
#include "shell/kit/state_follower.h"

#include <utility>

StateFollower::StateFollower(Change::Areas areas, QObject* parent) : QObject(parent), areas_(areas) {}

void StateFollower::setState(PellivaneState* state) {
    if (state_ == state) return;
    disconnect(connection_);
    state_ = state;
    if (state_)
        connection_ = connect(state_, &PellivaneState::areasChanged, this, [this](Change::Areas changed) {
            if (!changed.testAnyFlags(areas_)) return;
            const QStringList* named = state_ ? state_->changedJobIds() : nullptr;
            if (active_) {
                recomputeFor(changed, named ? std::optional<QStringList>(*named) : std::nullopt);
                return;
            }
            if (changed.testFlag(Change::Jobs)) {
                // An absent list means any job may have changed, and it stays absent until the
                // notes are taken: a change naming A, then one naming none, then one naming B
                // still ends as absent.
                if (!named)
                    pendingJobIds_.reset();
                else if (pendingJobIds_)
                    *pendingJobIds_ += *named;
            }
            pending_ |= changed;
        });
    emit stateChanged();
    pending_ = {};
    pendingJobIds_ = QStringList();
    recomputeFor(Change::All, std::nullopt);
}

void StateFollower::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    emit activeChanged();
    if (!active_ || !pending_) return;
    const Change::Areas changed = std::exchange(pending_, {});
    std::optional<QStringList> named = std::exchange(pendingJobIds_, QStringList());
    recomputeFor(changed, std::move(named));
}

void StateFollower::recomputeFor(Change::Areas changed, std::optional<QStringList> jobIds) {
    // Kept for the nested case: a recomputation that changes the state hears that change first.
    std::optional<QStringList> outer = std::exchange(jobIds_, std::move(jobIds));
    recompute(changed);
    jobIds_ = std::move(outer);
}
