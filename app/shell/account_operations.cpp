// The sign-in screen's account operations on the central state.

#include "shell/pellivane_app_model.h"
#include "state/app_state.h"

AccountOperations accountOperationsFor(PellivaneState& state) {
    // The account session operations join here once the online client provides them on the
    // state; until then the screen reports that the account service cannot be reached.
    Q_UNUSED(state);
    return {};
}
