/*
 * Holds the rules for template categories, field types, sections and option lists, and the texts
 * shown about them. The functions work on values: they take the caller's data by const reference
 * and return a new value, so the caller decides when to put the result in place. One table of
 * field types feeds the menus, the default labels and the type list. New sections and fields get
 * their ids from makeId(), while the option, type and cleaning functions work on copies that keep
 * the ids they had.
 */
#include "templates/template_rules.h"
#include "shell/kit/label_helpers.h"

#include "records/record_ids.h"

namespace {

struct TypeRow {
    const char* type;
    const char* menu;
    const char* typeName;
    const char* followUpMenu;  // empty: not offered as a follow-up
    const char* label;
};

// The row order is the order templateFieldTypes() returns. A new type needs a row here, or its
// menu names come back empty and its label falls back to "Short response".
constexpr TypeRow kTypes[] = {
    {"text", "Short text", "Short text", "Short text", "Short response"},
    {"textarea", "Long text", "Long text", "", "Detailed response"},
    {"paragraph", "Paragraph prompt", "Paragraph", "Paragraph", "Paragraph response"},
    {"checkbox", "Checkbox", "Checkbox", "Yes / No", "Confirm this item"},
    {"dropdown", "Dropdown menu", "Dropdown", "Dropdown", "Select an option"},
    {"file", "Evidence upload", "File upload", "File upload", "Upload evidence"},
    {"table", "Fillable table", "Table", "Table", "Recorded items"},
};

// Returns a pointer into the static table, or null for an unknown type, so each caller has to
// supply a fallback.
const TypeRow* typeRow(const QString& type) {
    for (const TypeRow& row : kTypes)
        if (type == QLatin1String(row.type)) return &row;
    return nullptr;
}

}  // namespace

// Blank text becomes "General" and outer spaces go: "  Fire " is stored as "Fire".
QString storedTemplateCategory(const QString& category) {
    const QString trimmed = category.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("General") : trimmed;
}

bool containsCategoryIgnoringCase(const QStringList& categories, const QString& name) {
    const QString lower = name.toLower();
    for (const QString& c : categories)
        if (c.toLower() == lower) return true;
    return false;
}

// Expects a name that is already trimmed; a lone space would pass the empty check. A name of
// exactly the maximum length is accepted, and one that differs from a listed name only in case is
// refused.
bool templateCategoryAcceptable(const QStringList& categories, const QString& trimmed) {
    if (trimmed.isEmpty() || trimmed.size() > kTemplateCategoryMaxLength) return false;
    return !containsCategoryIgnoringCase(categories, trimmed);
}

const QStringList& templateFieldTypes() {
    // Built on the first call and kept, so the returned reference stays valid for the whole run.
    static const QStringList types = [] {
        QStringList out;
        for (const TypeRow& row : kTypes) out << QString::fromUtf8(row.type);
        return out;
    }();
    return types;
}

QString templateFieldLabel(const QString& type) {
    const TypeRow* row = typeRow(type);
    return QString::fromUtf8(row ? row->label : "Short response");
}

QString templateFieldMenuName(const QString& type) {
    const TypeRow* row = typeRow(type);
    return row ? QString::fromUtf8(row->menu) : QString();
}

QString templateFieldTypeName(const QString& type) {
    const TypeRow* row = typeRow(type);
    return row ? QString::fromUtf8(row->typeName) : QString();
}

QString templateFollowUpMenuName(const QString& type) {
    const TypeRow* row = typeRow(type);
    // Empty in two cases: the type is unknown, or it has a row but is not offered as a follow-up,
    // as with "textarea".
    return row ? QString::fromUtf8(row->followUpMenu) : QString();
}

// An unknown type is kept as given and gets the label "Short response".
JobTemplateField newTemplateField(const QString& type, bool followUp) {
    JobTemplateField field;
    field.id = makeId(u"field");
    field.label = templateFieldLabel(type);
    field.type = type;
    field.required = false;
    // Set for each type, not just tables, so a field later switched to a table already has three
    // rows.
    field.rowCount = 3;
    if (type == u"dropdown") field.options = {QStringLiteral("Option one"), QStringLiteral("Option two")};
    if (type == u"table") {
        // A table under an answer starts with two columns, a table in a section with three.
        field.columns = followUp ? QList<QString>{QStringLiteral("Item"), QStringLiteral("Notes")}
                                 : QList<QString>{QStringLiteral("Item"), QStringLiteral("Owner"),
                                                  QStringLiteral("Notes")};
    }
    return field;
}

JobTemplateSection newTemplateFirstSection() {
    JobTemplateSection section;
    section.id = makeId(u"section");
    section.title = QStringLiteral("Job details");
    section.numbered = true;
    JobTemplateField summary;
    summary.id = makeId(u"field");
    summary.label = QStringLiteral("Summary");
    summary.type = QStringLiteral("textarea");
    summary.required = true;
    summary.rowCount = 3;
    section.fields = {summary};
    return section;
}

JobTemplateSection newTemplateSection() {
    JobTemplateSection section;
    section.id = makeId(u"section");
    section.title = QStringLiteral("New section");
    section.numbered = true;
    return section;
}

// Members are copied one by one so that each section gets a fresh id. A member added to
// JobTemplateSection has to be copied here too, or clones lose it.
QList<JobTemplateSection> cloneTemplateSections(const QList<JobTemplateSection>& sections) {
    QList<JobTemplateSection> out;
    out.reserve(sections.size());
    for (const JobTemplateSection& section : sections) {
        JobTemplateSection copy;
        copy.id = makeId(u"section");
        copy.title = section.title;
        copy.numbered = section.numbered;
        copy.fields.reserve(section.fields.size());
        for (const JobTemplateField& field : section.fields) copy.fields << field.duplicate();
        out << std::move(copy);
    }
    return out;
}

qsizetype templateSectionsFieldCount(const QList<JobTemplateSection>& sections) {
    qsizetype count = 0;
    for (const JobTemplateSection& section : sections)
        for (const JobTemplateField& field : section.fields) count += field.allFields().size();
    return count;
}

QString templateCounterText(const QList<JobTemplateSection>& sections) {
    return countLabel(sections.size(), QStringLiteral("section")) + QStringLiteral(" · ") +
           countLabel(templateSectionsFieldCount(sections), QStringLiteral("field"));
}

QStringList parseTemplateOptions(const QString& text) {
    QStringList out;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QString option = piece.trimmed();
        // Drops blanks and repeats but keeps the typed order: "A, , B,A" gives A and B. The
        // comparison is case-sensitive, so "Yes, yes" gives two options.
        if (!option.isEmpty() && !out.contains(option)) out << option;
    }
    return out;
}

// Follow-ups are stored under the answer's text, so renaming an option would cut it off from them.
// Options are therefore paired by position, and the old answer's list is copied to the new name.
JobTemplateField withTemplateOptionsText(const JobTemplateField& field, const QString& text) {
    JobTemplateField next = field;
    const QStringList options = parseTemplateOptions(text);
    // Pairing by position works only with equal counts. After adding or removing an option nothing
    // is copied, and the lists stay under their old answers.
    if (options.size() == field.options.size()) {
        const auto hasList = [&](const QString& answer) {
            for (const auto& [key, list] : next.followUps)
                if (key == answer) return true;
            return false;
        };
        for (qsizetype i = 0; i < options.size(); ++i) {
            const QString& renamed = options[i];
            const QString& before = field.options[i];
            // An answer that already has a list keeps it. The check reads the copy being built, so
            // it also sees lists added earlier in this loop.
            if (renamed == before || hasList(renamed)) continue;
            for (const auto& [key, list] : field.followUps) {
                if (key != before) continue;
                // With options Yes and No and the text "Yep, No", the list under Yes is copied to
                // Yep. The entry for Yes stays, so renaming back finds it again.
                next.followUps.append({renamed, QList<JobTemplateField>(list.cbegin(), list.cend())});
                break;
            }
        }
    }
    next.options = options;
    return next;
}

JobTemplateField withTemplateFieldType(const JobTemplateField& field, const QString& type) {
    JobTemplateField next = field;
    next.type = type;
    // Defaults fill only an empty list. A dropdown with options A and B that is turned into text
    // and back still has A and B, because the type change clears nothing.
    if (type == u"dropdown" && next.options.isEmpty())
        next.options = {QStringLiteral("Option one"), QStringLiteral("Option two")};
    if (type == u"table" && next.columns.isEmpty())
        next.columns = {QStringLiteral("Item"), QStringLiteral("Owner"), QStringLiteral("Notes")};
    return next;
}

QStringList templateTableHeadings(const JobTemplateField& field) {
    return field.columns.isEmpty() ? QStringList{QStringLiteral("Column 1")} : QStringList(field.columns);
}

QList<JobTemplateSection> cleanedTemplateSections(const QList<JobTemplateSection>& sections) {
    QList<JobTemplateSection> out;
    out.reserve(sections.size());
    // Each section is taken by value, so trimming never alters the text the user is still typing
    // in the working copy.
    for (JobTemplateSection section : sections) {
        section.title = section.title.trimmed();
        if (section.title.isEmpty()) section.title = QStringLiteral("Untitled section");
        for (JobTemplateField& field : section.fields) {
            field.label = field.label.trimmed();
            if (field.label.isEmpty()) field.label = QStringLiteral("Untitled field");
        }
        out << std::move(section);
    }
    return out;
}

QList<JobTemplate> visibleTemplates(const QList<JobTemplate>& templates, const QSet<QString>& favourites,
                                    bool favouritesOnly, const QString& query) {
    // Trimmed first, so a query of spaces counts as empty and filters nothing.
    const QString needle = query.trimmed().toLower();
    QList<JobTemplate> out;
    for (const JobTemplate& t : templates) {
        if (favouritesOnly && !favourites.contains(t.id)) continue;
        // A match in either the name or the category is enough, anywhere in the text and in any
        // case: "ele" finds a template in the category "Electrical". The favourites filter applies
        // as well.
        if (!needle.isEmpty() && !t.name.toLower().contains(needle) && !t.category.toLower().contains(needle))
            continue;
        out << t;
    }
    return out;
}

QStringList templateDirectoryHeadings(const QStringList& categories, const QList<JobTemplate>& visible) {
    // Listed categories come first in their own order, even without a visible template. Categories
    // found only on visible templates follow, so that those templates have a heading too.
    QStringList headings = categories;
    for (const JobTemplate& t : visible)
        if (!headings.contains(t.category)) headings << t.category;
    // A name listed twice (not possible through the operations) still shows once.
    headings.removeDuplicates();
    return headings;
}

bool templateUnderHeading(const JobTemplate& t, const QString& heading) {
    // Ignores case, as saving does when it looks for a listed category, so a template spelled
    // "electrical" appears under "Electrical".
    return t.category.toLower() == heading.toLower();
}

QList<JobItem> jobsUsingTemplate(const QList<JobItem>& jobs, const QString& templateId) {
    QList<JobItem> out;
    for (const JobItem& job : jobs)
        if (job.templateIds.contains(templateId)) out << job;
    return out;
}

QString templateAttachmentsAddedText(qsizetype count, const QString& name) {
    // Only a count of 1 takes the singular; 0 gives "0 attachments".
    return QString::number(count) + QStringLiteral(" attachment") +
           (count == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" added to ") + name +
           QStringLiteral(".");
}

QString templateDeleteQuestion(const QString& name, qsizetype jobCount) {
    // The question mentions Jobs only when at least one uses the template; with none it tells
    // where to restore the template instead.
    if (jobCount > 0) {
        return QStringLiteral("“") + name + QStringLiteral("” is attached to ") + QString::number(jobCount) +
               (jobCount == 1 ? QStringLiteral(" Job") : QStringLiteral(" Jobs")) +
               QStringLiteral(
                   ". Those Jobs keep their saved template snapshot and responses; the reusable copy moves "
                   "to "
                   "Recovery for 30 days.");
    }
    return QStringLiteral("“") + name +
           QStringLiteral(
               "” will move to Recovery for 30 days. Restore it from Settings → Data & Storage → "
               "Sync & Backup.");
}
