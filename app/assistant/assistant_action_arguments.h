#pragma once

// Reading the arguments of a change the online assistant proposes, and the small calendar and
// template rules its actions share. Everything here is a pure function of its arguments.
//
// Two kinds of failure leave these readers: an AssistantRejection, whose reason the answer
// repeats (`refusalAnswer`), and any other error (a number sent as text, for instance), which
// the answer does not explain.

#include "records/errors.h"
#include "records/record_time.h"
#include "records/template_records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <string_view>

// An argument or a state the assistant's change cannot go ahead with. The reason is either a
// clause of the assistant's own that follows "because" (lower-case start, no full stop), or
// the finished sentence of the operation that refused, kept whole: an operation speaks to the
// person ("Enter a complete personal QDU code."), which no "because" can precede.
class AssistantRejection : public FormatError {
public:
    using FormatError::FormatError;
    static AssistantRejection ofSentence(const QString& sentence) {
        AssistantRejection rejection(sentence);
        rejection.sentence_ = true;
        return rejection;
    }
    bool isSentence() const { return sentence_; }

private:
    bool sentence_ = false;
};

// A value of the wrong JSON kind where a number is required: not the user's to fix, so the
// answer is the general failure sentence.
class AssistantArgumentKindError : public StateError {
public:
    using StateError::StateError;
};

namespace assistant_args {

// The argument under `key`; none when it is absent or null.
const boost::json::value* present(const boost::json::object& arguments, std::string_view key);
// The value's text form (a number or a list as its JSON text), trimmed; none when absent.
std::optional<QString> text(const boost::json::object& arguments, std::string_view key);
// The same without trimming.
std::optional<QString> untrimmedText(const boost::json::object& arguments, std::string_view key);
// The trimmed text; throws "the <key> is missing" when absent or blank.
QString required(const boost::json::object& arguments, std::string_view key);
// A JSON list as its elements' trimmed texts, blank ones dropped; anything else is empty.
QStringList stringList(const boost::json::value* value);
// A JSON number; none when absent; any other kind throws AssistantArgumentKindError.
std::optional<double> number(const boost::json::object& arguments, std::string_view key);
// The same as a whole number, the fraction dropped toward zero.
std::optional<qint64> wholeNumber(const boost::json::object& arguments, std::string_view key);

// An ISO 8601 date or date-time as the assistant writes it: a year of four to six digits
// (optionally signed), month and day with optional dashes, then optionally a "T" or a blank and
// a time with optional colons and fraction, then optionally "Z" or an offset, which makes the
// value UTC (else local time). Fields out of range roll over into the next unit.
std::optional<RecordTime> parseDate(const QString& text);

// The calendar day of `date` (in its own zone) as day/month/year without leading zeros.
QString dayText(const RecordTime& date);
// A minute of the day as two-digit hours (not wrapped at 24), a colon and two-digit minutes.
QString clockText(qint64 minutes);
// The text, or its first `limit` UTF-16 units followed by a line feed and "[truncated]".
QString clip(const QString& text, qsizetype limit);

// The date `months` months after `date`'s month at local midnight, on the same day of the
// month or, for a shorter month, on its last day.
RecordTime monthDate(const RecordTime& date, int months);
// The dates of a series: "none" gives the first date as it was read; "daily", "weekly" and
// "fortnightly" step 24, 168 or 336 hours of elapsed time from the first day's local
// midnight; "monthly" and "quarterly" count months from the first date. At most 120 dates,
// none after `until`; any other word stops after the first.
QList<RecordTime> scheduleDates(const RecordTime& first, const QString& repeat, const RecordTime& until);

// Form sections from the assistant's arguments: at most 30 sections and 80 fields each, only
// titled sections and labelled fields of a known type, options only for dropdowns (40),
// columns only for tables (20, "Item" and "Notes" when none), row counts 1 to 20 (3 when
// absent), long labels and titles clipped at 240. Ids are made from the clock; the template
// save makes them unique.
QList<JobTemplateSection> templateSections(const boost::json::value* value);
// The same sections with fresh section and field ids at every depth.
QList<JobTemplateSection> cloneTemplateSections(const QList<JobTemplateSection>& sections);

// The answer to a rejected change: "I could not make that change because <clause>. Nothing
// was changed." for a clause, "I could not make that change. <Sentence> Nothing was changed."
// for an operation's sentence (a full stop added when it has no final mark).
QString refusalAnswer(const AssistantRejection& rejection);

}  // namespace assistant_args
