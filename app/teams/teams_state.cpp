#include "teams/teams_state.h"

#include "state/snapshot_keys.h"
#include "state/snapshot_read.h"

void TeamsState::registerKeys(SnapshotKeys& keys) {
    keys.add(
        "teams", [this] { return SnapshotValue::records(teams_, 1); },
        [this](const boost::json::object& s) {
            teams_ = snapshot_read::recordListInParallel<TeamSpace>(s, "teams", 1);
        });
}
