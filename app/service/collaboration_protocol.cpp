/*
 * Turns service replies into values the callers can use, and decides what happens when a reply has
 * an unexpected shape. Whole replies are strict: text that is not a JSON object ends in an
 * HttpError with a sentence fit to show. Single values are lenient: lists drop elements that do
 * not fit, times fall back to a default, and text fields accept any JSON type. The text form of a
 * value is shared, so error sentences, names and times given as text all pass through the same
 * conversion.
 */
#include "service/collaboration_protocol.h"

#include "records/errors.h"
#include "records/stored_json.h"
#include "service/http_error.h"

#include <QDateTime>

#include <charconv>
#include <cmath>

namespace {

const QString kServiceUpdating =
    QStringLiteral("This Brelt service is being updated. Please try again shortly.");
const QString kInvalidResponse =
    QStringLiteral("Brelt received an invalid server response. Your local data is safe; please retry.");

QString doubleText(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // The shortest text that reads back as the same double needs at most 24 characters, so the
    // buffer cannot run out and the error code needs no test.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // For example 42.0 comes out as "42" and gains ".0", while 0.5 and 1e+22 already show that
    // they are reals and stay as they are.
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    // A whole real number keeps its fraction so that 42.0 does not read as the integer 42.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
    return text;
}

std::optional<qint64> parseInteger(const QString& raw) {
    const QByteArray text = raw.trimmed().toLatin1();
    if (text.isEmpty()) return std::nullopt;
    const char* begin = text.constData();
    const char* end = begin + text.size();
    // std::from_chars does not accept a leading plus, so it is stepped over; a plus alone is then
    // refused.
    if (*begin == '+') ++begin;
    if (begin == end) return std::nullopt;
    qint64 value = 0;
    const auto result = std::from_chars(begin, end, value, 10);
    // The error code catches values too large for 64 bits, and the end pointer catches leftovers:
    // " +42 " gives 42, but "42.0" and "42ms" give nothing.
    if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
    return value;
}

}  // namespace

boost::json::value parseJsonText(const QByteArray& utf8) {
    boost::system::error_code error;
    boost::json::value value =
        stored_json::parse(std::string_view(utf8.constData(), std::size_t(utf8.size())), error);
    if (error) throw FormatError(QStringLiteral("The text is not valid JSON."));
    return value;
}

QString invalidServerResponseSentence() { return kInvalidResponse; }

boost::json::object decodeCollaborationResponse(const QString& body, int status) {
    if (body.isEmpty()) return {};
    try {
        boost::json::value value = parseJsonText(body.toUtf8());
        if (!value.is_object()) throw FormatError(QStringLiteral("Unexpected response shape"));
        // The object is moved out of the local value, which spares copying the whole reply.
        return std::move(value.as_object());
    } catch (const FormatError&) {
        // Both the parse failure and the wrong shape arrive here, so callers meet one error type.
        // A 404 with an HTML page reads as a service being updated.
        throw HttpError(status == 404 ? kServiceUpdating : kInvalidResponse);
    }
}

QList<boost::json::object> safeMapList(const boost::json::value& value) {
    QList<boost::json::object> maps;
    if (!value.is_array()) return maps;
    for (const boost::json::value& element : value.get_array()) {
        if (element.is_object()) maps.append(element.get_object());
    }
    return maps;
}

qint64 safeEpoch(const boost::json::value& value, std::optional<qint64> fallback) {
    if (value.is_int64()) return value.get_int64();
    if (value.is_uint64()) return qint64(value.get_uint64());
    if (value.is_double()) {
        const double number = value.get_double();
        // The bound lies just under the 64-bit limit of about 9.22e18, because converting a larger
        // double would be undefined. The fraction is cut towards zero, so 1700.9 gives 1700; a
        // number beyond the bound takes the fallback.
        if (std::isfinite(number) && std::fabs(number) < 9.2e18) return qint64(std::trunc(number));
    } else if (auto parsed = parseInteger(value.is_null() ? QString() : jsonValueText(value))) {
        return *parsed;
    }
    return fallback ? *fallback : QDateTime::currentMSecsSinceEpoch();
}

QString jsonValueText(const boost::json::value& value) {
    switch (value.kind()) {
        case boost::json::kind::string: {
            const boost::json::string& text = value.get_string();
            return QString::fromUtf8(text.data(), qsizetype(text.size()));
        }
        case boost::json::kind::int64:
            return QString::number(value.get_int64());
        case boost::json::kind::uint64:
            return QString::number(value.get_uint64());
        case boost::json::kind::double_:
            return doubleText(value.get_double());
        case boost::json::kind::bool_:
            return value.get_bool() ? QStringLiteral("true") : QStringLiteral("false");
        case boost::json::kind::null:
            return QStringLiteral("null");
        default:
            return QString::fromStdString(boost::json::serialize(value));
    }
}

std::optional<QString> jsonTextField(const boost::json::object& object, std::string_view key) {
    const auto it = object.find(key);
    // An empty text counts as present, so a caller's value_or() default does not replace it. A
    // number is accepted too: an error of 503 gives "503".
    if (it == object.end() || it->value().is_null()) return std::nullopt;
    return jsonValueText(it->value());
}
