#pragma once

// A job's filled forms as one Markdown document: one chunk per section of every template,
// chunks joined by a page break (line feed, form feed, line feed) so the Word export starts
// each section on a page of its own. Follow-ups appear right under the question whose answer
// chose them.

#include "records/job_records.h"
#include "records/template_records.h"

#include <QList>
#include <QString>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

// The job's filled forms as Markdown. The templates get stable ids and the answers are read
// through their legacy keys too; neither the job nor the answers change.
QString filledTemplateMarkdown(const JobItem& job, const QList<JobTemplate>& templates,
                               const boost::json::object& answers);
// The display text of a non-table answer: "Yes"/"No" for a checkbox (any non-true answer is
// "No"), else the trimmed text; "Not completed" when missing or blank.
QString filledTemplateValueText(const JobTemplateField& field, const boost::json::value* answer);
// A table cell or heading as a Markdown table holds it: bars escaped, line breaks as blanks,
// trimmed.
QString markdownTableCell(const QString& text);
