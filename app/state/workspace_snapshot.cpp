// The workspace snapshot's write to the preference file. The snapshot itself is assembled by
// the key table (state/snapshot_keys.h) from the groups.

#include "state/app_state.h"

#include "state/workspace_preferences.h"

#include <boost/json.hpp>

namespace json = boost::json;

QCoro::Task<void> PellivaneState::persist() {
    if (resetBlocksWrites()) return []() -> QCoro::Task<void> { co_return; }();
    for (StateGroup* group : groups_) group->beforePersist();
    return persistQueue_.request(PersistTicket{workspaceGeneration_});
}

// One run of the write chain. It encodes the workspace as it is when the run starts, which
// holds every change whose `persist` call joined this run.
QCoro::Task<void> PellivaneState::writeWorkspace(PersistTicket ticket) {
    if (ticket.generation != workspaceGeneration_ || resetBlocksWrites() || !store_) co_return;
    // Held back while stored text that could not be read has no copy: this write would
    // replace the only one. Each write tries again to keep it.
    if (!unkeptTexts_.isEmpty()) {
        const qsizetype waiting = unkeptTexts_.size();
        const bool kept = keepUnreadableTexts();
        if (unkeptTexts_.size() != waiting) notifyChanged(Change::Storage);
        if (!kept) co_return;
    }
    const std::string profileText = json::serialize(profile().toJson());
    const std::string snapshotText = snapshotKeys_.text();
    QByteArray protectedSnapshot;
    try {
        protectedSnapshot = workspaceDataProtection(*store_).protect(
            QByteArrayView(snapshotText.data(), qsizetype(snapshotText.size())));
    } catch (const BreltError&) {
        throw FileSystemError(saveFailureMessage(), store_->filePath());
    }
    const bool fileCopyOwed = store_->unreadableBackupFailed();
    auto written = store_->set({
        {PreferenceKeys::profile, QByteArray(profileText.data(), qsizetype(profileText.size()))},
        {PreferenceKeys::state, std::move(protectedSnapshot)},
    });
    co_await written;
    if (fileCopyOwed) {
        // The write went through, so the unreadable file's copy was kept first.
        notePreferenceFileCopy();
        notifyChanged(Change::Storage);
    }
}
