#pragma once

// The machinery that every group of the central state shares, and the base of the groups.
//
// A group (the storage safety group, the account session, the jobs, the schedule...) owns
// its fields, its operations and its snapshot keys. Everything else it needs it reaches
// through its `StateCore`: the workspace generation and the account it checks after a wait,
// the snapshot write, the storage gate, the undo offer and the change announcement. Other
// groups are read through `core.state()`.

#include "state/change_areas.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

class PellivaneState;
class PreferenceStore;
class QObject;
class SnapshotKeys;
class StateGroup;
class StorageGate;
class UndoController;

class StateCore {
public:
    // The state itself, for reading (and, within a change, writing) other groups.
    virtual PellivaneState& state() = 0;
    virtual const PellivaneState& state() const = 0;

    // Raised by a local reset and by disposal; work that waits notes it first and drops its
    // result when it changed.
    virtual qint64 workspaceGeneration() const = 0;
    virtual void raiseWorkspaceGeneration() = 0;
    // The signed-in account's address (the local placeholder while signed out); work that
    // waits notes it too.
    virtual QString accountEmail() const = 0;
    // True while a local data reset is pending or running: no workspace write happens.
    virtual bool resetBlocksWrites() const = 0;

    // Queues a write of the profile and the whole snapshot (see PellivaneState).
    virtual QCoro::Task<void> persist() = 0;
    // Completes when every write queued so far has finished.
    virtual QCoro::Task<void> persistDrained() = 0;
    // The compact JSON text of the whole snapshot, as a write stores it.
    virtual std::string snapshotText() const = 0;
    // Every group drops its part of the account's workspace (the local data reset).
    virtual void clearLocalData() = 0;
    // The preference file; none before `initialise`.
    virtual PreferenceStore* store() = 0;

    // The one gate for changes to managed files and the records that point to them.
    virtual StorageGate& storageGate() = 0;
    virtual UndoController& undo() = 0;

    // Announces a change of `areas`; silent once the state is disposed.
    virtual void notifyChanged(Change::Areas areas) = 0;
    // The same for a change whose jobs part touched only the jobs `jobIds`, so a listener
    // that keeps something per job can mend those alone.
    virtual void notifyJobsChanged(Change::Areas areas, QStringList jobIds) = 0;
    virtual bool disposed() const = 0;
    // The QObject that lives as long as the state: parent of timers, and what a task guards
    // with a QPointer across its waits.
    virtual QObject* context() = 0;

    // Writes the workspace after a change made in memory; when the write fails, `rollBack`
    // puts the changed fields back, listeners hear of `areas` and the error goes on.
    QCoro::Task<void> persistOrRollBack(std::function<void()> rollBack, Change::Areas areas);

    // Only a group's own constructor can make one, so only a group being built joins the list.
    class GroupKey {
        friend class StateGroup;
        GroupKey() = default;
    };
    // Every group joins its state's list as it is built, so no group can be left out of the
    // hooks: the list is in the order the groups were built.
    virtual void adoptGroup(StateGroup& group, GroupKey key) = 0;

protected:
    ~StateCore() = default;
};

class StateGroup {
public:
    explicit StateGroup(StateCore& core) : core_(core) { core.adoptGroup(*this, {}); }
    virtual ~StateGroup() = default;
    StateGroup(const StateGroup&) = delete;
    StateGroup& operator=(const StateGroup&) = delete;

    // Gives the snapshot table how this group writes and reads each of its keys.
    virtual void registerKeys(SnapshotKeys& keys) { (void)keys; }
    // Start-up found no usable snapshot: this group's part of a fresh workspace.
    virtual void prepareFreshWorkspace() {}
    // A local data reset: what this group drops of the account's workspace.
    virtual void clearLocalData() {}
    // Just before a write encodes the snapshot.
    virtual void beforePersist() {}
    // The state ends: timers stop, connections close.
    virtual void dispose() {}

protected:
    StateCore& core_;
};
