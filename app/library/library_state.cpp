/*
 * Registers how the item list is written to and read from a snapshot; both directions must keep
 * the same key, "libraryItems".
 */
#include "library/library_state.h"

#include "state/snapshot_keys.h"
#include "state/snapshot_read.h"

void LibraryState::registerKeys(SnapshotKeys& keys) {
    keys.add(
        "libraryItems", [this] { return SnapshotValue::records(libraryItems_, 512); },
        [this](const boost::json::object& s) {
            libraryItems_ = snapshot_read::recordListInParallel<LibraryItem>(s, "libraryItems", 512);
        });
}
