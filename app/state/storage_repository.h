#pragma once

// The per-account recovery vault: a folder holding one sub-folder per entry, each with its
// manifest `entry.json` and copies of the captured files ("blob-0", "blob-1", ...). An
// entry is assembled in a ".staging-" folder and appears under its id only by a rename, so
// a capture leaves either a complete entry or nothing. Links inside the vault are never
// followed, and nothing read from a manifest can name a path outside its entry folder.

#include "records/record_ids.h"
#include "state/storage_chain.h"
#include "state/storage_files.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <boost/json.hpp>

#include <functional>
#include <memory>
#include <utility>

// ISO 8601 text of a UTC time: milliseconds, three more digits when the microseconds are
// not zero, and "Z".
QString storageIsoUtc(UtcMicros time);
// Any ISO 8601 date or date-time; a value without a zone is local time. Returns false
// when the text is not a date.
bool storageParseIso(const QString& text, UtcMicros* out);
UtcMicros storageNow();

struct RecoveryEntry {
    QString id;
    QString kind;
    QString label;
    UtcMicros createdAt{};
    boost::json::object payload;
    // Blob key -> {"name", "size", "sha256"}.
    boost::json::object blobs;

    static constexpr std::chrono::seconds kLifetime{30LL * 24 * 60 * 60};

    static RecoveryEntry fromJson(const boost::json::value& value);
    boost::json::object toJson() const;

    UtcMicros expiresAt() const { return createdAt + kLifetime; }
    bool expiredAt(UtcMicros time) const { return time >= expiresAt(); }
    qint64 sizeBytes() const;
};

// Blob key -> source path, in capture order.
using RecoveryFiles = QList<std::pair<QString, QString>>;

class StorageRecoveryRepository : public std::enable_shared_from_this<StorageRecoveryRepository> {
public:
    using Clock = std::function<UtcMicros()>;

    // Nothing is touched on disk. The object must be owned by a shared pointer: its
    // operations keep it alive until they finish. `clock` gives "now" (tests move it).
    explicit StorageRecoveryRepository(QString root, Clock clock = {});

    const QString& root() const { return root_; }
    // The warnings of the most recent listing.
    const QStringList& warnings() const { return warnings_; }

    QCoro::Task<RecoveryEntry> capture(QString kind, QString label, boost::json::object payload,
                                       RecoveryFiles files = {});
    // Live entries, newest first; deletes expired entries and stale staging folders.
    QCoro::Task<QList<RecoveryEntry>> listAndPrune();
    QCoro::Task<RecoveryEntry> getAvailable(QString id);
    // Copies one verified blob to `target`, which must not exist; returns the target.
    QCoro::Task<QString> restoreBlob(QString entryId, QString blobKey, QString target);
    // The same from an entry this vault has read already (getAvailable), so restoring many
    // files reads the manifest once. The copy is checked against the entry's digest.
    QCoro::Task<QString> restoreBlob(const RecoveryEntry& entry, QString blobKey, QString target);
    QCoro::Task<void> remove(QString id);
    QCoro::Task<void> clear();

    static bool isSafeSegment(const QString& text);
    static QString accountKey(const QString& email);
    static QString newEntryId(UtcMicros now);

private:
    struct Listing {
        QList<RecoveryEntry> entries;
        QStringList warnings;
    };

    UtcMicros now() const;
    void checkRoot() const;
    QString entryDirectory(const QString& id) const;
    RecoveryEntry read(const QString& id) const;
    RecoveryEntry captureNow(const QString& kind, const QString& label, const boost::json::object& payload,
                             const RecoveryFiles& files) const;
    Listing listNow() const;
    // What restoring one blob needs of its entry.
    struct BlobRecord {
        QString entryId;
        UtcMicros expiresAt{};
        boost::json::value blob;  // {"name", "size", "sha256"}, or null when the entry has none
    };
    static BlobRecord blobRecord(const RecoveryEntry& entry, const QString& blobKey);
    QCoro::Task<QString> restoreBlobRecord(BlobRecord record, QString target);
    QString restoreNow(const BlobRecord& record, const QString& target) const;
    void removeNow(const QString& id) const;
    void clearNow() const;

    QString root_;
    Clock clock_;
    StorageChain tail_;
    QStringList warnings_;
};

// The secret-like key rule of the account-data export: lower-cased and reduced to a-z and
// 0-9, the key contains "password", ends with "token" or "secret", or is "salt",
// "authorization" or "apikey".
bool isExportSecretKey(const QString& key);

// A redacted copy of any JSON value: secret-like keys are dropped from every object, and
// every text that is a whole http(s) link with a query loses its secret-like parameters;
// then any text loses the secret-like "name=value" parameters that follow a "?", "&", "#"
// or ";" in it, so no link the strict parser rejects keeps a token.
boost::json::value redactVimraExportSecrets(const boost::json::value& value);

// Prunes every account's vault under `recoveryFolder`, the current account's through its
// cached object `current` (so the work joins that vault's chain). Gives the storage notice:
// none, the distinct warnings joined, or the sentence for a clean-up that could not finish.
// Never fails.
QCoro::Task<std::optional<QString>> pruneRecoveryVaults(QString recoveryFolder,
                                                        std::shared_ptr<StorageRecoveryRepository> current);
