/*
 * Turns record times, byte counts and file names into short display texts and icon names; nothing
 * is kept between calls, and the weekday and month names are fixed English ones whatever the
 * locale.
 */
#include "shell/page_labels.h"

#include "shell/kit/label_helpers.h"

#include <QStringBuilder>

#include <array>

namespace pagelabels {

namespace {

constexpr std::array<const char*, 7> kShortWeekdays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<const char*, 12> kShortMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// One decimal of bytes / unit, an exact half rounding up.
QString tenths(qint64 bytes, qint64 unit) {
    // Adding half a unit before dividing rounds to the nearest tenth: 1536 bytes by 1024 gives
    // (30720 + 1024) / 2048 = 15, shown as "1.5". The 128-bit type keeps bytes * 20 from
    // overflowing for huge counts.
    const __int128 scaled = (static_cast<__int128>(bytes) * 20 + unit) / (2 * static_cast<__int128>(unit));
    const auto value = static_cast<qint64>(scaled);
    return QString::number(value / 10) + QLatin1Char('.') + QString::number(value % 10);
}

}  // namespace

QString timeLabel(const RecordTime& time) {
    const auto f = time.fields();
    return twoDigits(f.hour) + QLatin1Char(':') + twoDigits(f.minute);
}

QString dateLabel(const RecordTime& time) {
    const auto f = time.fields();
    // The weekday and month fields count from 1 (Monday, January), the arrays from 0.
    return QLatin1String(kShortWeekdays[f.weekday - 1]) % QLatin1Char(' ') % QString::number(f.day) %
           QLatin1Char(' ') % QLatin1String(kShortMonths[f.month - 1]);
}

// The leading :: reaches the global function; without it this one would call itself without end.
bool sameDay(const RecordTime& a, const RecordTime& b) { return ::sameDay(a, b); }

RecordTime startOfDay(const RecordTime& time) {
    const auto f = time.fields();
    return RecordTime::fromLocal(f.year, f.month, f.day);
}

QString fileSize(qint64 bytes) {
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1048576) return tenths(bytes, 1024) + QStringLiteral(" KB");
    return tenths(bytes, 1048576) + QStringLiteral(" MB");
}

QString fileIcon(const QString& name) {
    // Compared in lower case, so "PLAN.PDF" is matched as "plan.pdf" is.
    const QString n = name.toLower();
    if (n.endsWith(QLatin1String(".pdf"))) return QStringLiteral("pdf");
    if (n.endsWith(QLatin1String(".doc")) || n.endsWith(QLatin1String(".docx")))
        return QStringLiteral("document");
    if (n.endsWith(QLatin1String(".jpg")) || n.endsWith(QLatin1String(".png")) ||
        n.endsWith(QLatin1String(".jpeg")))
        return QStringLiteral("image");
    return QStringLiteral("file");
}

}  // namespace pagelabels
