#pragma once

// Small shared pieces of the offline dialogue and its edits: choice lists, day words and
// labels, amounts.

#include "records/record_time.h"

#include <QString>
#include <QStringList>

#include <optional>

class PellivaneState;

namespace local_assistant {

// The first four non-blank names, each in curly quotes, joined by ", "; `empty` when none.
QString choiceLabels(const QStringList& names, const QString& empty = QStringLiteral("none yet"));
QStringList jobTitles(const PellivaneState& state);
QStringList blockTitles(const PellivaneState& state);
QStringList teamNames(const PellivaneState& state);
QStringList templateNames(const PellivaneState& state);

// `from` moved by whole calendar days, its local time of day kept.
RecordTime daysFrom(const RecordTime& from, int days);
// The day that "today", "tomorrow" or a weekday name in the text points to, at the time of
// day of `now`; none without such a word.
std::optional<RecordTime> dayFromWords(const QString& normalized, const RecordTime& now);
// "Fri 7/3".
QString dayLabel(const RecordTime& date);
// 450 as "450", 99.5 as "99.50".
QString amountText(double amount);
// Which of three wordings a text gets.
int variantIndex(const QString& text);

}  // namespace local_assistant
