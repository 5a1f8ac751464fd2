#pragma once

// The rules by which every workspace record reads its keys, and the few conversions that
// every record uses to write them. A reader is lenient about an absent key (it takes its
// default) and strict about a value of the wrong kind: that throws FormatError, which fails
// the whole read; the caller decides what a failed read means.

#include "records/errors.h"
#include "records/record_time.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/string.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <string_view>

namespace json_read {

using boost::json::array;
using boost::json::object;
using boost::json::value;

// ---- conversions -------------------------------------------------------------------------

inline QString toQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
inline QString toQString(const boost::json::string& utf8) { return toQString(std::string_view(utf8)); }
boost::json::string toJsonString(QStringView text);

// The text form of any value: a text as it stands, a number as its decimal text (a real
// number keeps a fraction, 3.0 gives "3.0"), a boolean as "true" or "false", null as "null",
// a list or map as its compact JSON text.
QString textFormOf(const value& v);

// The record map itself; anything else fails the read.
const object& requireMap(const value& v, const char* what);

// The sentences of a failed read.
[[noreturn]] void failMissing(std::string_view key);
[[noreturn]] void failKind(std::string_view key, const char* expected);

// The value under a key, or nullptr when the key is absent or null.
inline const value* present(const object& o, std::string_view key) {
    const value* v = o.if_contains(key);
    return v && !v->is_null() ? v : nullptr;
}

// ---- reading rules -----------------------------------------------------------------------

QString strictText(const object& o, std::string_view key);
QString textOr(const object& o, std::string_view key, const QString& fallback);
std::optional<QString> optionalText(const object& o, std::string_view key);
QString textForm(const object& o, std::string_view key, const QString& fallback);
qint64 strictInt(const object& o, std::string_view key);
qint64 wholeNumberOr(const object& o, std::string_view key, qint64 fallback);
// An integer only (a real number fails); the fallback when absent or null.
qint64 integerOr(const object& o, std::string_view key, qint64 fallback);
std::optional<double> number(const object& o, std::string_view key);
bool boolOr(const object& o, std::string_view key, bool fallback);
bool boolTrueOnly(const object& o, std::string_view key);
RecordTime strictDate(const object& o, std::string_view key);
std::optional<RecordTime> dateA(const object& o, std::string_view key);
RecordTime dateAOrNow(const object& o, std::string_view key);
std::optional<RecordTime> dateB(const object& o, std::string_view key);
RecordTime dateBOrNow(const object& o, std::string_view key);
QList<QString> textList(const object& o, std::string_view key);
object map(const object& o, std::string_view key);

// The list under a key (absent or null: nullptr); another kind fails.
const array* listOrNull(const object& o, std::string_view key);

template <class T>
QList<T> recordList(const object& o, std::string_view key) {
    QList<T> records;
    const array* list = listOrNull(o, key);
    if (!list) return records;
    records.reserve(static_cast<qsizetype>(list->size()));
    for (const value& element : *list) {
        if (!element.is_object()) failKind(key, "a list of maps");
        records.append(T::fromJson(element));
    }
    return records;
}

}  // namespace json_read

namespace json_write {

using boost::json::array;
using boost::json::value;

inline value text(QStringView s) { return value(json_read::toJsonString(s)); }
inline value optionalText(const std::optional<QString>& s) { return s ? text(*s) : value(nullptr); }
inline value date(const RecordTime& t) { return text(t.toIso()); }
inline value optionalDate(const std::optional<RecordTime>& t) { return t ? date(*t) : value(nullptr); }
array textList(const QList<QString>& list);

template <class T>
array recordList(const QList<T>& records) {
    array out;
    out.reserve(static_cast<std::size_t>(records.size()));
    for (const T& record : records) out.emplace_back(record.toJson());
    return out;
}

}  // namespace json_write
