/*
 * Checks how job templates are read from stored JSON, given stable ids, walked and copied. The
 * reading tests run a short JSON text through readTemplate and compare the ids and defaults that
 * come out; missing ids of sections, fields and follow-ups are built from the template's id and
 * their position. The branching tests build fields directly through the field helper, so the
 * reader's defaults and id repair play no part there.
 */
#include <gtest/gtest.h>

#include "record_fixtures.h"
#include "record_test_support.h"

using namespace records_test;

namespace {

JobTemplate readTemplate(const char* json) { return JobTemplate::fromJson(parse(json)); }

QList<QString> sectionIds(const JobTemplate& t) {
    QList<QString> ids;
    for (const auto& s : t.sections) ids << s.id;
    return ids;
}

QList<QString> fieldIds(const QList<JobTemplateField>& fields) {
    QList<QString> ids;
    for (const auto& f : fields) ids << f.id;
    return ids;
}

// The legacy id formula, computed here over the compact text as written.
QString legacyIdOf(const char16_t* compact) {
    // Each UTF-16 code unit is xored in and the product is cut to 31 bits. A value below 2^32
    // times a factor below 2^25 fits in 64 bits, so nothing is lost before the mask.
    std::uint64_t hash = 2166136261u;
    for (const char16_t* c = compact; *c; ++c) hash = ((hash ^ *c) * 16777619u) & 0x7FFFFFFFu;
    return QStringLiteral("legacy_template_") + QString::number(hash);
}

TEST(JobTemplate, OldestShapeListsSectionTitles) {
    const JobTemplate t = readTemplate(R"({"id":"tpl","name":"N","sections":["Area","People"]})");
    ASSERT_EQ(t.sections.size(), 2);
    EXPECT_EQ(t.sections[1].title, "People");
    EXPECT_TRUE(t.sections[1].numbered);
    EXPECT_TRUE(t.sections[1].fields.isEmpty());
    // Sections stored as bare titles have no ids, so they get the template id, _section_ and a
    // position counted from 1.
    EXPECT_EQ(sectionIds(t), (QList<QString>{"tpl_section_1", "tpl_section_2"}));
}

TEST(JobTemplate, TemplateWithoutIdGetsAStableLegacyId) {
    const char* stored = R"({"name":"Site","sections":[{"title":"A","fields":[{"label":"Q"}]}]})";
    const JobTemplate first = readTemplate(stored);
    EXPECT_EQ(first.id,
              legacyIdOf(uR"({"name":"Site","sections":[{"title":"A","fields":[{"label":"Q"}]}]})"));
    EXPECT_EQ(readTemplate(stored).id, first.id);
    // One changed letter gives another id, and so does the same content with its keys in another
    // order, since the hash runs over the text and not the values.
    EXPECT_NE(readTemplate(R"({"name":"Sitf","sections":[{"title":"A","fields":[{"label":"Q"}]}]})").id,
              first.id);
    EXPECT_NE(readTemplate(R"({"sections":[{"title":"A","fields":[{"label":"Q"}]}],"name":"Site"})").id,
              first.id);
    // Non-ASCII text is hashed by its UTF-16 code units.
    EXPECT_EQ(readTemplate(R"({"name":"Café ✓"})").id, legacyIdOf(uR"({"name":"Café ✓"})"));
    // The ids inside are made from the legacy id, so answers stay attached across loads.
    EXPECT_EQ(first.sections[0].id, first.id + "_section_1");
    EXPECT_EQ(first.sections[0].fields[0].id, first.id + "_field_1_1");
    EXPECT_EQ(readTemplate(stored).sections[0].fields[0].id, first.sections[0].fields[0].id);
}

TEST(JobTemplate, IdForms) {
    // Numeric ids become text and surrounding blanks are cut; an id of blanks alone counts as
    // missing and gets the legacy form.
    EXPECT_EQ(readTemplate(R"({"id":42,"name":"N"})").id, "42");
    EXPECT_EQ(readTemplate(R"({"id":" t-1 ","name":"N"})").id, "t-1");
    EXPECT_TRUE(readTemplate(R"({"id":"   ","name":"N"})").id.startsWith("legacy_template_"));
    EXPECT_EQ(readTemplate(R"({"id":"t","name":"N","sections":[{"id":7,"fields":[{"id":8}]}]})")
                  .sections[0]
                  .fields[0]
                  .id,
              "8");
}

TEST(JobTemplate, ReaderDefaultsAndFailures) {
    const JobTemplate t = readTemplate(
        R"({"id":"t","name":"N","category":"  Fire  ","attachmentIds":["a",5],"updatedAt":"x",
            "sections":[{"fields":[{}]}]})");
    EXPECT_EQ(t.category, "Fire");
    EXPECT_EQ(t.attachmentIds, (QList<QString>{"a", "5"}));
    // Text that is no date leaves updatedAt unset, while a number there is refused in the list
    // below.
    EXPECT_FALSE(t.updatedAt);
    EXPECT_EQ(t.sections[0].title, "Job details");
    const JobTemplateField& f = t.sections[0].fields[0];
    EXPECT_EQ(f.label, "Untitled field");
    EXPECT_EQ(f.type, "text");
    EXPECT_FALSE(f.required);
    EXPECT_EQ(f.rowCount, 3);
    for (const char* blank : {R"({"id":"t","name":"N","category":"  "})", R"({"id":"t","name":"N"})"})
        EXPECT_EQ(readTemplate(blank).category, "General");

    // Apart from the missing name, each text has a value of the wrong JSON type, which is refused
    // rather than replaced by a default. 3.0 fails as a rowCount because it is read as a double,
    // not an integer.
    for (const char* json : {
             R"({"id":"t"})",
             R"({"id":"t","name":1})",
             R"({"id":"t","name":"N","category":3})",
             R"({"id":"t","name":"N","sections":{}})",
             R"({"id":"t","name":"N","sections":[1]})",
             R"({"id":"t","name":"N","sections":[{"fields":["q"]}]})",
             R"({"id":"t","name":"N","sections":[{"title":5}]})",
             R"({"id":"t","name":"N","sections":[{"fields":[{"rowCount":3.0}]}]})",
             R"({"id":"t","name":"N","sections":[{"fields":[{"options":["a",2]}]}]})",
             R"({"id":"t","name":"N","sections":[{"fields":[{"followUps":[]}]}]})",
             R"({"id":"t","name":"N","sections":[{"fields":[{"followUps":{"Yes":["q"]}}]}]})",
             R"({"id":"t","name":"N","updatedAt":5})",
             R"({"id":"t","name":"N","attachmentIds":"a"})",
         }) {
        SCOPED_TRACE(json);
        EXPECT_THROW(readTemplate(json), FormatError);
    }
}

TEST(JobTemplate, StableIdsRepairDuplicatedAndMissingIds) {
    struct Case {
        const char* label;
        const char* json;
        QList<QString> sections;
        QList<QList<QString>> fields;  // per section, top-level fields
    };
    // The first holder of an id keeps it; a later one gets an id from its position. In the second
    // case that candidate, t_section_2, is already held by the first section, so _2 is appended
    // and gives t_section_2_2. Field ids must be unique over the whole template, so the second q
    // becomes t_field_2_1.
    const Case cases[] = {
        {"repeated section id",
         R"({"id":"t","name":"N","sections":[{"id":"s"},{"id":"s"}]})",
         {"s", "t_section_2"},
         {{}, {}}},
        {"candidate already taken",
         R"({"id":"t","name":"N","sections":[{"id":"t_section_2"},{"id":"t_section_2"}]})",
         {"t_section_2", "t_section_2_2"},
         {{}, {}}},
        {"field id repeated across sections",
         R"({"id":"t","name":"N","sections":[{"id":"a","fields":[{"id":"q"}]},{"id":"b","fields":[{"id":"q"}]}]})",
         {"a", "b"},
         {{"q"}, {"t_field_2_1"}}},
        {"missing field id in third place",
         R"({"id":"t","name":"N","sections":[{"id":"a","fields":[{"id":"x"},{"id":"y"},{}]}]})",
         {"a"},
         {{"x", "y", "t_field_1_3"}}},
        {"blank ids",
         R"({"id":"t","name":"N","sections":[{"id":" ","fields":[{"id":"  "}]}]})",
         {"t_section_1"},
         {{"t_field_1_1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const JobTemplate t = readTemplate(c.json);
        EXPECT_EQ(sectionIds(t), c.sections);
        for (qsizetype s = 0; s < t.sections.size(); ++s)
            EXPECT_EQ(fieldIds(t.sections[s].fields), c.fields[s]);
    }
}

TEST(JobTemplate, FollowUpIdsFollowTheirPathAndComeAfterTheirField) {
    // The second field has no id and becomes t_field_1_2. Its follow-ups add the answer and their
    // place in that answer's list, and the next level adds the same again: No, 1, A, 1. The id dup
    // is taken by the first field, so the follow-up that repeats it is renamed.
    const JobTemplate t = readTemplate(R"({"id":"t","name":"N","sections":[{"id":"s","fields":[
        {"id":"dup"},
        {"type":"checkbox","followUps":{"Yes":[{},{"id":"dup"}],"No":[{"followUps":{"A":[{}]}}]}}
    ]}]})");
    const JobTemplateField& second = t.sections[0].fields[1];
    EXPECT_EQ(second.id, "t_field_1_2");
    EXPECT_EQ(fieldIds(second.followUpsFor("Yes")),
              (QList<QString>{"t_field_1_2_Yes_1", "t_field_1_2_Yes_2"}));
    EXPECT_EQ(second.followUpsFor("No")[0].id, "t_field_1_2_No_1");
    EXPECT_EQ(second.followUpsFor("No")[0].followUpsFor("A")[0].id, "t_field_1_2_No_1_A_1");

    // Pre-order: a field claims its id before any follow-up that repeats it.
    const JobTemplate nested = readTemplate(R"({"id":"t","name":"N","sections":[{"fields":[
        {"id":"q","type":"checkbox","followUps":{"Yes":[{"id":"q"}]}}]}]})");
    EXPECT_EQ(nested.sections[0].fields[0].id, "q");
    // The path starts from the field's position, t_field_1_1, although the field itself kept the
    // id q.
    EXPECT_EQ(nested.sections[0].fields[0].followUpsFor("Yes")[0].id, "t_field_1_1_Yes_1");

    // Repair on an already sound template changes nothing.
    EXPECT_EQ(text(fullTemplate().withStableIds().toJson()), text(fullTemplate().toJson()));
}

// Builds a field without fromJson, so members not named here keep their struct defaults and ids
// stay as given.
JobTemplateField field(const char* id, const char* type, QList<QString> options = {},
                       JobTemplateField::FollowUps followUps = {}) {
    return JobTemplateField{.id = id, .type = type, .options = options, .followUps = followUps};
}

TEST(JobTemplateField, BranchesAllFieldsAndCount) {
    EXPECT_EQ(field("d", "dropdown", {"A", "B", "A"}).branchAnswers(), (QList<QString>{"A", "B"}));
    EXPECT_EQ(field("c", "checkbox").branchAnswers(), (QList<QString>{"Yes", "No"}));
    EXPECT_TRUE(field("t", "text").branchAnswers().isEmpty());

    // A follow-up stored under "C", no longer an option, is kept but neither walked nor counted.
    const JobTemplateField dropdown =
        field("d", "dropdown", {"A", "B"},
              {{"C", {field("stale", "text")}},
               {"B", {field("b1", "checkbox", {}, {{"Yes", {field("b1y", "text")}}})}},
               {"A", {field("a1", "text")}}});
    // The walk takes each field before its follow-ups and goes by the order of the options, A then
    // B, not by the stored order C, B, A.
    EXPECT_EQ(fieldIds(dropdown.allFields()), (QList<QString>{"d", "a1", "b1", "b1y"}));
    const JobTemplate t{.id = "t",
                        .sections = {JobTemplateSection{.fields = {dropdown, field("x", "text")}}}};
    EXPECT_EQ(t.fieldCount(), 5);
    // Writing keeps all three stored branches, so C is not lost when a template is saved.
    EXPECT_EQ(t.toJson().at("sections").at(0).at("fields").at(0).at("followUps").as_object().size(), 3u);
}

TEST(JobTemplateField, VisibleFieldsFollowTheAnswers) {
    // Z is not among the options of d, and t is a text field with follow-ups; neither branch may
    // ever open.
    const QList<JobTemplateField> fields = {
        field("c", "checkbox", {}, {{"Yes", {field("cy", "text")}}, {"No", {field("cn", "text")}}}),
        field("d", "dropdown", {"A", "B"}, {{"A", {field("da", "text")}}, {"Z", {field("dz", "text")}}}),
        field("t", "text", {}, {{"x", {field("tx", "text")}}}),
    };
    struct Case {
        const char* label;
        const char* answers;  // map from field id to answer
        QList<QString> visible;
    };
    // A checkbox branches on a JSON boolean: true opens Yes, false opens No, and no answer or the
    // text Yes opens neither.
    const Case cases[] = {
        {"no answers", "{}", {"c", "d", "t"}},
        {"checkbox true", R"({"c":true})", {"c", "cy", "d", "t"}},
        {"checkbox false", R"({"c":false})", {"c", "cn", "d", "t"}},
        {"checkbox text Yes", R"({"c":"Yes"})", {"c", "d", "t"}},
        {"dropdown option", R"({"d":"A"})", {"c", "d", "da", "t"}},
        {"dropdown answer no longer an option", R"({"d":"Z"})", {"c", "d", "t"}},
        {"text fields never branch", R"({"t":"x"})", {"c", "d", "t"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const boost::json::object answers = parse(c.answers).as_object();
        const auto visible = visibleTemplateFields(fields, [&](const JobTemplateField& f) {
            const auto* answer = answers.if_contains(f.id.toStdString());
            return answer ? *answer : boost::json::value();
        });
        EXPECT_EQ(fieldIds(visible), c.visible);
    }
}

TEST(JobTemplateField, DuplicateGivesNewIdsThroughout) {
    const JobTemplateField source = fullField();
    const JobTemplateField copy = source.duplicate();
    EXPECT_NE(copy.id, source.id);
    EXPECT_TRUE(copy.id.startsWith("field-"));
    // Follow-ups need new ids as well, or answers of the copy and the source would share a key.
    EXPECT_NE(copy.followUps[0].second[0].id, source.followUps[0].second[0].id);
    EXPECT_EQ(copy.followUps[0].first, "Yes");
    EXPECT_EQ(copy.followUps[1].first, "No");
    EXPECT_EQ(copy.label, source.label);
    EXPECT_EQ(source.followUps[0].second[0].id, "f-yes");
}

TEST(JobTemplate, CopiesKeepWhatTheyCannotChange) {
    const JobTemplate t = fullTemplate();
    // A member left out or given as nullopt keeps its old value.
    const JobTemplate renamed = t.copyWith({.name = "Renamed", .category = std::nullopt});
    EXPECT_EQ(renamed.name, "Renamed");
    EXPECT_EQ(renamed.category, t.category);
    EXPECT_EQ(renamed.sections.size(), t.sections.size());
    EXPECT_EQ(renamed.id, t.id);
    // An empty list is a given value and clears the fields, unlike a list left out.
    const JobTemplateSection section =
        t.sections[0].copyWith({.title = "B", .fields = QList<JobTemplateField>{}});
    EXPECT_EQ(section.id, "s-1");
    EXPECT_TRUE(section.fields.isEmpty());
    EXPECT_FALSE(section.numbered);
    const JobTemplateField f = fullField().copyWith({.label = "L", .rowCount = 9});
    EXPECT_EQ(f.id, "f-1");
    EXPECT_EQ(f.rowCount, 9);
    EXPECT_EQ(f.type, "checkbox");
}

TEST(JobTemplate, FieldAndSectionReadOnTheirOwnGetNewIds) {
    // With no surrounding template there is no id or position to build on, so a new prefixed id is
    // made.
    EXPECT_TRUE(JobTemplateField::fromJson(parse("{}")).id.startsWith("field-"));
    EXPECT_TRUE(JobTemplateSection::fromJson(parse("{}")).id.startsWith("section-"));
    // A numeric id is refused here, although the same number inside a template is turned into
    // text.
    EXPECT_THROW(JobTemplateField::fromJson(parse(R"({"id":5})")), FormatError);
}

}  // namespace
