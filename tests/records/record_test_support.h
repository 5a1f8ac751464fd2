#pragma once

// Small helpers shared by the record tests.

#include "records/record_time.h"

#include <QString>
#include <QStringList>

#include <boost/json/object.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace records_test {

inline boost::json::value parse(const char* json) { return boost::json::parse(json); }

inline std::vector<std::string> keysOf(const boost::json::object& o) {
    std::vector<std::string> keys;
    for (const auto& entry : o) keys.emplace_back(entry.key());
    return keys;
}

inline std::string text(const boost::json::value& v) { return boost::json::serialize(v); }

// Whether a time is local and within a few seconds of now: what "default now" readers give.
inline bool isLocalNow(const RecordTime& t) {
    const auto gap = RecordTime::now() - t;
    return !t.isUtc() && gap >= std::chrono::microseconds(0) && gap < std::chrono::seconds(5);
}

}  // namespace records_test
