#pragma once

// The training part of the central state: the reading progress of the learning paths and
// the person's own records of outside training, per account. They are kept outside the
// workspace snapshot, in the preference file under a key of the account's own
// (training_progress_store.h), and every change of them is announced as Change::Training.

#include "state/state_core.h"
#include "training/training_progress_store.h"

#include <memory>

class TrainingState : public StateGroup {
public:
    explicit TrainingState(StateCore& core) : StateGroup(core) {}

    // The store, opened on first use.
    TrainingProgressStore& progress();

    void dispose() override {
        if (progress_) progress_->dispose();
    }

private:
    std::unique_ptr<TrainingProgressStore> progress_;
};
