#pragma once

// The moments that records carry. QDateTime stops at milliseconds, but ids and the stored
// ISO texts need microseconds, so a record time is a microsecond count since the Unix epoch
// (one instant) plus whether it is meant as UTC or as local wall-clock time. The flag only
// decides how the instant is written and broken down; two times at the same instant compare
// as equivalent whatever their flags, and are equal only when the flags match too.

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>

class RecordTime {
public:
    using Clock = std::chrono::system_clock;
    using Instant = std::chrono::sys_time<std::chrono::microseconds>;

    constexpr RecordTime() = default;
    constexpr RecordTime(Instant instant, bool isUtc) : instant_(instant), isUtc_(isUtc) {}

    static RecordTime fromMicrosecondsSinceEpoch(std::int64_t micros, bool isUtc = false) {
        return RecordTime(Instant(std::chrono::microseconds(micros)), isUtc);
    }

    // The current moment, as local time and as UTC.
    static RecordTime now();
    static RecordTime nowUtc();

    // The instant of a local or UTC calendar time; local times follow the system's time zone
    // (daylight saving included). Fields out of range are carried over as the C library does.
    static RecordTime fromLocal(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                int microsecond = 0);
    static RecordTime fromUtc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                              int microsecond = 0);

    Instant instant() const { return instant_; }
    std::int64_t microsecondsSinceEpoch() const { return instant_.time_since_epoch().count(); }
    std::int64_t millisecondsSinceEpoch() const;
    bool isUtc() const { return isUtc_; }

    RecordTime toUtc() const { return RecordTime(instant_, true); }
    RecordTime toLocal() const { return RecordTime(instant_, false); }

    // Calendar fields in this time's own zone (UTC or local).
    struct Fields {
        int year = 1970;
        int month = 1;
        int day = 1;
        int hour = 0;
        int minute = 0;
        int second = 0;
        int microsecond = 0;
        int weekday = 4;  // 1 Monday .. 7 Sunday
    };
    Fields fields() const;

    template <class Rep, class Period>
    RecordTime operator+(std::chrono::duration<Rep, Period> d) const {
        return RecordTime(instant_ + std::chrono::duration_cast<std::chrono::microseconds>(d), isUtc_);
    }
    template <class Rep, class Period>
    RecordTime operator-(std::chrono::duration<Rep, Period> d) const {
        return RecordTime(instant_ - std::chrono::duration_cast<std::chrono::microseconds>(d), isUtc_);
    }
    std::chrono::microseconds operator-(const RecordTime& other) const { return instant_ - other.instant_; }

    bool isAtSameMomentAs(const RecordTime& other) const { return instant_ == other.instant_; }
    bool isBefore(const RecordTime& other) const { return instant_ < other.instant_; }
    bool isAfter(const RecordTime& other) const { return instant_ > other.instant_; }

    // Ordering is by instant only; equality also needs the same zone flag.
    friend std::weak_ordering operator<=>(const RecordTime& a, const RecordTime& b) {
        return a.instant_ <=> b.instant_;
    }
    friend bool operator==(const RecordTime& a, const RecordTime& b) {
        return a.instant_ == b.instant_ && a.isUtc_ == b.isUtc_;
    }

    // The stored text: "2024-03-05T09:07:03.120" for local time, with three more digits when
    // the microseconds are not zero, and a trailing "Z" for UTC.
    QString toIso() const;
    // Reads ISO-8601 dates with or without a time ("T" or a blank between), an optional
    // fraction and an optional "Z" or numeric offset. With a zone the result is UTC, without
    // one it is local time. Gives none for anything else.
    static std::optional<RecordTime> parseIso(QStringView text);

    QDateTime toQDateTime() const;
    // A QDateTime in UTC (or at a fixed offset) gives a UTC time; any other gives local time.
    static RecordTime fromQDateTime(const QDateTime& dateTime);

private:
    Instant instant_{};
    bool isUtc_ = false;
};
