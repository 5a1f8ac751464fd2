#pragma once

// How the job dialogs hand records to their views and back: JSON values as QML values, a
// question as the map the field input reads, and a failure as the sentence a view shows.

#include "records/template_records.h"

#include <QString>
#include <QVariant>

#include <boost/json/value.hpp>

#include <exception>

QVariant jobJsonToVariant(const boost::json::value& value);
// QML values (maps, lists, texts, numbers, bools, JS values holding them) as JSON; an
// undefined or null value is JSON null.
boost::json::value jobVariantToJson(const QVariant& value);
// A question as its stored map ({id, label, type, required, options, columns, rowCount,
// followUps}), and back.
QVariantMap jobFieldToVariant(const JobTemplateField& field);
JobTemplateField jobFieldFromVariant(const QVariant& value);
// The sentence of a failure for the user, without the kind prefixes other layers add.
QString jobFailureSentence(std::exception_ptr error);
