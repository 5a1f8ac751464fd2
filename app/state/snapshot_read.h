#pragma once

// The reading rules of the workspace snapshot, shared by the groups that read its keys. A
// rule that fails throws the FormatError of json_read, which makes start-up fall back to a
// fresh workspace.

#include "records/json_read.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <exception>
#include <functional>
#include <vector>
#include <optional>
#include <string_view>

// A record list read entry by entry while the snapshot is parsed, so its parsed text is never
// held whole: the entries are turned into records in batches on the worker threads.
class StreamedRecordList {
public:
    virtual ~StreamedRecordList() = default;
    virtual void add(boost::json::value&& entry) = 0;
    // Hands the records to their group, or throws the first failure of the list.
    virtual std::function<void()> finish() = 0;
};

namespace snapshot_read {

// The object entries of a list, each copied; anything else gives an empty list.
QList<boost::json::object> objectEntriesLenient(const boost::json::object& s, std::string_view key);
// Every entry must be an object.
QList<boost::json::object> objectEntriesStrict(const boost::json::object& s, std::string_view key);
// The text entries of a list, others dropped; anything but a list gives an empty list.
QStringList textEntriesLenient(const boost::json::object& s, std::string_view key);
// Every entry must be a text; none when the key is absent.
std::optional<QStringList> textEntriesStrict(const boost::json::object& s, std::string_view key);
QStringList withoutDuplicates(const QStringList& list);

// None when absent or null; a value of another kind fails.
std::optional<QString> text(const boost::json::object& s, std::string_view key);
std::optional<bool> boolean(const boost::json::object& s, std::string_view key);
std::optional<double> number(const boost::json::object& s, std::string_view key);
std::optional<qint64> integer(const boost::json::object& s, std::string_view key);
// An empty object when absent; anything but an object fails.
const boost::json::object& objectOrEmpty(const boost::json::object& s, std::string_view key);
bool isNumberOne(const boost::json::value* v);

// A record list read as json_read::recordList reads it (absent or null: empty; anything but a
// list of readable maps fails), with the records read in slices on the worker threads. With
// `release`, each entry of a long list is freed (set to null) as soon as it has been read, so
// the parsed text and the records are not held in full at once; `s` must then be an object
// the caller may change.
template <class T>
QList<T> recordListInParallel(const boost::json::object& s, std::string_view key, qsizetype slice,
                              bool release = false);

// The newest `count` entries of a list kept in the order they were added (newest last).
template <class T>
QList<T> newest(const QList<T>& list, qsizetype count) {
    return list.size() > count ? list.mid(list.size() - count) : list;
}

// Runs `read(i)` for every index below `count` in slices on the worker threads; the first
// failure is rethrown once all have finished.
void forSlicesInParallel(qsizetype count, qsizetype slice,
                         const std::function<void(qsizetype, qsizetype)>& read);

// Reads a record list as `recordListInParallel` does, entry by entry: the entries wait in a
// small batch, which is read on the worker threads and freed.
template <class T>
class RecordListReader : public StreamedRecordList {
public:
    using Done = std::function<std::function<void()>(QList<T>&&)>;
    RecordListReader(std::string_view key, qsizetype slice, Done done)
        : key_(key), slice_(slice), done_(std::move(done)) {}
    void add(boost::json::value&& entry) override {
        if (failure_) return;
        batch_.push_back(std::move(entry));
        if (qsizetype(batch_.size()) >= batchSize()) read();
    }
    std::function<void()> finish() override {
        read();
        if (failure_) std::rethrow_exception(failure_);
        return done_(std::move(records_));
    }

private:
    qsizetype batchSize() const { return std::max<qsizetype>(slice_ * 16, 64); }
    void read() {
        if (batch_.empty() || failure_) {
            batch_.clear();
            return;
        }
        const qsizetype count = qsizetype(batch_.size());
        const qsizetype slice = std::max<qsizetype>(1, std::min(slice_, count));
        std::vector<QList<T>> parts(static_cast<std::size_t>((count + slice - 1) / slice));
        try {
            forSlicesInParallel(count, slice, [&](qsizetype part, qsizetype end) {
                QList<T>& out = parts[std::size_t(part)];
                out.reserve(end - part * slice);
                for (qsizetype i = part * slice; i < end; ++i) {
                    boost::json::value& element = batch_[std::size_t(i)];
                    if (!element.is_object()) json_read::failKind(key_, "a list of maps");
                    out.append(T::fromJson(element));
                    element = nullptr;
                }
            });
        } catch (...) {
            failure_ = std::current_exception();
        }
        batch_.clear();
        if (failure_) return;
        for (auto& part : parts) records_.append(std::move(part));
    }

    std::string_view key_;
    qsizetype slice_;
    Done done_;
    std::vector<boost::json::value> batch_;
    QList<T> records_;
    std::exception_ptr failure_;
};

template <class T>
QList<T> recordListInParallel(const boost::json::object& s, std::string_view key, qsizetype slice,
                              bool release) {
    const boost::json::array* list = json_read::listOrNull(s, key);
    if (!list) return {};
    const qsizetype count = qsizetype(list->size());
    if (count <= slice) return json_read::recordList<T>(s, key);
    const qsizetype slices = (count + slice - 1) / slice;
    std::vector<QList<T>> parts(static_cast<std::size_t>(slices));
    forSlicesInParallel(count, slice, [&](qsizetype part, qsizetype end) {
        QList<T>& out = parts[std::size_t(part)];
        out.reserve(end - part * slice);
        for (qsizetype i = part * slice; i < end; ++i) {
            const boost::json::value& element = (*list)[std::size_t(i)];
            if (!element.is_object()) json_read::failKind(key, "a list of maps");
            out.append(T::fromJson(element));
            if (release) const_cast<boost::json::value&>(element) = nullptr;
        }
    });
    QList<T> all;
    all.reserve(count);
    for (const auto& part : parts) all.append(part);
    return all;
}

}  // namespace snapshot_read
