#pragma once

// The workspace snapshot's keys: one ordered table says in which order the keys are written
// and in which order start-up reads them; the groups of the state say how each is written
// and read. A key read later than a failing one keeps its value (the fresh workspace then
// replaces part of what was read), so the read order is part of the format as much as the
// write order.

#include "records/json_read.h"
#include "records/stored_json.h"

#include <QList>
#include <QString>

#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include <functional>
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

// The value a group gives for one key. A record list is encoded in slices on the worker
// threads when the snapshot is written as text.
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
    std::string text() const;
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
};
