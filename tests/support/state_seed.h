#pragma once

// The one way tests and benchmarks put a workspace into the central state: a snapshot object
// read through the production decoder, as start-up reads the stored one. Keys left out of
// the object keep the state's current values. Besides the snapshot, a few memory-only flags
// that no stored value carries (the confirmed session, a reset under way, a busy gate) and
// the private steps the tests drive directly (a write, the encoded snapshot).

#include "records/json_read.h"
#include "state/app_state.h"

#include <boost/json/object.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct StateSeed {
    // Reads the snapshot keys in `keys` through the decoder (in the order start-up reads them),
    // then announces `areas`.
    static void load(PellivaneState& state, const boost::json::object& keys,
                     Change::Areas areas = Change::All);
    // Shorthands for `load` of the personal identity and the sync flag.
    static void setIdentity(PellivaneState& state, const QString& code, const QString& token,
                            const QString& previous = {});
    static void setSyncPaused(PellivaneState& state, bool paused);
    // The profile as start-up loads it from its own preference key.
    static void setProfile(PellivaneState& state, const AccountProfile& profile);
    static void setProfile(PellivaneState& state, const QString& name, const QString& email);
    // As if the service had confirmed (or rejected) the stored session.
    static void setAuthenticated(PellivaneState& state, bool authenticated);
    static void setResetFlags(PellivaneState& state, bool pending, bool running);
    static void setStorageBusy(PellivaneState& state, bool busy);
    static void setStorageNotice(PellivaneState& state, std::optional<QString> notice);
    static void stopResetAt(PellivaneState& state, int step);

    // Reads a whole stored workspace text as start-up does (keys absent from it read as
    // absent); an unreadable one throws the reader's FormatError.
    static void readStoredWorkspace(PellivaneState& state, std::string_view plainText);

    static QCoro::Task<void> persist(PellivaneState& state);
    static boost::json::object snapshot(const PellivaneState& state);
    static std::string snapshotText(const PellivaneState& state);
    static void raiseGeneration(PellivaneState& state);
    static int persistRuns(const PellivaneState& state);
    // Waits until the state has no write queued or running, to the workspace file or to the
    // service: a state destroyed with a write still running leaves that write's callers to
    // wake after it is gone. Tests call it before they end a state that did work; false when
    // the writes did not finish within the (scaled) limit.
    static bool waitForSaves(PellivaneState& state);
    static const std::optional<PreferenceStore>& store(const PellivaneState& state);
    // The machinery a group is built on, and the list of groups whose hooks the state runs.
    static StateCore& core(PellivaneState& state);
    static const QList<StateGroup*>& groups(const PellivaneState& state);
};

// A record list as the snapshot stores it.
template <class T>
boost::json::value seedRecords(const QList<T>& records) {
    return json_write::recordList(records);
}
inline boost::json::value seedTexts(const QStringList& texts) { return json_write::textList(texts); }
