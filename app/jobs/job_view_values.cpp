/*
 * Carries values between JSON and QML's QVariant in both directions, walking arrays and objects by
 * recursion, and turns a caught exception into a sentence. A question travels through its own JSON
 * form both ways, so its map has the keys that toJson() writes. Whole numbers become doubles on
 * the way to QML and are made whole again on the way back.
 */
#include "jobs/job_view_values.h"

#include "records/errors.h"

#include <QJSValue>

#include <cmath>
#include <cstdint>

#include <boost/json.hpp>

QVariant jobJsonToVariant(const boost::json::value& value) {
    switch (value.kind()) {
        case boost::json::kind::null:
            return {};
        case boost::json::kind::bool_:
            return value.get_bool();
        case boost::json::kind::int64:
            // An int64 goes over as a double, JavaScript's number type; whole numbers up to 2^53
            // survive this exactly.
            return static_cast<double>(value.get_int64());
        case boost::json::kind::uint64:
            return static_cast<double>(value.get_uint64());
        case boost::json::kind::double_:
            return value.get_double();
        case boost::json::kind::string: {
            const auto& s = value.get_string();
            return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
        }
        case boost::json::kind::array: {
            QVariantList list;
            for (const auto& item : value.get_array()) list << jobJsonToVariant(item);
            return list;
        }
        case boost::json::kind::object: {
            QVariantMap map;
            for (const auto& [key, item] : value.get_object())
                map.insert(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())),
                           jobJsonToVariant(item));
            return map;
        }
    }
    return {};
}

boost::json::value jobVariantToJson(const QVariant& raw) {
    // A value from JavaScript can arrive wrapped in a QJSValue, which no case below matches, so it
    // is unwrapped first.
    const QVariant value =
        raw.metaType() == QMetaType::fromType<QJSValue>() ? raw.value<QJSValue>().toVariant() : raw;
    if (!value.isValid() || value.isNull()) return nullptr;
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return value.toLongLong();
        case QMetaType::Double:
        case QMetaType::Float: {
            // QML has one number type: whole numbers go back as whole numbers.
            const double d = value.toDouble();
            // The bound lies just under 2^53, so a double that passes is an exact whole number and
            // fits int64: 3.0 goes back as 3, while 2.5 and 1e20 stay doubles.
            if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.0e15)
                return static_cast<std::int64_t>(d);
            return d;
        }
        case QMetaType::QString: {
            const QByteArray utf8 = value.toString().toUtf8();
            return boost::json::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        }
        case QMetaType::QVariantList:
        case QMetaType::QStringList: {
            boost::json::array array;
            for (const QVariant& item : value.toList()) array.push_back(jobVariantToJson(item));
            return array;
        }
        case QMetaType::QVariantMap: {
            boost::json::object object;
            const QVariantMap map = value.toMap();
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                const QByteArray key = it.key().toUtf8();
                // The keys come in QVariantMap's sorted order, not in the order an object had
                // before it became a map.
                object[boost::json::string_view(key.constData(), static_cast<std::size_t>(key.size()))] =
                    jobVariantToJson(it.value());
            }
            return object;
        }
        default:
            break;
    }
    // Other types go as text when Qt can convert them, a QUrl for instance; the rest become JSON
    // null.
    if (value.canConvert<QString>()) {
        const QByteArray utf8 = value.toString().toUtf8();
        return boost::json::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    }
    return nullptr;
}

QVariantMap jobFieldToVariant(const JobTemplateField& field) {
    return jobJsonToVariant(boost::json::value(field.toJson())).toMap();
}

JobTemplateField jobFieldFromVariant(const QVariant& value) {
    return JobTemplateField::fromJson(jobVariantToJson(value));
}

QString jobFailureSentence(std::exception_ptr error) {
    try {
        // An exception_ptr can be examined only by throwing it again. A null one throws nothing
        // and falls through to the general sentence.
        if (error) std::rethrow_exception(error);
    } catch (const BreltError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {}
    return QStringLiteral("Something went wrong. Please try again.");
}
