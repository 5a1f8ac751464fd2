/*
 * Checks, formats and parses the records of outside training and converts them to and from JSON.
 * Typed input goes through parseTrainingDate(), trainingWebUri() and checkTrainingRecord(), while
 * stored input goes through trainingRecordFromJson(); problems are reported as FormatError, except
 * that parseTrainingDate() returns nothing. Dates are calendar days in memory but are stored as
 * local date-times, and the two helpers at the top convert between these forms.
 */
#include "training/training_records.h"

#include "records/errors.h"
#include "records/record_time.h"

#include <QRegularExpression>

namespace {

QString localDateTimeText(const QDate& date) {
    return RecordTime::fromLocal(date.year(), date.month(), date.day()).toIso();
}

// Converts to local time before taking the day, matching localDateTimeText(). A time of 23:30 UTC
// on 1 March is therefore 2 March on a device one hour ahead.
std::optional<QDate> dateOfIso(const QString& text) {
    const std::optional<RecordTime> time = RecordTime::parseIso(text);
    if (!time) return std::nullopt;
    const RecordTime::Fields f = time->toLocal().fields();
    return QDate(f.year, f.month, f.day);
}

const QString kUnreadable = QStringLiteral("Invalid saved training record.");

// Missing and null both give a null string; any other type than text is an error. requiredText()
// refuses those two cases as well.
QString textOrNull(const boost::json::object& object, std::string_view key) {
    const boost::json::value* value = object.if_contains(key);
    if (!value || value->is_null()) return {};
    if (!value->is_string()) throw FormatError(kUnreadable);
    const boost::json::string& s = value->get_string();
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString requiredText(const boost::json::object& object, std::string_view key) {
    const boost::json::value* value = object.if_contains(key);
    if (!value || !value->is_string()) throw FormatError(kUnreadable);
    const boost::json::string& s = value->get_string();
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

boost::json::string jsonText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return boost::json::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

}  // namespace

QString trainingDate(const QDate& date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

std::optional<QDate> parseTrainingDate(const QString& text) {
    static const QRegularExpression shape(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    const QString trimmed = text.trimmed();
    if (!shape.match(trimmed).hasMatch()) return std::nullopt;
    const QDate date(trimmed.left(4).toInt(), trimmed.mid(5, 2).toInt(), trimmed.mid(8, 2).toInt());
    // The shape alone lets "2024-02-30" through, which is no valid date. Formatting the date again
    // must also give the same text: "0999-05-01" comes back as "999-05-01" and is refused.
    if (!date.isValid() || trainingDate(date) != trimmed) return std::nullopt;
    return date;
}

QUrl trainingWebUri(const QString& text) {
    const QString trimmed = text.trimmed();
    const auto refuse = [] {
        return FormatError(
            QStringLiteral("Enter a full https:// website address without login credentials."));
    };
    // Checked on the text itself, before QUrl parses it. trimmed() has removed outer spaces, so
    // what is found here lies inside the address.
    for (const QChar c : trimmed)
        if (c.isSpace() || c.unicode() < 0x20) throw refuse();
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid()) throw refuse();
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https") throw refuse();
    if (url.host().isEmpty() || !url.userInfo().isEmpty()) throw refuse();
    // A "user@" with nothing before the "@" leaves no user information but is still a login form.
    if (url.authority().contains(u'@')) throw refuse();
    return url;
}

void checkTrainingRecord(const ExternalTrainingRecord& r, const QDate& today) {
    // Blank text counts as missing, but the lengths are taken untrimmed and in UTF-16 units, so an
    // emoji usually counts as two or more.
    if (r.course.trimmed().isEmpty() || r.provider.trimmed().isEmpty() || r.course.size() > 200 ||
        r.provider.size() > 160 || r.reference.size() > 120 || r.verificationUrl.size() > 1000)
        throw FormatError(QStringLiteral("Check the course and provider details."));
    const QString dates = QStringLiteral("Check the completion and review dates.");
    // Today itself is accepted as completion date, and so is a review on the day of completion:
    // issued 2024-05-10, a review on that day passes and one on 2024-05-09 does not.
    if (!r.issuedOn.isValid() || r.issuedOn > today || r.issuedOn.year() < 1950) throw FormatError(dates);
    if (r.reviewOn && (!r.reviewOn->isValid() || *r.reviewOn < r.issuedOn)) throw FormatError(dates);
    // Called for its exception alone; the record keeps the address as typed. An empty address is
    // allowed.
    if (!r.verificationUrl.isEmpty()) trainingWebUri(r.verificationUrl);
}

boost::json::object toJson(const ExternalTrainingRecord& r) {
    boost::json::object o;
    o["course"] = jsonText(r.course);
    o["provider"] = jsonText(r.provider);
    o["issuedOn"] = jsonText(localDateTimeText(r.issuedOn));
    o["reference"] = jsonText(r.reference);
    if (r.reviewOn)
        o["reviewOn"] = jsonText(localDateTimeText(*r.reviewOn));
    else
        o["reviewOn"] = nullptr;
    o["verificationUrl"] = jsonText(r.verificationUrl);
    return o;
}

// Checks types and that the completion date can be read, not the lengths and ranges of
// checkTrainingRecord(). An exception here also fails the load of the progress entry that holds
// the record.
ExternalTrainingRecord trainingRecordFromJson(const boost::json::value& value) {
    if (!value.is_object()) throw FormatError(kUnreadable);
    const boost::json::object& o = value.get_object();
    ExternalTrainingRecord r;
    r.course = requiredText(o, "course");
    r.provider = requiredText(o, "provider");
    const std::optional<QDate> issued = dateOfIso(requiredText(o, "issuedOn"));
    if (!issued) throw FormatError(kUnreadable);
    r.issuedOn = *issued;
    r.reference = textOrNull(o, "reference");
    r.reviewOn = dateOfIso(textOrNull(o, "reviewOn"));
    r.verificationUrl = textOrNull(o, "verificationUrl");
    return r;
}
