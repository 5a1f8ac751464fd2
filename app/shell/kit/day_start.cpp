/*
 * Turns one set of calendar fields into two midnights, local and UTC, kept together.
 */
#include "shell/kit/day_start.h"

DayStart DayStart::of(const RecordTime& time) {
    const auto f = time.fields();
    DayStart d;
    d.year_ = f.year;
    d.month_ = f.month;
    d.day_ = f.day;
    d.local_ = RecordTime::fromLocal(f.year, f.month, f.day);
    d.utc_ = RecordTime::fromUtc(f.year, f.month, f.day);
    return d;
}

DayStart DayStart::plusDays(int days) const {
    DayStart d;
    // Out-of-range days carry over into the following months, as the calendar does.
    d.local_ = RecordTime::fromLocal(year_, month_, day_ + days);
    d.utc_ = RecordTime::fromUtc(year_, month_, day_ + days);
    // Read back from the normalised value, so 31 January plus 1 is kept as 1 February and can be
    // advanced again.
    const auto f = d.utc_.fields();
    d.year_ = f.year;
    d.month_ = f.month;
    d.day_ = f.day;
    return d;
}
