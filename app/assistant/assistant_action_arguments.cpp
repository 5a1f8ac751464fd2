/*
 * Turns the loosely typed JSON arguments of a proposed change into checked Qt and record values,
 * and works out the dates, form sections and answer text built from them. The readers stack:
 * present treats null as absent, untrimmedText and number build on it, and text, required and
 * wholeNumber build on those, so a change in present reaches nearly all of them. A missing
 * required text throws AssistantRejection, while a value of the wrong kind for a number throws
 * AssistantArgumentKindError. templateSections applies the size limits below and drops untitled
 * sections and fields without a label or a known type.
 */
#include "assistant/assistant_action_arguments.h"

#include "records/json_read.h"
#include "records/record_ids.h"

#include <QDate>
#include <QRegularExpression>

#include <chrono>
#include <cmath>

namespace assistant_args {

namespace {

// Sections and fields are limited by their position in the incoming list, so skipped entries use
// up the limit; options and columns are limited by the number of texts kept. kDateLimit bounds the
// loop in scheduleDates when the end lies far ahead.
constexpr qsizetype kSectionLimit = 30;
constexpr qsizetype kFieldLimit = 80;
constexpr qsizetype kOptionLimit = 40;
constexpr qsizetype kColumnLimit = 20;
constexpr qsizetype kLabelLimit = 240;
constexpr qsizetype kDateLimit = 120;

QString keyText(std::string_view key) { return QString::fromUtf8(key.data(), qsizetype(key.size())); }

// A limit of -1 never equals the growing size, so stringList passes it to mean no limit. Blank
// items are skipped before the count: with a limit of 2, "a", " ", "b", "c" gives "a" and "b".
QStringList trimmedTexts(const boost::json::value* value, qsizetype limit) {
    QStringList out;
    if (!value || !value->is_array()) return out;
    for (const auto& element : value->get_array()) {
        const QString item = json_read::textFormOf(element).trimmed();
        if (item.isEmpty()) continue;
        out.append(item);
        if (out.size() == limit) break;
    }
    return out;
}

// The number of the first of the keys present (not null), as a whole number; the first key
// that holds null counts as absent.
std::optional<qint64> wholeOf(const boost::json::object& object, std::string_view key,
                              std::string_view fallbackKey) {
    // Presence alone decides between the keys: when the first holds text, wholeNumber throws and
    // the fallback is not tried.
    if (present(object, key)) return wholeNumber(object, key);
    return wholeNumber(object, fallbackKey);
}

}  // namespace

const boost::json::value* present(const boost::json::object& arguments, std::string_view key) {
    const boost::json::value* value = arguments.if_contains(key);
    return value && !value->is_null() ? value : nullptr;
}

std::optional<QString> untrimmedText(const boost::json::object& arguments, std::string_view key) {
    const boost::json::value* value = present(arguments, key);
    if (!value) return std::nullopt;
    return json_read::textFormOf(*value);
}

std::optional<QString> text(const boost::json::object& arguments, std::string_view key) {
    auto value = untrimmedText(arguments, key);
    if (value) *value = value->trimmed();
    return value;
}

QString required(const boost::json::object& arguments, std::string_view key) {
    // Absent, null and blank text all arrive here as an empty string, so one test covers them.
    const QString value = text(arguments, key).value_or(QString());
    if (value.isEmpty())
        throw AssistantRejection(QStringLiteral("the ") + keyText(key) + QStringLiteral(" is missing"));
    return value;
}

QStringList stringList(const boost::json::value* value) { return trimmedTexts(value, -1); }

std::optional<double> number(const boost::json::object& arguments, std::string_view key) {
    const boost::json::value* value = present(arguments, key);
    if (!value) return std::nullopt;
    if (value->is_int64()) return double(value->get_int64());
    if (value->is_uint64()) return double(value->get_uint64());
    if (value->is_double()) return value->get_double();
    throw AssistantArgumentKindError(QStringLiteral("The ") + keyText(key) +
                                     QStringLiteral(" is not a number."));
}

std::optional<qint64> wholeNumber(const boost::json::object& arguments, std::string_view key) {
    const boost::json::value* value = present(arguments, key);
    // A signed integer is returned directly, because a trip through double would round values
    // beyond 2^53. Other numbers go through number: 90.7 gives 90 and -1.5 gives -1.
    if (value && value->is_int64()) return value->get_int64();
    const auto read = number(arguments, key);
    if (!read) return std::nullopt;
    const double truncated = std::trunc(*read);
    // Far outside any minute or row count; kept finite so the range checks reject it.
    if (!std::isfinite(truncated) || std::fabs(truncated) > 9e15)
        return truncated < 0 ? -qint64(9e15) : qint64(9e15);
    return qint64(truncated);
}

std::optional<RecordTime> parseDate(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;
    // A group that took no part in the match reads as 0, so a bare day becomes midnight and an
    // hour alone gets zero minutes.
    const auto part = [&](int index) {
        return match.captured(index).isEmpty() ? 0 : match.captured(index).toInt();
    };
    const int year = match.captured(1).toInt();
    const int month = part(2);
    const int day = part(3);
    const int hour = part(4);
    int minute = part(5);
    const int second = part(6);
    int micros = 0;
    if (const QString fraction = match.captured(7); !fraction.isEmpty()) {
        // Six digits are kept, padded on the right so that the value is in microseconds: "5"
        // becomes 500000 and "1234567" becomes 123456.
        QString digits = fraction.left(6);
        while (digits.size() < 6) digits.append(u'0');
        micros = digits.toInt();
    }
    if (match.captured(8).isEmpty())
        return RecordTime::fromLocal(year, month, day, hour, minute, second, micros);
    if (!match.captured(9).isEmpty()) {
        // The offset is taken off the clock time to reach UTC and may push minute out of its
        // range: 10:30+02:00 gives 30 - 120 = -90, which rolls back to 08:30. A plain Z has no
        // sign, so it skips this step.
        const int offset = part(10) * 60 + part(11);
        minute -= match.captured(9) == u"-" ? -offset : offset;
    }
    return RecordTime::fromUtc(year, month, day, hour, minute, second, micros);
}

QString dayText(const RecordTime& date) {
    const RecordTime::Fields f = date.fields();
    return QStringLiteral("%1/%2/%3").arg(f.day).arg(f.month).arg(f.year);
}

QString clockText(qint64 minutes) {
    // For example, 545 splits into 9 and 5 and is padded to "09:05".
    const qint64 hours = minutes / 60;
    const qint64 rest = ((minutes % 60) + 60) % 60;
    return QStringLiteral("%1:%2").arg(hours, 2, 10, QLatin1Char('0')).arg(rest, 2, 10, QLatin1Char('0'));
}

QString clip(const QString& text, qsizetype limit) {
    // The limit bounds the kept text, not the result: a clipped text is 12 units longer than the
    // limit because of the added mark.
    if (text.size() <= limit) return text;
    return text.left(limit) + QStringLiteral("\n[truncated]");
}

RecordTime monthDate(const RecordTime& date, int months) {
    const RecordTime::Fields f = date.fields();
    // total counts months from January of f.year. The two cases make the year step a floor
    // division, since C++ rounds toward zero: from January with months -1, total is -1, the year
    // drops by 12 / 12 = 1 and the month becomes 12.
    const int total = (f.month - 1) + months;
    const int year = f.year + (total >= 0 ? total / 12 : -((11 - total) / 12));
    const int month = ((total % 12) + 12) % 12 + 1;
    const int last = QDate(year, month, 1).daysInMonth();
    return RecordTime::fromLocal(year, month, std::min(f.day, last));
}

QList<RecordTime> scheduleDates(const RecordTime& first, const QString& repeat, const RecordTime& until) {
    if (repeat == u"none") return {first};
    const RecordTime::Fields f = first.fields();
    const RecordTime start = RecordTime::fromLocal(f.year, f.month, f.day);
    QList<RecordTime> dates;
    RecordTime current = start;
    // The months are counted from first with a growing k, not from current, so a short month does
    // not stick: 31 January, 28 February, 31 March. The end is tested before the append, so an
    // until before the first midnight gives an empty list.
    for (int k = 1; !current.isAfter(until) && dates.size() < kDateLimit; ++k) {
        dates.append(current);
        if (repeat == u"daily")
            current = current + std::chrono::hours(24);
        else if (repeat == u"weekly")
            current = current + std::chrono::hours(168);
        else if (repeat == u"fortnightly")
            current = current + std::chrono::hours(336);
        else if (repeat == u"monthly")
            current = monthDate(first, k);
        else if (repeat == u"quarterly")
            current = monthDate(first, 3 * k);
        else
            break;
    }
    return dates;
}

QList<JobTemplateSection> templateSections(const boost::json::value* value) {
    QList<JobTemplateSection> sections;
    if (!value || !value->is_array()) return sections;
    static const QStringList kTypes = {QStringLiteral("text"),      QStringLiteral("textarea"),
                                       QStringLiteral("paragraph"), QStringLiteral("checkbox"),
                                       QStringLiteral("dropdown"),  QStringLiteral("file"),
                                       QStringLiteral("table")};
    const auto& list = value->get_array();
    for (qsizetype i = 0; i < std::min<qsizetype>(qsizetype(list.size()), kSectionLimit); ++i) {
        if (!list[i].is_object()) continue;
        const auto& section = list[i].get_object();
        const QString title = text(section, "title").value_or(QString());
        if (title.isEmpty()) continue;
        QList<JobTemplateField> fields;
        // A section whose fields are missing or unusable is still kept, with an empty field list.
        if (const auto* given = present(section, "fields"); given && given->is_array()) {
            const auto& items = given->get_array();
            for (qsizetype j = 0; j < std::min<qsizetype>(qsizetype(items.size()), kFieldLimit); ++j) {
                if (!items[j].is_object()) continue;
                const auto& item = items[j].get_object();
                const QString label = text(item, "label").value_or(QString());
                if (label.isEmpty()) continue;
                const QString type = text(item, "type").value_or(QString()).toLower();
                if (!kTypes.contains(type)) continue;
                JobTemplateField field;
                field.id = makeId(u"field");
                field.label = clip(label, kLabelLimit);
                field.type = type;
                // A JSON true is needed here; the text "true" or the number 1 leaves the field
                // optional.
                const auto* required = item.if_contains("required");
                field.required = required && required->is_bool() && required->get_bool();
                field.options = type == u"dropdown" ? trimmedTexts(present(item, "options"), kOptionLimit)
                                                    : QStringList();
                if (type == u"table") {
                    field.columns = trimmedTexts(present(item, "columns"), kColumnLimit);
                    if (field.columns.isEmpty())
                        field.columns = {QStringLiteral("Item"), QStringLiteral("Notes")};
                }
                // A count out of range moves to the nearest limit, so 0 becomes 1 and 50 becomes
                // 20, but a count sent as text throws and ends the whole reading.
                field.rowCount =
                    std::clamp<qint64>(wholeOf(item, "row_count", "rowCount").value_or(3), 1, 20);
                fields.append(field);
            }
        }
        JobTemplateSection made;
        made.id = makeId(u"section");
        made.title = clip(title, kLabelLimit);
        // The default is opposite to that of required: a section is numbered unless a JSON false
        // says otherwise.
        const auto* numbered = section.if_contains("numbered");
        made.numbered = !(numbered && numbered->is_bool() && !numbered->get_bool());
        made.fields = fields;
        sections.append(made);
    }
    return sections;
}

QList<JobTemplateSection> cloneTemplateSections(const QList<JobTemplateSection>& sections) {
    QList<JobTemplateSection> copies;
    for (const JobTemplateSection& section : sections) {
        // The ids change in a copy, so the caller's sections stay untouched.
        JobTemplateSection copy = section;
        copy.id = makeId(u"section");
        for (JobTemplateField& field : copy.fields) field = field.duplicate();
        copies.append(copy);
    }
    return copies;
}

QString refusalAnswer(const AssistantRejection& rejection) {
    const QString reason = rejection.message().trimmed();
    const QString nothing = QStringLiteral("Nothing was changed.");
    if (!rejection.isSentence())
        return QStringLiteral("I could not make that change because ") + reason + QStringLiteral(". ") +
               nothing;
    if (reason.isEmpty()) return QStringLiteral("I could not make that change. ") + nothing;
    const QChar last = reason.back();
    const bool finished = last == u'.' || last == u'!' || last == u'?' || last == u'…';
    return QStringLiteral("I could not make that change. ") + reason +
           (finished ? QStringLiteral(" ") : QStringLiteral(". ")) + nothing;
}

}  // namespace assistant_args
