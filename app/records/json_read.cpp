/*
 * Reads members of a Boost.JSON object as Qt texts, numbers, flags, lists and record times, and
 * turns Qt texts back into JSON strings. Most readers look a key up through present(), which
 * treats null like an absent key, then check the kind and either convert the value or leave
 * through failMissing or failKind, which throw FormatError. No state is kept between calls, so
 * keys can be read in any order. The date readers share one text parser and differ in what they do
 * with other kinds and unreadable texts.
 */
#include "records/json_read.h"

#include <QStringEncoder>

#include <boost/json/serialize.hpp>

#include <charconv>
#include <cmath>
#include <limits>

namespace json_read {

namespace {

QString keyText(std::string_view key) { return toQString(key); }

}  // namespace

boost::json::string toJsonString(QStringView text) {
    boost::json::string out;
    const qsizetype size = text.size();
    const char16_t* units = text.utf16();
    // Pure ASCII needs no encoder, as each UTF-16 unit is then exactly one UTF-8 byte. An empty
    // text also ends this scan at size and takes the short path.
    qsizetype i = 0;
    while (i < size && units[i] < 0x80) ++i;
    if (i == size) {
        out.resize(static_cast<std::size_t>(size));
        char* dst = out.data();
        for (qsizetype k = 0; k < size; ++k) dst[k] = static_cast<char>(units[k]);
        return out;
    }
    // One UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair needs four for its two
    // units, so this room suffices. The second resize cuts the unused tail: "aé" reserves 6 bytes
    // and keeps 3.
    out.resize(static_cast<std::size_t>(size) * 3);
    QStringEncoder encoder(QStringEncoder::Utf8);
    char* end = encoder.appendToBuffer(out.data(), text);
    out.resize(static_cast<std::size_t>(end - out.data()));
    return out;
}

QString textFormOf(const value& v) {
    switch (v.kind()) {
        case boost::json::kind::string:
            return toQString(v.get_string());
        case boost::json::kind::int64:
            return QString::number(v.get_int64());
        case boost::json::kind::uint64:
            return QString::number(v.get_uint64());
        case boost::json::kind::double_: {
            const double d = v.get_double();
            // NaN and the infinities must leave before the ".0" rule below, which would otherwise
            // append a fraction to their names.
            if (std::isnan(d)) return QStringLiteral("NaN");
            if (std::isinf(d)) return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
            char buffer[64];
            // Without a precision, to_chars writes the shortest digits that read back as the same
            // double, independent of the locale.
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
            QString out = QString::fromLatin1(buffer, result.ptr - buffer);
            // An exponent already marks a real number, so 1e30 stays "1e+30" while 5.0 comes out
            // of to_chars as "5" and becomes "5.0".
            if (!out.contains(u'.') && !out.contains(u'e')) out += QStringLiteral(".0");
            return out;
        }
        case boost::json::kind::bool_:
            return v.get_bool() ? QStringLiteral("true") : QStringLiteral("false");
        case boost::json::kind::null:
            return QStringLiteral("null");
        case boost::json::kind::array:
        case boost::json::kind::object:
            return toQString(boost::json::serialize(v));
    }
    return {};
}

const object& requireMap(const value& v, const char* what) {
    if (!v.is_object())
        throw FormatError(
            QStringLiteral("The stored %1 is not a map of values.").arg(QString::fromUtf8(what)));
    return v.get_object();
}

void failMissing(std::string_view key) {
    throw FormatError(QStringLiteral("The stored record has no value for \"%1\".").arg(keyText(key)));
}

void failKind(std::string_view key, const char* expected) {
    throw FormatError(QStringLiteral("The stored value of \"%1\" is not %2.")
                          .arg(keyText(key), QString::fromUtf8(expected)));
}

// An empty text passes; only an absent key, a null or another kind fails.
QString strictText(const object& o, std::string_view key) {
    const value* v = present(o, key);
    if (!v) failMissing(key);
    if (!v->is_string()) failKind(key, "a text");
    return toQString(v->get_string());
}

// The fallback stands in for absent or null only. A stored empty text is returned as it is, and a
// number fails here, whereas textForm would convert it.
QString textOr(const object& o, std::string_view key, const QString& fallback) {
    const value* v = present(o, key);
    if (!v) return fallback;
    if (!v->is_string()) failKind(key, "a text");
    return toQString(v->get_string());
}

std::optional<QString> optionalText(const object& o, std::string_view key) {
    const value* v = present(o, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) failKind(key, "a text");
    return toQString(v->get_string());
}

QString textForm(const object& o, std::string_view key, const QString& fallback) {
    const value* v = present(o, key);
    return v ? textFormOf(*v) : fallback;
}

// JSON integers may be held signed or unsigned. An unsigned value is accepted up to
// 9223372036854775807; one more fails instead of wrapping to a negative number. A real number
// fails even when it has no fraction.
qint64 strictInt(const object& o, std::string_view key) {
    const value* v = present(o, key);
    if (!v) failMissing(key);
    if (v->is_int64()) return v->get_int64();
    if (v->is_uint64() && v->get_uint64() <= std::uint64_t(std::numeric_limits<qint64>::max()))
        return static_cast<qint64>(v->get_uint64());
    failKind(key, "a whole number");
}

// The fallback doesn't cover a bad value: a present value of the wrong kind still throws through
// strictInt.
qint64 integerOr(const object& o, std::string_view key, qint64 fallback) {
    return present(o, key) ? strictInt(o, key) : fallback;
}

// Accepts real numbers too and drops their fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
qint64 wholeNumberOr(const object& o, std::string_view key, qint64 fallback) {
    const value* v = present(o, key);
    if (!v) return fallback;
    if (v->is_double()) {
        // The bounds are -2^63 and 2^63 as doubles. The lower one is itself a valid qint64, the
        // upper one is one too large, hence < on one side and >= on the other. Casting a value
        // outside them would be undefined behaviour.
        const double d = std::trunc(v->get_double());
        // A real number beyond the integer range has no whole-number form.
        if (!std::isfinite(d) || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18)
            failKind(key, "a number");
        return static_cast<qint64>(d);
    }
    if (v->is_int64() || v->is_uint64()) return strictInt(o, key);
    failKind(key, "a number");
}

// Integers beyond 2^53 may be rounded, since a double can't hold each of them exactly.
std::optional<double> number(const object& o, std::string_view key) {
    const value* v = present(o, key);
    if (!v) return std::nullopt;
    if (v->is_double()) return v->get_double();
    if (v->is_int64()) return static_cast<double>(v->get_int64());
    if (v->is_uint64()) return static_cast<double>(v->get_uint64());
    failKind(key, "a number");
}

bool boolOr(const object& o, std::string_view key, bool fallback) {
    const value* v = present(o, key);
    if (!v) return fallback;
    if (!v->is_bool()) failKind(key, "true or false");
    return v->get_bool();
}

// Never throws: absent, null, the text "true" and the number 1 all read as false.
bool boolTrueOnly(const object& o, std::string_view key) {
    const value* v = o.if_contains(key);
    return v && v->is_bool() && v->get_bool();
}

namespace {

// The value must already be known to be a string, because get_string doesn't convert; both kinds
// of caller check first. An empty text counts as no date.
std::optional<RecordTime> parseText(const value& v) {
    const boost::json::string& s = v.get_string();
    if (s.empty()) return std::nullopt;
    return RecordTime::parseIso(toQString(s));
}

}  // namespace

// Unlike dateA, an empty or unreadable text fails the read here.
RecordTime strictDate(const object& o, std::string_view key) {
    const value* v = present(o, key);
    if (!v) failMissing(key);
    if (!v->is_string()) failKind(key, "a date text");
    const auto parsed = parseText(*v);
    if (!parsed)
        throw FormatError(
            QStringLiteral("The stored value of \"%1\" is not a readable date.").arg(keyText(key)));
    return *parsed;
}

// Strict about the kind but lenient about the content: a number throws, while an unreadable text
// gives none.
std::optional<RecordTime> dateA(const object& o, std::string_view key) {
    const value* v = present(o, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) failKind(key, "a date text");
    return parseText(*v);
}

// The present moment replaces an absent, null, empty or unreadable date, so reading such a record
// twice can give two different times. A value that isn't a text still throws.
RecordTime dateAOrNow(const object& o, std::string_view key) {
    const auto parsed = dateA(o, key);
    return parsed ? *parsed : RecordTime::now();
}

// Another kind doesn't fail here: its text form goes to the ISO parser, which decides whether it
// is a date.
std::optional<RecordTime> dateB(const object& o, std::string_view key) {
    const value* v = present(o, key);
    if (!v) return std::nullopt;
    if (v->is_string()) return parseText(*v);
    return RecordTime::parseIso(textFormOf(*v));
}

RecordTime dateBOrNow(const object& o, std::string_view key) {
    const auto parsed = dateB(o, key);
    return parsed ? *parsed : RecordTime::now();
}

// The pointer refers into the caller's object and is valid only while that object lives unchanged.
const array* listOrNull(const object& o, std::string_view key) {
    const value* v = present(o, key);
    if (!v) return nullptr;
    if (!v->is_array()) failKind(key, "a list");
    return &v->get_array();
}

// One element of another kind, null included, fails the whole list; no element is skipped.
QList<QString> textList(const object& o, std::string_view key) {
    QList<QString> texts;
    const array* list = listOrNull(o, key);
    if (!list) return texts;
    texts.reserve(static_cast<qsizetype>(list->size()));
    for (const value& element : *list) {
        if (!element.is_string()) failKind(key, "a list of texts");
        texts.append(toQString(element.get_string()));
    }
    return texts;
}

// Returns a copy, so the result outlives the source. Absent, null and an empty map can't be told
// apart afterwards.
object map(const object& o, std::string_view key) {
    const value* v = present(o, key);
    if (!v) return {};
    if (!v->is_object()) failKind(key, "a map");
    return v->get_object();
}

}  // namespace json_read

namespace json_write {

array textList(const QList<QString>& list) {
    array out;
    out.reserve(static_cast<std::size_t>(list.size()));
    for (const QString& s : list) out.emplace_back(json_read::toJsonString(s));
    return out;
}

}  // namespace json_write
