/*
 * Keeps copies of local files as recovery entries on disk, lists, restores and expires them, and
 * also strips secret-like values out of JSON meant for export. Each repository operation is a
 * coroutine that awaits a turn on `tail_`, holds it until it ends, and hands the blocking disk
 * work to `offThread`. A capture fills a staging folder and renames it to the entry's id; later
 * operations start from the manifest in that folder. The chain belongs to one object, so two
 * repositories over the same root do not wait for each other. The redaction half walks JSON
 * recursively and passes each string through three text filters in a fixed order.
 */
#include "state/storage_repository.h"

#include "records/errors.h"
#include "records/library_records.h"
#include "records/stored_json.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUrl>

#include <boost/json/parse.hpp>

#include <algorithm>

namespace fs = std::filesystem;
using namespace storage_files;

namespace {

const QString kManifest = QStringLiteral("entry.json");
// The leading dot is a character `isSafeSegment` rejects, so no entry id can name a staging
// folder.
const QString kStagingPrefix = QStringLiteral(".staging-");

const QString kRootIsLink = QStringLiteral("The recovery directory must not be a link.");
const QString kInvalidId = QStringLiteral("Invalid recovery identifier.");
const QString kUnavailable = QStringLiteral("That recovery item is no longer available.");
const QString kManifestUnsafe = QStringLiteral("Recovery manifest is missing or unsafe.");
const QString kIdentityMismatch = QStringLiteral("Recovery identity mismatch.");
const QString kUnknownFormat = QStringLiteral("Unknown recovery format.");
const QString kCannotBackUp = QStringLiteral("Cannot back up this local file.");
const QString kExpired = QStringLiteral("The 30-day recovery period has ended.");
const QString kNoBytes = QStringLiteral("No file bytes exist for this item.");
const QString kInvalidFile = QStringLiteral("Invalid recovery file.");
const QString kDamaged = QStringLiteral("Recovery file is missing or damaged. Nothing was restored.");
const QString kWouldOverwrite = QStringLiteral("Recovery will not overwrite an existing file.");

// The warnings are fixed sentences without ids or paths, which lets `pruneRecoveryVaults` fold
// repeats from several vaults into one.
const QString kStagingWarning = QStringLiteral("An interrupted backup could not be cleaned up.");
const QString kUnreadableWarning =
    QStringLiteral("A recovery record could not be read; it has not been deleted.");
const QString kLockedWarning = QStringLiteral("An expired recovery file is locked. Cleanup will retry.");

// The value must hold a string; the callers test its kind first. The length is passed along, so a
// zero character inside the text does not cut it short.
QString jsonText(const boost::json::value& value) {
    const auto& s = value.as_string();
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The view borrows the array's memory, so the array has to outlive it.
boost::json::string_view utf8View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

std::string utf8(const QString& text) { return text.toStdString(); }

// Gives null for an absent key. The pointer leads into the object and is good only while that
// object lives unchanged.
const boost::json::value* member(const boost::json::object& object, std::string_view key) {
    return object.if_contains(boost::json::string_view(key.data(), key.size()));
}

// A missing key and a value of another type end in the same format error.
QString requireString(const boost::json::object& object, std::string_view key) {
    const auto* value = member(object, key);
    if (!value || !value->is_string()) throw FormatError(kUnknownFormat);
    return jsonText(*value);
}

// The parser keeps 1 as an integer and 1.0 as a double, so all three numeric kinds are accepted.
// On false, `out` keeps its old value.
bool numberValue(const boost::json::value& value, double* out) {
    if (value.is_int64())
        *out = static_cast<double>(value.as_int64());
    else if (value.is_uint64())
        *out = static_cast<double>(value.as_uint64());
    else if (value.is_double())
        *out = value.as_double();
    else
        return false;
    return true;
}

}  // namespace

// Rounds down to whole microseconds, the finest step `storageIsoUtc` writes, so a time survives
// the trip through a manifest unchanged.
UtcMicros storageNow() {
    return std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
}

QString storageIsoUtc(UtcMicros time) {
    const qint64 micros = time.time_since_epoch().count();
    // Plain division rounds towards zero, which is wrong before 1970. For -1 microsecond this
    // gives -1 millisecond and an `extra` of 999; plain division would give 0 and an `extra` of
    // -1.
    const qint64 millis = micros >= 0 ? micros / 1000 : (micros - 999) / 1000;
    const int extra = static_cast<int>(micros - millis * 1000);
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(millis, QTimeZone::utc());
    QString text = at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // Qt's format stops at milliseconds, so the rest is appended as three padded digits: 1000005
    // microseconds is 1000 ms with 5 left over, and the seconds read "01.000005".
    if (extra != 0) text += QStringLiteral("%1").arg(extra, 3, 10, QLatin1Char('0'));
    return text + QLatin1Char('Z');
}

// `out` is written only on success, so a caller's value survives a text that is refused.
bool storageParseIso(const QString& text, UtcMicros* out) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?\s*$)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch()) return false;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // Groups that did not take part in the match are empty and convert to 0, so a bare date means
    // midnight and "10:30" means 10:30:00.
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (!date.isValid() || !time.isValid()) return false;
    QString fraction = match.captured(7);
    // Brings the fraction to exactly six digits, so it can be read as microseconds: "5" becomes
    // 500000, and "1234567" is cut to 123456.
    fraction = fraction.left(6).leftJustified(6, QLatin1Char('0'));
    const qint64 subMicros = fraction.toLongLong();
    const QString zone = match.captured(8);
    QDateTime at;
    if (zone.isEmpty()) {
        at = QDateTime(date, time, Qt::LocalTime);
    } else if (zone.compare(QStringLiteral("Z"), Qt::CaseInsensitive) == 0) {
        at = QDateTime(date, time, QTimeZone::utc());
    } else {
        const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
        // Without the colon, "+05:30" and "+0530" read alike: 5 hours and 30 minutes make 19800
        // seconds. "-08" has no minutes and gives -28800.
        const QString digits = zone.mid(1).remove(QLatin1Char(':'));
        const int hours = digits.left(2).toInt();
        const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        at = QDateTime(date, time, QTimeZone(sign * (hours * 3600 + minutes * 60)));
    }
    // An offset outside the range Qt accepts, such as "+99:00", makes an invalid time zone and is
    // refused here.
    if (!at.isValid()) return false;
    *out = UtcMicros(std::chrono::microseconds(at.toMSecsSinceEpoch() * 1000 + subMicros));
    return true;
}

// Reads a manifest strictly: any missing or mistyped field throws, so a caller never gets a
// half-filled entry.
RecoveryEntry RecoveryEntry::fromJson(const boost::json::value& value) {
    if (!value.is_object()) throw FormatError(kUnknownFormat);
    const auto& object = value.as_object();
    const auto* schema = member(object, "schema");
    double schemaNumber = 0;
    // Compared as a double, so both 1 and 1.0 pass; any other number is refused before the
    // remaining fields are looked at.
    if (!schema || !numberValue(*schema, &schemaNumber) || schemaNumber != 1.0)
        throw FormatError(kUnknownFormat);
    RecoveryEntry entry;
    entry.id = requireString(object, "id");
    entry.kind = requireString(object, "kind");
    entry.label = requireString(object, "label");
    if (!storageParseIso(requireString(object, "createdAt"), &entry.createdAt))
        throw FormatError(kUnknownFormat);
    const auto* payload = member(object, "payload");
    if (!payload || !payload->is_object()) throw FormatError(kUnknownFormat);
    entry.payload = payload->as_object();
    const auto* blobs = member(object, "blobs");
    if (!blobs || !blobs->is_object()) throw FormatError(kUnknownFormat);
    // Checks just that each blob record is an object. Its name, size and digest are checked in
    // `restoreNow`, so an entry with an incomplete record can still be listed.
    for (const auto& [key, blob] : blobs->as_object()) {
        if (!blob.is_object()) throw FormatError(kUnknownFormat);
    }
    entry.blobs = blobs->as_object();
    return entry;
}

// The keys must stay in step with the ones `fromJson` requires, or entries written from then on
// could not be read back.
boost::json::object RecoveryEntry::toJson() const {
    boost::json::object object;
    object["schema"] = 1;
    object["id"] = utf8(id);
    object["kind"] = utf8(kind);
    object["label"] = utf8(label);
    object["createdAt"] = utf8(storageIsoUtc(createdAt));
    object["payload"] = payload;
    object["blobs"] = blobs;
    return object;
}

// Adds up the sizes recorded in the manifest without looking at the disk. A record with no numeric
// size counts as nothing.
qint64 RecoveryEntry::sizeBytes() const {
    qint64 total = 0;
    for (const auto& [key, blob] : blobs) {
        if (!blob.is_object()) continue;
        const auto* size = member(blob.as_object(), "size");
        double number = 0;
        if (size && numberValue(*size, &number)) total += static_cast<qint64>(number);
    }
    return total;
}

StorageRecoveryRepository::StorageRecoveryRepository(QString root, Clock clock)
    : root_(std::move(root)), clock_(std::move(clock)) {}

// Dots and slashes are outside the set, so "..", "a/b" and "a.b" all fail, and so does an empty
// text. Ids and blob names pass through here before they become part of a path.
bool StorageRecoveryRepository::isSafeSegment(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z0-9_-]+$"));
    return pattern.match(text).hasMatch();
}

QString StorageRecoveryRepository::accountKey(const QString& email) {
    const QByteArray digest =
        QCryptographicHash::hash(::accountKey(email).toUtf8(), QCryptographicHash::Sha256);
    // Twenty-four lower-case hex digits are the first 12 bytes of the digest.
    // `pruneRecoveryVaults` looks for folder names of exactly this shape, so the two must change
    // together.
    return QString::fromLatin1(digest.toHex().left(24));
}

// Joins the microsecond count to six random hex digits, one of 16,777,216 suffixes, so two ids
// made in the same microsecond are unlikely to meet. The result, such as
// "recovery-1700000000000000-3fa09c", passes `isSafeSegment`.
QString StorageRecoveryRepository::newEntryId(UtcMicros now) {
    static const char digits[] = "0123456789abcdef";
    QString suffix;
    for (int i = 0; i < 6; ++i) suffix += QLatin1Char(digits[QRandomGenerator::system()->bounded(16)]);
    return QStringLiteral("recovery-%1-%2").arg(now.time_since_epoch().count()).arg(suffix);
}

// An empty `clock_` falls back to the system time.
UtcMicros StorageRecoveryRepository::now() const { return clock_ ? clock_() : storageNow(); }

// Run at the start of each disk operation and not once at construction, because the folder can be
// swapped for a link in between. Deleting or writing through such a link would touch files
// elsewhere.
void StorageRecoveryRepository::checkRoot() const {
    if (isLink(root_)) throw FileSystemError(kRootIsLink, root_);
}

QString StorageRecoveryRepository::entryDirectory(const QString& id) const {
    // The check comes before the join, so an id such as "../x" throws and never becomes a path.
    if (!isSafeSegment(id)) throw FormatError(kInvalidId);
    return join(root_, id);
}

// Loads one entry from its manifest. Expiry is not looked at here; `listNow`, `getAvailable` and
// `restoreNow` each test it themselves.
RecoveryEntry StorageRecoveryRepository::read(const QString& id) const {
    checkRoot();
    const QString folder = entryDirectory(id);
    if (!isFolder(folder)) throw FileSystemError(kUnavailable, folder);
    const QString manifest = join(folder, kManifest);
    if (!isRegularFile(manifest)) throw FormatError(kManifestUnsafe);
    const QByteArray bytes = readAll(manifest);
    boost::system::error_code error;
    const boost::json::value value = stored_json::parse(std::string_view(utf8View(bytes)), error);
    if (error || !value.is_object()) throw FormatError(kUnknownFormat);
    RecoveryEntry entry = RecoveryEntry::fromJson(value);
    // The id inside the manifest must equal the folder's name. A folder copied under another name
    // is refused, and later steps can find the folder again from `entry.id`.
    if (entry.id != id) throw FormatError(kIdentityMismatch);
    return entry;
}

// Either returns a finished entry or throws with nothing under the new id. One source that cannot
// be copied fails the whole capture.
RecoveryEntry StorageRecoveryRepository::captureNow(const QString& kind, const QString& label,
                                                    const boost::json::object& payload,
                                                    const RecoveryFiles& files) const {
    checkRoot();
    makeFolders(root_);
    const QString id = newEntryId(now());
    // Staging lies directly in the root beside the finished entries, so the last step is a rename
    // within one folder and not another copy.
    const QString staging = join(root_, kStagingPrefix + id);
    makeFolders(staging);
    try {
        boost::json::object blobs;
        int index = 0;
        for (const auto& [key, source] : files) {
            if (!isRegularFile(source)) throw FileSystemError(kCannotBackUp, source);
            // Copies are named by position, "blob-0", "blob-1" and so on, so no source file name
            // or key has to be valid in a path. The key leads to the copy through the manifest.
            const QString name = QStringLiteral("blob-%1").arg(index++);
            const QString copy = join(staging, name);
            // The digest is taken from the bytes as they are copied: one read of each file.
            const QString digest = copyNew(source, copy, true);
            boost::json::object blob;
            blob["name"] = utf8(name);
            // Measured on the copy and not on the source, so the record describes the bytes that
            // were kept even if the source changes meanwhile.
            blob["size"] = fileSize(copy);
            blob["sha256"] = utf8(digest);
            blobs[utf8(key)] = std::move(blob);
        }
        RecoveryEntry entry;
        entry.id = id;
        entry.kind = kind;
        entry.label = label;
        // Read again after the copying, so the 30 days start when the copies are done. This time
        // can therefore be slightly later than the one inside the id.
        entry.createdAt = now();
        entry.blobs = std::move(blobs);
        // The manifest is checked and encoded before anything else is kept, so a payload
        // that could not be read back is refused here, and the entry holds what was written.
        entry.payload = payload;
        const std::string manifest = stored_json::encode(entry.toJson());
        entry.payload = stored_json::parse(manifest).as_object().at("payload").as_object();
        // The manifest must be written before the rename, because the rename is what makes the
        // entry visible to listings. In the other order a crash could leave an entry without a
        // manifest.
        writeFileSynced(join(staging, kManifest), QByteArray::fromStdString(manifest));
        renamePath(staging, join(root_, id));
        return entry;
    } catch (...) {
        // The inner try keeps a failed clean-up from replacing the first error, which is the one
        // rethrown below.
        try {
            if (existsAtAll(staging)) removeTree(staging);
        } catch (...) {
            // A stale staging folder is removed by a later listing once it is 30 days old.
        }
        throw;
    }
}

// Builds the list and deletes what has expired in one pass. Trouble with a single folder becomes a
// warning; failing to read the root itself throws.
StorageRecoveryRepository::Listing StorageRecoveryRepository::listNow() const {
    Listing listing;
    checkRoot();
    // A vault that has never captured anything has no folder yet, which counts as empty and not as
    // an error.
    if (!isFolder(root_)) return listing;
    // Taken once, so every folder in this pass is judged against the same moment.
    const UtcMicros current = now();
    std::error_code error;
    fs::directory_iterator it(toFsPath(root_), error);
    if (error)
        throw FileSystemError(QStringLiteral("Listing the recovery folder failed: %1.")
                                  .arg(QString::fromLocal8Bit(error.message().c_str())),
                              root_);
    // Names are collected before any work is done on them, because the loop below deletes folders
    // and changing a directory while iterating it gives no firm result.
    QStringList names;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        names << fromFsPath(it->path().filename());
    }
    // A failed step also ends the iteration. Without this test a listing broken off halfway would
    // pass for a complete one.
    if (error)
        throw FileSystemError(QStringLiteral("Listing the recovery folder failed: %1.")
                                  .arg(QString::fromLocal8Bit(error.message().c_str())),
                              root_);
    for (const QString& name : names) {
        const QString folder = join(root_, name);
        if (!isFolder(folder)) continue;
        if (name.startsWith(kStagingPrefix)) {
            try {
                // A staging folder may have no manifest yet, so its age comes from its
                // modification time. A young one is left alone, since it may belong to a capture
                // still running.
                if (current >= lastModified(folder) + RecoveryEntry::kLifetime) removeTree(folder);
            } catch (...) {
                listing.warnings << kStagingWarning;
            }
            continue;
        }
        // Folders whose names could not be ids are passed over without a warning, as they are not
        // entries.
        if (!isSafeSegment(name)) continue;
        RecoveryEntry entry;
        try {
            entry = read(name);
        } catch (...) {
            // One unreadable entry costs a warning and nothing else: its folder stays on disk and
            // the remaining entries are still listed.
            listing.warnings << kUnreadableWarning;
            continue;
        }
        // An expired entry is left out of the result even when its deletion fails. The folder is
        // then still there for the next listing to try again.
        if (entry.expiredAt(current)) {
            try {
                removeTree(folder);
            } catch (...) {
                listing.warnings << kLockedWarning;
            }
            continue;
        }
        listing.entries << std::move(entry);
    }
    // Newest first; entries with equal times come in no particular order.
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const RecoveryEntry& a, const RecoveryEntry& b) { return a.createdAt > b.createdAt; });
    return listing;
}

StorageRecoveryRepository::BlobRecord StorageRecoveryRepository::blobRecord(const RecoveryEntry& entry,
                                                                            const QString& blobKey) {
    BlobRecord record{entry.id, entry.expiresAt(), {}};
    // An unknown key leaves the blob null, which `restoreNow` reports as an item without file
    // bytes.
    if (const auto* blob = member(entry.blobs, utf8(blobKey))) record.blob = *blob;
    return record;
}

// Checks expiry, then the record, then the stored file, and creates folders at the target after
// that, so a restore refused by those checks leaves no new folders behind.
QString StorageRecoveryRepository::restoreNow(const BlobRecord& record, const QString& target) const {
    checkRoot();
    const QString& entryId = record.entryId;
    // Tested again here because the record may come from an entry read some time ago that has
    // expired since.
    if (now() >= record.expiresAt) throw FileSystemError(kExpired);
    const boost::json::value* blob = &record.blob;
    if (!blob->is_object()) throw FileSystemError(kNoBytes);
    const auto* name = member(blob->as_object(), "name");
    // The name comes from the manifest and is about to join a path, so one like "../x" is refused
    // first.
    if (!name || !name->is_string() || !isSafeSegment(jsonText(*name))) throw FormatError(kInvalidFile);
    const QString file = join(entryDirectory(entryId), jsonText(*name));
    const auto* size = member(blob->as_object(), "size");
    const auto* digest = member(blob->as_object(), "sha256");
    double recordedSize = -1;
    if (!size || !numberValue(*size, &recordedSize) || !digest || !digest->is_string())
        throw FileSystemError(kDamaged);
    const QString recordedDigest = jsonText(*digest);
    // The size is compared before any hashing, so a missing or cut-off copy is found without
    // reading it through.
    if (!isRegularFile(file) || static_cast<double>(fileSize(file)) != recordedSize)
        throw FileSystemError(kDamaged);
    if (existsAtAll(target)) {
        // A damaged blob is the first thing to tell, even when the target is taken.
        if (sha256File(file) != recordedDigest) throw FileSystemError(kDamaged);
        throw FileSystemError(kWouldOverwrite, target);
    }
    makeFolders(parentOf(target));
    QString written;
    try {
        written = copyNew(file, target, false);
    } catch (const FileSystemError&) {
        // A copy can fail because the target appeared after the check above. A folder at that path
        // is not reported as an overwrite; the original error goes on to the caller.
        if (existsAtAll(target) && !QFileInfo(target).isDir()) {
            // Someone else created the target meanwhile; it is theirs, not ours.
            throw FileSystemError(kWouldOverwrite, target);
        }
        throw;
    }
    // The digest of the bytes copied decides: a damaged blob leaves nothing behind.
    if (written != recordedDigest) {
        removeFile(target);
        throw FileSystemError(kDamaged);
    }
    // A relative target comes back as an absolute path.
    return QFileInfo(target).absoluteFilePath();
}

// Removing an id that has no folder succeeds quietly, so a repeated removal does no harm; a
// malformed id still throws.
void StorageRecoveryRepository::removeNow(const QString& id) const {
    checkRoot();
    const QString folder = entryDirectory(id);
    if (existsAtAll(folder)) removeTree(folder);
}

// Deletes the root folder as well as its contents; the next capture creates it again.
void StorageRecoveryRepository::clearNow() const {
    checkRoot();
    if (existsAtAll(root_)) removeTree(root_);
}

// The arguments are taken by value because the coroutine can outlive the call that started it.
// `self` keeps the repository alive for as long, and the local `turn` is released when the
// coroutine ends, by return or by exception. The operations below follow the same pattern.
QCoro::Task<RecoveryEntry> StorageRecoveryRepository::capture(QString kind, QString label,
                                                              boost::json::object payload,
                                                              RecoveryFiles files) {
    auto self = shared_from_this();
    auto entering = tail_.enter();
    StorageChain::Turn turn = co_await entering;
    auto work = offThread(
        [self, kind, label, payload, files] { return self->captureNow(kind, label, payload, files); });
    RecoveryEntry entry = co_await work;
    co_return entry;
}

QCoro::Task<QList<RecoveryEntry>> StorageRecoveryRepository::listAndPrune() {
    auto self = shared_from_this();
    auto entering = tail_.enter();
    StorageChain::Turn turn = co_await entering;
    // Cleared before the work starts, so a listing that throws does not leave the warnings of an
    // earlier one behind.
    warnings_.clear();
    auto work = offThread([self] { return self->listNow(); });
    Listing listing = co_await work;
    // The worker hands its warnings back inside the `Listing`, and the member is set here after
    // the await, so `listNow` can stay const.
    warnings_ = listing.warnings;
    co_return listing.entries;
}

QCoro::Task<RecoveryEntry> StorageRecoveryRepository::getAvailable(QString id) {
    auto self = shared_from_this();
    auto entering = tail_.enter();
    StorageChain::Turn turn = co_await entering;
    auto work = offThread([self, id] {
        RecoveryEntry entry = self->read(id);
        // An expired entry is refused but not deleted; deletion is left to `listAndPrune`.
        if (entry.expiredAt(self->now())) throw FileSystemError(kExpired);
        return entry;
    });
    RecoveryEntry entry = co_await work;
    co_return entry;
}

QCoro::Task<QString> StorageRecoveryRepository::restoreBlob(QString entryId, QString blobKey,
                                                            QString target) {
    auto self = shared_from_this();
    auto entering = tail_.enter();
    StorageChain::Turn turn = co_await entering;
    auto work = offThread([self, entryId, blobKey, target] {
        // Reading the manifest and copying the blob happen in one turn, so a removal queued on
        // this object cannot fall between them.
        return self->restoreNow(blobRecord(self->read(entryId), blobKey), target);
    });
    QString written = co_await work;
    co_return written;
}

// A plain function and not a coroutine: it copies the blob's record before it returns, so `entry`
// has to live only for the length of the call.
QCoro::Task<QString> StorageRecoveryRepository::restoreBlob(const RecoveryEntry& entry, QString blobKey,
                                                            QString target) {
    // Only the one blob's record is kept for the work, not a copy of the whole entry.
    return restoreBlobRecord(blobRecord(entry, blobKey), std::move(target));
}

// The manifest is not read again. If the entry was removed after the caller got it, the stored
// file is gone and `restoreNow` reports it as missing or damaged, not as an unavailable item.
QCoro::Task<QString> StorageRecoveryRepository::restoreBlobRecord(BlobRecord record, QString target) {
    auto self = shared_from_this();
    auto entering = tail_.enter();
    StorageChain::Turn turn = co_await entering;
    auto work =
        offThread([self, record = std::move(record), target] { return self->restoreNow(record, target); });
    QString written = co_await work;
    co_return written;
}

QCoro::Task<void> StorageRecoveryRepository::remove(QString id) {
    auto self = shared_from_this();
    auto entering = tail_.enter();
    StorageChain::Turn turn = co_await entering;
    auto work = offThread([self, id] { self->removeNow(id); });
    co_await work;
}

QCoro::Task<void> StorageRecoveryRepository::clear() {
    auto self = shared_from_this();
    auto entering = tail_.enter();
    StorageChain::Turn turn = co_await entering;
    auto work = offThread([self] { self->clearNow(); });
    co_await work;
}

// Reducing the key first makes spellings meet: "Access-Token" becomes "accesstoken" and "api_key"
// becomes "apikey". "passwordHint" matches because "password" may stand anywhere, while
// "tokenCount" does not end in "token" and is kept. "salt" must be the whole key, so "basalt" is
// kept.
bool isExportSecretKey(const QString& key) {
    QString reduced;
    for (const QChar c : key.toLower()) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) reduced += c;
    }
    return reduced.contains(QStringLiteral("password")) || reduced.endsWith(QStringLiteral("token")) ||
           reduced.endsWith(QStringLiteral("secret")) || reduced == QStringLiteral("salt") ||
           reduced == QStringLiteral("authorization") || reduced == QStringLiteral("apikey");
}

namespace {

QString formDecode(QString text) {
    // Plus signs turn into blanks before the percent escapes are decoded, so an escaped plus
    // survives: "a+b%2Bc" becomes "a b+c".
    text.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
}

QString formEncode(const QString& text) {
    // Blanks are exempted here so the next line can write them as "+". A real plus has become
    // "%2B" by then, so the two cannot be confused: "a b+c" gives "a+b%2Bc".
    QByteArray encoded = text.toUtf8().toPercentEncoding(" *", "~");
    encoded.replace(' ', '+');
    return QString::fromLatin1(encoded);
}

// Rebuilds the query of a whole http(s) link without its secret-like parameters; other
// texts come back unchanged.
QString redactLink(const QString& text) {
    const qsizetype query = text.indexOf(QLatin1Char('?'));
    if (query < 0) return text;
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    // A "?" behind the "#" belongs to the fragment, so such a link has no query to rebuild.
    if (hash >= 0 && hash < query) return text;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) return text;
    const QString scheme = url.scheme().toLower();
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) return text;
    const qsizetype queryEnd = hash >= 0 ? hash : text.size();
    const QString rawQuery = text.mid(query + 1, queryEnd - query - 1);
    QStringList kept;
    for (const QString& pair : rawQuery.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        // The name is decoded before it is tested, so "%74oken" is recognised as "token".
        const QString name = formDecode(equals < 0 ? pair : pair.left(equals));
        const QString value = equals < 0 ? QString() : formDecode(pair.mid(equals + 1));
        if (isExportSecretKey(name)) continue;
        // Kept parameters are encoded afresh, so their spelling may change though their meaning
        // does not: "q=a%20b" comes out as "q=a+b", and "x=" as "x".
        kept << (value.isEmpty() ? formEncode(name)
                                 : formEncode(name) + QLatin1Char('=') + formEncode(value));
    }
    // The "?" stays even when no parameter is left: a link ending in "?token=x#top" then ends in
    // "?#top". The fragment is copied as it is and left to the next filter.
    return text.left(query + 1) + kept.join(QLatin1Char('&')) + text.mid(queryEnd);
}

// Drops every secret-like "name=value" parameter that follows a "?", "&", "#" or ";"
// anywhere in a text, so a link the strict parser rejects (a blank, braces, a bad escape,
// a link inside a sentence) keeps no token either. The value runs to the next separator,
// blank, quote or closing bracket.
QString redactParametersInText(const QString& text) {
    static const QRegularExpression parameter(
        QStringLiteral(R"(([?&#;])([^=?&#;\s"'<>()\[\]`]+)=([^&#;\s"'<>)\]`]*))"));
    if (!text.contains(QLatin1Char('='))) return text;
    QString out;
    // Everything in `text` before this position has been either copied to `out` or dropped.
    qsizetype copied = 0;
    // Turns true at the first dropped parameter and stays so; it decides at the end whether the
    // text changed at all.
    bool dropSeparator = false;
    auto matches = parameter.globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        if (!isExportSecretKey(formDecode(match.captured(2)))) continue;
        const QChar separator = match.captured(1).at(0);
        // A parameter right after a dropped one has lost its separator already.
        const bool opensList = separator == u'?' || separator == u'#' || match.capturedStart(1) < copied;
        // In "?a=1&token=x&b=2" the cut starts at the "&" before "token", leaving "?a=1&b=2". In
        // "?token=x&secret=y&page=2" the first cut takes "token=x&"; the next match begins at that
        // consumed "&", so it cuts from its name and takes its own "&" too, leaving "?page=2". The
        // maximum keeps the cut from starting in text already handled.
        const qsizetype from = std::max(copied, match.capturedStart(opensList ? 2 : 1));
        qsizetype to = match.capturedEnd(3);
        // "?token=x&page=2" keeps "?page=2": the "&" after a dropped first parameter goes too.
        if (opensList && to < text.size() && (text[to] == u'&' || text[to] == u';')) ++to;
        out += text.mid(copied, from - copied);
        copied = to;
        dropSeparator = true;
    }
    if (!dropSeparator) return text;
    out += text.mid(copied);
    return out;
}

// What stands in the export where an invitation code was. A code is a credential: it carries
// the token that lets whoever holds it into a team or a private contact channel.
const QString kMaskedInvitationCode = QStringLiteral("[invitation code removed]");

// Whether the base64 text after an invitation prefix could let someone in: it reads as the
// start of a JSON object that is not a whole object free of secret-like values (a reusable
// team code names its team and nothing more). A code cut short or run into the next word
// still carries most of its token, so it counts; text that does not decode to an object at
// all ("QD1-report") is not a code.
bool invitationMayHoldSecret(QString encoded) {
    // Turns the URL-friendly base64 letters into the standard ones, so both spellings decode
    // alike.
    encoded.replace(u'-', u'+').replace(u'_', u'/');
    for (const QChar c : encoded)
        if (c.unicode() > 0x7f) return true;
    const QByteArray bytes = QByteArray::fromBase64(encoded.toLatin1());
    if (!bytes.trimmed().startsWith('{')) return false;
    boost::system::error_code error;
    const boost::json::value parsed =
        boost::json::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())), error);
    // A text that starts like an object but does not parse is what a shortened code looks like, so
    // it counts as holding a secret.
    if (error || !parsed.is_object()) return true;
    // Uses the export's own rule as the test: if redacting the decoded object would change
    // anything, it holds a secret. This calls back into the function that led here, so a code
    // nested in another code is found too.
    return redactVimraExportSecrets(parsed) != parsed;
}

// Masks every team invitation ("QD1-"), reusable team code ("QDT1-") and contact invitation
// ("QDC1-", bare or as the "contact=" value of a link) that holds a secret, wherever it
// stands in a text. Prefixes are read in any letter case, as the readers of the codes do.
QString maskInvitationCodes(const QString& text) {
    // A cheap way out for most texts: each code prefix starts with "qd", and the link form needs
    // "contact=".
    if (!text.contains(u"qd", Qt::CaseInsensitive) && !text.contains(u"contact=", Qt::CaseInsensitive))
        return text;
    static const QRegularExpression inLink(QStringLiteral(R"([#?]contact=([^&\s"'<>()\[\]`]+))"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression code(QStringLiteral(R"((?:QDT1|QDC1|QD1)-([A-Za-z0-9+/_-]*=*))"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression contactPrefix(QStringLiteral("^QDC1-"),
                                                  QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    // From the end, so the places of earlier matches stay where they were found.
    const auto replaceAll = [&out](const QRegularExpression& pattern, auto encodedOf, bool wholeMatch) {
        QList<QRegularExpressionMatch> found;
        for (auto it = pattern.globalMatch(out); it.hasNext();) found.append(it.next());
        // The replacement differs in length from what it replaces, so working forwards would shift
        // the places of the matches still to come.
        for (auto m = found.crbegin(); m != found.crend(); ++m) {
            if (!invitationMayHoldSecret(encodedOf(m->captured(1)))) continue;
            // Group 0 takes the prefix away with the code; group 1 replaces just the value, so
            // "#contact=" stays readable in front of the mask.
            const int group = wholeMatch ? 0 : 1;
            out.replace(m->capturedStart(group), m->capturedLength(group), kMaskedInvitationCode);
        }
    };
    // Links go first because their value may be percent-encoded. The bare pattern stops at a "%",
    // so run first it would see only part of such a code and leave the rest standing. The mask
    // contains no prefix, so the second pass does not touch it.
    replaceAll(
        inLink,
        [](const QString& value) { return QUrl::fromPercentEncoding(value.toUtf8()).remove(contactPrefix); },
        false);
    replaceAll(
        code, [](const QString& encoded) { return encoded; }, true);
    return out;
}

}  // namespace

// Builds a new value and leaves the input as it was. Calling it on its own result is how
// `invitationMayHoldSecret` is not meant to be read: that function compares one redacted copy with
// its source.
boost::json::value redactVimraExportSecrets(const boost::json::value& value) {
    switch (value.kind()) {
        case boost::json::kind::object: {
            boost::json::object out;
            for (const auto& [key, member] : value.as_object()) {
                // The whole member goes, whatever its value is, including nested objects and
                // arrays.
                if (isExportSecretKey(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()))))
                    continue;
                out[key] = redactVimraExportSecrets(member);
            }
            return out;
        }
        case boost::json::kind::array: {
            boost::json::array out;
            for (const auto& element : value.as_array()) out.push_back(redactVimraExportSecrets(element));
            return out;
        }
        case boost::json::kind::string: {
            const QString text = jsonText(value);
            // The strict link filter runs first, while the text is still an intact link. The text
            // filter then catches what it leaves, such as parameters in a fragment or a link
            // inside a sentence, and codes are masked last.
            const QString redacted = maskInvitationCodes(redactParametersInText(redactLink(text)));
            if (redacted == text) return value;
            return boost::json::string(redacted.toStdString());
        }
        // Numbers, booleans and null carry no text to filter and are copied as they are.
        default:
            return value;
    }
}

QCoro::Task<std::optional<QString>> pruneRecoveryVaults(QString recoveryFolder,
                                                        std::shared_ptr<StorageRecoveryRepository> current) {
    // The shape `accountKey` produces. Folders with other names are never opened or pruned.
    static const QRegularExpression accountFolder(QStringLiteral("^[a-f0-9]{24}$"));
    QStringList warnings;
    // Everything that may throw sits inside this try. A failure in one vault ends the loop, and
    // the fixed sentence replaces any warnings gathered so far.
    try {
        QStringList folders;
        if (isFolder(recoveryFolder)) {
            auto listing = offThread([recoveryFolder] {
                QStringList names;
                std::error_code error;
                fs::directory_iterator it(toFsPath(recoveryFolder), error);
                for (const fs::directory_iterator end; !error && it != end; it.increment(error))
                    names << fromFsPath(it->path().filename());
                // The loop above also stops on an error, so this test tells a broken listing from
                // a finished one.
                if (error)
                    throw FileSystemError(QStringLiteral("Listing the recovery folder failed."),
                                          recoveryFolder);
                QStringList accounts;
                for (const QString& name : names) {
                    if (accountFolder.match(name).hasMatch() && isFolder(join(recoveryFolder, name)))
                        accounts << join(recoveryFolder, name);
                }
                return accounts;
            });
            folders = co_await listing;
        }
        const QString currentKey = current ? storagePathKey(current->root()) : QString();
        for (const QString& folder : folders) {
            // Reusing `current` makes the pruning wait its turn behind that object's other
            // operations; a second object on the same folder would have its own chain and could
            // delete while a restore is copying. The others are made as shared pointers because
            // `listAndPrune` calls `shared_from_this`.
            auto vault = current && storagePathKey(folder) == currentKey
                             ? current
                             : std::make_shared<StorageRecoveryRepository>(folder);
            auto pruning = vault->listAndPrune();
            // Each vault is finished before the next starts, and its warnings are read after the
            // await because the listing sets them just before it ends.
            co_await pruning;
            warnings << vault->warnings();
        }
    } catch (...) {
        co_return QStringLiteral(
            "Recovery cleanup could not finish. Brelt will retry. Expired items cannot be restored.");
    }
    // Several vaults can report the same fixed sentence, and the notice should show it once.
    warnings.removeDuplicates();
    if (warnings.isEmpty()) co_return std::nullopt;
    co_return warnings.join(QLatin1Char(' '));
}
