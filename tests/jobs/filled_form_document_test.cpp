// The filled-form document as Markdown: one chunk per section with page breaks between them,
// the job's description once, escaped table cells, checkbox boxes, follow-ups two deep.

#include <gtest/gtest.h>

#include "jobs/filled_form_document.h"
#include "jobs_fixtures.h"

using namespace jobs_test;
namespace json = boost::json;

namespace {

// The separator includes the newlines around the form feed, so splitting on it leaves chunks
// without stray blank lines at either end.
const QString kBreak = QStringLiteral("\n\f\n");

JobItem jobWith(const QString& description) {
    JobItem j;
    j.id = "job-1";
    j.title = "Fire doors";
    j.description = description;
    return j;
}

}  // namespace

// Each chunk has to stand on its own page, so the template's heading and its description are
// repeated for every section, while the job's description appears in the first chunk alone. A
// section without questions still gets its chunk.
TEST(FilledFormDocument, TwoTemplatesOfTwoSectionsGiveFourChunks) {
    const QList<JobTemplate> templates = {
        tpl("a", "Alpha", {section("a1", "First", {field("q", "Q1", "text")}), section("a2", "Second", {})},
            "  About alpha  "),
        tpl("b", "Beta", {section("b1", "Third", {field("q", "Q2", "text")}), section("b2", "Fourth", {})}),
    };
    // Both templates have a question with id "q", but the answer's key names template, section and
    // field, so it fills Q1 and leaves Q2 as "Not completed". The blanks around the description
    // and the answer are there to be trimmed.
    const QString md =
        filledTemplateMarkdown(jobWith("  Check every door. "), templates, answers({{"a:a1:q", "  done  "}}));
    const QStringList chunks = md.split(kBreak);
    ASSERT_EQ(chunks.size(), 4);
    EXPECT_EQ(chunks[0], "Check every door.\n\n## Alpha\n\nAbout alpha\n\n### First\n\n**Q1**\n\ndone");
    EXPECT_EQ(chunks[1], "## Alpha\n\nAbout alpha\n\n### Second");
    EXPECT_EQ(chunks[2], "## Beta\n\n### Third\n\n**Q2**\n\nNot completed");
    EXPECT_EQ(chunks[3], "## Beta\n\n### Fourth");
    EXPECT_EQ(md.count("Check every door."), 1);
}

TEST(FilledFormDocument, CheckboxesTablesAndFollowUpsTwoDeep) {
    const JobTemplateField deeper = field("d2", "Second level", "text");
    // The follow-ups are built from the inside out: "Second level" shows when "First level" is
    // Yes, and that one shows when "Choice" is "Go".
    const JobTemplateField level1 = withFollowUps(field("c2", "First level", "checkbox"), "Yes", {deeper});
    const QList<JobTemplate> templates = {
        tpl("t", "T",
            {section("s", "S",
                     {withFollowUps(dropdown("d", "Choice", {"Go", "Stop"}), "Go", {level1}),
                      field("c", "Unanswered box", "checkbox"), field("n", "No box", "checkbox"),
                      field("w", "Wrong kind", "checkbox"), table("g", "Grid", {"A|B", "C"}, 3),
                      table("e", "Empty", {}, 2)})})};
    // "c" is left out on purpose, to differ from "n", which is answered with false. "w" holds text
    // where a checkbox expects a bool. In the grid, row 0 has no cells and row 2 only blanks, so
    // row 1 is the one row with content.
    const json::object values = answers({
        {"t:s:d", "Go"},
        {"t:s:c2", true},
        {"t:s:d2", "deep"},
        {"t:s:n", false},
        {"t:s:w", "yes"},
        {"t:s:g", json::object{{"g:cell:1:0", "x|y"}, {"g:cell:1:1", "two\nlines "}, {"g:cell:2:0", "  "}}},
    });
    const QString md = filledTemplateMarkdown(jobWith({}), templates, values);
    // Both follow-up depths get the same single arrow. A checkbox without a bool answer has
    // neither box crossed. In the grid the blank rows are dropped, a pipe is escaped because it
    // would otherwise start a new column, and the line break in a cell becomes a space because a
    // Markdown row must stay on one line. A table with no answers keeps one blank row, though it
    // was given two.
    EXPECT_EQ(md,
              "## T\n\n### S\n\n"
              "**Choice**\n\nGo\n\n"
              "↳ **First level**\n\n☒ Yes    ☐ No\n\n"
              "↳ **Second level**\n\ndeep\n\n"
              "**Unanswered box**\n\n☐ Yes    ☐ No\n\n"
              "**No box**\n\n☐ Yes    ☒ No\n\n"
              "**Wrong kind**\n\n☐ Yes    ☐ No\n\n"
              "**Grid**\n\n| A\\|B | C |\n| --- | --- |\n| x\\|y | two lines |\n\n"
              "**Empty**\n\n| Item | Notes |\n| --- | --- |\n|  |  |");
}

TEST(FilledFormDocument, LegacyAnswersAndTemplatesWithoutSections) {
    const QList<JobTemplate> templates = {tpl("none", "No sections", {}),
                                          tpl("t", "T", {section("s", "S", {field("f", "Label", "text")})})};
    const QString md =
        filledTemplateMarkdown(jobWith("desc"), templates, answers({{"Label", "from the label"}}));
    // The section-less template leaves neither a heading nor a page break, and the answer is found
    // under the question's label although the caller did no migration first.
    EXPECT_EQ(md, "desc\n\n## T\n\n### S\n\n**Label**\n\nfrom the label");
    // With no section to print the result is empty, even though the job has a description.
    EXPECT_EQ(filledTemplateMarkdown(jobWith("desc"), {tpl("none", "No sections", {})}, {}), "");
}

TEST(FilledFormDocument, ValueTextOfEachKind) {
    const JobTemplateField box = field("c", "C", "checkbox");
    const JobTemplateField text = field("t", "T", "text");
    const json::value yes = true, no = false, blank = "  ", words = " a b ", number = 5;
    // The value is passed by pointer so that null can mean "no answer". That differs from false,
    // which is a real answer and reads "No".
    EXPECT_EQ(filledTemplateValueText(box, nullptr), "Not completed");
    EXPECT_EQ(filledTemplateValueText(box, &yes), "Yes");
    EXPECT_EQ(filledTemplateValueText(box, &no), "No");
    EXPECT_EQ(filledTemplateValueText(text, &blank), "Not completed");
    EXPECT_EQ(filledTemplateValueText(text, &words), "a b");
    // A number is not converted for a text question; it counts as unanswered.
    EXPECT_EQ(filledTemplateValueText(text, &number), "Not completed");
}

TEST(FilledFormDocument, TextBeyondAsciiIsTrimmedAndEscapedLikeAnyOther) {
    // A no-break space, which trimming that knows only ASCII blanks would leave in place.
    const QString nbsp = QString(QChar(0x00A0));
    const QList<JobTemplate> templates = {
        tpl("t", "T",
            {section("s", "Größe", {field("f", "Maß", "text"), table("g", "Tabelle", {"Ä|Ö"}, 1)}),
             section("e", "Leer" + nbsp, {})})};
    // JSON strings hold UTF-8, so the text goes through toStdString. The "\r\n" inside the cell
    // must come out as one space, not two.
    const json::object values = answers({
        {"t:s:f", json::string((nbsp + " Straße " + nbsp).toStdString())},
        {"t:s:g", json::object{{"g:cell:0:0", json::string((" é|è\r\nà" + nbsp).toStdString())}}},
    });
    EXPECT_EQ(filledTemplateMarkdown(jobWith({}), templates, values),
              "## T\n\n### Größe\n\n**Maß**\n\nStraße\n\n**Tabelle**\n\n| Ä\\|Ö |\n| --- |\n| é\\|è à |"
              "\n\f\n## T\n\n### Leer");
}
