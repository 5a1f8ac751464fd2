#pragma once

// The start of one calendar day, both in local time and in UTC. The page rules read a record
// time in its own zone (as `sameDay` and `startOfDay` do), so placing a time against a day
// needs that day's start in the time's zone; holding both turns a calendar conversion per
// record into one comparison, which is what lets a model pass over ten thousand records
// cheaply.

#include "records/record_time.h"

class DayStart {
public:
    // The calendar day of `time`, read in its own zone.
    static DayStart of(const RecordTime& time);

    DayStart plusDays(int days) const;
    // `time`'s calendar day (in its own zone) comes before this day.
    bool isAfterDayOf(const RecordTime& time) const { return time.isBefore(time.isUtc() ? utc_ : local_); }
    const RecordTime& local() const { return local_; }
    const RecordTime& utc() const { return utc_; }

private:
    int year_ = 1970, month_ = 1, day_ = 1;
    RecordTime local_, utc_;
};

// Whether times fall on one calendar day: one day and the next, built once.
class DayWindow {
public:
    explicit DayWindow(const RecordTime& time) : day_(DayStart::of(time)), next_(day_.plusDays(1)) {}
    bool contains(const RecordTime& time) const {
        return !day_.isAfterDayOf(time) && next_.isAfterDayOf(time);
    }
    const DayStart& day() const { return day_; }
    const DayStart& next() const { return next_; }

private:
    DayStart day_, next_;
};
