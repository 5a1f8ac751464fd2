/*
 * Converts between microsecond instants, calendar fields, ISO text and QDateTime. Calendar work
 * goes through a count of wall-clock seconds: the date helpers turn a date into days and back as
 * if it were UTC, and the local-offset helpers shift the count to or from the real instant.
 * fromUtc, fromLocal and parseIso follow this path inwards; fields, and toIso built on it, follow
 * it outwards. Instants are split with floorDiv, so times before 1970 keep non-negative hours,
 * minutes and fractions.
 */
#include "records/record_time.h"

#include <ctime>
#include <limits>

namespace {

using std::int64_t;

constexpr int64_t kMicrosPerSecond = 1'000'000;

// C++ division rounds towards zero; this steps down by one when the signs differ and there is a
// remainder, so -1 / 86400 gives -1, the day before the epoch, and not 0.
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date; the month may lie outside 1..12 and
// the day outside the month, both are carried over.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Month 13 of 2023 becomes month 1 of 2024, and month 0 becomes month 12 of the year before.
    y += floorDiv(m - 1, 12);
    m = m - 1 - floorDiv(m - 1, 12) * 12 + 1;
    // Years are counted from March, which puts the leap day at the very end; January and February
    // therefore belong to the previous year.
    y -= m <= 2;
    const int64_t era = floorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t mp = (m + 9) % 12;
    // Days before month mp of that March-based year: 0, 31, 61 and 92 for mp 0 to 3.
    const int64_t doy = (153 * mp + 2) / 5;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The day is added last and unchecked, so day 32 runs on into the next month. For 1970-01-01,
    // era 4 and doe 135080 add up to 719468, which gives day 0.
    return era * 146097 + doe - 719468 + (d - 1);
}

void civilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    // Leap days are taken out before dividing by 365. On the last day of an era, doe 146096, this
    // gives 145999 / 365 = 399; a plain division would give 400, one year too many.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int>(yoe + era * 400 + (m <= 2));
    month = static_cast<int>(m);
    day = static_cast<int>(d);
}

int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2) {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    return days[month - 1];
}

bool localBreakdown(std::time_t seconds, std::tm& out) {
#ifdef _WIN32
    return localtime_s(&out, &seconds) == 0;
#else
    return localtime_r(&seconds, &out) != nullptr;
#endif
}

// Seconds east of UTC of local time at a given instant.
int64_t localOffsetAt(int64_t seconds) {
    std::tm parts{};
    // An instant the platform cannot break down gets offset 0, so it is treated as if local time
    // were UTC.
    if (!localBreakdown(static_cast<std::time_t>(seconds), parts)) return 0;
#ifdef _WIN32
    // The Windows tm carries no offset field, so the local fields are counted as if they were UTC
    // and the true instant is taken away: 01:00 local at 00:00 UTC gives 3600.
    const int64_t asUtc = daysFromCivil(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday) * 86400 +
                          parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec;
    return asUtc - seconds;
#else
    return parts.tm_gmtoff;
#endif
}

// The instant of a local wall-clock second count (as if it were UTC). The offset is looked
// up at the guess and once more at the corrected instant, which settles daylight-saving
// changes; a wall time skipped by a change lands as far past the change as it names (01:30
// in a gap from 01:00 to 02:00 gives 02:30).
int64_t localWallToSeconds(int64_t wall) {
    const int64_t firstGuess = wall - localOffsetAt(wall);
    const int64_t offsetThere = localOffsetAt(firstGuess);
    // A wall time that occurs twice when clocks go back passes this test with whichever offset the
    // first lookup met; the other occurrence is not considered.
    if (firstGuess + offsetThere == wall) return firstGuess;
    const int64_t secondGuess = wall - offsetThere;
    if (secondGuess + localOffsetAt(secondGuess) == wall) return secondGuess;
    return firstGuess > secondGuess ? firstGuess : secondGuess;
}

// Collects the digits back to front in buffer, then pads and copies them, moving out forward for
// the caller. value must not be negative; width is a minimum, so a longer number is not cut.
void putDigits(char16_t*& out, int64_t value, int width) {
    char16_t buffer[24];
    int n = 0;
    do {
        buffer[n++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = n; i < width; ++i) *out++ = u'0';
    while (n > 0) *out++ = buffer[--n];
}

class IsoReader {
public:
    explicit IsoReader(QStringView text) : text_(text) {}

    bool atEnd() const { return pos_ >= text_.size(); }
    // The null given at the end matches no character that the parser asks for, so take and isDigit
    // need no bounds check of their own.
    char16_t peek() const { return atEnd() ? u'\0' : text_[pos_].unicode(); }
    bool take(char16_t c) {
        if (peek() != c) return false;
        ++pos_;
        return true;
    }
    bool isDigit() const { return peek() >= u'0' && peek() <= u'9'; }
    // Exactly `count` digits.
    bool digits(int count, int64_t& value) {
        value = 0;
        for (int i = 0; i < count; ++i) {
            if (!isDigit()) return false;
            value = value * 10 + (peek() - u'0');
            ++pos_;
        }
        return true;
    }
    int digitRun() const {
        int n = 0;
        while (pos_ + n < text_.size() && text_[pos_ + n] >= u'0' && text_[pos_ + n] <= u'9') ++n;
        return n;
    }

private:
    QStringView text_;
    qsizetype pos_ = 0;
};

}  // namespace

RecordTime RecordTime::now() {
    return RecordTime(std::chrono::time_point_cast<std::chrono::microseconds>(Clock::now()), false);
}

RecordTime RecordTime::nowUtc() { return now().toUtc(); }

RecordTime RecordTime::fromUtc(int year, int month, int day, int hour, int minute, int second,
                               int microsecond) {
    const int64_t seconds =
        daysFromCivil(year, month, day) * 86400 + int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
    return fromMicrosecondsSinceEpoch(seconds * kMicrosPerSecond + microsecond, true);
}

RecordTime RecordTime::fromLocal(int year, int month, int day, int hour, int minute, int second,
                                 int microsecond) {
    const int64_t wall =
        daysFromCivil(year, month, day) * 86400 + int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
    return fromMicrosecondsSinceEpoch(localWallToSeconds(wall) * kMicrosPerSecond + microsecond, false);
}

std::int64_t RecordTime::millisecondsSinceEpoch() const { return floorDiv(microsecondsSinceEpoch(), 1000); }

RecordTime::Fields RecordTime::fields() const {
    const int64_t micros = microsecondsSinceEpoch();
    // Rounding down keeps the fraction in 0..999999: -1 microseconds splits into second -1 and
    // microsecond 999999.
    const int64_t seconds = floorDiv(micros, kMicrosPerSecond);
    Fields f;
    f.microsecond = static_cast<int>(micros - seconds * kMicrosPerSecond);
    int64_t wall = seconds;
    if (!isUtc_) wall += localOffsetAt(seconds);
    const int64_t days = floorDiv(wall, 86400);
    const int64_t secondOfDay = wall - days * 86400;
    civilFromDays(days, f.year, f.month, f.day);
    f.hour = static_cast<int>(secondOfDay / 3600);
    f.minute = static_cast<int>(secondOfDay / 60 % 60);
    f.second = static_cast<int>(secondOfDay % 60);
    const int64_t sinceMonday = days + 3;  // 1970-01-01 was a Thursday
    // Day 0 gives 3 + 1 = 4, Thursday; day -4 gives 6 + 1 = 7, Sunday.
    f.weekday = static_cast<int>(sinceMonday - floorDiv(sinceMonday, 7) * 7) + 1;
    return f;
}

QString RecordTime::toIso() const {
    const Fields f = fields();
    char16_t buffer[48];
    char16_t* out = buffer;
    // Years that do not fit four digits get a sign and six digits, the form parseIso expects after
    // a sign.
    if (f.year < 0 || f.year > 9999) {
        *out++ = f.year < 0 ? u'-' : u'+';
        putDigits(out, f.year < 0 ? -int64_t(f.year) : f.year, 6);
    } else {
        putDigits(out, f.year, 4);
    }
    *out++ = u'-';
    putDigits(out, f.month, 2);
    *out++ = u'-';
    putDigits(out, f.day, 2);
    *out++ = u'T';
    putDigits(out, f.hour, 2);
    *out++ = u':';
    putDigits(out, f.minute, 2);
    *out++ = u':';
    putDigits(out, f.second, 2);
    *out++ = u'.';
    putDigits(out, f.microsecond / 1000, 3);
    // 120000 microseconds are written as "120" and 120005 as "120005", the second half padded with
    // zeros.
    if (f.microsecond % 1000 != 0) putDigits(out, f.microsecond % 1000, 3);
    if (isUtc_) *out++ = u'Z';
    return QString(reinterpret_cast<const QChar*>(buffer), out - buffer);
}

std::optional<RecordTime> RecordTime::parseIso(QStringView text) {
    IsoReader in(text.trimmed());
    int64_t year = 0;
    int sign = 1;
    if (in.peek() == u'+' || in.peek() == u'-') {
        sign = in.peek() == u'-' ? -1 : 1;
        in.take(in.peek());
        if (in.digitRun() < 6 || !in.digits(6, year)) return std::nullopt;
    } else if (!in.digits(4, year)) {
        return std::nullopt;
    }
    year *= sign;
    int64_t month = 0, day = 0;
    const bool extended = in.take(u'-');
    if (!in.digits(2, month)) return std::nullopt;
    if (extended && !in.take(u'-')) return std::nullopt;
    if (!in.digits(2, day)) return std::nullopt;
    // The order of the tests matters: daysInMonth indexes a table by month, so month has to pass
    // its range test before the call.
    if (month < 1 || month > 12 || day < 1 ||
        day > daysInMonth(static_cast<int>(year), static_cast<int>(month)))
        return std::nullopt;

    int64_t hour = 0, minute = 0, second = 0, micro = 0;
    bool utc = false;
    int64_t offsetSeconds = 0;
    if (!in.atEnd()) {
        if (!(in.take(u'T') || in.take(u't') || in.take(u' '))) return std::nullopt;
        if (!in.digits(2, hour)) return std::nullopt;
        const bool colons = in.take(u':');
        if (in.isDigit()) {
            if (!in.digits(2, minute)) return std::nullopt;
            const bool secondColon = in.take(u':');
            if (secondColon && !colons) return std::nullopt;
            if (in.isDigit()) {
                if (!in.digits(2, second)) return std::nullopt;
                if (in.take(u'.') || in.take(u',')) {
                    const int run = in.digitRun();
                    if (run == 0) return std::nullopt;
                    int64_t digit = 0;
                    for (int i = 0; i < run; ++i) {
                        in.digits(1, digit);
                        // Digits past the sixth are read but dropped, not rounded; the loop after
                        // this one fills up short fractions, so ".12" becomes 120000.
                        if (i < 6) micro = micro * 10 + digit;
                    }
                    for (int i = run; i < 6; ++i) micro *= 10;
                }
            } else if (secondColon) {
                return std::nullopt;
            }
        } else if (colons) {
            return std::nullopt;
        }
        if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
        if (in.take(u'Z') || in.take(u'z')) {
            utc = true;
        } else if (in.peek() == u'+' || in.peek() == u'-') {
            const int offsetSign = in.peek() == u'-' ? -1 : 1;
            in.take(in.peek());
            int64_t offsetHours = 0, offsetMinutes = 0;
            if (!in.digits(2, offsetHours)) return std::nullopt;
            in.take(u':');
            if (in.isDigit() && !in.digits(2, offsetMinutes)) return std::nullopt;
            if (offsetHours > 23 || offsetMinutes > 59) return std::nullopt;
            utc = true;
            // Taken away from the wall time at the end: 09:00+05:30 has offset 19800 and is the
            // instant 03:30 UTC.
            offsetSeconds = offsetSign * (offsetHours * 3600 + offsetMinutes * 60);
        }
    }
    if (!in.atEnd()) return std::nullopt;

    const int64_t wall = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    // Microseconds since 1970 reach about 292,000 years either way; a date beyond that is
    // no date (it would wrap around to another one). The margin of a day keeps the zone
    // offset and the local-time lookup within range too.
    constexpr int64_t kWallLimit = std::numeric_limits<int64_t>::max() / kMicrosPerSecond - 86400;
    if (wall > kWallLimit || wall < -kWallLimit) return std::nullopt;
    // A date without a time never reaches the zone code above, so it means local midnight.
    const int64_t seconds = utc ? wall - offsetSeconds : localWallToSeconds(wall);
    return fromMicrosecondsSinceEpoch(seconds * kMicrosPerSecond + micro, utc);
}

QDateTime RecordTime::toQDateTime() const {
    // Drops what lies below a millisecond, rounding down, so a trip through QDateTime gives back
    // an equal instant only when those microseconds were zero.
    return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch(), isUtc_ ? Qt::UTC : Qt::LocalTime);
}

RecordTime RecordTime::fromQDateTime(const QDateTime& dateTime) {
    return fromMicrosecondsSinceEpoch(dateTime.toMSecsSinceEpoch() * 1000,
                                      dateTime.timeSpec() != Qt::LocalTime);
}
