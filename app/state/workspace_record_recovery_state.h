#pragma once

// VimraWorkspaceRecordRecovery: deleting Jobs, team Jobs and templates into the recovery
// vault, and restoring them as new copies. It owns no fields: it changes the jobs and teams
// groups as one storage change.

#include "records/models.h"
#include "state/state_core.h"
#include "state/storage_repository.h"

class VimraWorkspaceRecordRecovery : public StateGroup {
public:
    using StateGroup::StateGroup;

    QCoro::Task<void> deleteJobWithRecovery(QString id);
    QCoro::Task<void> deleteTemplateWithRecovery(QString id);
    QCoro::Task<void> deleteTeamJobWithRecovery(QString teamId, JobItem job);
    QCoro::Task<RecoveryEntry> captureDeletedJobSnapshot(JobItem job);
    // Restores a deleted Job or template as a new copy; returns the sentence for the user.
    QCoro::Task<QString> restoreWorkspaceRecord(RecoveryEntry entry);
};
