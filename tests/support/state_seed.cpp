/*
 * Reaches into the central state's private parts so that tests can set up and observe situations
 * directly. Snapshot values go through load(), which uses the decoder and then announces the
 * change, while the memory-only flags are assigned straight to the account and storage groups with
 * no announcement from here. The remaining calls forward to a private step or wait for writes to
 * end.
 */
#include "support/state_seed.h"

#include "records/errors.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

#include <stdexcept>

// Every key is checked against the snapshot table before anything is read, so a misspelt key
// throws and leaves the state untouched instead of being silently ignored. The change is announced
// last, when the new values are in place.
void StateSeed::load(PellivaneState& state, const boost::json::object& keys, Change::Areas areas) {
    boost::json::object snapshot = keys;
    for (const auto& member : keys) {
        const auto table = snapshotKeyTable();
        if (std::none_of(table.begin(), table.end(),
                         [&](const SnapshotKeyRow& row) { return row.key == member.key(); }))
            throw std::invalid_argument("not a snapshot key: " + std::string(member.key()));
    }
    // Every snapshot the state writes carries the current appearance version.
    if (!snapshot.contains("vimraAppearanceVersion")) snapshot["vimraAppearanceVersion"] = 1;
    state.snapshotKeys_.readPresent(snapshot);
    state.notifyChanged(areas);
}

void StateSeed::readStoredWorkspace(PellivaneState& state, std::string_view plainText) {
    state.readStoredWorkspaceNow(plainText);
}

// All three keys are passed each time, so a call without `previous` still hands that key to the
// decoder rather than leaving it out.
void StateSeed::setIdentity(PellivaneState& state, const QString& code, const QString& token,
                            const QString& previous) {
    load(state, {{"personalCode", json_write::text(code)},
                 {"personalCodeToken", json_write::text(token)},
                 {"previousPersonalCodeToken", json_write::text(previous)}});
}

void StateSeed::setSyncPaused(PellivaneState& state, bool paused) {
    load(state, {{"workspaceSyncPaused", paused}});
}

void StateSeed::setProfile(PellivaneState& state, const AccountProfile& profile) {
    state.account().setProfile(profile);
}

// Starts from the current profile so that its other fields survive.
void StateSeed::setProfile(PellivaneState& state, const QString& name, const QString& email) {
    AccountProfile profile = state.profile();
    profile.name = name;
    profile.email = email;
    state.account().setProfile(profile);
}

void StateSeed::setAuthenticated(PellivaneState& state, bool authenticated) {
    state.account_->authenticated_ = authenticated;
}

void StateSeed::setResetFlags(PellivaneState& state, bool pending, bool running) {
    state.storage_->localResetPending_ = pending;
    state.storage_->localResetInProgress_ = running;
}

void StateSeed::setStorageBusy(PellivaneState& state, bool busy) { state.storage_->storageBusy_ = busy; }

void StateSeed::setStorageNotice(PellivaneState& state, std::optional<QString> notice) {
    state.storage_->setStorageNotice(std::move(notice));
}

// Only the step whose number equals `step` throws: with 3, steps 1 and 2 pass. The number is
// captured by value because the check runs after this call has returned.
void StateSeed::stopResetAt(PellivaneState& state, int step) {
    state.storage().setResetStepCheck([step](int at) {
        if (at == step) throw FileSystemError(QStringLiteral("Stopped for the test."));
    });
}

QCoro::Task<void> StateSeed::persist(PellivaneState& state) { return state.persist(); }
boost::json::object StateSeed::snapshot(const PellivaneState& state) { return state.workspaceSnapshot(); }
std::string StateSeed::snapshotText(const PellivaneState& state) { return state.snapshotKeys_.text(); }
void StateSeed::raiseGeneration(PellivaneState& state) { ++state.workspaceGeneration_; }
int StateSeed::persistRuns(const PellivaneState& state) { return state.persistQueue_.runsStarted(); }
bool StateSeed::waitForSaves(PellivaneState& state) {
    // The wait limit of the view tests (20 s here), grown the same way for loaded machines;
    // this file is also built into programs without the view-test layer.
    bool ok = false;
    // An unset, unreadable or non-positive scale counts as 1; a scale of 2.5 gives 50 s.
    const double scale = qEnvironmentVariable("BRELT_TEST_WAIT_SCALE").toDouble(&ok);
    QDeadlineTimer deadline(qint64(20000 * (ok && scale > 0 ? scale : 1.0)));
    const auto busy = [&] { return state.persistQueue_.busy() || state.teamWritesInFlight() > 0; };
    while (busy() && !deadline.hasExpired()) {
        // Each turn runs the event loop for about 5 ms, since a plain sleep would hold up work
        // that needs this thread's loop to finish.
        QEventLoop turn;
        QTimer::singleShot(5, &turn, &QEventLoop::quit);
        turn.exec();
    }
    // Lets the writes' callers run to their end while the state is still there.
    QCoreApplication::processEvents();
    // Asked afresh, because the callers just run may have queued another write.
    return !busy();
}
const std::optional<PreferenceStore>& StateSeed::store(const PellivaneState& state) { return state.store_; }
StateCore& StateSeed::core(PellivaneState& state) { return state.core(); }
const QList<StateGroup*>& StateSeed::groups(const PellivaneState& state) { return state.groups_; }
