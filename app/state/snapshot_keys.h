#pragma once

// The workspace snapshot's keys: one ordered table says in which order the keys are written
// and in which order start-up reads them; the groups of the state say how each is written
// and read. A key read later than a failing one keeps its value (the fresh workspace then
// replaces part of what was read), so the read order is part of the format as much as the
// write order.

#include "records/json_read.h"
#include "records/stored_json.h"
#include "state/snapshot_read.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QList>
#include <QString>

#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One row of the table: a key, and its place in the order start-up reads the keys (0 for a
// key read only together with another one).
struct SnapshotKeyRow {
    std::string_view key;
    int readRank;
};

// The snapshot's keys in the order they are written.
std::span<const SnapshotKeyRow> snapshotKeyTable();

// From how many jobs the start makes the record texts for the first write ahead of it (tests
// lower it).
qsizetype& writeTextsPreparedFrom();

// The encoded texts of the records of one slice, deflated together. The texts are kept from
// one write to the next so that only changed records are encoded again; records of a list
// share most of their text (their keys, their empty fields), so kept packed they take a small
// part of the workspace's size instead of a second copy of it.
class PackedRecordTexts {
public:
    explicit PackedRecordTexts(const std::string& plain);
    std::size_t plainSize() const { return plainSize_; }
    std::size_t packedSize() const { return std::size_t(packed_.size()); }
    // The texts as they were given; any thread.
    std::string unpack() const;

private:
    QByteArray packed_;
    std::size_t plainSize_ = 0;
    bool deflated_ = false;
};

// The encoded text of one record: a part of a pack. Two texts that are the same part of the
// same pack are the same text without a look at either.
class RecordText {
public:
    RecordText() = default;
    RecordText(std::shared_ptr<const PackedRecordTexts> pack, std::size_t at, std::size_t size)
        : pack_(std::move(pack)), at_(at), size_(size) {}
    explicit operator bool() const { return bool(pack_); }
    std::size_t size() const { return size_; }
    bool sameAs(const RecordText& other) const {
        return pack_ == other.pack_ && at_ == other.at_ && size_ == other.size_;
    }
    const PackedRecordTexts* pack() const { return pack_.get(); }

private:
    friend class RecordTextReader;
    std::shared_ptr<const PackedRecordTexts> pack_;
    std::size_t at_ = 0;
    std::size_t size_ = 0;
};

// Reads record texts in turn, unpacking each pack once while consecutive texts come from it.
class RecordTextReader {
public:
    std::string_view text(const RecordText& record);

private:
    const PackedRecordTexts* unpacked_ = nullptr;
    std::string plain_;
};

// Whether two record texts hold the same characters.
bool sameRecordText(const RecordText& a, const RecordText& b);

// The encoded texts of one record list as last written, with the records they came from, so
// the next write re-encodes only the records that changed.
class RecordTextCache {
public:
    virtual ~RecordTextCache() = default;
    std::vector<RecordText> texts;  // shared with the writes that reuse them, never copied
    // Lets go of the records when the next write can tell the changed ones without them.
    virtual void dropRecords() {}
};

// The record-by-record edits of a list since the last capture, kept by a group that changes
// its list in place. A write that knows which records changed need not keep the records it
// wrote to compare them, and a list that nothing else holds is changed without a copy.
class RecordListEdits {
public:
    struct Since {
        quint64 base = 0;   // the capture these edits follow (0: none)
        quint64 at = 0;     // this capture
        bool all = true;    // the list was replaced as a whole, or nothing is known
        QSet<QString> ids;  // otherwise the ids of the records changed, added or removed
    };
    void changed(const QString& id) {
        ++changes_;
        if (!all_) ids_.insert(id);
    }
    void replacedAll() {
        ++changes_;
        all_ = true;
        ids_.clear();
    }
    // Raised by every change of the list, so a reader can tell whether what it made from the
    // list is still current without comparing it.
    quint64 changes() const { return changes_; }
    // At each capture (UI thread): what changed since the previous one.
    Since take() {
        Since since{captures_, captures_ + 1, all_, std::move(ids_)};
        ++captures_;
        all_ = false;
        ids_.clear();
        return since;
    }

private:
    quint64 captures_ = 0;
    quint64 changes_ = 0;
    bool all_ = true;
    QSet<QString> ids_;
};

template <class T>
class TypedRecordTextCache : public RecordTextCache {
public:
    QList<T> records;  // empty once dropped
    bool recordsKept = true;
    // For a list with edits: the ids written, in order, and the capture they came from.
    QList<QString> ids;
    quint64 capturedAt = 0;

    void dropRecords() override {
        if (!capturedAt) return;
        records = {};
        recordsKept = false;
    }
    // Where each id was last seen; built by the first write that needs it (one whose records
    // moved), by whichever worker thread gets there first.
    const QHash<QString, qsizetype>& byId() const {
        std::call_once(byIdBuilt_, [this] {
            const qsizetype count = recordsKept ? records.size() : ids.size();
            byId_.reserve(count);
            for (qsizetype i = 0; i < count; ++i) {
                const QString& id = recordsKept ? records[i].id : ids[i];
                if (byId_.contains(id)) duplicateIds_ = true;
                byId_.insert(id, i);
            }
        });
        return byId_;
    }
    // Two records shared an id: an id then no longer tells which text is whose.
    bool hasDuplicateIds() const {
        byId();
        return duplicateIds_;
    }

private:
    mutable std::once_flag byIdBuilt_;
    mutable QHash<QString, qsizetype> byId_;
    mutable bool duplicateIds_ = false;
};

// Records that can say whether they are unchanged; only these reuse a stored text.
template <class T>
concept CacheableRecord = requires(const T& a, const T& b) {
    { a == b } -> std::convertible_to<bool>;
    { a.id } -> std::convertible_to<QString>;
};

// The value a group gives for one key. A record list is encoded in slices on the worker
// threads when the snapshot is written as text. Everything a value holds is its own (record
// lists are implicitly shared copies), so it may be encoded on another thread.
class SnapshotValue {
public:
    SnapshotValue(boost::json::value value) : value_(std::move(value)) {}  // NOLINT: implicit by design
    template <class T>
    static SnapshotValue records(QList<T> list, qsizetype slice, RecordListEdits* edits = nullptr) {
        SnapshotValue v{boost::json::value()};
        v.count_ = list.size();
        v.slice_ = slice;
        v.recordText_ = [list](qsizetype i) { return stored_json::encode(list[i].toJson(), 2); };
        v.asValue_ = [list] { return boost::json::value(json_write::recordList(list)); };
        if constexpr (CacheableRecord<T>) {
            // Filled in by the capture only, so a value read for any other purpose leaves the
            // edits to the next write.
            std::shared_ptr<RecordListEdits::Since> since;
            if (edits) {
                since = std::make_shared<RecordListEdits::Since>();
                v.takeEdits_ = [since, edits] { *since = edits->take(); };
            }
            // Runs in slices on the worker threads: a record still at its place is compared
            // there (or, when the edits since the last write are known, taken unless its id
            // changed), one that moved is looked up by id.
            v.reuse_ = [list, since](const RecordTextCache* previous, qsizetype begin, qsizetype end,
                                     RecordText* out) {
                const auto* typed = dynamic_cast<const TypedRecordTextCache<T>*>(previous);
                if (!typed) return;
                const QList<T>& before = typed->records;
                if (typed->recordsKept && before.constData() == list.constData() &&
                    before.size() == list.size()) {
                    std::copy(typed->texts.begin() + begin, typed->texts.begin() + end, out);
                    return;
                }
                const bool editsKnown = since && !since->all && since->base != 0 &&
                                        typed->capturedAt == since->base && !typed->hasDuplicateIds();
                if (!editsKnown && !typed->recordsKept) return;
                const qsizetype kept = typed->recordsKept ? before.size() : typed->ids.size();
                for (qsizetype i = begin; i < end; ++i) {
                    const QString& id = list[i].id;
                    if (editsKnown && since->ids.contains(id)) continue;
                    qsizetype at = i;
                    if (i >= kept || (typed->recordsKept ? before[i].id : typed->ids[i]) != id) {
                        const auto found = typed->byId().constFind(id);
                        if (found == typed->byId().cend()) continue;
                        at = *found;
                    }
                    if (editsKnown || before[at] == list[i]) out[i - begin] = typed->texts[std::size_t(at)];
                }
            };
            v.keep_ = [list, since](std::vector<RecordText> texts) -> std::shared_ptr<RecordTextCache> {
                auto cache = std::make_shared<TypedRecordTextCache<T>>();
                cache->records = list;
                cache->texts = std::move(texts);
                if (since && since->at) {
                    cache->capturedAt = since->at;
                    cache->ids.reserve(list.size());
                    for (const T& record : list) cache->ids.append(record.id);
                }
                return cache;
            };
        }
        return v;
    }

    bool isRecordList() const { return bool(recordText_); }
    boost::json::value toValue() const { return isRecordList() ? asValue_() : value_; }

private:
    friend class SnapshotKeys;
    boost::json::value value_;
    qsizetype count_ = 0;
    qsizetype slice_ = 1;
    std::function<std::string(qsizetype)> recordText_;
    std::function<boost::json::value()> asValue_;
    // For each record in [begin, end), the text it had at the last write when it has not
    // changed since (written at out[i - begin]; left empty otherwise).
    std::function<void(const RecordTextCache*, qsizetype, qsizetype, RecordText*)> reuse_;
    std::function<std::shared_ptr<RecordTextCache>(std::vector<RecordText>)> keep_;
    std::function<void()> takeEdits_;
};

// The record texts kept from the last encode, per key; one encode at a time uses them.
struct RecordTextCaches {
    std::mutex lock;
    std::map<std::string_view, std::shared_ptr<RecordTextCache>> byKey;
};

// Every key's value as the workspace stands at one moment; taken on the UI thread (cheap:
// record lists are shared, not copied) and encoded on any thread, even after the state is
// gone.
struct SnapshotCapture {
    std::vector<SnapshotValue> values;
    std::shared_ptr<RecordTextCaches> caches;
};

// The keys whose readers only turn a part of the parsed snapshot into values, read on the
// thread that parsed it; each result is handed to its group later, on the UI thread, in the
// table's read order (`SnapshotKeys::apply`). A key that fails keeps its error for that turn.
struct DecodedSnapshotKeys {
    struct Key {
        std::string_view key;
        std::function<void()> apply;
        std::exception_ptr failure;
    };
    std::vector<Key> keys;
};

// The compact JSON text of a capture in consecutive pieces: the keys and plain values, and
// the texts of the records (shared with the texts kept for the next write, not copied).
struct SnapshotPieces {
    std::vector<std::string> heads;                // per key: its name and plain value
    std::vector<std::vector<RecordText>> records;  // per key: the record texts of a list
    std::vector<bool> isList;
    std::size_t size = 0;  // of the whole text
    void forEach(const std::function<void(std::string_view)>& piece) const;
};

// What the last write that went through stored, so a write of the very same workspace
// (the refresh that found nothing new, a save that changed nothing) is not written again.
struct WrittenWorkspace {
    std::string profileText;
    std::shared_ptr<const SnapshotPieces> pieces;
    QString filePath;
    qint64 generation = 0;
    // The file as this write left it (size and time of change), so a file changed or
    // removed by anyone else since is written again.
    qint64 fileSize = -1;
    qint64 fileChanged = 0;
    bool sameAs(const WrittenWorkspace& other) const;
};

class SnapshotDecoders {
public:
    using Apply = std::function<void()>;
    using Streamed = std::map<std::string, std::unique_ptr<StreamedRecordList>, std::less<>>;
    // A reader of `key` entry by entry, when the key is a record list.
    std::unique_ptr<StreamedRecordList> streamFor(std::string_view key) const;
    // As `decode`, with the lists that were read entry by entry taken from `streamed`.
    DecodedSnapshotKeys decode(boost::json::object& snapshot, Streamed& streamed) const;
    // With `release`, the decoder may free what it has read of `snapshot` (which is then an
    // object its caller may change).
    using Decode = std::function<Apply(const boost::json::object& snapshot, bool release)>;

    // Any thread; touches nothing of the state the decoders came from. Every decoded key is
    // removed from `snapshot` as soon as it has been read, so the parsed text it held is freed
    // before the next key is read.
    DecodedSnapshotKeys decode(boost::json::object& snapshot) const;

private:
    friend class SnapshotKeys;
    std::vector<std::pair<std::string_view, Decode>> decoders_;  // in read order
    std::map<std::string_view, std::function<std::unique_ptr<StreamedRecordList>()>> streams_;
};

class SnapshotKeys {
public:
    using Write = std::function<SnapshotValue()>;
    using Read = std::function<void(const boost::json::object& snapshot)>;
    using Decode = SnapshotDecoders::Decode;

    // Registers the group's writer and reader of `key`, which must be a row of the table.
    // `read` may be empty for a key that another key's reader reads.
    void add(std::string_view key, Write write, Read read = {});
    // A record list held in `field` of the group: written in slices of `slice` records, and
    // read (in slices, on the worker threads) away from the UI thread at start-up. A group
    // that changes the list in place notes each change in `edits`.
    template <class T>
    void addRecordList(std::string_view key, QList<T>& field, qsizetype slice,
                       RecordListEdits* edits = nullptr) {
        QList<T>* target = &field;
        addDecoded(
            key, [target, slice, edits] { return SnapshotValue::records(*target, slice, edits); },
            [target, key, slice, edits](const boost::json::object& s,
                                        bool release) -> SnapshotDecoders::Apply {
                auto list = std::make_shared<QList<T>>(
                    snapshot_read::recordListInParallel<T>(s, key, slice, release));
                return [target, list, edits] {
                    *target = std::move(*list);
                    if (edits) edits->replacedAll();
                };
            });
        addStreamed(key, [target, key, slice, edits]() -> std::unique_ptr<StreamedRecordList> {
            return std::make_unique<snapshot_read::RecordListReader<T>>(
                key, slice, [target, edits](QList<T>&& records) -> std::function<void()> {
                    auto list = std::make_shared<QList<T>>(std::move(records));
                    return [target, list, edits] {
                        *target = std::move(*list);
                        if (edits) edits->replacedAll();
                    };
                });
        });
    }
    // Lets the kept texts of `key` forget their records when the edits since tell the changed
    // ones apart, so the list's only holder is its group; false while a write is encoding.
    bool releaseKeptRecords(std::string_view key);
    // A key whose reader is a decoder as above (read on any thread, handed over on the UI
    // thread).
    void addDecoded(std::string_view key, Write write, Decode decode);
    void addStreamed(std::string_view key, std::function<std::unique_ptr<StreamedRecordList>()> stream);

    // Every row of the table has a writer (a programming error otherwise).
    bool complete() const;

    // The snapshot as an object, in table order.
    boost::json::object object() const;
    // The compact JSON text of `object()`, with record lists encoded in parallel.
    std::string text() const { return encode(capture()); }
    // The values of every key, in table order (UI thread).
    SnapshotCapture capture() const;
    // The compact JSON text of a capture (any thread), after `headroom` zero bytes left for
    // the caller. Records unchanged since the last encode reuse their text, so the bytes equal
    // a full encode's.
    static std::string encode(const SnapshotCapture& capture, std::size_t headroom = 0);
    // The same text in pieces, never joined.
    static SnapshotPieces encodePieces(const SnapshotCapture& capture);
    // How many record texts the encodes of this process have made afresh (not reused).
    static std::uint64_t recordsEncodedSoFar();
    // Reads every key in the table's read order; the first failure propagates and leaves the
    // keys read before it as read.
    void read(const boost::json::object& snapshot) const;
    // Reads only the keys present in `snapshot`, in the read order (tests seed the state so).
    void readPresent(const boost::json::object& snapshot) const;

    // `read` in two steps: the decoders, to run on any thread over the whole snapshot, and
    // then, on the UI thread, every key in the read order: the decoded ones handed over, the
    // others read from `rest` (the snapshot without the decoded keys). The first failure
    // propagates as in `read`.
    SnapshotDecoders decoders() const;
    void apply(DecodedSnapshotKeys decoded, const boost::json::object& rest) const;

private:
    struct Entry {
        Write write;
        Read read;
        Decode decode;
    };
    std::vector<const SnapshotKeyRow*> readOrder() const;
    const Entry* find(std::string_view key) const;
    void readRows(const boost::json::object& snapshot, bool presentOnly) const;
    std::vector<std::pair<std::string_view, Entry>> entries_;
    std::map<std::string_view, std::function<std::unique_ptr<StreamedRecordList>()>> streams_;
    std::shared_ptr<RecordTextCaches> caches_ = std::make_shared<RecordTextCaches>();
};
