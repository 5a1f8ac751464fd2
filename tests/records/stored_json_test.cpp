/*
 * Checks that JSON text and in-memory values convert into one another without loss, and that what
 * cannot be kept is refused or replaced in a fixed way. Values go through `encode` and come back
 * through `parse`, with Boost's own parser and serializer as an independent second opinion. The
 * later tests feed the same kind of text to `PieceParser` in fragments: `write` takes the pieces
 * in order, sinks receive the entries of chosen lists, and `finish` returns the rest of the
 * document. Numbers are compared by sign or bit pattern where plain equality would hide a
 * difference.
 */
#include "records/errors.h"
#include "records/stored_json.h"
#include "support/test_helpers.h"

#include <boost/json.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace {

// A list inside a map inside a list ... `depth` levels deep, ending in a number.
boost::json::value nested(std::size_t depth) {
    // Built from the inside out: even levels wrap in a list, odd ones in a map, so `nested(3)` is
    // `[{"more":[1.5]}]`. The number adds no level, and depth 0 is the bare 1.5.
    boost::json::value inner = 1.5;
    for (std::size_t level = 0; level < depth; ++level) {
        if (level % 2) {
            boost::json::object o;
            o["more"] = std::move(inner);
            inner = std::move(o);
        } else {
            boost::json::array a;
            a.push_back(std::move(inner));
            inner = std::move(a);
        }
    }
    return inner;
}

using brelt::test::errorOf;

TEST(StoredJson, WhatIsWrittenReadsBackAtEveryDepthUpToTheLimit) {
    for (const std::size_t depth :
         {std::size_t(8), std::size_t(64), std::size_t(400), stored_json::kMaxDepth}) {
        SCOPED_TRACE(depth);
        const boost::json::value value = nested(depth);
        EXPECT_EQ(stored_json::depthOf(value), depth);
        const std::string text = stored_json::encode(value);
        boost::system::error_code error;
        const boost::json::value back = stored_json::parse(text, error);
        ASSERT_FALSE(error) << error.message();
        EXPECT_EQ(back, value);
    }
}

TEST(StoredJson, ATextTooDeepIsRefusedByTheWriterAndTheReader) {
    const boost::json::value deep = nested(stored_json::kMaxDepth + 1);
    EXPECT_EQ(errorOf([&] { stored_json::encode(deep); }),
              "This record has too many levels inside one another to be saved.");
    // A record in a list of a map has two levels less to use.
    const boost::json::value record = nested(stored_json::kMaxDepth - 1);
    // The second argument counts the levels that will surround the record. With `kMaxDepth - 1`
    // levels of its own, one around it lands exactly on the limit and two go one past it.
    EXPECT_NO_THROW(stored_json::encode(record, 1));
    EXPECT_EQ(errorOf([&] { stored_json::encode(record, 2); }),
              "This record has too many levels inside one another to be saved.");

    boost::system::error_code error;
    // Boost's serializer produces the text here because `encode` refuses this value, and the
    // reader's own limit has to be tested separately.
    stored_json::parse(boost::json::serialize(deep), error);
    EXPECT_TRUE(error);
    // Without an error code argument the same refusal arrives as an exception with a fixed
    // message.
    EXPECT_EQ(errorOf([&] { stored_json::parse(boost::json::serialize(deep)); }),
              "The stored data is not readable JSON.");
}

TEST(StoredJson, MalformedTextFails) {
    for (const char* text : {"", "{", "[1,]", "{} {}", "nul", "{\"a\":1}x", "Infinity", "NaN"}) {
        SCOPED_TRACE(text);
        // Declared anew for each text, so a failure left from the previous one cannot pass for
        // this one's.
        boost::system::error_code error;
        stored_json::parse(text, error);
        EXPECT_TRUE(error);
    }
    boost::system::error_code error;
    // Blanks and a line break around the one value are accepted, unlike the second value in `{}
    // {}`.
    EXPECT_EQ(stored_json::parse(" {\"a\":[1,\"x\",true,null]} \n", error),
              boost::json::parse(R"({"a":[1,"x",true,null]})"));
    EXPECT_FALSE(error);
}

TEST(StoredJson, NumbersBeyondADoubleReadAsTheLargestFiniteOne) {
    constexpr double largest = std::numeric_limits<double>::max();
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"1e999", largest},     {"-1e999", -largest}, {"123456789e400", largest},
        {"1e-999", 0.0},        {"-1.5e-999", -0.0},  {"1.7976931348623157e308", largest},
        {"4.9e-324", 4.9e-324},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = std::string(R"({"price":)") + c.text + "}";
        const boost::json::value read = stored_json::parse(text);
        // `as_double` throws for any other kind, so even the values that underflow to zero must
        // come back as doubles, not integers.
        const double d = read.at("price").as_double();
        EXPECT_TRUE(std::isfinite(d));
        EXPECT_EQ(d, c.expected);
        // `-0.0 == 0.0` holds, so the equality above cannot tell whether `-1.5e-999` kept its sign
        // while underflowing.
        EXPECT_EQ(std::signbit(d), std::signbit(c.expected));
    }
}

TEST(StoredJson, WritersNeverEmitANonFiniteNumber) {
    boost::json::object raw;
    raw["up"] = std::numeric_limits<double>::infinity();
    raw["down"] = -std::numeric_limits<double>::infinity();
    raw["none"] = std::numeric_limits<double>::quiet_NaN();
    raw["list"] = boost::json::array{1.25, std::numeric_limits<double>::infinity()};
    const std::string text = stored_json::encode(raw);
    EXPECT_EQ(text.find("Infinity"), std::string::npos) << text;
    EXPECT_EQ(text.find("NaN"), std::string::npos) << text;
    // Boost's default parser rejects the words for infinity and NaN, so getting through it proves
    // the text standard JSON. Infinities come back as the largest finite double of their sign;
    // NaN, which has no nearest number, becomes null.
    const boost::json::value back = boost::json::parse(text);  // strict JSON
    EXPECT_EQ(back.at("up").as_double(), std::numeric_limits<double>::max());
    EXPECT_EQ(back.at("down").as_double(), -std::numeric_limits<double>::max());
    EXPECT_TRUE(back.at("none").is_null());
    EXPECT_EQ(back.at("list").at(0).as_double(), 1.25);
    EXPECT_EQ(back.at("list").at(1).as_double(), std::numeric_limits<double>::max());
    EXPECT_EQ(stored_json::parse(text), back);
}

TEST(StoredJson, EveryDoubleReadsBackAsTheDoubleWritten) {
    // A fixed seed gives the same sequence on every run, so a mismatch can be reproduced.
    std::mt19937_64 random(20261217);
    int mismatches = 0;
    std::string first;
    for (int i = 0; i < 200000; ++i) {
        // Random bits taken as a double cover all magnitudes, both signs and subnormals, which a
        // uniform range would hardly reach. About one pattern in 2048 is infinite or NaN and is
        // skipped.
        const double d = std::bit_cast<double>(random());
        if (!std::isfinite(d)) continue;
        const std::string text = stored_json::encode(boost::json::value(d));
        const boost::json::value back = stored_json::parse(text);
        // A number read back as an integer turns into NaN here, whose bits differ from those of
        // any finite `d`, so it counts as a mismatch instead of throwing.
        const double read = back.is_double() ? back.as_double() : std::nan("");
        if (std::bit_cast<std::uint64_t>(read) != std::bit_cast<std::uint64_t>(d)) {
            if (mismatches++ == 0) first = text;
        }
    }
    EXPECT_EQ(mismatches, 0) << "first: " << first;
    // These include the smallest normal and subnormal doubles and negative zero. 9007199254740993
    // is 2^53 + 1, which the compiler already rounds to 9007199254740992; that whole number must
    // still read back as a double.
    for (const double d : {0.1, 1.0 / 3.0, 0.30000000000000004, 2.2250738585072014e-308, 5e-324,
                           9007199254740993.0, 123456.78901234567, -0.0}) {
        const boost::json::value back = stored_json::parse(stored_json::encode(boost::json::value(d)));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back.as_double()), std::bit_cast<std::uint64_t>(d)) << d;
    }
}

}  // namespace

namespace {

// Parses `text` given in pieces of `size` bytes, handing the lists named in `streamed` on
// entry by entry.
boost::json::value parseInPieces(std::string_view text, std::size_t size,
                                 std::map<std::string, std::vector<boost::json::value>>* streamed = nullptr) {
    stored_json::PieceParser::SinkFor sinkFor;
    if (streamed)
        sinkFor = [streamed](std::string_view key) -> stored_json::PieceParser::Sink {
            // An empty sink leaves the list in the parsed document.
            if (key != "jobs" && key != "long key for the sessions") return {};
            // References into a `std::map` survive later insertions, so the sink can keep this one
            // while other keys are added.
            auto& entries = (*streamed)[std::string(key)];
            entries.clear();  // the last of two equal keys counts, as in a parsed map
            return [&entries](boost::json::value&& entry) { entries.push_back(std::move(entry)); };
        };
    stored_json::PieceParser parser(sinkFor);
    for (std::size_t at = 0; at < text.size(); at += size) parser.write(text.substr(at, size));
    return parser.finish();
}

// Read in pieces of any size, a text gives what a whole parse gives, and the lists handed on
// entry by entry hold exactly their entries, wherever the pieces are cut.
TEST(StoredJson, PiecesReadAsTheWholeTextAndListsAreHandedOnEntryByEntry) {
    const std::string text =
        R"( {"jobs":[{"id":"a","n":[1,[2]],"x":1e999},[3],"s",null,{}],"keep":[{"id":"k"}],)"
        R"("long key for the sessions":[],"nested":{"jobs":[1]},"jobs":[{"id":"last"}],"d":0.1} )";
    const boost::json::value whole = stored_json::parse(text);
    for (std::size_t size : {1, 2, 3, 7, 64, 4096}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(parseInPieces(text, size), whole);
        std::map<std::string, std::vector<boost::json::value>> streamed;
        boost::json::value rest = parseInPieces(text, size, &streamed);
        EXPECT_EQ(streamed["jobs"], std::vector<boost::json::value>{boost::json::parse(R"({"id":"last"})")});
        EXPECT_TRUE(streamed["long key for the sessions"].empty());
        // A list that was handed on leaves an empty one under its key. The `jobs` inside `nested`
        // stays whole, since sinks are asked about top-level keys.
        EXPECT_EQ(rest.at("jobs"), boost::json::array());
        EXPECT_EQ(rest.at("keep"), whole.at("keep"));
        EXPECT_EQ(rest.at("nested"), whole.at("nested"));
        rest.as_object()["jobs"] = whole.at("jobs");
        EXPECT_EQ(rest, whole);
    }
    // The entries of the first "jobs" list, before the second replaced them.
    std::vector<boost::json::value> first;
    // Once the first list has delivered entries this returns no sink, so the second `jobs` list
    // cannot add to `first`.
    stored_json::PieceParser parser([&](std::string_view key) -> stored_json::PieceParser::Sink {
        if (key != "jobs" || !first.empty()) return {};
        return [&first](boost::json::value&& entry) { first.push_back(std::move(entry)); };
    });
    parser.write(text);
    parser.finish();
    ASSERT_EQ(first.size(), 5u);
    EXPECT_EQ(first[0], stored_json::parse(R"({"id":"a","n":[1,[2]],"x":1e999})"));
    EXPECT_EQ(first[2], boost::json::value("s"));
    EXPECT_EQ(first[3], boost::json::value(nullptr));

    for (const char* bad : {"", "{", "[1,]", "{} {}", "{\"jobs\":[1,]}", "{\"a\":1}x"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parseInPieces(bad, 1), FormatError);
    }
}

// A sink that names a resource gets each entry built on the one it names as that entry begins,
// wherever the pieces are cut; the rest of the document stays on the ordinary heap.
TEST(StoredJson, EachEntryHandedOnIsBuiltWhereItsSinkSays) {
    const std::string text =
        R"({"jobs":[{"id":"a","tags":["x","y"]},{"id":"b"},{"id":"c"}],"keep":{"id":"k"}})";
    for (std::size_t size : {1, 5, 4096}) {
        SCOPED_TRACE(size);
        // Declared before `entries` so that it is destroyed after them: the values live in memory
        // these arenas own. Holding them by pointer keeps their addresses fixed when the vector
        // grows.
        std::vector<std::unique_ptr<boost::json::monotonic_resource>> arenas;
        std::vector<std::pair<boost::json::value, boost::json::memory_resource*>> entries;
        stored_json::PieceParser parser([&](std::string_view key) -> stored_json::PieceParser::Sink {
            if (key != "jobs") return {};
            stored_json::PieceParser::Sink sink([&](boost::json::value&& entry) {
                // Move construction keeps a value's memory resource, so the entry still reports
                // its arena afterwards. `arenas.back()` is the right one because `storage` runs as
                // an entry begins, before the next adds another.
                entries.emplace_back(std::move(entry), arenas.back().get());
            });
            sink.storage = [&arenas] {
                arenas.push_back(std::make_unique<boost::json::monotonic_resource>());
                // A `storage_ptr` made from a raw pointer does not share ownership; `arenas` alone
                // keeps the resource alive.
                return boost::json::storage_ptr(arenas.back().get());
            };
            return sink;
        });
        for (std::size_t at = 0; at < text.size(); at += size)
            parser.write(std::string_view(text).substr(at, size));
        const boost::json::value rest = parser.finish();
        ASSERT_EQ(entries.size(), 3u);
        for (const auto& [entry, arena] : entries) EXPECT_EQ(entry.storage().get(), arena);
        EXPECT_EQ(entries[0].first, boost::json::parse(R"({"id":"a","tags":["x","y"]})"));
        EXPECT_EQ(entries[2].first.at("id"), "c");
        EXPECT_TRUE(rest.storage().get() != entries[0].second);
        EXPECT_EQ(rest.at("keep"), boost::json::parse(R"({"id":"k"})"));
        entries.clear();
    }
}

}  // namespace
