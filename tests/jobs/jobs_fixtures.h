/*
 * Builds job templates from the inside out as plain values: fields go into a section and sections
 * into a template, so a test can spell out a whole template in one nested expression. dropdown and
 * table both begin with field, then add their options, or their columns and row count. answers
 * makes a JSON object from key and value pairs in the same literal style.
 */
#pragma once

// Small templates and answer maps for the job tests, readable at a glance.

#include "records/models.h"

#include <boost/json.hpp>

#include <utility>

namespace jobs_test {

inline JobTemplateField field(const QString& id, const QString& label, const QString& type,
                              bool required = false) {
    JobTemplateField f;
    f.id = id;
    f.label = label;
    f.type = type;
    f.required = required;
    return f;
}

inline JobTemplateField dropdown(const QString& id, const QString& label, QList<QString> options,
                                 bool required = false) {
    JobTemplateField f = field(id, label, QStringLiteral("dropdown"), required);
    f.options = std::move(options);
    return f;
}

inline JobTemplateField table(const QString& id, const QString& label, QList<QString> columns, qint64 rows,
                              bool required = false) {
    JobTemplateField f = field(id, label, QStringLiteral("table"), required);
    f.columns = std::move(columns);
    f.rowCount = rows;
    return f;
}

// Works on its own copy, so the field passed in stays as it was. It appends, so nesting two calls
// gives one field two entries, the inner call's first.
inline JobTemplateField withFollowUps(JobTemplateField f, const QString& answer,
                                      QList<JobTemplateField> followUps) {
    f.followUps.append({answer, std::move(followUps)});
    return f;
}

inline JobTemplateSection section(const QString& id, const QString& title, QList<JobTemplateField> fields) {
    JobTemplateSection s;
    s.id = id;
    s.title = title;
    s.fields = std::move(fields);
    return s;
}

inline JobTemplate tpl(const QString& id, const QString& name, QList<JobTemplateSection> sections,
                       const QString& description = {}) {
    JobTemplate t;
    t.id = id;
    t.name = name;
    t.description = description;
    t.sections = std::move(sections);
    return t;
}

// A key listed twice keeps its later value, because operator[] overwrites.
inline boost::json::object answers(
    std::initializer_list<std::pair<const char*, boost::json::value>> entries) {
    boost::json::object o;
    for (const auto& [key, value] : entries) o[key] = value;
    return o;
}

}  // namespace jobs_test
