#include "schedule/schedule_state.h"

#include "state/snapshot_keys.h"
#include "state/snapshot_read.h"

void ScheduleState::registerKeys(SnapshotKeys& keys) {
    keys.add(
        "sessions", [this] { return SnapshotValue::records(sessions_, 512); },
        [this](const boost::json::object& s) {
            sessions_ = snapshot_read::recordListInParallel<ScheduleBlock>(s, "sessions", 512);
        });
}
