#pragma once

// The workspace snapshot's keys: one ordered table says in which order the keys are written
// and in which order start-up reads them; the groups of the state say how each is written
// and read. A key read later than a failing one keeps its value (the fresh workspace then
// replaces part of what was read), so the read order is part of the format as much as the
// write order.

#include "records/json_read.h"
#include "records/stored_json.h"

#include <QHash>
#include <QList>
#include <QString>

#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include <concepts>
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

// The encoded texts of one record list as last written, with the records they came from, so
// the next write re-encodes only the records that changed.
using RecordText = std::shared_ptr<const std::string>;
class RecordTextCache {
public:
    virtual ~RecordTextCache() = default;
    std::vector<RecordText> texts;  // shared with the writes that reuse them, never copied
};

template <class T>
class TypedRecordTextCache : public RecordTextCache {
public:
    QList<T> records;
    QHash<QString, qsizetype> byId;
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
    static SnapshotValue records(QList<T> list, qsizetype slice) {
        SnapshotValue v{boost::json::value()};
        v.count_ = list.size();
        v.slice_ = slice;
        v.recordText_ = [list](qsizetype i) { return stored_json::encode(list[i].toJson(), 2); };
        v.asValue_ = [list] { return boost::json::value(json_write::recordList(list)); };
        if constexpr (CacheableRecord<T>) {
            v.reuse_ = [list](const RecordTextCache* previous) {
                std::vector<RecordText> reused(static_cast<std::size_t>(list.size()));
                const auto* typed = dynamic_cast<const TypedRecordTextCache<T>*>(previous);
                if (!typed) return reused;
                const bool same =
                    typed->records.constData() == list.constData() && typed->records.size() == list.size();
                for (qsizetype i = 0; i < list.size(); ++i) {
                    if (same) {
                        reused[std::size_t(i)] = typed->texts[std::size_t(i)];
                        continue;
                    }
                    const auto found = typed->byId.constFind(list[i].id);
                    if (found == typed->byId.cend()) continue;
                    if (typed->records[*found] == list[i])
                        reused[std::size_t(i)] = typed->texts[std::size_t(*found)];
                }
                return reused;
            };
            v.keep_ = [list](std::vector<RecordText> texts) -> std::shared_ptr<RecordTextCache> {
                auto cache = std::make_shared<TypedRecordTextCache<T>>();
                cache->records = list;
                cache->texts = std::move(texts);
                cache->byId.reserve(list.size());
                for (qsizetype i = 0; i < list.size(); ++i) cache->byId.insert(list[i].id, i);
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
    // For each record, the text it had at the last write when it has not changed since.
    std::function<std::vector<RecordText>(const RecordTextCache*)> reuse_;
    std::function<std::shared_ptr<RecordTextCache>(std::vector<RecordText>)> keep_;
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

class SnapshotKeys {
public:
    using Write = std::function<SnapshotValue()>;
    using Read = std::function<void(const boost::json::object& snapshot)>;

    // Registers the group's writer and reader of `key`, which must be a row of the table.
    // `read` may be empty for a key that another key's reader reads.
    void add(std::string_view key, Write write, Read read = {});

    // Every row of the table has a writer (a programming error otherwise).
    bool complete() const;

    // The snapshot as an object, in table order.
    boost::json::object object() const;
    // The compact JSON text of `object()`, with record lists encoded in parallel.
    std::string text() const { return encode(capture()); }
    // The values of every key, in table order (UI thread).
    SnapshotCapture capture() const;
    // The compact JSON text of a capture (any thread). Records unchanged since the last
    // encode reuse their text, so the bytes equal a full encode's.
    static std::string encode(const SnapshotCapture& capture);
    // Reads every key in the table's read order; the first failure propagates and leaves the
    // keys read before it as read.
    void read(const boost::json::object& snapshot) const;
    // Reads only the keys present in `snapshot`, in the read order (tests seed the state so).
    void readPresent(const boost::json::object& snapshot) const;

private:
    struct Entry {
        Write write;
        Read read;
    };
    const Entry* find(std::string_view key) const;
    void readRows(const boost::json::object& snapshot, bool presentOnly) const;
    std::vector<std::pair<std::string_view, Entry>> entries_;
    std::shared_ptr<RecordTextCaches> caches_ = std::make_shared<RecordTextCaches>();
};
