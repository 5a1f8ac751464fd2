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
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace stored_json {

// How many lists and maps may nest inside one another in a stored text.
inline constexpr std::size_t kMaxDepth = 2000;

// The text as one JSON value; anything else (also trailing text or nesting deeper than
// kMaxDepth) sets `error`.
boost::json::value parse(std::string_view text, boost::system::error_code& error);
// The same; a text that cannot be read throws FormatError.
boost::json::value parse(std::string_view text);

// Reads one JSON text given in consecutive pieces, as `parse` reads it whole, so the text
// itself is never held whole.
class PieceParser {
public:
    // Takes the entries of a list one at a time.
    struct Sink {
        Sink() = default;
        template <class Take>
        requires std::is_invocable_v<Take&, boost::json::value&&> Sink(Take take)
            : take(std::move(take)) {}  // NOLINT: a bare taker is a sink
        std::function<void(boost::json::value&&)> take;
        // Where the next entry is built, asked before each one (empty: the default resource).
        // A taker that frees its entries together can build them on one arena and let it go
        // at once, instead of one allocation and one free per text and map.
        std::function<boost::json::storage_ptr()> storage;
        explicit operator bool() const { return bool(take); }
    };
    using SinkFor = std::function<Sink(std::string_view key)>;
    // With `sinkFor`, a list that is the value of a member of the document (an object) is
    // handed to the sink that `sinkFor` gives for the member's name, entry by entry as each
    // is read, and stands in the value as an empty list; where it gives none, the list is
    // kept in the value.
    explicit PieceParser(SinkFor sinkFor = {});
    ~PieceParser();
    PieceParser(const PieceParser&) = delete;
    PieceParser& operator=(const PieceParser&) = delete;
    // Throws FormatError as soon as the text cannot be read.
    void write(std::string_view piece);
    // The value, once the whole text has been written; throws FormatError when it is not one
    // JSON value.
    boost::json::value finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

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
