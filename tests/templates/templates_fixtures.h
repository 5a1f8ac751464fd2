/*
 * Builds fields, sections and templates from the few values a test cares about, leaving the other
 * members at their defaults, and turns a list of records into one line of ids.
 */
#pragma once

// Small templates for the template tests, readable at a glance.

#include "records/models.h"

#include <QStringList>

namespace templates_test {

inline JobTemplateField field(const QString& id, const QString& type,
                              const QString& label = QStringLiteral("Q")) {
    JobTemplateField f;
    f.id = id;
    f.type = type;
    f.label = label;
    return f;
}

inline JobTemplateSection section(const QString& id, QList<JobTemplateField> fields,
                                  const QString& title = QStringLiteral("Section")) {
    JobTemplateSection s;
    s.id = id;
    s.title = title;
    s.fields = std::move(fields);
    return s;
}

inline JobTemplate tpl(const QString& id, const QString& name, const QString& category,
                       QList<JobTemplateSection> sections = {}) {
    JobTemplate t;
    t.id = id;
    t.name = name;
    t.category = category;
    t.sections = std::move(sections);
    return t;
}

// Takes records of any type whose id can go into a QStringList. The order is part of the result,
// and an empty list gives an empty string.
template <class T>
QString ids(const QList<T>& records) {
    QStringList out;
    for (const T& r : records) out << r.id;
    return out.join(QLatin1Char(' '));
}

}  // namespace templates_test
