#pragma once

// The one JSON text form of everything Brelt stores (the workspace snapshot, the profile,
// recovery manifests, the preference file) and of the service data it keeps. Readers and
// writers share one depth limit, so every text a writer produces can be read back, and a
// number that was written reads back as the same double.
//
// Numbers: a number beyond the range of a double reads as the largest finite double of its
// sign (never as infinity), and a writer stores an infinite value the same way and NaN as
// null, so no text holds a number that JSON cannot express.

#include <QString>

#include <boost/json/value.hpp>
#include <boost/system/error_code.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace stored_json {

// How many lists and maps may nest inside one another in a stored text.
inline constexpr std::size_t kMaxDepth = 2000;

// The text as one JSON value; anything else (also trailing text or nesting deeper than
// kMaxDepth) sets `error`.
boost::json::value parse(std::string_view text, boost::system::error_code& error);
// The same; a text that cannot be read throws FormatError.
boost::json::value parse(std::string_view text);

// How many lists and maps nest inside one another in `value` (0 for a single text,
// number, boolean or null).
std::size_t depthOf(const boost::json::value& value);

// The compact JSON text of `value`, written `at` levels deep in its document (a record in
// a list of the snapshot map is at 2). Throws FormatError with the sentence for data
// nested too deeply when the document would exceed kMaxDepth.
std::string encode(const boost::json::value& value, std::size_t at = 0);

// The sentence of a refused write.
QString tooDeepSentence();

}  // namespace stored_json
