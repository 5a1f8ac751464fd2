#pragma once

// The one rule for a counted noun: "1 job", "2 jobs", "0 jobs". The plural is the singular
// with an "s" unless given ("1 person", "3 people"); the count is written in digits.

#include <QString>

QString countLabel(qint64 count, const QString& singular, const QString& plural = {});
