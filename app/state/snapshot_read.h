#pragma once

// The reading rules of the workspace snapshot, shared by the groups that read its keys. A
// rule that fails throws the FormatError of json_read, which makes start-up fall back to a
// fresh workspace.

#include "core/background.h"
#include "records/json_read.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtConcurrent/QtConcurrentMap>

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

// A record list read entry by entry while the snapshot is parsed, so its parsed text is never
// held whole: the entries are turned into records in batches on the worker threads.
class StreamedRecordList {
public:
    virtual ~StreamedRecordList() = default;
    virtual void add(boost::json::value&& entry) = 0;
    // Where the next entry is to be built (empty: the default resource).
    virtual boost::json::storage_ptr storage() { return {}; }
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

// Reads a record list as `recordListInParallel` does, entry by entry: the entries gather in
// a batch, built on an arena of the batch's own, and each full batch is read on the worker
// threads while the parse goes on with the next. A batch is let go as a whole once read.
// With `make`, each slice of records also gives a value made from them on the worker that
// read them (their texts, say), handed over in order with the records.
template <class T, class Made = std::monostate>
class RecordListReader : public StreamedRecordList {
public:
    using Make = std::function<Made(const QList<T>&)>;
    using Done = std::function<std::function<void()>(QList<T>&&, std::vector<Made>&&)>;
    RecordListReader(std::string_view key, qsizetype slice, Done done, Make make = {})
        : key_(key), slice_(slice), done_(std::move(done)), make_(std::move(make)) {}
    ~RecordListReader() override {
        // A batch still being read uses this reader's key and maker.
        for (auto& batch : reading_) batch->done.waitForFinished();
    }
    void add(boost::json::value&& entry) override {
        if (failure_) return;
        if (!filling_) filling_ = std::make_unique<Batch>();
        filling_->entries.push_back(std::move(entry));
        if (qsizetype(filling_->entries.size()) >= batchSize()) launch();
    }
    boost::json::storage_ptr storage() override {
        if (failure_) return {};
        if (!filling_) filling_ = std::make_unique<Batch>();
        return boost::json::storage_ptr(&filling_->arena);
    }
    std::function<void()> finish() override {
        if (filling_ && !filling_->entries.empty()) launch();
        filling_.reset();
        while (!reading_.empty()) collect();
        if (failure_) std::rethrow_exception(failure_);
        return done_(std::move(records_), std::move(made_));
    }

private:
    struct Batch {
        // Declared first, so that it outlives the entries built on it.
        boost::json::monotonic_resource arena{64 * 1024};
        std::vector<boost::json::value> entries;
        std::vector<qsizetype> parts;
        std::vector<QList<T>> records;
        std::vector<Made> made;
        std::vector<std::exception_ptr> errors;
        QFuture<void> done;
    };
    // Batches read at once besides the one being parsed; more would only hold more entries.
    static constexpr std::size_t kReading = 2;
    qsizetype batchSize() const { return std::max<qsizetype>(slice_ * 16, 64); }

    void launch() {
        std::unique_ptr<Batch> batch = std::move(filling_);
        if (failure_) return;
        const qsizetype count = qsizetype(batch->entries.size());
        const qsizetype slice = std::max<qsizetype>(1, std::min(slice_, count));
        const std::size_t slices = static_cast<std::size_t>((count + slice - 1) / slice);
        batch->parts.resize(slices);
        for (std::size_t i = 0; i < slices; ++i) batch->parts[i] = qsizetype(i);
        batch->records.resize(slices);
        batch->made.resize(slices);
        batch->errors.resize(slices);
        Batch* b = batch.get();
        b->done = QtConcurrent::map(workPool(), b->parts, [this, b, slice, count](qsizetype part) {
            try {
                QList<T>& out = b->records[std::size_t(part)];
                const qsizetype end = std::min(count, (part + 1) * slice);
                out.reserve(end - part * slice);
                for (qsizetype i = part * slice; i < end; ++i) {
                    const boost::json::value& element = b->entries[std::size_t(i)];
                    if (!element.is_object()) json_read::failKind(key_, "a list of maps");
                    // A record keeps copies of parts of its entry (a map of answers, say), and
                    // a copy is made on the resource of what it copies: the entry is first
                    // copied onto the ordinary heap, here on the worker, so that no record
                    // holds memory of the batch's arena, which goes with the batch.
                    const boost::json::value own(element, boost::json::storage_ptr());
                    out.append(T::fromJson(own));
                }
                if (make_) b->made[std::size_t(part)] = make_(out);
            } catch (...) {
                b->errors[std::size_t(part)] = std::current_exception();
            }
        });
        reading_.push_back(std::move(batch));
        while (reading_.size() > kReading) collect();
    }
    // Takes over the records of the oldest batch, once read, and lets the batch go.
    void collect() {
        std::unique_ptr<Batch> batch = std::move(reading_.front());
        reading_.pop_front();
        batch->done.waitForFinished();
        for (const auto& error : batch->errors)
            if (error && !failure_) failure_ = error;
        if (failure_) return;
        for (auto& part : batch->records) records_.append(std::move(part));
        for (auto& made : batch->made) made_.push_back(std::move(made));
    }

    std::string_view key_;
    qsizetype slice_;
    Done done_;
    Make make_;
    std::unique_ptr<Batch> filling_;
    std::deque<std::unique_ptr<Batch>> reading_;
    QList<T> records_;
    std::vector<Made> made_;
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
