// Form answers: keys and cell keys, legacy carry-over, which templates a job uses, the form's
// problems, progress, the three-way merge of a long-open editor, and reading a price.

#include <gtest/gtest.h>

#include "jobs/form_answers.h"
#include "jobs_fixtures.h"

using namespace jobs_test;
namespace json = boost::json;

namespace {

// Reduces the issues to their sentences, in order, so that a case can list plain text as its
// expectation.
QStringList messages(const QList<JobFormIssue>& issues) {
    QStringList out;
    for (const JobFormIssue& i : issues) out << i.message;
    return out;
}

}  // namespace

// A table without headings is treated as having "Item" and "Notes", so its cells are addressed by
// row and column, both counted from 0.
TEST(FormAnswers, KeysAndCellKeysWithTheTwoDefaultColumnsOfATableWithoutHeadings) {
    const JobTemplateField grid = table("grid", "Grid", {}, 2);
    const JobTemplate t = tpl("t1", "T", {section("s1", "S", {grid})});
    EXPECT_EQ(jobFieldKey(t, grid, t.sections[0]), "t1:s1:grid");
    // Without a section the key has two parts, the older form that the legacy tests below rely on.
    EXPECT_EQ(jobFieldKey(t, grid), "t1:grid");
    EXPECT_EQ(tableHeadings(grid), (QStringList{"Item", "Notes"}));
    EXPECT_EQ(tableCellId(grid, 0, 1), "grid:cell:0:1");

    // Every cell of the table, an older list of rows carried into cell keys.
    const json::value rows = json::array{json::array{"a", "b"}, json::array{"c"}};
    // Two rows by two columns give four entries. The second stored row has a single value, so its
    // missing cell 1:1 is filled with empty text instead of being left out.
    const json::object map = tableAnswerMap(grid, &rows);
    EXPECT_EQ(map.size(), 4u);
    EXPECT_EQ(map.at("grid:cell:0:1"), "b");
    EXPECT_EQ(map.at("grid:cell:1:0"), "c");
    EXPECT_EQ(map.at("grid:cell:1:1"), "");
    const json::value notATable = "text";
    // A stored value of the wrong kind reads as an empty cell and does not throw.
    EXPECT_EQ(tableCellValue(grid, &notATable, 0, 0), "");
}

// Legacy entries are keyed by a label or by template and field. A label can fit several questions,
// so its answer goes to one of them; copying it to all would invent answers nobody gave.
TEST(FormAnswers, LegacyAnswersFillOnlyTheFirstEmptyQuestionThatCarriesTheirKey) {
    // Two questions share the label "Notes"; the second template's question has an answer.
    const JobTemplate a =
        tpl("a", "A", {section("s", "S", {field("n1", "Notes", "text"), field("n2", "Notes", "text")})});
    const JobTemplate b = tpl("b", "B", {section("s", "S", {field("old", "Owner", "text")})});
    // "Notes" fits n1 and n2, but n2 already has a full key, so n1 is the one to receive it.
    // "b:old" lacks the section part.
    json::object values = answers({{"Notes", "from the label"}, {"b:old", "Kim"}, {"a:s:n2", "kept"}});
    migrateJobTemplateValues(values, {a, b});
    EXPECT_EQ(values.at("a:s:n1"), "from the label");
    EXPECT_EQ(values.at("a:s:n2"), "kept");  // an answer under a full key is never overwritten
    EXPECT_EQ(values.at("b:s:old"), "Kim");  // the two-part key
    EXPECT_TRUE(values.contains("Notes"));   // the legacy entry itself stays

    // Here neither sharer has an answer, which shows that the label is used up by the first
    // question.
    json::object onlyLabel = answers({{"Notes", "x"}});
    migrateJobTemplateValues(onlyLabel, {a});
    EXPECT_EQ(onlyLabel.at("a:s:n1"), "x");
    EXPECT_FALSE(onlyLabel.contains("a:s:n2"));  // the second sharer stays unanswered
}

TEST(FormAnswers, TemplatesOfAJobAreItsSnapshotsElseTheStoredOnesInListOrder) {
    const QList<JobTemplate> stored = {tpl("x", "X", {}), tpl("y", "Y", {}), tpl("z", "Z", {})};
    JobItem job;
    // The ids are out of order and one is unknown: the result follows the stored list, X before Z,
    // and skips the id that matches nothing.
    job.templateIds = {"z", "missing", "x"};
    QStringList names;
    for (const JobTemplate& t : jobTemplatesFor(stored, job)) names << t.name;
    EXPECT_EQ(names, (QStringList{"X", "Z"}));

    // Snapshots replace the stored templates completely; templateIds is still set here and no
    // longer counts.
    job.templateSnapshots = {tpl("snap", "Snapshot", {section("", "S", {field("", "Q", "text")})})};
    const QList<JobTemplate> fromSnapshots = jobTemplatesFor(stored, job);
    ASSERT_EQ(fromSnapshots.size(), 1);
    EXPECT_EQ(fromSnapshots[0].name, "Snapshot");
    // The snapshot's section was given an empty id. Answer keys are built from ids, so a section
    // without one could not be addressed reliably.
    EXPECT_FALSE(fromSnapshots[0].sections[0].id.isEmpty());  // with stable ids
}

TEST(FormAnswers, ValidationSentencesInFormOrder) {
    // The follow-up is required, but only once the checkbox is answered No; while hidden it must
    // not be reported.
    const JobTemplateField yesNo = withFollowUps(field("check", "Safe", "checkbox", true), "No",
                                                 {field("why", "Why not", "text", true)});
    const JobTemplate t =
        tpl("t", "T",
            {section("s", "S",
                     {field("name", "Name", "text", true), yesNo, dropdown("risk", "Risk", {"Low", "High"}),
                      table("rows", "Actions", {"What", "Who"}, 2, true), table("opt", "Optional", {}, 2)})});
    struct Case {
        const char* what;
        json::object values;
        QStringList expected;
    };
    // In the first case "Why not" is hidden and "Risk" is optional, so three sentences remain. In
    // the second, "Risk" is reported although it is optional, because an answer outside the
    // offered options is wrong whether or not one is required. A row with one of its two cells
    // filled counts as partial, and that is reported for optional tables too.
    const QList<Case> cases = {
        {"nothing answered",
         {},
         {"Name: a response is required.", "Safe: a response is required.",
          "Actions: complete at least one table row."}},
        {"blank text, No with its follow-up empty, an option no longer offered, a partial row",
         answers({{"t:s:name", "  "},
                  {"t:s:check", false},
                  {"t:s:risk", "Medium"},
                  {"t:s:rows", json::object{{"rows:cell:0:0", "Fix"}}}}),
         {"Name: a response is required.", "Why not: a response is required.", "Risk: choose a valid option.",
          "Actions: finish or clear partially completed rows."}},
        {"complete: No answered counts, an optional empty table is fine",
         answers({{"t:s:name", "Ana"},
                  {"t:s:check", false},
                  {"t:s:why", "Blocked"},
                  {"t:s:rows", json::object{{"rows:cell:1:0", "Fix"}, {"rows:cell:1:1", "Kim"}}}}),
         {}},
        {"Yes hides the No follow-up; a checkbox answered with text is unanswered",
         answers(
             {{"t:s:name", "Ana"}, {"t:s:check", "true"}, {"t:s:rows", json::array{json::array{"a", "b"}}}}),
         {"Safe: a response is required."}},
        {"an optional table without headings has two columns",
         answers({{"t:s:name", "Ana"},
                  {"t:s:check", true},
                  {"t:s:rows", json::array{json::array{"a", "b"}}},
                  {"t:s:opt", json::object{{"opt:cell:0:0", "only the item"}}}}),
         {"Optional: finish or clear partially completed rows."}},
    };
    for (const Case& c : cases) EXPECT_EQ(messages(jobFormIssues({t}, c.values)), c.expected) << c.what;

    const QList<JobFormIssue> first = jobFormIssues({t}, {});
    // An issue also carries the full key of its question, so the caller can find the question
    // without matching labels, which need not be unique.
    EXPECT_EQ(first[0].key, "t:s:name");
}

TEST(FormAnswers, ValidationReadsAnswersUnderLegacyKeys) {
    const JobTemplate t = tpl("t", "T", {section("s", "S", {field("name", "Name", "text", true)})});
    // The label and the two-part key both satisfy the required question, and the caller does not
    // have to migrate the answers first.
    EXPECT_TRUE(jobFormIssues({t}, answers({{"Name", "Ana"}})).isEmpty());
    EXPECT_TRUE(jobFormIssues({t}, answers({{"t:name", "Ana"}})).isEmpty());
}

// Progress is answered questions over visible ones, as a rounded percentage. A follow-up enters
// the total only while its parent's answer shows it, so answering one question can lower the
// figure.
TEST(FormAnswers, ProgressCountsVisibleQuestions) {
    const JobTemplate t =
        tpl("t", "T",
            {section("s", "S",
                     {withFollowUps(field("c", "C", "checkbox"), "Yes", {field("f", "F", "text")}),
                      field("a", "A", "text"), table("g", "G", {}, 1)})});
    struct Case {
        const char* what;
        json::object values;
        int expected;
    };
    // With C, A and G visible, one answer gives 1/3, or 33, and two give 66.7, rounded to 67. C
    // answered true adds F, so two answers out of four make 50. One filled cell is enough for a
    // table to count here, although validation would call that row partial.
    const QList<Case> cases = {
        {"nothing", {}, 0},
        {"checkbox present counts even when null; 1 of 3", answers({{"t:s:c", nullptr}}), 33},
        {"Yes shows the follow-up: 2 of 4 answered", answers({{"t:s:c", true}, {"t:s:a", "x"}}), 50},
        {"2 of 3", answers({{"t:s:c", false}, {"t:s:g", json::object{{"g:cell:0:0", " y "}}}}), 67},
        {"blank text and a blank table do not count",
         answers({{"t:s:a", " "}, {"t:s:g", json::object{{"k", ""}}}}), 0},
    };
    JobItem job;
    for (const Case& c : cases) {
        job.values = c.values;
        EXPECT_EQ(jobTemplateProgress(job, {t}), c.expected) << c.what;
    }
    // A form without questions gives 0, which also covers the division by a total of zero.
    EXPECT_EQ(jobTemplateProgress(job, {tpl("e", "Empty", {section("s", "S", {})})}), 0);
}

// Each key is judged by comparing the edited map with the base the editor started from. A key the
// editor did not change keeps the stored value; a changed one takes the editor's.
TEST(FormAnswers, MergeKeepsChangesMadeElsewhere) {
    struct Case {
        const char* what;
        json::object stored, base, edited, expected;
    };
    // Empty text means different things depending on the base. If the base had "old", the user
    // cleared it, so "" wins over "theirs". If the base had no such key, the editor merely added a
    // blank, so "theirs" stays. Tables are merged cell by cell: c0 is unchanged from the base and
    // keeps "theirs", while c1 went from "" to "mine" and takes the edit.
    const QList<Case> cases = {
        {"a key changed elsewhere survives when the editor left it alone",
         answers({{"a", "theirs"}, {"b", "1"}}), answers({{"a", "old"}, {"b", "1"}}),
         answers({{"a", "old"}, {"b", "2"}}), answers({{"a", "theirs"}, {"b", "2"}})},
        {"a key cleared in the editor to empty text replaces the stored value", answers({{"a", "theirs"}}),
         answers({{"a", "old"}}), answers({{"a", ""}}), answers({{"a", ""}})},
        {"a key deleted in the editor goes even when changed elsewhere",
         answers({{"a", "theirs"}, {"z", "kept"}}),
         answers({{"a", "old"}}),
         {},
         answers({{"z", "kept"}})},
        {"a new empty text does not overwrite a stored value",
         answers({{"a", "theirs"}}),
         {},
         answers({{"a", ""}}),
         answers({{"a", "theirs"}})},
        {"a new empty text is added when nothing is stored",
         {},
         {},
         answers({{"a", ""}}),
         answers({{"a", ""}})},
        {"two cells of one table keep both changes",
         answers({{"t", json::object{{"c0", "theirs"}, {"c1", ""}}}}),
         answers({{"t", json::object{{"c0", ""}, {"c1", ""}}}}),
         answers({{"t", json::object{{"c0", ""}, {"c1", "mine"}}}}),
         answers({{"t", json::object{{"c0", "theirs"}, {"c1", "mine"}}}})},
        {"a table edited over a stored text answer",
         answers({{"t", "old text"}}),
         {},
         answers({{"t", json::object{{"c0", "x"}}}}),
         answers({{"t", json::object{{"c0", "x"}}}})},
        {"a missing key equals null: no change",
         answers({{"a", "theirs"}}),
         {},
         answers({{"a", nullptr}}),
         answers({{"a", "theirs"}})},
    };
    // Serialised text keeps the order of the keys, so this comparison also expects merged keys in
    // the order shown.
    for (const Case& c : cases)
        EXPECT_EQ(json::serialize(mergeEditorAnswers(c.stored, c.base, c.edited)),
                  json::serialize(c.expected))
            << c.what;
}

TEST(FormAnswers, PriceReadingAndClearing) {
    struct Case {
        QString text;
        std::optional<double> price;
    };
    // A comma is refused, not read as a decimal point. "nan" and "inf" need their own check
    // because number parsers commonly accept them. Negative prices are read as they are.
    const QList<Case> cases = {{"12.5", 12.5},        {"  7 ", 7.0},          {"", std::nullopt},
                               {"abc", std::nullopt}, {"12,5", std::nullopt}, {"nan", std::nullopt},
                               {"inf", std::nullopt}, {"-3.25", -3.25}};
    for (const Case& c : cases) EXPECT_EQ(readJobPrice(c.text), c.price) << c.text.toStdString();
    EXPECT_EQ(jobPriceText(12.5), "12.50");
    EXPECT_EQ(jobPriceText(std::nullopt), "");

    JobItem job;
    job.price = 12.5;
    // The shown text "12.50" reads back as 12.5, so opening and closing an editor without typing
    // does not alter the price.
    applyJobPriceInput(job, jobPriceText(job.price));
    EXPECT_EQ(job.price, 12.5);
    applyJobPriceInput(job, "letters");  // unreadable text leaves the price alone
    EXPECT_EQ(job.price, 12.5);
    // readJobPrice returns nothing for blank text and for letters alike, so applyJobPriceInput has
    // to tell the two apart itself; otherwise a typing mistake would delete the price.
    applyJobPriceInput(job, "  ");  // an emptied value removes it
    EXPECT_FALSE(job.price.has_value());
}

// The plan is built once from the templates and then evaluates a set of answers, giving the
// visible questions, issues and progress together. It must not drift from the free functions that
// compute the same things.
TEST(FormAnswers, PlanEvaluationAgreesWithTheFreeFunctions) {
    const JobTemplate t = tpl(
        "t", "T",
        {section("s", "S",
                 {withFollowUps(dropdown("d", "D", {"A", "B"}, true), "B", {field("x", "X", "text", true)}),
                  field("n", "N", "text")})});
    // "B" opens the required follow-up X, which stays empty, so the compared issue lists are not
    // both empty. N is answered under its label alone.
    const json::object values = answers({{"t:s:d", "B"}, {"N", "legacy"}});
    const JobFormPlan plan({t});
    const JobFormPlan::Evaluation e = plan.evaluate(values);
    QStringList visible;
    // Depth 0 is a question of the section itself and 1 its follow-up. The follow-up comes
    // straight after its parent and before the next question.
    for (const auto& q : e.visible) visible << q.key + "@" + QString::number(q.depth);
    EXPECT_EQ(visible, (QStringList{"t:s:d@0", "t:s:x@1", "t:s:n@0"}));
    EXPECT_EQ(e.issues, jobFormIssues({t}, values));
    // D and N are answered and X is not: 2 of 3. The legacy answer to N counts.
    EXPECT_EQ(e.progress, 67);
    // True because the answer to N still sits under its label and not under "t:s:n".
    EXPECT_TRUE(plan.needsMigration(values));
    EXPECT_FALSE(values.contains("t:s:n"));  // the given map is not changed
}
