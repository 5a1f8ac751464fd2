#include "teams/teams_state.h"

#include "state/snapshot_keys.h"
#include "state/snapshot_read.h"

void TeamsState::registerKeys(SnapshotKeys& keys) { keys.addRecordList("teams", teams_, 1); }
