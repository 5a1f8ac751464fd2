/*
 * Turns dates, byte counts, file names and exceptions into the short texts, icon names and colours
 * that screens show. Results depend on the arguments alone, except in the one-argument
 * relativeDate, which reads the clock. Files are judged by name and stored content type, never by
 * their bytes: typeLabel takes whatever follows the last dot, while fileIcon and fileColour test
 * fixed endings. These lists are separate, so a new file type has to be added to each of them.
 */
#include "library/reference_workspace_screens.h"

#include "records/errors.h"
#include "shell/kit/label_helpers.h"
#include "records/white_space.h"

#include <QRegularExpression>

#include <cstdint>

namespace workspacescreens {

namespace {

// All three are in microseconds, the unit relativeDate needs from count() for its limits to hold.
constexpr std::int64_t kMinute = 60'000'000;
constexpr std::int64_t kHour = 3'600'000'000;
constexpr std::int64_t kDay = 86'400'000'000;

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// count / unit with one decimal, a half rounded up; integers only, so no binary fraction
// decides a tie.
QString oneDecimal(qint64 count, qint64 unit) {
    // Adding half a tenth before the truncating division does the rounding: 1280 bytes in KB give
    // (25600 + 1024) / 2048 = 13, shown as 1.3.
    const qint64 tenths = (count * 20 + unit) / (unit * 2);
    return QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
}

bool endsWithAny(const QString& lower, std::initializer_list<const char16_t*> endings) {
    for (const char16_t* ending : endings)
        if (lower.endsWith(QStringView(ending))) return true;
    return false;
}

}  // namespace

QString relativeDate(const RecordTime& date, const RecordTime& now) {
    const std::int64_t elapsed = (now - date).count();
    // A date later than now gives a negative difference and so also lands here. The divisions
    // below truncate, so 119 minutes count as 1 hour.
    if (elapsed < kMinute) return QStringLiteral("Just now");
    if (elapsed < kHour)
        return countLabel(elapsed / kMinute, QStringLiteral("minute")) + QStringLiteral(" ago");
    if (elapsed < kDay) return countLabel(elapsed / kHour, QStringLiteral("hour")) + QStringLiteral(" ago");
    return countLabel(elapsed / kDay, QStringLiteral("day")) + QStringLiteral(" ago");
}

QString relativeDate(const RecordTime& date) { return relativeDate(date, RecordTime::now()); }

QString dateTimeLabel(const RecordTime& date) {
    const RecordTime::Fields f = date.fields();
    return QStringLiteral("%1 %2 %3, %4:%5")
        .arg(f.day)
        .arg(QLatin1String(kMonths[f.month - 1]))
        .arg(f.year)
        .arg(f.hour, 2, 10, QLatin1Char('0'))
        .arg(f.minute, 2, 10, QLatin1Char('0'));
}

QString fileSize(qint64 bytes) {
    if (bytes < 1024) return QStringLiteral("%1 B").arg(bytes);
    // The unit is chosen before rounding, so 1'048'575 bytes still read "1024.0 KB" and one byte
    // more reads "1.0 MB". Larger files stay in MB.
    if (bytes > 1'048'575) return oneDecimal(bytes, 1'048'576) + QStringLiteral(" MB");
    return oneDecimal(bytes, 1024) + QStringLiteral(" KB");
}

QString typeLabel(const LibraryItem& item) {
    if (item.isFolder()) return QStringLiteral("Folder");
    const qsizetype dot = item.name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : item.name.mid(dot + 1).toUpper();
    // Both "notes" and "notes." arrive here with no extension. A content type containing a slash
    // is a MIME type and is not shown; one without a slash is used as the label itself.
    if (extension.isEmpty()) {
        if (!item.contentType.isEmpty() && !item.contentType.contains(u'/')) return item.contentType;
        return QStringLiteral("File");
    }
    if (extension == u"PDF") return QStringLiteral("PDF document");
    if (extension == u"DOC" || extension == u"DOCX") return QStringLiteral("Word document");
    if (extension == u"XLS" || extension == u"XLSX" || extension == u"CSV")
        return QStringLiteral("Spreadsheet");
    if (extension == u"PNG" || extension == u"JPG" || extension == u"JPEG" || extension == u"GIF" ||
        extension == u"WEBP")
        return extension + QStringLiteral(" image");
    return extension + QStringLiteral(" file");
}

QString fileIcon(const QString& name) {
    const QString lower = name.toLower();
    if (lower.endsWith(u".pdf")) return QStringLiteral("pdf");
    if (endsWithAny(lower, {u".png", u".jpg", u".jpeg", u".gif", u".webp"})) return QStringLiteral("image");
    if (endsWithAny(lower, {u".xls", u".xlsx", u".csv"})) return QStringLiteral("table");
    if (endsWithAny(lower, {u".doc", u".docx", u".txt", u".md"})) return QStringLiteral("document");
    return QStringLiteral("file");
}

QColor fileColour(const QString& name, const QColor& primary) {
    return name.toLower().endsWith(u".pdf") ? QColor(0xD4, 0x43, 0x43) : primary;
}

QString folderDescription(const QString& name) {
    const QString lower = name.toLower();
    // The first match wins, so "Fire risk" gets the fire text. Matching is by substring, anywhere
    // in the name.
    if (lower.contains(u"fire")) return QStringLiteral("Guidance, records and supporting documents");
    if (lower.contains(u"risk")) return QStringLiteral("Assessments, evidence and review records");
    if (lower.contains(u"training")) return QStringLiteral("Learning documents and supporting material");
    return QStringLiteral("Documents and supporting files");
}

QString friendlyError(const std::exception& error) {
    // Our own errors carry the finished sentence and nothing else.
    if (const auto* own = dynamic_cast<const BreltError*>(&error)) return own->message();
    // Compiled once and anchored to the start: "FormatException: bad row" becomes "bad row", while
    // the same word later in the text stays.
    static const QRegularExpression kind(QStringLiteral("^\\w*Exception: "));
    return QString::fromUtf8(error.what()).remove(kind);
}

QString friendlyError(std::exception_ptr error) {
    try {
        // Rethrowing is the way to look inside an exception_ptr. A null pointer, or a thrown value
        // that is not a std::exception, falls through to the general sentence.
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return friendlyError(e);
    } catch (...) {}
    return QStringLiteral("Something went wrong. Please try again.");
}

QString initials(const QString& name) {
    const QStringList words = whiteSpaceWords(name);
    QString out;
    for (qsizetype i = 0; i < words.size() && i < 2; ++i) {
        const QString& word = words[i];
        // The whole first character, also when it lies outside the Basic Multilingual Plane.
        const qsizetype length =
            word.size() > 1 && word[0].isHighSurrogate() && word[1].isLowSurrogate() ? 2 : 1;
        out += word.left(length).toUpper();
    }
    return out.isEmpty() ? QStringLiteral("B") : out;
}

}  // namespace workspacescreens
