#pragma once

// The reading rules of the workspace snapshot, shared by the groups that read its keys. A
// rule that fails throws the FormatError of json_read, which makes start-up fall back to a
// fresh workspace.

#include "records/json_read.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <boost/json/object.hpp>

#include <functional>
#include <optional>
#include <string_view>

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
