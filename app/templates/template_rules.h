#pragma once

// The rules of templates that the operations, the designer and the Templates page share,
// free of any view: categories, new fields, copies with fresh ids, the designer's option
// and table edits, the cleaned copy a save stores, and the directory of the page.

#include "records/job_records.h"
#include "records/template_records.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// ---- Categories --------------------------------------------------------------------------

inline constexpr qsizetype kTemplateCategoryMaxLength = 60;

// A template's category as stored: trimmed, "General" when blank.
QString storedTemplateCategory(const QString& category);
// Whether a listed name equals `name` once both are lower-cased.
bool containsCategoryIgnoringCase(const QStringList& categories, const QString& name);
// Whether `trimmed` may be added: not blank, at most 60 UTF-16 units, and not listed in any
// letter case.
bool templateCategoryAcceptable(const QStringList& categories, const QString& trimmed);

// ---- Fields and sections -----------------------------------------------------------------

// The seven field types in menu order.
const QStringList& templateFieldTypes();
// The default label of a new field of a type; an unknown type gives "Short response".
QString templateFieldLabel(const QString& type);
// What the type is called in the section's "Add field" menu, the field's "Field type" list
// and the "Add follow-up" menu (empty where the type is not offered).
QString templateFieldMenuName(const QString& type);
QString templateFieldTypeName(const QString& type);
QString templateFollowUpMenuName(const QString& type);
// A new field of a type; a table added as a follow-up starts with two columns, not three.
JobTemplateField newTemplateField(const QString& type, bool followUp);
// The one section a new template starts with.
JobTemplateSection newTemplateFirstSection();
// A new empty section added with "Add section".
JobTemplateSection newTemplateSection();

// Copies of sections with fresh ids for every section, field and follow-up.
QList<JobTemplateSection> cloneTemplateSections(const QList<JobTemplateSection>& sections);

// The number of fields of sections counted as the counter and the Overview count them.
qsizetype templateSectionsFieldCount(const QList<JobTemplateSection>& sections);
// "2 sections · 5 fields".
QString templateCounterText(const QList<JobTemplateSection>& sections);

// ---- The designer's edits ----------------------------------------------------------------

// The options of an options text: split at commas, trimmed, blanks and repeats dropped.
QStringList parseTemplateOptions(const QString& text);
// The field after its options text was edited: new options, and when their number is the
// same as before, each renamed option without a follow-up list of its own takes a copy of
// the list stored under the option it replaced.
JobTemplateField withTemplateOptionsText(const JobTemplateField& field, const QString& text);
// The field with a new type: a dropdown without options and a table without columns get
// their defaults; everything else is kept.
JobTemplateField withTemplateFieldType(const JobTemplateField& field, const QString& type);

// Table layout limits of the designer.
inline constexpr qsizetype kTemplateTableMaxColumns = 12;
inline constexpr qint64 kTemplateTableMaxRows = 20;
// The headings the table editor shows: the stored ones, or "Column 1" when there are none.
QStringList templateTableHeadings(const JobTemplateField& field);

// The cleaned sections a save stores: section titles and the sections' own field labels
// trimmed, blanks given "Untitled section" and "Untitled field"; follow-ups as they are.
QList<JobTemplateSection> cleanedTemplateSections(const QList<JobTemplateSection>& sections);

// ---- The Templates page ------------------------------------------------------------------

// The templates that pass the favourites filter and the search (name or category).
QList<JobTemplate> visibleTemplates(const QList<JobTemplate>& templates, const QSet<QString>& favourites,
                                    bool favouritesOnly, const QString& query);
// The headings of the directory: the listed categories in order, then the visible
// templates' categories that are not listed (exact comparison), each once.
QStringList templateDirectoryHeadings(const QStringList& categories, const QList<JobTemplate>& visible);
// Whether a template shows under a heading: its category equals it ignoring case.
bool templateUnderHeading(const JobTemplate& t, const QString& heading);
// The jobs whose templateIds hold the template's id, in list order, each once.
QList<JobItem> jobsUsingTemplate(const QList<JobItem>& jobs, const QString& templateId);

// "3 attachments added to Site audit." and "1 attachment added to Site audit."
QString templateAttachmentsAddedText(qsizetype count, const QString& name);
// The text of "Delete this template?".
QString templateDeleteQuestion(const QString& name, qsizetype jobCount);
