/*
 * Turns JSON text into Boost.JSON values and back. Both ways of reading, whole or in pieces, drive
 * the same Handler: the parser reports each token to it, finished parts pile up on a value stack,
 * and the end of a list or map folds its parts into one value. While a list is handed to a sink,
 * its entries grow on a second stack and never reach the document's. Writing first walks the value
 * once, to measure its depth and to spot infinities and NaN, and serializes only after that.
 */
#include "records/stored_json.h"

#include "records/errors.h"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value_stack.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace stored_json {

namespace {

namespace json = boost::json;
using boost::system::error_code;

constexpr double kLargest = std::numeric_limits<double>::max();

// Builds the value as Boost.JSON's own parser does, except for real numbers: their text is
// read again with std::from_chars, which rounds correctly (the fast reading can miss the
// last bit, so a written double would not read back as itself).
struct Handler {
    // The parser requires these four limits of its handler and checks sizes against them; here
    // they are simply the most the containers can hold.
    static constexpr std::size_t max_object_size = json::object::max_size();
    static constexpr std::size_t max_array_size = json::array::max_size();
    static constexpr std::size_t max_key_size = json::string::max_size();
    static constexpr std::size_t max_string_size = json::string::max_size();

    // `out` starts out pointing at this member of this very object, so a copied or moved Handler
    // would build into the wrong stack.
    json::value_stack st;
    // Digits of a number cut by the end of a piece, gathered until its last part arrives; empty
    // between numbers.
    std::string number;
    // Where values are built: the document, or the entry of a list handed on one at a time.
    json::value_stack* out = &st;
    // Lists and maps open at the moment: 1 directly inside the document's outermost one, 2
    // directly inside a list that is being handed on.
    int depth = 0;
    std::string key;  // of the document's member being read
    PieceParser::SinkFor sinkFor;
    PieceParser::Sink sink;  // while the entries of a list are handed on
    json::value_stack entry;

    // After a value has been built: an entry of a list being handed on is complete at the
    // list's depth.
    void built() {
        // Callers lower `depth` before calling this, so a map that is an entry opens at 3 and is
        // back at 2 here, while values inside it are still at 3 and stay on the stack.
        if (sink && depth == 2) {
            // The entry leaves before storage is asked for the next one, so a taker can change
            // arenas between two entries.
            sink.take(entry.release());
            startEntry();
        }
    }
    void startEntry() { entry.reset(sink.storage ? sink.storage() : json::storage_ptr()); }

    bool on_document_begin(error_code&) { return true; }
    bool on_document_end(error_code&) { return true; }
    bool on_object_begin(error_code&) {
        ++depth;
        return true;
    }
    bool on_object_end(std::size_t n, error_code&) {
        --depth;
        out->push_object(n);
        built();
        return true;
    }
    bool on_array_begin(error_code&) {
        // Tested before `depth` goes up, so 1 means the list sits directly in the document. An
        // empty sink leaves `out` on the document's stack and the list is kept.
        if (depth == 1 && sinkFor && (sink = sinkFor(key))) {
            out = &entry;
            startEntry();
        }
        ++depth;
        return true;
    }
    bool on_array_end(std::size_t n, error_code&) {
        --depth;
        if (sink && depth == 1) {
            // The list handed on stands in the document as an empty one.
            sink = {};
            // Drops the storage that was asked for an entry that never came, so an arena isn't
            // held past its list.
            entry.reset();
            out = &st;
            out->push_array(0);
            return true;
        }
        out->push_array(n);
        built();
        return true;
    }
    bool on_key_part(json::string_view s, std::size_t n, error_code&) {
        if (depth == 1) {
            // `n` counts the key's characters so far, this part included, so it equals the part's
            // size only on the first part. A key split as "jo" and "bs" arrives with n = 2, which
            // clears the previous key, then n = 4, which appends.
            if (n == s.size()) key.clear();
            key.append(s.data(), s.size());
        }
        out->push_chars(s);
        return true;
    }
    bool on_key(json::string_view s, std::size_t n, error_code&) {
        if (depth == 1) {
            if (n == s.size()) key.clear();
            key.append(s.data(), s.size());
        }
        out->push_key(s);
        return true;
    }
    bool on_string_part(json::string_view s, std::size_t, error_code&) {
        out->push_chars(s);
        return true;
    }
    bool on_string(json::string_view s, std::size_t, error_code&) {
        out->push_string(s);
        built();
        return true;
    }
    bool on_number_part(json::string_view s, error_code&) {
        number.append(s.data(), s.size());
        return true;
    }
    bool on_int64(std::int64_t i, json::string_view, error_code&) {
        // An integer cut between pieces has left its first digits here; they would otherwise run
        // into the next real number.
        number.clear();
        out->push_int64(i);
        built();
        return true;
    }
    bool on_uint64(std::uint64_t u, json::string_view, error_code&) {
        number.clear();
        out->push_uint64(u);
        built();
        return true;
    }
    bool on_double(double fast, json::string_view s, error_code&) {
        number.append(s.data(), s.size());
        double exact = 0;
        const auto result = std::from_chars(number.data(), number.data() + number.size(), exact);
        // from_chars leaves `exact` untouched here, so `fast` tells the two cases apart: 1e400
        // reads as infinity and becomes the largest double, 1e-400 reads as zero and stays so.
        if (result.ec == std::errc::result_out_of_range) {
            // Too large: the largest double of its sign. Too small: the fast reading's
            // zero or subnormal is as close as a double gets.
            exact = std::isinf(fast) ? std::copysign(kLargest, fast) : fast;
        } else if (result.ec != std::errc() || result.ptr != number.data() + number.size()) {
            exact = fast;
        }
        number.clear();
        out->push_double(exact);
        built();
        return true;
    }
    bool on_bool(bool b, error_code&) {
        out->push_bool(b);
        built();
        return true;
    }
    bool on_null(error_code&) {
        out->push_null();
        built();
        return true;
    }
    bool on_comment_part(json::string_view, error_code&) { return true; }
    bool on_comment(json::string_view, error_code&) { return true; }
};

json::parse_options options() {
    json::parse_options o;
    // Boost.JSON's own default is only 32 levels.
    o.max_depth = kMaxDepth;
    return o;
}

// Depth of `v`, giving up (returning `limit + 1`) as soon as it passes `limit`, so the walk
// never goes deeper than the limit.
std::size_t depthUpTo(const json::value& v, std::size_t limit, bool& nonFinite) {
    switch (v.kind()) {
        case json::kind::double_:
            nonFinite = nonFinite || !std::isfinite(v.get_double());
            return 0;
        case json::kind::array: {
            // A list or map already counts as one level, so with no room left the answer is limit
            // + 1 without looking inside.
            if (limit == 0) return 1;
            std::size_t deepest = 0;
            for (const json::value& element : v.get_array()) {
                deepest = std::max(deepest, depthUpTo(element, limit - 1, nonFinite));
                // The walk stops early here, so `nonFinite` covers the whole value only when the
                // result is within the limit.
                if (deepest > limit - 1) break;
            }
            return deepest + 1;
        }
        case json::kind::object: {
            if (limit == 0) return 1;
            std::size_t deepest = 0;
            for (const auto& member : v.get_object()) {
                deepest = std::max(deepest, depthUpTo(member.value(), limit - 1, nonFinite));
                if (deepest > limit - 1) break;
            }
            return deepest + 1;
        }
        default:
            return 0;
    }
}

// Recurses without a limit of its own; `encode` calls it only after the depth check has passed.
void makeFinite(json::value& v) {
    switch (v.kind()) {
        case json::kind::double_: {
            const double d = v.get_double();
            if (std::isnan(d))
                v = nullptr;
            else if (std::isinf(d))
                v = std::copysign(kLargest, d);
            return;
        }
        case json::kind::array:
            for (json::value& element : v.get_array()) makeFinite(element);
            return;
        case json::kind::object:
            for (auto& member : v.get_object()) makeFinite(member.value());
            return;
        default:
            return;
    }
}

}  // namespace

json::value parse(std::string_view text, error_code& error) {
    json::basic_parser<Handler> parser(options());
    error = {};
    const std::size_t used = parser.write_some(false, text.data(), text.size(), error);
    if (error) return nullptr;
    // The parser consumes blanks after the value itself, so whatever remains is extra text.
    if (used < text.size()) {
        error = json::error::extra_data;
        return nullptr;
    }
    return parser.handler().st.release();
}

json::value parse(std::string_view text) {
    error_code error;
    json::value value = parse(text, error);
    if (error) throw FormatError(QStringLiteral("The stored data is not readable JSON."));
    return value;
}

struct PieceParser::Impl {
    json::basic_parser<Handler> parser{options()};
};

PieceParser::PieceParser(SinkFor sinkFor) : impl_(std::make_unique<Impl>()) {
    // The parser default-constructs its handler, so the callback is put in afterwards, before the
    // first piece.
    impl_->parser.handler().sinkFor = std::move(sinkFor);
}
// Defined here because the header only declares Impl, and unique_ptr needs the full type to delete
// it.
PieceParser::~PieceParser() = default;

namespace {
bool onlySpace(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}
[[noreturn]] void unreadableText() {
    throw FormatError(QStringLiteral("The stored data is not readable JSON."));
}
}  // namespace

void PieceParser::write(std::string_view piece) {
    auto& parser = impl_->parser;
    if (parser.done()) {
        if (!onlySpace(piece)) unreadableText();
        return;
    }
    error_code error;
    const std::size_t used = parser.write_some(true, piece.data(), piece.size(), error);
    if (error) unreadableText();
    // Leftover characters are accepted only when the document is complete and they are blank.
    if (used < piece.size() && !(parser.done() && onlySpace(piece.substr(used)))) unreadableText();
}

json::value PieceParser::finish() {
    auto& parser = impl_->parser;
    error_code error;
    // A text such as 12 could go on in a further piece, so the parser can't close it until told
    // that nothing follows.
    if (!parser.done()) parser.write_some(false, "", 0, error);
    if (error || !parser.done()) unreadableText();
    // Moves the value out of the stack, so a second call would find nothing to release.
    return parser.handler().st.release();
}

std::size_t depthOf(const json::value& value) {
    bool nonFinite = false;
    // Half the maximum is no real bound, yet leaves room for the limit + 1 that the walk may
    // return.
    return depthUpTo(value, std::numeric_limits<std::size_t>::max() / 2, nonFinite);
}

QString tooDeepSentence() {
    return QStringLiteral("This record has too many levels inside one another to be saved.");
}

std::string encode(const json::value& value, std::size_t at) {
    bool nonFinite = false;
    // With `at` 2 the value itself may nest 1998 levels; at the limit or beyond, room is 0 and
    // only values that are no list or map pass.
    const std::size_t room = at < kMaxDepth ? kMaxDepth - at : 0;
    if (depthUpTo(value, room, nonFinite) > room) throw FormatError(tooDeepSentence());
    if (!nonFinite) return json::serialize(value);
    // The argument is const, so it is copied, but only when there is a number to replace.
    json::value finite = value;
    makeFinite(finite);
    return json::serialize(finite);
}

}  // namespace stored_json
