// Minimal stand-ins for members of the state whose owners define them in their own folders.
// Each is one function: remove it here when its real definition lands.

#include "state/app_state.h"

#include "records/errors.h"

void PellivaneState::sendAssistant(const QString&) {}

QCoro::Task<void> PellivaneState::saveSharedJobRemote(JobItem) {
    throw StateError(QStringLiteral("Shared Jobs can't be sent in this version of Brelt yet."));
    co_return;
}

// No job can be handed to a contact in this version, so there is nothing to fetch; failing here
// would put an error on every refresh of the Jobs page.
QCoro::Task<void> PellivaneState::syncSharedJobs() { co_return; }
