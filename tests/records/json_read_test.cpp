/*
 * Pins down the json_read rules that the records use to take values out of a JSON map. The main
 * table pairs a rule with a small map and the text its result should show, or the word fails when
 * FormatError is due. RULE wraps the call in a lambda, and the show overloads turn the different
 * return types into one comparable QString. Separate tests cover lists of records, the wording of
 * failures, and the conversion between QString and JSON strings.
 */
#include <gtest/gtest.h>

#include "record_test_support.h"
#include "records/json_read.h"

#include <functional>

using namespace json_read;
using records_test::isLocalNow;
using records_test::parse;

namespace {

// Every result is shown as one text so that one table can hold every rule.
QString show(const QString& s) { return u'"' + s + u'"'; }
// Texts are shown in quotes and an absent one is not, so a stored text that says none can't pass
// for a missing value.
QString show(const std::optional<QString>& s) { return s ? show(*s) : QStringLiteral("none"); }
QString show(qint64 n) { return QString::number(n); }
QString show(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
// Two fixed decimals make 12 show as 12.00, which keeps a double result apart from an integer one.
QString show(const std::optional<double>& d) {
    return d ? QString::number(*d, 'f', 2) : QStringLiteral("none");
}
// A time taken from the clock differs on each run, so it is reduced to a fixed word the table can
// hold.
QString show(const RecordTime& t) { return isLocalNow(t) ? QStringLiteral("now") : t.toIso(); }
QString show(const std::optional<RecordTime>& t) { return t ? show(*t) : QStringLiteral("none"); }
QString show(const QList<QString>& list) { return u'[' + list.join(u',') + u']'; }
// Boost.JSON objects keep insertion order, so this text also shows whether the order of the keys
// survived the read.
QString show(const boost::json::object& o) { return QString::fromStdString(boost::json::serialize(o)); }

struct RuleCase {
    const char* rule;
    // The lambdas return QString whatever the rule returns, which is what lets rules of different
    // types share one array.
    std::function<QString(const boost::json::object&)> read;
    const char* json;      // the record map; the rule reads its key "k"
    // A text result carries its own quotes, so the bare word fails can't collide with a value that
    // was read.
    const char* expected;  // the shown result, or "fails"
};

// Expands to the first two members of a RuleCase, the rule's name and a lambda, so an entry adds
// only the JSON and the expected text. __VA_OPT__ puts in the comma only when there are more
// arguments: RULE(strictText) calls strictText(o, "k"), and RULE(wholeNumberOr, 7) calls
// wholeNumberOr(o, "k", 7).
#define RULE(name, ...) \
#name, [](const boost::json::object& o) { return show(name(o, "k" __VA_OPT__(, ) __VA_ARGS__)); }

TEST(ReadingRules, AbsentRightKindAndWrongKind) {
    // Rules that look alike differ at the edges. wholeNumberOr cuts towards zero, so 3.9 gives 3
    // and -3.9 gives -3, while strictInt refuses even 540.0. For a number, dateA fails, but dateB
    // tries its digits as a date: 20240501 is read as 1 May 2024 in local time, and 5 gives none.
    // boolOr fails on the text "false", where boolTrueOnly simply answers false for whatever isn't
    // true.
    const RuleCase cases[] = {
        {RULE(strictText), "{}", "fails"},
        {RULE(strictText), R"({"k":null})", "fails"},
        {RULE(strictText), R"({"k":" a "})", "\" a \""},
        {RULE(strictText), R"({"k":3})", "fails"},

        {RULE(textOr, QStringLiteral("X")), R"({"k":null})", "\"X\""},
        {RULE(textOr, QStringLiteral("X")), R"({"k":"é"})", "\"é\""},
        {RULE(textOr, QStringLiteral("X")), R"({"k":true})", "fails"},

        {RULE(optionalText), "{}", "none"},
        {RULE(optionalText), R"({"k":""})", "\"\""},
        {RULE(optionalText), R"({"k":[]})", "fails"},

        {RULE(textForm, QStringLiteral("X")), R"({"k":null})", "\"X\""},
        {RULE(textForm, QStringLiteral("X")), R"({"k":"t"})", "\"t\""},
        {RULE(textForm, QStringLiteral("X")), R"({"k":3})", "\"3\""},
        {RULE(textForm, QStringLiteral("X")), R"({"k":2.5})", "\"2.5\""},
        {RULE(textForm, QStringLiteral("X")), R"({"k":3.0})", "\"3.0\""},
        {RULE(textForm, QStringLiteral("X")), R"({"k":false})", "\"false\""},

        {RULE(strictInt), "{}", "fails"},
        {RULE(strictInt), R"({"k":540})", "540"},
        {RULE(strictInt), R"({"k":540.0})", "fails"},
        {RULE(strictInt), R"({"k":"540"})", "fails"},

        {RULE(wholeNumberOr, 7), R"({"k":null})", "7"},
        {RULE(wholeNumberOr, 7), R"({"k":-3})", "-3"},
        {RULE(wholeNumberOr, 7), R"({"k":3.9})", "3"},
        {RULE(wholeNumberOr, 7), R"({"k":-3.9})", "-3"},
        {RULE(wholeNumberOr, 7), R"({"k":"3"})", "fails"},

        {RULE(number), "{}", "none"},
        {RULE(number), R"({"k":12})", "12.00"},
        {RULE(number), R"({"k":12.5})", "12.50"},
        {RULE(number), R"({"k":"12"})", "fails"},

        {RULE(boolOr, true), "{}", "true"},
        {RULE(boolOr, true), R"({"k":false})", "false"},
        {RULE(boolOr, true), R"({"k":"false"})", "fails"},

        {RULE(boolTrueOnly), R"({"k":null})", "false"},
        {RULE(boolTrueOnly), R"({"k":true})", "true"},
        {RULE(boolTrueOnly), R"({"k":false})", "false"},
        {RULE(boolTrueOnly), R"({"k":"yes"})", "false"},
        {RULE(boolTrueOnly), R"({"k":1})", "false"},

        {RULE(strictDate), "{}", "fails"},
        {RULE(strictDate), R"({"k":"2024-05-01T10:00:00Z"})", "2024-05-01T10:00:00.000Z"},
        {RULE(strictDate), R"({"k":""})", "fails"},
        {RULE(strictDate), R"({"k":"soon"})", "fails"},
        {RULE(strictDate), R"({"k":5})", "fails"},

        {RULE(dateA), R"({"k":null})", "none"},
        {RULE(dateA), R"({"k":"2024-05-01T10:00:00.000001Z"})", "2024-05-01T10:00:00.000001Z"},
        {RULE(dateA), R"({"k":"soon"})", "none"},
        {RULE(dateA), R"({"k":5})", "fails"},
        {RULE(dateAOrNow), "{}", "now"},
        {RULE(dateAOrNow), R"({"k":"soon"})", "now"},
        {RULE(dateAOrNow), R"({"k":5})", "fails"},

        {RULE(dateB), "{}", "none"},
        {RULE(dateB), R"({"k":"2024-05-01T10:00:00Z"})", "2024-05-01T10:00:00.000Z"},
        {RULE(dateB), R"({"k":"soon"})", "none"},
        {RULE(dateB), R"({"k":5})", "none"},
        {RULE(dateB), R"({"k":20240501})", "2024-05-01T00:00:00.000"},
        {RULE(dateBOrNow), R"({"k":null})", "now"},
        {RULE(dateBOrNow), R"({"k":true})", "now"},

        {RULE(textList), "{}", "[]"},
        {RULE(textList), R"({"k":["a","b"]})", "[a,b]"},
        {RULE(textList), R"({"k":["a",1]})", "fails"},
        {RULE(textList), R"({"k":"a"})", "fails"},

        {RULE(map), R"({"k":null})", "{}"},
        {RULE(map), R"({"k":{"b":1,"a":[true]}})", R"({"b":1,"a":[true]})"},
        {RULE(map), R"({"k":[]})", "fails"},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + " " + c.json);
        // Held by value because the parsed temporary is gone after this statement; a reference
        // into it would dangle.
        const boost::json::object o = parse(c.json).as_object();
        // The string_view makes this compare characters; two const char* would compare addresses.
        if (std::string_view(c.expected) == "fails") {
            EXPECT_THROW(c.read(o), FormatError);
        } else {
            EXPECT_EQ(c.read(o), QString::fromUtf8(c.expected));
        }
    }
}

// The smallest type recordList can fill in this test: a static fromJson is what it supplies, and
// that throws when the tag is missing.
struct Tagged {
    QString tag;
    static Tagged fromJson(const boost::json::value& v) { return {strictText(requireMap(v, "tag"), "tag")}; }
};

TEST(ReadingRules, RecordListReadsEveryElementOrFails) {
    EXPECT_TRUE(recordList<Tagged>(parse(R"({"k":null})").as_object(), "k").isEmpty());
    const auto read = recordList<Tagged>(parse(R"({"k":[{"tag":"a"},{"tag":"b"}]})").as_object(), "k");
    // Asserted rather than expected, since indexing element 1 of a shorter list would be out of
    // range.
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[1].tag, "b");
    // In the last two inputs the first element is fine and the second is not: the good one is not
    // handed back on its own.
    for (const char* bad :
         {R"({"k":{"tag":"a"}})", R"({"k":[{"tag":"a"},"b"]})", R"({"k":[{"tag":"a"},{}]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(recordList<Tagged>(parse(bad).as_object(), "k"), FormatError);
    }
}

// EXPECT_THROW checks only the type, so the message is compared in a catch. A bad value names its
// key in quotes; a bad record uses the plain name passed to requireMap.
TEST(ReadingRules, FailuresAreFinishedSentences) {
    try {
        strictText(parse(R"({"title":3})").as_object(), "title");
        FAIL() << "a number read as text";
    } catch (const FormatError& error) {
        EXPECT_EQ(error.message(), "The stored value of \"title\" is not a text.");
    }
    try {
        requireMap(parse("[]"), "job");
        FAIL() << "a list read as a record";
    } catch (const FormatError& error) {
        EXPECT_EQ(error.message(), "The stored job is not a map of values.");
    }
}

TEST(ReadingRules, TextRoundTripsThroughJsonStrings) {
    // The emoji takes two UTF-16 units in a QString and four UTF-8 bytes in the JSON string, so it
    // tests the conversion beyond simple characters. Line break and quote pass through unescaped,
    // because nothing is serialised here. A null QString comes back equal to an empty one.
    for (const QString& s :
         {QString(), QStringLiteral("plain"), QStringLiteral("ünïcode ✓ 😀"), QStringLiteral("a\nb\"c")}) {
        const boost::json::string json = toJsonString(s);
        EXPECT_EQ(toQString(json), s);
    }
}

}  // namespace
