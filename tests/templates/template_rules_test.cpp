// The template rules without a view: copies with fresh ids, new fields, the options and type
// edits of the designer, the cleaned copy a save stores, and the page's directory.

#include <gtest/gtest.h>

#include <QSet>

#include "templates/template_rules.h"
#include "templates_fixtures.h"

using namespace templates_test;

namespace {

// Checks the template rules as plain functions: a field, a section list or a template goes in, and
// a changed copy, a filtered list or a sentence comes out, with no central state involved. The
// helpers at the top build and walk nested questions. This one adds a field's own id and then
// calls itself for the follow-ups under each answer, so a parent comes before its children at
// whatever depth. The clone test relies on it to compare ids at all levels.
void collectIds(const JobTemplateField& f, QStringList& out) {
    out << f.id;
    for (const auto& [answer, list] : f.followUps)
        for (const JobTemplateField& child : list) collectIds(child, out);
}

// Section and field ids share one list, so a set of the same size proves that no id is used twice,
// not even by a section and a field.
QStringList allIds(const QList<JobTemplateSection>& sections) {
    QStringList out;
    for (const JobTemplateSection& s : sections) {
        out << s.id;
        for (const JobTemplateField& f : s.fields) collectIds(f, out);
    }
    return out;
}

// Works on its own copy of the field, so calls can be nested from the inside out. It adds an entry
// even when the answer already has one; use it once per answer.
JobTemplateField withFollowUps(JobTemplateField f, const QString& answer, QList<JobTemplateField> list) {
    f.followUps.append({answer, std::move(list)});
    return f;
}

TEST(TemplateRules, CloneGivesFreshIdsAtEveryLevelAndKeepsEverythingElse) {
    // Goes under "B" of the dropdown below, which puts "e" three questions deep: f, d, e.
    JobTemplateField deep =
        withFollowUps(field("d", "checkbox", "Deep"), "Yes", {field("e", "text", "Deepest")});
    JobTemplateField drop = field("f", "dropdown", "Choice");
    drop.options = {"A", "B"};
    drop.required = true;
    drop = withFollowUps(drop, "B", {deep, field("g", "table")});
    const QList<JobTemplateSection> original = {section("s1", {drop, field("h", "text")}, "One"),
                                                section("s2", {}, "Two")};
    // Cloning twice in a row, as duplicating a section twice does.
    const auto first = cloneTemplateSections(original);
    const auto second = cloneTemplateSections(original);
    // Seven ids from the original and seven from each clone: all 21 must differ, so a clone may
    // repeat neither its source nor the clone before it.
    const QStringList ids = allIds(original) + allIds(first) + allIds(second);
    EXPECT_EQ(QSet<QString>(ids.cbegin(), ids.cend()).size(), ids.size()) << ids.join(",").toStdString();
    // Unique ids alone would not reveal a clone that had dropped a nested question; the equal
    // count does.
    EXPECT_EQ(allIds(first).size(), allIds(original).size());

    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[0].title, "One");
    EXPECT_EQ(first[0].fields[0].label, "Choice");
    EXPECT_TRUE(first[0].fields[0].required);
    EXPECT_EQ(first[0].fields[0].options, QStringList({"A", "B"}));
    const auto& branch = first[0].fields[0].followUpsFor("B");
    ASSERT_EQ(branch.size(), 2);
    EXPECT_EQ(branch[0].followUpsFor("Yes").first().label, "Deepest");
    EXPECT_EQ(templateSectionsFieldCount(first), templateSectionsFieldCount(original));
}

TEST(TemplateRules, NewFieldsByType) {
    // The table is the one type listed both ways, because its headings depend on the place: three
    // in a section, two as a follow-up.
    const struct {
        QString type;
        bool followUp;
        QString label;
        QStringList options, columns;
    } cases[] = {
        {"text", false, "Short response", {}, {}},
        {"textarea", false, "Detailed response", {}, {}},
        {"paragraph", true, "Paragraph response", {}, {}},
        {"checkbox", true, "Confirm this item", {}, {}},
        {"dropdown", false, "Select an option", {"Option one", "Option two"}, {}},
        {"file", false, "Upload evidence", {}, {}},
        {"table", false, "Recorded items", {}, {"Item", "Owner", "Notes"}},
        {"table", true, "Recorded items", {}, {"Item", "Notes"}},
    };
    for (const auto& c : cases) {
        const JobTemplateField f = newTemplateField(c.type, c.followUp);
        EXPECT_EQ(f.label, c.label);
        EXPECT_EQ(f.options, c.options);
        EXPECT_EQ(f.columns, c.columns) << c.type.toStdString();
        EXPECT_FALSE(f.required);
        // Expected for every type in the list, not just for tables.
        EXPECT_EQ(f.rowCount, 3);
        EXPECT_TRUE(f.id.startsWith("field-"));
    }
    // A type that is not known gets the label of a short text field.
    EXPECT_EQ(templateFieldLabel("signature"), "Short response");
    // An empty menu name is the answer for this type, while a checkbox is named after its two
    // answers.
    EXPECT_EQ(templateFollowUpMenuName("textarea"), "");
    EXPECT_EQ(templateFollowUpMenuName("checkbox"), "Yes / No");
}

TEST(TemplateRules, OptionsTextAndFollowUpsThatFollowARename) {
    JobTemplateField f = field("f", "dropdown");
    f.options = {"A", "B"};
    f = withFollowUps(f, "B", {field("x", "text")});
    // Each row edits the same starting field, with options A and B and a list under B. In the
    // first, the empty part and the second A are dropped, which leaves A and B. In the second,
    // there are still two options and the one in second place went from B to C, so it counts as a
    // rename. With three options or none, no position can be matched and no list is copied.
    const struct {
        QString text;
        QStringList options;
        QStringList answersWithLists;
    } cases[] = {
        {"A,,B, A", {"A", "B"}, {"B"}},
        {" A , C ", {"A", "C"}, {"B", "C"}},  // renamed: the list is copied, the old stays
        {"A, C, D", {"A", "C", "D"}, {"B"}},  // another count: the lists stay where they were
        {"", {}, {"B"}},
    };
    for (const auto& c : cases) {
        const JobTemplateField next = withTemplateOptionsText(f, c.text);
        EXPECT_EQ(next.options, c.options) << c.text.toStdString();
        QStringList answers;
        for (const auto& [answer, list] : next.followUps) answers << answer;
        EXPECT_EQ(answers, c.answersWithLists) << c.text.toStdString();
    }
    // The copied list is the same questions under the new name.
    EXPECT_EQ(withTemplateOptionsText(f, "A, C").followUpsFor("C").first().id, "x");
}

TEST(TemplateRules, TypeChangeKeepsWhatTheFieldHad) {
    JobTemplateField f = field("f", "checkbox");
    f = withFollowUps(f, "Yes", {field("y", "text")});
    // The checkbox and its one follow-up.
    EXPECT_EQ(templateSectionsFieldCount({section("s", {f})}), 2);
    const JobTemplateField asText = withTemplateFieldType(f, "text");
    EXPECT_EQ(asText.followUps.size(), 1);  // kept, neither shown nor counted
    EXPECT_EQ(templateSectionsFieldCount({section("s", {asText})}), 1);

    // A text field that still carries headings and options from earlier types: what is there wins
    // over the defaults for the new type.
    JobTemplateField table = field("t", "text");
    table.columns = {"Only"};
    table.options = {"Kept"};
    EXPECT_EQ(withTemplateFieldType(table, "table").columns, QStringList{"Only"});
    EXPECT_EQ(withTemplateFieldType(table, "dropdown").options, QStringList{"Kept"});
    // With no headings of its own, the field gets the defaults for a table in a section.
    EXPECT_EQ(withTemplateFieldType(field("n", "text"), "table").columns,
              QStringList({"Item", "Owner", "Notes"}));
    // A table without headings still has one column to show.
    EXPECT_EQ(templateTableHeadings(field("n", "table")), QStringList{"Column 1"});
}

TEST(TemplateRules, CleanedSectionsTrimOwnLabelsOnly) {
    // Blank in three places: the section title, the field's label and the follow-up's label. Only
    // the first two get a placeholder.
    JobTemplateField own = withFollowUps(field("f", "checkbox", "   "), "Yes", {field("y", "text", "  ")});
    const auto cleaned = cleanedTemplateSections({section("s", {own, field("g", "text", " Named ")}, "   ")});
    EXPECT_EQ(cleaned[0].title, "Untitled section");
    EXPECT_EQ(cleaned[0].fields[0].label, "Untitled field");
    EXPECT_EQ(cleaned[0].fields[1].label, "Named");
    EXPECT_EQ(cleaned[0].fields[0].followUpsFor("Yes").first().label, "  ");
}

TEST(TemplateRules, DirectoryHeadingsSearchAndFavourites) {
    const QList<JobTemplate> all = {tpl("a", "Roof audit", "General"), tpl("b", "Drill", "safety"),
                                    tpl("c", "Hoist", "Lifting"), tpl("d", "Ladder", "Safety")};
    const QStringList categories = {"General", "Safety", "Empty"};
    // The query is trimmed first. Neither "Drill" nor "Ladder" contains it, so both are found by
    // their category.
    EXPECT_EQ(ids(visibleTemplates(all, {}, false, "  SAFE ")), "b d");  // by category, any case
    EXPECT_EQ(ids(visibleTemplates(all, {}, false, "hoist")), "c");
    // A favourite id without a template is passed over.
    EXPECT_EQ(ids(visibleTemplates(all, {"c", "zz"}, true, "")), "c");
    // No favourites with the filter on means an empty page, not an unfiltered one.
    EXPECT_EQ(ids(visibleTemplates(all, {}, true, "")), "");

    const QStringList headings = templateDirectoryHeadings(categories, all);
    // The listed categories come first in their own order, even one without templates; then those
    // found only on templates. Names are compared exactly here, so "safety" is added beside
    // "Safety".
    EXPECT_EQ(headings, QStringList({"General", "Safety", "Empty", "safety", "Lifting"}));
    // A template in another letter case shows under both headings.
    EXPECT_TRUE(templateUnderHeading(all[1], "Safety"));
    EXPECT_TRUE(templateUnderHeading(all[1], "safety"));
    EXPECT_FALSE(templateUnderHeading(all[2], "Safety"));
}

TEST(TemplateRules, Sentences) {
    EXPECT_EQ(templateAttachmentsAddedText(3, "Roof audit"), "3 attachments added to Roof audit.");
    EXPECT_EQ(templateAttachmentsAddedText(1, "Roof audit"), "1 attachment added to Roof audit.");
    EXPECT_EQ(templateDeleteQuestion("Roof", 1),
              "“Roof” is attached to 1 Job. Those Jobs keep their saved template snapshot and responses; the "
              "reusable copy moves to Recovery for 30 days.");
    EXPECT_TRUE(templateDeleteQuestion("Roof", 2).contains("attached to 2 Jobs."));
    // With no Jobs attached the sentence has a different ending, which tells where to restore the
    // template.
    EXPECT_EQ(templateDeleteQuestion("Roof", 0),
              "“Roof” will move to Recovery for 30 days. Restore it from Settings → Data & Storage → Sync & "
              "Backup.");
    JobItem twice;
    twice.id = "j1";
    // The same template attached twice to one Job; the result below counts Jobs and not
    // attachments, so it is 1.
    twice.templateIds = {"a", "a"};
    JobItem other;
    other.id = "j2";
    EXPECT_EQ(jobsUsingTemplate({twice, other}, "a").size(), 1);
}

}  // namespace
