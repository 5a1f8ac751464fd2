#pragma once

// The schedule's part of the central state: the schedule entries.

#include "records/schedule_records.h"
#include "state/state_core.h"

#include <QList>

class ScheduleState : public StateGroup {
public:
    using StateGroup::StateGroup;

    const QList<ScheduleBlock>& sessions() const { return sessions_; }
    // Replaces the list; the caller writes and announces the change.
    void setSessions(QList<ScheduleBlock> sessions) { sessions_ = std::move(sessions); }

    void registerKeys(SnapshotKeys& keys) override;
    void prepareFreshWorkspace() override { sessions_.clear(); }
    void clearLocalData() override { sessions_.clear(); }

private:
    QList<ScheduleBlock> sessions_;
};
