/*
 * Reads form templates from JSON maps, writes them back and keeps their ids usable. Reading goes
 * from template to section to field and, through follow-ups, to fields again; a whole template
 * then passes through withStableIds, while a section or field read on its own settles its ids at
 * once. The walks that list, count and show fields follow the branches a field offers now, whereas
 * writing, copying, repairing and comparing take in the stored branches as they are. The copying
 * functions return new records and leave their source unchanged.
 */
#include "records/template_records.h"

#include "records/json_read.h"
#include "records/record_ids.h"

#include <QSet>

#include <boost/json/serialize.hpp>

using namespace json_read;

namespace {

// Branch keys of a checkbox. appendVisible turns true and false into these texts, so follow-ups of
// a checkbox are found only when stored under exactly this spelling.
const QString kYes = QStringLiteral("Yes");
const QString kNo = QStringLiteral("No");

// Fields and sections read inside a template take a stored id in its text form (absent:
// empty, repaired afterwards by withStableIds); read on their own, an absent id gets a new one.
enum class IdRule { ownNewId, templateRepairs };

// Declared ahead because readFieldList and readField call each other: a field's follow-up lists
// hold fields again.
JobTemplateField readField(const object& o, IdRule rule);

// The key is not looked up here; it is handed to failKind, so a bad entry is reported under
// "fields" or "followUps" according to the caller. The kind checks come before get_array and
// get_object, which require the value to hold that kind.
QList<JobTemplateField> readFieldList(const value& list, std::string_view key, IdRule rule) {
    if (!list.is_array()) failKind(key, "a list");
    QList<JobTemplateField> fields;
    fields.reserve(static_cast<qsizetype>(list.get_array().size()));
    for (const value& element : list.get_array()) {
        if (!element.is_object()) failKind(key, "a list of maps");
        fields.append(readField(element.get_object(), rule));
    }
    return fields;
}

// A stored id is neither trimmed nor checked for repeats here; pickId does both when a template is
// repaired. Under templateRepairs an absent id must stay empty, since a random one would differ on
// each load and lose the answers keyed by it.
QString readId(const object& o, IdRule rule, QStringView newIdPrefix) {
    if (rule == IdRule::templateRepairs) return textForm(o, "id", QString());
    if (auto id = optionalText(o, "id")) return *id;
    return makeId(newIdPrefix);
}

JobTemplateField readField(const object& o, IdRule rule) {
    JobTemplateField field;
    field.id = readId(o, rule, u"field");
    // The freshly built field supplies its own defaults, so the texts for label and type are kept
    // in one place, the struct.
    field.label = textOr(o, "label", field.label);
    field.type = textOr(o, "type", field.type);
    field.required = boolOr(o, "required", false);
    field.options = textList(o, "options");
    field.columns = textList(o, "columns");
    field.rowCount = integerOr(o, "rowCount", 3);
    if (const value* followUps = present(o, "followUps")) {
        if (!followUps->is_object()) failKind("followUps", "a map");
        for (const auto& branch : followUps->get_object()) {
            QList<JobTemplateField> fields;
            // A null branch becomes an empty list, so its answer stays in followUps and is written
            // back with an empty list. A value of another wrong kind goes to failKind in
            // readFieldList.
            if (!branch.value().is_null()) fields = readFieldList(branch.value(), "followUps", rule);
            field.followUps.append({toQString(std::string_view(branch.key())), std::move(fields)});
        }
    }
    return field;
}

// The rule is passed down to the fields, so those of a section read on its own get their ids in
// the same way as the section. Without a "fields" entry the section is left empty.
JobTemplateSection readSection(const object& o, IdRule rule) {
    JobTemplateSection section;
    section.id = readId(o, rule, u"section");
    section.title = textOr(o, "title", section.title);
    section.numbered = boolOr(o, "numbered", true);
    if (const value* fields = present(o, "fields")) section.fields = readFieldList(*fields, "fields", rule);
    return section;
}

boost::json::array fieldListJson(const QList<JobTemplateField>& fields) {
    return json_write::recordList(fields);
}

// Picks a free id: the stored one when it is usable, else the candidate, else the candidate
// with a running suffix. The candidate is only built when it is needed.
template <class MakeCandidate>
QString pickId(const QString& stored, MakeCandidate makeCandidate, QSet<QString>& used) {
    // Trimming comes before the comparison, so " a1 " and "a1" count as the same id.
    QString id = stored.trimmed();
    QString candidate;
    // The first holder of an id keeps it and later ones fall back to the candidate. The candidate
    // is remembered apart from id so that suffixes are added to it and do not pile up.
    if (id.isEmpty() || used.contains(id)) id = candidate = makeCandidate();
    // If "t_section_2" is taken, this tries "t_section_2_2", then "t_section_2_3". When the stored
    // id was free the loop does not run, so the empty candidate is not used.
    for (int counter = 2; used.contains(id); ++counter) id = candidate + u'_' + QString::number(counter);
    used.insert(id);
    return id;
}

// The path spells out where the field sits: section number, field number, then an answer and a
// follow-up number for each level. In template "t", the first field of section 2 gets
// "t_field_2_1", and its first follow-up under "Yes" gets "t_field_2_1_Yes_1". A field claims its
// id before its follow-ups do, so on a repeat the parent keeps it.
JobTemplateField repairField(const JobTemplateField& field, const QString& templateId,
                             const QList<QString>& path, QSet<QString>& usedFieldIds) {
    JobTemplateField repaired = field;
    repaired.id = pickId(
        field.id, [&] { return templateId + QStringLiteral("_field_") + path.join(u'_'); }, usedFieldIds);
    repaired.followUps.clear();
    repaired.followUps.reserve(field.followUps.size());
    // Goes over the stored branches, not branchAnswers, so follow-ups under an answer that is no
    // longer offered are kept and get unique ids too.
    for (const auto& [answer, followUps] : field.followUps) {
        QList<JobTemplateField> repairedFollowUps;
        repairedFollowUps.reserve(followUps.size());
        for (qsizetype k = 0; k < followUps.size(); ++k) {
            // Each follow-up extends its own copy of the path; extending a shared one would carry
            // the steps of earlier siblings into later ids.
            QList<QString> followUpPath = path;
            followUpPath << answer << QString::number(k + 1);
            repairedFollowUps.append(repairField(followUps[k], templateId, followUpPath, usedFieldIds));
        }
        repaired.followUps.append({answer, std::move(repairedFollowUps)});
    }
    return repaired;
}

// Follow-ups stored under an answer outside branchAnswers are passed over, although toJson still
// writes them.
void appendAllFields(const JobTemplateField& field, QList<JobTemplateField>& out) {
    out.append(field);
    for (const QString& answer : field.branchAnswers())
        for (const JobTemplateField& followUp : field.followUpsFor(answer)) appendAllFields(followUp, out);
}

// Must take the same walk as appendAllFields, so that the count equals the length of allFields
// without building that list.
qsizetype countAllFields(const JobTemplateField& field) {
    qsizetype count = 1;
    for (const QString& answer : field.branchAnswers())
        for (const JobTemplateField& followUp : field.followUpsFor(answer)) count += countAllFields(followUp);
    return count;
}

// Asks for the answers of the fields it reaches and no others, so an answer left behind in a
// hidden follow-up cannot open further questions.
void appendVisible(const QList<JobTemplateField>& fields,
                   const std::function<value(const JobTemplateField&)>& answerOf,
                   QList<JobTemplateField>& out) {
    for (const JobTemplateField& field : fields) {
        out.append(field);
        const value answer = answerOf(field);
        std::optional<QString> branch;
        if (field.type == u"checkbox") {
            // An unanswered checkbox selects no branch. It is not treated as false, so the "No"
            // follow-ups wait for an actual false.
            if (answer.is_bool()) branch = answer.get_bool() ? kYes : kNo;
        } else if (!answer.is_null()) {
            branch = textFormOf(answer);
        }
        // A text field with an answer also arrives here with a branch, but its branchAnswers is
        // empty and nothing opens. The check likewise hides follow-ups of a dropdown option that
        // has since been removed.
        if (branch && field.branchAnswers().contains(*branch))
            appendVisible(field.followUpsFor(*branch), answerOf, out);
    }
}

}  // namespace

// ---- JobTemplateField ------------------------------------------------------------------------

JobTemplateField JobTemplateField::fromJson(const value& json) {
    return readField(requireMap(json, "form field"), IdRule::ownNewId);
}

// A new member has to be added here, in readField and in operator==, which names the members by
// hand; otherwise it is lost on a save or its changes go unnoticed.
object JobTemplateField::toJson() const {
    object followUpsJson;
    followUpsJson.reserve(static_cast<std::size_t>(followUps.size()));
    for (const auto& [answer, fields] : followUps)
        followUpsJson[toJsonString(answer)] = fieldListJson(fields);
    object o;
    o.reserve(8);
    o.emplace("id", json_write::text(id));
    o.emplace("label", json_write::text(label));
    o.emplace("type", json_write::text(type));
    o.emplace("required", required);
    o.emplace("options", json_write::textList(options));
    o.emplace("columns", json_write::textList(columns));
    o.emplace("rowCount", rowCount);
    o.emplace("followUps", std::move(followUpsJson));
    return o;
}

// An unset entry means keep, so a list is cleared by passing an empty list. The id is not among
// the changes: an edited field stays tied to the answers given under it.
JobTemplateField JobTemplateField::copyWith(const Changes& changes) const {
    JobTemplateField copy = *this;
    if (changes.label) copy.label = *changes.label;
    if (changes.type) copy.type = *changes.type;
    if (changes.required) copy.required = *changes.required;
    if (changes.options) copy.options = *changes.options;
    if (changes.columns) copy.columns = *changes.columns;
    if (changes.rowCount) copy.rowCount = *changes.rowCount;
    if (changes.followUps) copy.followUps = *changes.followUps;
    return copy;
}

JobTemplateField JobTemplateField::duplicate() const {
    JobTemplateField copy = *this;
    copy.id = makeId(u"field");
    // Building the list from a range gives the copy its own storage at once, where plain
    // assignment would share it until the first write.
    copy.options = QList<QString>(options.cbegin(), options.cend());
    copy.columns = QList<QString>(columns.cbegin(), columns.cend());
    copy.followUps.clear();
    copy.followUps.reserve(followUps.size());
    for (const auto& [answer, fields] : followUps) {
        QList<JobTemplateField> duplicated;
        duplicated.reserve(fields.size());
        // The recursion gives follow-ups at every depth new ids as well; the answers stay as they
        // are, since they are the keys that link a branch to an option.
        for (const JobTemplateField& field : fields) duplicated.append(field.duplicate());
        copy.followUps.append({answer, std::move(duplicated)});
    }
    return copy;
}

QList<QString> JobTemplateField::branchAnswers() const {
    if (type == u"checkbox") return {kYes, kNo};
    if (type != u"dropdown") return {};
    // Options A, B, A give A, B. With the repeat left in, the walks over branchAnswers would visit
    // and count the follow-ups of A twice.
    QList<QString> distinct;
    for (const QString& option : options)
        if (!distinct.contains(option)) distinct.append(option);
    return distinct;
}

// The comparison is exact, including case. Whether the answer is still offered is not checked
// here; the walks do that through branchAnswers.
QList<JobTemplateField> JobTemplateField::followUpsFor(const QString& answer) const {
    for (const auto& [key, fields] : followUps)
        if (key == answer) return fields;
    return {};
}

QList<JobTemplateField> JobTemplateField::allFields() const {
    QList<JobTemplateField> out;
    appendAllFields(*this, out);
    return out;
}

QList<JobTemplateField> visibleTemplateFields(const QList<JobTemplateField>& fields,
                                              const std::function<value(const JobTemplateField&)>& answerOf) {
    QList<JobTemplateField> out;
    appendVisible(fields, answerOf, out);
    return out;
}

// ---- JobTemplateSection ----------------------------------------------------------------------

JobTemplateSection JobTemplateSection::fromJson(const value& json) {
    return readSection(requireMap(json, "form section"), IdRule::ownNewId);
}

object JobTemplateSection::toJson() const {
    object o;
    o.reserve(4);
    o.emplace("id", json_write::text(id));
    o.emplace("title", json_write::text(title));
    o.emplace("numbered", numbered);
    o.emplace("fields", fieldListJson(fields));
    return o;
}

JobTemplateSection JobTemplateSection::copyWith(const Changes& changes) const {
    JobTemplateSection copy = *this;
    if (changes.title) copy.title = *changes.title;
    if (changes.numbered) copy.numbered = *changes.numbered;
    if (changes.fields) copy.fields = *changes.fields;
    return copy;
}

// ---- JobTemplate -----------------------------------------------------------------------------

QString JobTemplate::legacyTemplateId(const object& stored) {
    // The hash covers the map as it was stored, key order included, so it must be taken before
    // anything is filled in or repaired.
    const QString compact = toQString(boost::json::serialize(stored));
    std::uint64_t hash = 2166136261u;
    // Each UTF-16 unit is mixed in by XOR before the multiplication. The running value fits in 32
    // bits and the factor in 25, so the 64-bit product cannot overflow before the mask cuts it to
    // 31 bits. Another start, factor or order would give stored templates without an id a
    // different one.
    for (const QChar unit : compact) hash = ((hash ^ unit.unicode()) * 16777619u) & 0x7FFFFFFFu;
    return QStringLiteral("legacy_template_") + QString::number(hash);
}

JobTemplate JobTemplate::fromJson(const value& json) {
    const object& o = requireMap(json, "form template");
    JobTemplate result;
    if (const array* sections = listOrNull(o, "sections")) {
        result.sections.reserve(static_cast<qsizetype>(sections->size()));
        for (const value& element : *sections) {
            if (element.is_string()) {
                // A section stored as a plain title has no fields and keeps the default numbering;
                // its empty id is filled from its position by withStableIds.
                JobTemplateSection titled;
                titled.title = toQString(element.get_string());
                result.sections.append(std::move(titled));
            } else if (element.is_object()) {
                result.sections.append(readSection(element.get_object(), IdRule::templateRepairs));
            } else {
                failKind("sections", "a list of maps or titles");
            }
        }
    }
    result.id = textForm(o, "id", QString()).trimmed();
    // An id of blanks counts as missing after the trim. The id has to be settled before
    // withStableIds runs, because generated section and field ids begin with it.
    if (result.id.isEmpty()) result.id = legacyTemplateId(o);
    result.name = strictText(o, "name");
    result.description = textOr(o, "description", QString());
    const QString category = textOr(o, "category", QString()).trimmed();
    // A missing or blank category leaves the default "General" in place.
    if (!category.isEmpty()) result.category = category;
    if (const array* attachments = listOrNull(o, "attachmentIds")) {
        result.attachmentIds.reserve(static_cast<qsizetype>(attachments->size()));
        for (const value& element : *attachments) result.attachmentIds.append(textFormOf(element));
    }
    result.updatedAt = dateA(o, "updatedAt");
    return result.withStableIds();
}

// Repaired ids are written like any others, so once a template has been saved they are read back
// and no longer depend on positions.
object JobTemplate::toJson() const {
    object o;
    o.reserve(7);
    o.emplace("id", json_write::text(id));
    o.emplace("name", json_write::text(name));
    o.emplace("description", json_write::text(description));
    o.emplace("category", json_write::text(category));
    o.emplace("sections", json_write::recordList(sections));
    o.emplace("attachmentIds", json_write::textList(attachmentIds));
    o.emplace("updatedAt", json_write::optionalDate(updatedAt));
    return o;
}

// The id, description and sections are carried over unchanged. An unset updatedAt means keep, so a
// date can be replaced here but not removed.
JobTemplate JobTemplate::copyWith(const Changes& changes) const {
    JobTemplate copy = *this;
    if (changes.name) copy.name = *changes.name;
    if (changes.category) copy.category = *changes.category;
    if (changes.attachmentIds) copy.attachmentIds = *changes.attachmentIds;
    if (changes.updatedAt) copy.updatedAt = *changes.updatedAt;
    return copy;
}

// Ids that are already trimmed, non-blank and unique come out unchanged. Sections and fields have
// separate sets, so a section and a field may share an id, while field ids are unique across the
// whole template and not just within their section.
JobTemplate JobTemplate::withStableIds() const {
    QSet<QString> usedSectionIds;
    QSet<QString> usedFieldIds;
    JobTemplate copy = *this;
    copy.attachmentIds = QList<QString>(attachmentIds.cbegin(), attachmentIds.cend());
    copy.sections.clear();
    copy.sections.reserve(sections.size());
    for (qsizetype s = 0; s < sections.size(); ++s) {
        const JobTemplateSection& section = sections[s];
        const QString sectionNumber = QString::number(s + 1);
        JobTemplateSection repaired = section;
        // A third section without an id in template "t" gets "t_section_3". Generated ids follow
        // the position, counted from 1.
        repaired.id = pickId(
            section.id, [&] { return id + QStringLiteral("_section_") + sectionNumber; }, usedSectionIds);
        repaired.fields.clear();
        repaired.fields.reserve(section.fields.size());
        for (qsizetype f = 0; f < section.fields.size(); ++f)
            repaired.fields.append(
                repairField(section.fields[f], id, {sectionNumber, QString::number(f + 1)}, usedFieldIds));
        copy.sections.append(std::move(repaired));
    }
    return copy;
}

qsizetype JobTemplate::fieldCount() const {
    qsizetype count = 0;
    for (const JobTemplateSection& section : sections)
        for (const JobTemplateField& field : section.fields) count += countAllFields(field);
    return count;
}

bool JobTemplateField::operator==(const JobTemplateField& other) const {
    // Follow-ups hold fields again: compared element by element, as the list's own operator
    // cannot see through the recursion.
    if (id != other.id || label != other.label || type != other.type || required != other.required ||
        options != other.options || columns != other.columns || rowCount != other.rowCount ||
        followUps.size() != other.followUps.size())
        return false;
    // The sizes were compared above, so the index is valid in both lists. Branches are compared by
    // position: the same branches in another order count as different, as that order is stored.
    for (qsizetype i = 0; i < followUps.size(); ++i) {
        const auto& [answer, fields] = followUps[i];
        const auto& [otherAnswer, otherFields] = other.followUps[i];
        if (answer != otherAnswer || fields.size() != otherFields.size()) return false;
        for (qsizetype f = 0; f < fields.size(); ++f)
            if (!(fields[f] == otherFields[f])) return false;
    }
    return true;
}
