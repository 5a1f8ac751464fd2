#pragma once

// The assistant's part of the workspace (its conversations, context and choices), kept in a
// protected file of its own beside the preference file, so that a question that changes no
// record writes that part alone instead of the whole workspace.
//
// Every write of the whole snapshot carries a fresh random stamp, and the store names the
// stamp of the snapshot it follows. Start-up takes the store's keys only over the snapshot
// with that very stamp: a snapshot written after the store (by this version, or by an older
// one that knows no stamp) always holds the newer conversations, since the snapshot keeps
// every assistant key whenever it is written.

#include "platform/data_protection.h"
#include "state/snapshot_keys.h"

#include <QString>

#include <boost/json/object.hpp>

#include <string>
#include <string_view>

namespace conversation_store {

// Whether the snapshot key is kept in the store as well.
bool holdsKey(std::string_view key);

// The store beside the preference file at `preferenceFile`.
QString pathBeside(const QString& preferenceFile);

// A stamp no other write has: random, in hex.
std::string freshStamp();

// The plain text of the store for the keys of `pieces` that it holds, following the
// snapshot stamped `follows`.
std::string text(const SnapshotPieces& pieces, const std::string& follows);

// Seals and writes the store at `path` at once (a crash leaves the old file or the new one).
// Throws FileSystemError with the save-failure sentence when it cannot.
void write(const QString& path, const DataProtection& protection, const SnapshotPieces& pieces,
           const std::string& follows);

enum class Found {
    None,        // no store, or it follows another snapshot: the snapshot's keys stand
    Adopted,     // the store's keys replaced the snapshot's
    Unreadable,  // the store could not be opened or read: the snapshot's keys stand
};

// Over the parsed snapshot read at start-up: when the store at `path` follows it, its keys
// replace the snapshot's. Never throws.
Found adoptInto(boost::json::object& snapshot, const QString& path, const DataProtection& protection);

}  // namespace conversation_store
