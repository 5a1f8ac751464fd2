// The argument readers, the calendar rules and the form sections that the assistant's changes
// are built from: pure functions, checked without a workspace.

#include <gtest/gtest.h>

#include "assistant/assistant_action_arguments.h"

#include <boost/json/parse.hpp>

namespace args = assistant_args;

// GoogleTest finds this overload through argument-dependent lookup, so it has to sit in the global
// namespace with QString. With it a failed comparison shows quoted text instead of a list of
// characters.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// Throws when the text is malformed or its top level is not an object, so a mistyped fixture fails
// its test instead of passing as empty arguments.
boost::json::object json(const char* text) { return boost::json::parse(text).as_object(); }

// Writes the stored fields without zero padding and ends with Z for UTC or L for local time, so an
// expected string pins both the clock reading and the zone. Half a second is 500000 microseconds
// and reads as "3.500000".
QString local(const RecordTime& t) {
    const auto f = t.fields();
    return QStringLiteral("%1-%2-%3 %4:%5:%6.%7 %8")
        .arg(f.year)
        .arg(f.month)
        .arg(f.day)
        .arg(f.hour)
        .arg(f.minute)
        .arg(f.second)
        .arg(f.microsecond)
        .arg(t.isUtc() ? "Z" : "L");
}

// An offset is applied and the result is held in UTC: 09:07+02:00 becomes 7:07 Z, and 23:30-0130
// gains ninety minutes and lands on 1:00 the next day. Text without a zone stays local.
TEST(AssistantArguments, DatesReadAsIsoWithRollOverAndZones) {
    struct Case {
        const char* text;
        const char* expected;  // empty: invalid
    };
    const Case cases[] = {
        {"2025-03-05", "2025-3-5 0:0:0.0 L"},
        {"20250305", "2025-3-5 0:0:0.0 L"},
        {"2025-03-05T09:07", "2025-3-5 9:7:0.0 L"},
        {"2025-03-05 0907", "2025-3-5 9:7:0.0 L"},
        {"2025-03-05T09:07:03,5", "2025-3-5 9:7:3.500000 L"},
        {"2025-03-05T09:07Z", "2025-3-5 9:7:0.0 Z"},
        {"2025-03-05T09:07+02:00", "2025-3-5 7:7:0.0 Z"},
        {"2025-03-05T23:30-0130", "2025-3-6 1:0:0.0 Z"},
        {"2025-02-30", "2025-3-2 0:0:0.0 L"},  // the 30th of February rolls into March
        {"2025-12-31T24:00", "2026-1-1 0:0:0.0 L"},
        {"+002025-01-01", "2025-1-1 0:0:0.0 L"},
        {"5/3/2025", ""},
        {"2025-3-5", ""},
        {"tomorrow", ""},
        {"2025-03-05T9:00", ""},
        {" 2025-03-05", ""},  // only the required date of a new entry is trimmed, by its caller
    };
    for (const Case& c : cases) {
        const auto read = args::parseDate(QString::fromUtf8(c.text));
        SCOPED_TRACE(c.text);
        // The pointer is wrapped so that the check looks at the text's length; an empty literal is
        // still a non-null pointer.
        if (QByteArray(c.expected).isEmpty()) {
            EXPECT_FALSE(read.has_value());
        } else {
            // Has to stop the test here, because the next line dereferences the optional.
            ASSERT_TRUE(read.has_value());
            EXPECT_EQ(local(*read), QString::fromUtf8(c.expected));
        }
    }
}

// The readers differ in what they forgive: text turns numbers and booleans into words, while the
// numeric readers accept JSON numbers alone.
TEST(AssistantArguments, TextRequiredAndNumberReaders) {
    const auto a = json(R"({"title":"  Roof  ","blank":"   ","nothing":null,"count":12,"real":59.9,
                            "negative":-4.7,"text_number":"540","list":["a"," ",3,"b"],"flag":true})");
    EXPECT_EQ(args::required(a, "title"), "Roof");
    EXPECT_EQ(args::text(a, "count"), "12");
    EXPECT_EQ(args::text(a, "flag"), "true");
    EXPECT_EQ(args::untrimmedText(a, "title"), "  Roof  ");
    EXPECT_FALSE(args::text(a, "nothing").has_value());
    // A blank string, a JSON null and an absent key all count as missing and give the same
    // rejection, which names the key.
    for (const char* key : {"blank", "nothing", "absent"}) {
        try {
            // A normal return falls through to ADD_FAILURE. An exception of another type passes
            // the catch below and fails the test as well.
            args::required(a, key);
            ADD_FAILURE() << key;
        } catch (const AssistantRejection& rejection) {
            EXPECT_EQ(rejection.message(), QStringLiteral("the %1 is missing").arg(key));
        }
    }
    EXPECT_EQ(args::wholeNumber(a, "count"), 12);
    // Fractions are cut toward zero, not rounded: 59.9 gives 59 here, and -4.7 gives -4 below,
    // where rounding down would give -5.
    EXPECT_EQ(args::wholeNumber(a, "real"), 59);
    EXPECT_EQ(args::wholeNumber(a, "negative"), -4);
    EXPECT_EQ(args::number(a, "real"), 59.9);
    EXPECT_FALSE(args::wholeNumber(a, "absent").has_value());
    // A number sent as text is not the person's mistake to fix: a different kind of error.
    EXPECT_THROW(args::wholeNumber(a, "text_number"), AssistantArgumentKindError);
    EXPECT_THROW(args::number(a, "flag"), AssistantArgumentKindError);
    // The blank entry is dropped and the number 3 is kept as text, so four entries become three.
    EXPECT_EQ(args::stringList(args::present(a, "list")), QStringList({"a", "3", "b"}));
    // A lone string is not treated as a list of one.
    EXPECT_TRUE(args::stringList(args::present(a, "title")).isEmpty());
}

TEST(AssistantArguments, SeriesDatesCountFromTheFirstDay) {
    // The 14:30 matters: a repeating series drops it and starts at midnight, while "none" keeps
    // it.
    const RecordTime first = RecordTime::fromLocal(2025, 5, 1, 14, 30);
    // Daily without an end date: the default six months would be 184 days; the cap is 120.
    const auto daily = args::scheduleDates(first, "daily", args::monthDate(first, 6));
    ASSERT_EQ(daily.size(), 120);
    EXPECT_EQ(local(daily.first()), "2025-5-1 0:0:0.0 L");
    // The first day counts toward the cap, so the last date is 119 days after 1 May: 30 to reach
    // 31 May, 30 more to 30 June, 31 to 31 July and 28 to 28 August.
    EXPECT_EQ(args::dayText(daily.last()), "28/8/2025");
    for (qsizetype i = 1; i < daily.size(); ++i)
        EXPECT_EQ(daily[i] - daily[i - 1], std::chrono::hours(24));  // elapsed time, across DST too

    // "none" keeps the first date with its time; an end on the first day gives one date.
    EXPECT_EQ(local(args::scheduleDates(first, "none", first).first()), "2025-5-1 14:30:0.0 L");
    // The end is midnight and the start 14:30 on the same day, so the comparison must go by day;
    // by clock time the end would come first and the series would be empty.
    EXPECT_EQ(args::scheduleDates(first, "weekly", RecordTime::fromLocal(2025, 5, 1)).size(), 1);

    // A 31st shows how short months are handled: the day is clamped to the month's last, and each
    // date is counted from the first one. Stepping from the previous date would stay on the 29th
    // after February. The end date itself is included.
    const RecordTime endOfJanuary = RecordTime::fromLocal(2024, 1, 31);
    QStringList monthly;
    for (const RecordTime& d :
         args::scheduleDates(endOfJanuary, "monthly", RecordTime::fromLocal(2024, 5, 31)))
        monthly << args::dayText(d);
    EXPECT_EQ(monthly, QStringList({"31/1/2024", "29/2/2024", "31/3/2024", "30/4/2024", "31/5/2024"}));
    QStringList quarterly;
    for (const RecordTime& d :
         args::scheduleDates(endOfJanuary, "quarterly", RecordTime::fromLocal(2025, 1, 31)))
        quarterly << args::dayText(d);
    EXPECT_EQ(quarterly, QStringList({"31/1/2024", "30/4/2024", "31/7/2024", "31/10/2024", "31/1/2025"}));
    EXPECT_EQ(args::dayText(args::monthDate(RecordTime::fromLocal(2025, 1, 31), 1)), "28/2/2025");
    // Month 11 plus 3 passes into the next year, and day 30 is clamped to 28 because 2026 is not a
    // leap year.
    EXPECT_EQ(args::dayText(args::monthDate(RecordTime::fromLocal(2025, 11, 30), 3)), "28/2/2026");
}

TEST(AssistantArguments, TemplateSectionsKeepOnlyWhatAFormCanHold) {
    // One character over the 240 that a label may keep.
    const QString longLabel(241, u'x');
    const auto a = json(QStringLiteral(R"({"sections":[
        {"title":"","fields":[{"label":"Lost","type":"text"}]},
        "not a section",
        {"title":"Checks","numbered":false,"fields":[
            {"label":"Ladders","type":"Table","row_count":0,"options":["x"]},
            {"label":"Grade","type":"dropdown","options":["A"," ","B"],"columns":["c"],"row_count":50,"required":true},
            {"label":"Note","type":"text","rowCount":7,"required":"yes"},
            {"label":"%1","type":"paragraph"},
            {"label":"Odd","type":"signature"},
            {"label":"   ","type":"text"},
            12]},
        {"title":"Empty","fields":[{"label":"Bad","type":"video"}]}]})")
                            .arg(longLabel)
                            .toUtf8()
                            .constData());
    const auto sections = args::templateSections(args::present(a, "sections"));
    // Of four entries, the one with a blank title and the bare string are dropped. The assertion
    // also guards the indexing below.
    ASSERT_EQ(sections.size(), 2);
    const auto& checks = sections[0];
    EXPECT_EQ(checks.title, "Checks");
    EXPECT_FALSE(checks.numbered);
    EXPECT_TRUE(checks.id.startsWith("section-"));
    // Seven entries go in; the signature type, the blank label and the bare number are left out.
    ASSERT_EQ(checks.fields.size(), 4);
    EXPECT_EQ(checks.fields[0].type, "table");
    // A table sent without columns gets these two, and its options are discarded because they
    // belong to a dropdown.
    EXPECT_EQ(checks.fields[0].columns, QStringList({"Item", "Notes"}));
    EXPECT_TRUE(checks.fields[0].options.isEmpty());
    // Row counts are held between 1 and 20: the 0 sent here is raised to 1, and the 50 on the next
    // field is lowered to 20.
    EXPECT_EQ(checks.fields[0].rowCount, 1);
    EXPECT_EQ(checks.fields[1].options, QStringList({"A", "B"}));
    EXPECT_TRUE(checks.fields[1].columns.isEmpty());
    EXPECT_EQ(checks.fields[1].rowCount, 20);
    EXPECT_TRUE(checks.fields[1].required);
    // The camel-case spelling rowCount is read too, and the count is kept even on a text field.
    EXPECT_EQ(checks.fields[2].rowCount, 7);
    // Only a JSON true makes a field required; the string "yes" does not.
    EXPECT_FALSE(checks.fields[2].required);
    EXPECT_EQ(checks.fields[3].label, QString(240, u'x') + "\n[truncated]");
    EXPECT_TRUE(checks.fields[0].id.startsWith("field-"));
    // A titled section whose fields are all unusable stays, empty.
    EXPECT_EQ(sections[1].title, "Empty");
    EXPECT_TRUE(sections[1].fields.isEmpty());
    EXPECT_TRUE(args::templateSections(nullptr).isEmpty());

    // Copies get fresh ids at every depth and keep everything else.
    QList<JobTemplateSection> original = sections;
    // Writing to original detaches it from sections, so checks still refers to the untouched
    // fields. The added follow-up gives the clone a third level, below section and field, whose id
    // must also change.
    original[0].fields[1].followUps.append({"A", {checks.fields[2]}});
    const auto copies = args::cloneTemplateSections(original);
    EXPECT_NE(copies[0].id, original[0].id);
    EXPECT_NE(copies[0].fields[1].id, original[0].fields[1].id);
    EXPECT_NE(copies[0].fields[1].followUps[0].second[0].id, checks.fields[2].id);
    EXPECT_EQ(copies[0].fields[1].followUps[0].second[0].label, "Note");
    EXPECT_EQ(copies[0].title, "Checks");
}

// The assistant's own reasons follow "because"; an operation's sentence, which may tell the
// person what to do, stands whole between the answer's two sentences.
TEST(AssistantArguments, RefusalsReadAsSentences) {
    using R = AssistantRejection;
    // A sentence is trimmed and gets a full stop only if it lacks closing punctuation, so the
    // question keeps its mark. An empty one leaves the two fixed sentences joined by a single
    // space.
    const struct {
        R rejection;
        const char* answer;
    } cases[] = {
        {R("the title is missing"),
         "I could not make that change because the title is missing. Nothing was changed."},
        {R::ofSentence("Enter a complete personal QDU code."),
         "I could not make that change. Enter a complete personal QDU code. Nothing was changed."},
        {R::ofSentence("That person is already in Contacts."),
         "I could not make that change. That person is already in Contacts. Nothing was changed."},
        {R::ofSentence("QDU codes start with QDU."),
         "I could not make that change. QDU codes start with QDU. Nothing was changed."},
        {R::ofSentence("This person is already on the team. Use Manage access to change their permissions."),
         "I could not make that change. This person is already on the team. Use Manage access to change "
         "their "
         "permissions. Nothing was changed."},
        {R::ofSentence("  That team code has no workspace  "),
         "I could not make that change. That team code has no workspace. Nothing was changed."},
        {R::ofSentence("Is that the right code?"),
         "I could not make that change. Is that the right code? Nothing was changed."},
        {R::ofSentence(""), "I could not make that change. Nothing was changed."},
    };
    for (const auto& c : cases) EXPECT_EQ(args::refusalAnswer(c.rejection), QString::fromUtf8(c.answer));
}

// Minutes since midnight are split as 545 = 9 × 60 + 5, and hours do not wrap at 24, so 1500 reads
// 25:00. Clipping leaves text of exactly the limit alone; one character more is cut to the limit
// and the marker is added on top.
TEST(AssistantArguments, ClocksAndClipping) {
    EXPECT_EQ(args::clockText(0), "00:00");
    EXPECT_EQ(args::clockText(545), "09:05");
    EXPECT_EQ(args::clockText(1500), "25:00");
    EXPECT_EQ(args::clip(QString(12000, u'a'), 12000), QString(12000, u'a'));
    EXPECT_EQ(args::clip(QString(12001, u'a'), 12000), QString(12000, u'a') + "\n[truncated]");
}

}  // namespace
