/*
 * Turns parts of the parsed snapshot into Qt values, following one of two rules. The lenient
 * functions look a key up directly and skip whatever has the wrong kind. The others go through
 * `present`, treat an absent or null key as no value, and end in `wrongKind` for a value of
 * another kind. `forSlicesInParallel` stands apart: it splits a count into slices for the worker
 * threads, and the record list template in the header builds on it.
 */
#include "state/snapshot_read.h"

#include "core/background.h"

#include <QSet>
#include <QtConcurrent/QtConcurrentMap>

#include <boost/json.hpp>

#include <algorithm>
#include <exception>
#include <vector>

namespace json = boost::json;
using json_read::present;
using json_read::toQString;

namespace snapshot_read {

namespace {
// Marked as never returning, so a function that yields a value, such as `integer`, may end on this
// call without a return.
[[noreturn]] void wrongKind(std::string_view key, const char* expected) {
    json_read::failKind(key, expected);
}
}  // namespace

QList<json::object> objectEntriesLenient(const json::object& s, std::string_view key) {
    QList<json::object> out;
    const json::value* v = s.if_contains(key);
    if (!v || !v->is_array()) return out;
    for (const json::value& entry : v->get_array())
        if (entry.is_object()) out.append(entry.get_object());
    return out;
}

QList<json::object> objectEntriesStrict(const json::object& s, std::string_view key) {
    QList<json::object> out;
    const json::value* v = present(s, key);
    if (!v) return out;
    if (!v->is_array()) wrongKind(key, "a list of maps");
    for (const json::value& entry : v->get_array()) {
        if (!entry.is_object()) wrongKind(key, "a list of maps");
        out.append(entry.get_object());
    }
    return out;
}

QStringList textEntriesLenient(const json::object& s, std::string_view key) {
    QStringList out;
    const json::value* v = s.if_contains(key);
    if (!v || !v->is_array()) return out;
    for (const json::value& entry : v->get_array())
        if (entry.is_string()) out.append(toQString(entry.get_string()));
    return out;
}

// An empty list gives an empty QStringList, not nullopt, so a caller can tell it from an absent
// key.
std::optional<QStringList> textEntriesStrict(const json::object& s, std::string_view key) {
    const json::value* v = present(s, key);
    if (!v) return std::nullopt;
    if (!v->is_array()) wrongKind(key, "a list of texts");
    QStringList out;
    for (const json::value& entry : v->get_array()) {
        if (!entry.is_string()) wrongKind(key, "a list of texts");
        out.append(toQString(entry.get_string()));
    }
    return out;
}

// The first occurrence keeps its place: b, a, b becomes b, a.
QStringList withoutDuplicates(const QStringList& list) {
    QStringList out;
    QSet<QString> seen;
    for (const QString& s : list)
        if (!seen.contains(s)) {
            seen.insert(s);
            out.append(s);
        }
    return out;
}

std::optional<QString> text(const json::object& s, std::string_view key) {
    const json::value* v = present(s, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) wrongKind(key, "a text");
    return toQString(v->get_string());
}

std::optional<bool> boolean(const json::object& s, std::string_view key) {
    const json::value* v = present(s, key);
    if (!v) return std::nullopt;
    if (!v->is_bool()) wrongKind(key, "true or false");
    return v->get_bool();
}

std::optional<double> number(const json::object& s, std::string_view key) {
    const json::value* v = present(s, key);
    if (!v) return std::nullopt;
    if (!v->is_number()) wrongKind(key, "a number");
    return v->to_number<double>();
}

std::optional<qint64> integer(const json::object& s, std::string_view key) {
    const json::value* v = present(s, key);
    if (!v) return std::nullopt;
    if (v->is_int64()) return v->get_int64();
    // Values above INT64_MAX are capped there instead of wrapping to negative. A double fails even
    // when it is whole, so 3.0 is refused.
    if (v->is_uint64()) return static_cast<qint64>(std::min<std::uint64_t>(v->get_uint64(), INT64_MAX));
    wrongKind(key, "a whole number");
}

// The reference points into `s` or to the shared empty object, so it must not be used after `s` is
// changed or gone.
const json::object& objectOrEmpty(const json::object& s, std::string_view key) {
    static const json::object empty;
    const json::value* v = present(s, key);
    if (!v) return empty;
    if (!v->is_object()) wrongKind(key, "a map");
    return v->get_object();
}

bool isNumberOne(const json::value* v) {
    if (!v) return false;
    if (v->is_int64()) return v->get_int64() == 1;
    if (v->is_uint64()) return v->get_uint64() == 1;
    if (v->is_double()) return v->get_double() == 1.0;
    return false;
}

// `read` receives the index of a slice and the end of its entries, not a begin and an end; the
// slice starts at index * slice. With count 10 and slice 4 the calls are (0, 4), (1, 8) and (2,
// 10). `slice` must be at least 1, as it divides.
void forSlicesInParallel(qsizetype count, qsizetype slice,
                         const std::function<void(qsizetype, qsizetype)>& read) {
    const qsizetype slices = (count + slice - 1) / slice;
    // One slice is read where it is asked for, with no trip to a worker.
    if (slices <= 1) {
        if (count > 0) read(0, count);
        return;
    }
    // One slot per slice, so the workers store failures without a lock.
    std::vector<std::exception_ptr> errors(static_cast<std::size_t>(slices));
    std::vector<qsizetype> indexes(static_cast<std::size_t>(slices));
    for (qsizetype i = 0; i < slices; ++i) indexes[std::size_t(i)] = i;
    QtConcurrent::blockingMap(workPool(), indexes, [&](qsizetype part) {
        try {
            read(part, std::min(count, (part + 1) * slice));
        } catch (...) {
            errors[std::size_t(part)] = std::current_exception();
        }
    });
    // Slices are checked in index order, so the lowest failing slice decides the error, whichever
    // worker failed first.
    for (const auto& error : errors)
        if (error) std::rethrow_exception(error);
}

}  // namespace snapshot_read
