// The workspace snapshot's write to the preference file. The snapshot itself is assembled by
// the key table (state/snapshot_keys.h) from the groups.

#include "state/app_state.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPointer>

#include "core/background.h"
#include "state/conversation_store.h"
#include "state/freed_memory.h"
#include "state/workspace_preferences.h"

#include <boost/json.hpp>

#include <memory>
#include <optional>
#include <utility>

namespace json = boost::json;

namespace {

// From how large a write its freed buffers are handed back to the system.
constexpr std::size_t kLargeWrite = 16u << 20;

// The snapshot as the preference file stores it: protected on its way to the disk, piece by
// piece, so neither the whole text nor its protected form is ever held in memory.
class ProtectedSnapshot : public PreferenceStream {
public:
    ProtectedSnapshot(std::shared_ptr<const SnapshotPieces> pieces, DataProtection protection,
                      QString filePath)
        : pieces_(std::move(pieces)), protection_(std::move(protection)), filePath_(std::move(filePath)) {}

    Patch writeTo(const std::function<void(QByteArrayView)>& write) const override {
        const auto plain = [this](const DataProtection::Piece& piece) {
            pieces_->forEach([&piece](std::string_view text) {
                piece(QByteArrayView(text.data(), qsizetype(text.size())));
            });
        };
        try {
            const DataProtection::Patch patch = protection_.protectPieces(plain, write);
            return {patch.at, patch.bytes};
        } catch (const BreltError&) {
            throw FileSystemError(saveFailureMessage(), filePath_);
        }
    }
    qint64 size() const override { return DataProtection::protectedSize(qint64(pieces_->size)); }

private:
    std::shared_ptr<const SnapshotPieces> pieces_;
    DataProtection protection_;
    QString filePath_;
};

// The texts of two encodes, apart from their stamps and, with `besideConversations`, the keys
// the conversation store holds: reused record texts are the very same parts of the same
// packs, so most of the comparison is of pointers.
bool samePieces(const SnapshotPieces& a, const SnapshotPieces& b, bool besideConversations = false) {
    if (a.heads.size() != b.heads.size() || a.isList != b.isList || a.records.size() != b.records.size())
        return false;
    const auto table = snapshotKeyTable();
    const auto skipped = [&](std::size_t i) {
        return besideConversations && i < table.size() && conversation_store::holdsKey(table[i].key);
    };
    for (std::size_t i = 0; i < a.heads.size(); ++i)
        if (!skipped(i) && a.heads[i] != b.heads[i]) return false;
    for (std::size_t i = 0; i < a.records.size(); ++i) {
        if (skipped(i)) continue;
        const std::vector<RecordText>& x = a.records[i];
        const std::vector<RecordText>& y = b.records[i];
        if (x.size() != y.size()) return false;
        for (std::size_t r = 0; r < x.size(); ++r)
            if (!sameRecordText(x[r], y[r])) return false;
    }
    return true;
}

}  // namespace

bool WrittenWorkspace::sameAs(const WrittenWorkspace& other, bool besideConversations) const {
    if (filePath != other.filePath || generation != other.generation || profileText != other.profileText)
        return false;
    const QFileInfo file(filePath);
    if (!file.exists() || file.size() != fileSize || file.lastModified().toMSecsSinceEpoch() != fileChanged)
        return false;
    return samePieces(*pieces, *other.pieces, besideConversations);
}

QCoro::Task<void> PellivaneState::persist() {
    if (resetBlocksWrites()) return []() -> QCoro::Task<void> { co_return; }();
    for (StateGroup* group : groups_) group->beforePersist();
    return persistQueue_.request(PersistTicket{workspaceGeneration_});
}

// One run of the write chain. It captures the workspace as it is when the run starts, which
// holds every change whose `persist` call joined this run; the encode (which reuses the text
// of every unchanged record) and the protection run on a worker thread, so an edit costs the
// UI thread only the capture.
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
    struct EncodedWrite {
        // None when the workspace is as last written, or only the conversation store changed.
        std::shared_ptr<const PreferenceStream> stream;
        std::shared_ptr<const WrittenWorkspace> written;
    };
    std::string profileText = json::serialize(profile().toJson());
    auto capture = std::make_shared<SnapshotCapture>(snapshotKeys_.capture());
    const DataProtection protection = workspaceDataProtection(*store_);
    const QString filePath = store_->filePath();
    // A write that has begun is finished even when the state is disposed or gone meanwhile,
    // as any write handed to the file is: it holds its own handle to the file.
    PreferenceStore store = *store_;
    const QPointer<PellivaneState> self(this);
    const bool fileCopyOwed = store.unreadableBackupFailed();
    // A file copy still owed is kept only by a write, so that write is never skipped.
    std::shared_ptr<const WrittenWorkspace> last = fileCopyOwed ? nullptr : lastWritten_;
    auto encoded = runInBackground(
        [capture = std::move(capture), protection, filePath, profileText = std::move(profileText),
         generation = ticket.generation, last = std::move(last)]() mutable -> EncodedWrite {
            // The key is opened here, so a key that cannot be read fails this write alone,
            // before the snapshot reaches the preference file.
            try {
                protection.protect(QByteArrayView());
            } catch (const BreltError&) {
                throw FileSystemError(saveFailureMessage(), filePath);
            }
            auto pieces = std::make_shared<SnapshotPieces>(SnapshotKeys::encodePieces(*capture));
            // Lets go of the lists at once, so an edit made while the text is sealed and
            // written changes its list in place instead of copying it.
            capture.reset();
            auto written = std::make_shared<WrittenWorkspace>(
                WrittenWorkspace{std::move(profileText), pieces, filePath, generation});
            if (last && last->sameAs(*written)) return {nullptr, last};
            // A change of the assistant's part alone (a question that changed no record) is
            // written to the conversation store, which follows the snapshot the file holds.
            if (last && !last->stamp.empty() && last->sameAs(*written, true)) {
                conversation_store::write(conversation_store::pathBeside(filePath), protection, *pieces,
                                          last->stamp);
                written->stamp = last->stamp;
                written->fileSize = last->fileSize;
                written->fileChanged = last->fileChanged;
                return {nullptr, std::move(written)};
            }
            pieces->setStamp(conversation_store::freshStamp());
            written->stamp = pieces->stamp;
            return {std::make_shared<ProtectedSnapshot>(pieces, protection, filePath), std::move(written)};
        },
        workspaceThread());
    EncodedWrite write = co_await encoded;
    if (!write.stream) {
        // The file holds this workspace (with the conversation store, when only that was
        // written).
        if (self) lastWritten_ = std::move(write.written);
        co_return;
    }
    auto written = store.set({
        {PreferenceKeys::profile,
         QByteArray(write.written->profileText.data(), qsizetype(write.written->profileText.size()))},
        {PreferenceKeys::state, std::move(write.stream)},
    });
    try {
        co_await written;
    } catch (...) {
        // What the file holds after a failed write is not known: the next write goes through.
        if (self) lastWritten_.reset();
        throw;
    }
    // The buffers of a large write are gone by now.
    if (write.written->pieces && write.written->pieces->size >= kLargeWrite) returnFreedMemory();
    if (self) {
        auto written = std::make_shared<WrittenWorkspace>(*write.written);
        const QFileInfo file(filePath);
        written->fileSize = file.exists() ? file.size() : -1;
        written->fileChanged = file.lastModified().toMSecsSinceEpoch();
        lastWritten_ = std::move(written);
    }
    if (fileCopyOwed && self) {
        // The write went through, so the unreadable file's copy was kept first.
        notePreferenceFileCopy();
        notifyChanged(Change::Storage);
    }
}
