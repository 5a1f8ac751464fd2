/*
 * Builds short English texts from dates, counts, sizes and names. Day and month names come from
 * the tables below, not from the system locale, and are looked up by the date's own fields, so the
 * labels that use them need a valid date. Sizes are rounded in integers, and names are cut by
 * whole visible characters.
 */
#include "shell/kit/label_helpers.h"
#include "records/white_space.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace {

// Monday comes first to match QDate::dayOfWeek(), which runs from 1 for Monday to 7 for Sunday.
constexpr const char* kShortWeekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr const char* kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// Rounds count / unit to one decimal, an exact half going up, using integers only so
// that no binary fraction decides a tie.
QString oneDecimal(qint64 count, qint64 unit) {
    // Adding half a unit before dividing rounds to the nearest tenth; both sides are doubled to
    // keep that half whole. For 1280 bytes in KB: (25600 + 1024) / 2048 = 13, shown as 1.3.
    const qint64 tenths = (count * 10 * 2 + unit) / (unit * 2);
    return QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
}

}  // namespace

QString timeLabel(const QDateTime& value) {
    const QTime t = value.time();
    return QStringLiteral("%1:%2")
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

QString shortDay(const QDateTime& value) {
    return QLatin1String(kShortWeekdays[value.date().dayOfWeek() - 1]);
}

QString dateLabel(const QDateTime& value) {
    const QDate d = value.date();
    return QStringLiteral("%1 %2 %3")
        .arg(shortDay(value))
        .arg(d.day())
        .arg(QLatin1String(kShortMonths[d.month() - 1]));
}

bool sameDay(const QDateTime& a, const QDateTime& b) { return a.date() == b.date(); }

bool sameDay(const RecordTime& a, const RecordTime& b) {
    const auto x = a.fields();
    const auto y = b.fields();
    return x.year == y.year && x.month == y.month && x.day == y.day;
}

QString monthYearLabel(const QDateTime& value) {
    const QDate d = value.date();
    return QStringLiteral("%1 %2").arg(QLatin1String(kMonths[d.month() - 1])).arg(d.year());
}

QString countLabel(qint64 count, const QString& singular, const QString& plural) {
    // Only exactly 1 takes the singular; an empty plural counts as not given.
    const QString noun = count == 1 ? singular : (plural.isEmpty() ? singular + QLatin1Char('s') : plural);
    return QString::number(count) + QLatin1Char(' ') + noun;
}

QString fileSize(qint64 bytes) {
    if (bytes < 1024) return QStringLiteral("%1 B").arg(bytes);
    // The unit is chosen before rounding, so 1048575 bytes reads "1024.0 KB".
    if (bytes < 1048576) return oneDecimal(bytes, 1024) + QStringLiteral(" KB");
    return oneDecimal(bytes, 1048576) + QStringLiteral(" MB");
}

FileIconKind fileIcon(const QString& name) {
    // Lower-casing first lets "Scan.PDF" match; only the ending of the name is judged, not the
    // content.
    const QString lower = name.toLower();
    if (lower.endsWith(QLatin1String(".pdf"))) return FileIconKind::Pdf;
    if (lower.endsWith(QLatin1String(".doc")) || lower.endsWith(QLatin1String(".docx")))
        return FileIconKind::Document;
    if (lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".png")) ||
        lower.endsWith(QLatin1String(".jpeg")))
        return FileIconKind::Image;
    return FileIconKind::Generic;
}

QString fileIconName(FileIconKind kind) {
    switch (kind) {
        case FileIconKind::Pdf:
            return QStringLiteral("pdf");
        case FileIconKind::Document:
            return QStringLiteral("document");
        case FileIconKind::Image:
            return QStringLiteral("image");
        case FileIconKind::Generic:
            break;
    }
    return QStringLiteral("file");
}

QString initialsOf(const QString& name) {
    const QStringList words = whiteSpaceWords(name);
    QString out;
    // "north sea works" gives "NS", and a single word gives one initial.
    for (int i = 0; i < words.size() && i < 2; ++i) out += firstCharacter(words[i]).toUpper();
    return out;
}

QString firstCharacter(const QString& text) {
    if (text.isEmpty()) return {};
    // A letter with its accents, a surrogate pair or a joined emoji is one character to a
    // reader; cutting it after one code unit would show half of it.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // The finder starts at position 0, so the next boundary is the end of the first character; it
    // returns -1 when it finds none, and one code unit is taken then.
    const qsizetype end = finder.toNextBoundary();
    return text.left(end > 0 ? end : 1);
}
