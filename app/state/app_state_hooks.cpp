// Minimal stand-ins for members of the state whose owners define them in their own folders.
// Each is one function: remove it here when its real definition lands.

#include "state/app_state.h"

#include "records/errors.h"

// Storage safety: the local data reset; refuses until the storage subsystem provides it.
QCoro::Task<void> PellivaneState::resetLocalAccountData() {
    throw StateError(QStringLiteral("The local reset is not available."));
    co_return;
}

// Storage safety: start-up of the managed storage and its upkeep.
QCoro::Task<void> PellivaneState::initialiseStorage() {
    co_return;
}
