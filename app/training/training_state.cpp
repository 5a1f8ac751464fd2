/*
 * Builds the progress store once and connects its changed signal before handing it out; later
 * calls reuse it.
 */
#include "training/training_state.h"

TrainingProgressStore& TrainingState::progress() {
    if (!progress_) {
        progress_ = std::make_unique<TrainingProgressStore>();
        QObject::connect(progress_.get(), &TrainingProgressStore::changed, core_.context(),
                         [this] { core_.notifyChanged(Change::Training); });
    }
    return *progress_;
}
