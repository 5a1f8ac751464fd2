/*
 * Tests RecordTime, a microsecond instant that also remembers whether it is shown as UTC or local
 * time. The cases cover writing and parsing ISO text, the limits of the 64-bit range, daylight
 * saving, calendar fields, QDateTime conversion and comparison. Tests whose result depends on the
 * zone first create a ZoneScope, which changes the TZ variable for the whole process and puts it
 * back on exit. Such tests must therefore not run beside other threads that read the environment
 * or local time.
 */
#include <gtest/gtest.h>

#include "records/models.h"
#include "records/record_time.h"

#include <QDateTime>

#include <boost/json.hpp>

#include <cstdlib>
#include <ctime>

namespace {

// Runs a test body with the process time zone set to `zone` and restores it afterwards.
class ZoneScope {
public:
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may no longer be valid afterwards.
    explicit ZoneScope(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old, hadOld_ = true;
        setenv("TZ", zone, 1);
        // Makes the C library take up the new TZ value at once; changing the variable alone does
        // not guarantee that.
        tzset();
    }
    // Scopes may be nested: each one restores what it found, so leaving an inner New York scope
    // brings London back.
    ~ZoneScope() {
        if (hadOld_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string old_;
    // Tells an unset TZ from one set to an empty string, as the two can mean different zones and
    // must be restored differently.
    bool hadOld_ = false;
};

TEST(RecordTime, WritesTheStoredFormat) {
    ZoneScope zone("Europe/London");
    struct Case {
        RecordTime time;
        const char* iso;
    };
    // The fraction has three digits when the microseconds are whole milliseconds and six
    // otherwise: 120000 gives .120 but 120001 gives .120001. UTC times end in Z and local ones
    // carry no suffix. The 1969 row is one microsecond before the epoch, so it checks that a count
    // of -1 still breaks down correctly.
    const Case cases[] = {
        {RecordTime::fromUtc(2024, 3, 5, 9, 7, 3, 120000), "2024-03-05T09:07:03.120Z"},
        {RecordTime::fromUtc(2024, 3, 5, 9, 7, 3, 120001), "2024-03-05T09:07:03.120001Z"},
        {RecordTime::fromUtc(1969, 12, 31, 23, 59, 59, 999999), "1969-12-31T23:59:59.999999Z"},
        {RecordTime::fromLocal(2024, 7, 1, 8, 0, 0), "2024-07-01T08:00:00.000"},
        {RecordTime::fromLocal(2024, 1, 1, 8, 0, 0, 5), "2024-01-01T08:00:00.000005"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.time.toIso(), QString::fromLatin1(c.iso));
}

TEST(RecordTime, ReadsIsoForms) {
    ZoneScope zone("Europe/London");
    const RecordTime utc = RecordTime::fromUtc(2024, 3, 5, 9, 7, 3, 120000);
    struct Case {
        const char* text;
        std::optional<RecordTime> expected;
    };
    // Offsets are taken off to reach UTC: 11:07 at +02:00 and 04:07 at -0500 are both 09:07Z.
    // Digits past the sixth are cut, so .120123456 keeps 120123. Text without a zone is read as
    // local time, and impossible dates such as 30 February are refused, not rolled over.
    const Case cases[] = {
        {"2024-03-05T09:07:03.120Z", utc},
        {"2024-03-05 09:07:03.12Z", utc},
        {"2024-03-05T11:07:03.120+02:00", utc},
        {"2024-03-05T04:07:03.120-0500", utc},
        {"20240305T090703.120Z", utc},
        {"2024-03-05T09:07:03,120123456Z", RecordTime::fromUtc(2024, 3, 5, 9, 7, 3, 120123)},
        {"2024-03-05", RecordTime::fromLocal(2024, 3, 5)},
        {"2024-07-05T10:30", RecordTime::fromLocal(2024, 7, 5, 10, 30)},
        {"2024-07-05T10:30:15", RecordTime::fromLocal(2024, 7, 5, 10, 30, 15)},
        {"", std::nullopt},
        {"tomorrow", std::nullopt},
        {"2024-02-30", std::nullopt},
        {"2024-13-01", std::nullopt},
        {"2024-03-05T25:00", std::nullopt},
        {"2024-03-05T09:07:03.Z", std::nullopt},
        {"2024-03-05T09:07Q", std::nullopt},
        {"2024-03-05x", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = RecordTime::parseIso(QString::fromLatin1(c.text));
        // Stops the test on a mismatch, so the dereference of both values below cannot meet an
        // empty one.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value());
        if (parsed) {
            EXPECT_EQ(*parsed, *c.expected);
        }
    }
}

// No zone is fixed here. The rows without a zone lie some 200,000 years outside the range, so an
// offset of a few hours cannot change the answer.
TEST(RecordTime, DatesBeyondTheMicrosecondRangeAreNoDates) {
    // Microseconds since 1970 in 64 bits end in January 294247 and December -290308.
    const struct {
        const char* text;
        bool date;
    } cases[] = {
        {"+294246-06-01T00:00:00Z", true},  {"-290307-06-01T00:00:00Z", true},
        {"+294247-02-01T00:00:00Z", false}, {"-290309-01-01T00:00:00Z", false},
        {"+300000-01-01T00:00:00Z", false}, {"+999999-12-31T23:59:59.999999Z", false},
        {"-999999-01-01T00:00:00Z", false}, {"+500000-01-01", false},
        {"-500000-06-15T12:00", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = RecordTime::parseIso(QString::fromLatin1(c.text));
        EXPECT_EQ(parsed.has_value(), c.date);
        if (parsed) {
            // A date that is accepted near the limit must also survive being written and read
            // again.
            EXPECT_EQ(RecordTime::parseIso(parsed->toIso()), parsed);
        }
    }
    // The record rules: a strict date fails the read, a tolerant one gives none.
    const auto job = boost::json::parse(
        R"({"id":"j","title":"T","dueDate":"+300000-01-01T00:00:00Z","createdAt":"-500000-01-01"})");
    const JobItem read = JobItem::fromJson(job);
    EXPECT_FALSE(read.dueDate);
    EXPECT_FALSE(read.createdAt);
    const auto session = boost::json::parse(
        R"({"id":"s","title":"Visit","date":"+300000-01-01T00:00:00Z","start":540,"duration":60})");
    // Start and duration are valid, so the date is what makes this read fail.
    EXPECT_THROW(ScheduleBlock::fromJson(session), FormatError);
}

TEST(RecordTime, LocalTimeFollowsDaylightSaving) {
    ZoneScope zone("Europe/London");
    // Summer time: 12:00 local is 11:00 UTC; winter: 12:00 local is 12:00 UTC.
    EXPECT_EQ(RecordTime::fromLocal(2024, 7, 1, 12).toUtc(), RecordTime::fromUtc(2024, 7, 1, 11));
    EXPECT_EQ(RecordTime::fromLocal(2024, 1, 1, 12).toUtc(), RecordTime::fromUtc(2024, 1, 1, 12));
    // Either side of the spring change (01:00 UTC on 31 March 2024).
    EXPECT_EQ(RecordTime::fromUtc(2024, 3, 31, 0, 59, 59, 999999).toLocal().toIso(),
              "2024-03-31T00:59:59.999999");
    EXPECT_EQ(RecordTime::fromUtc(2024, 3, 31, 1).toLocal().toIso(), "2024-03-31T02:00:00.000");
    // A wall time inside the spring gap lands after it, as far as it names.
    EXPECT_EQ(RecordTime::fromLocal(2024, 3, 31, 1, 30).toIso(), "2024-03-31T02:30:00.000");
    // 01:30 does not exist on that day. It is taken with the offset from before the change, zero,
    // which gives 01:30Z, and that instant shows as 02:30 in summer time.
    EXPECT_EQ(RecordTime::parseIso(u"2024-03-31T01:30")->toUtc(), RecordTime::fromUtc(2024, 3, 31, 1, 30));
    // Zones west of UTC and with half-hour offsets.
    {
        ZoneScope west("America/New_York");
        // New York is four hours behind UTC in July, so noon becomes 16:00.
        EXPECT_EQ(RecordTime::fromLocal(2024, 7, 4, 12).toUtc(), RecordTime::fromUtc(2024, 7, 4, 16));
        EXPECT_EQ(RecordTime::fromLocal(2024, 3, 10, 2, 30).toIso(), "2024-03-10T03:30:00.000");
    }
    {
        ZoneScope india("Asia/Kolkata");
        EXPECT_EQ(RecordTime::fromUtc(2024, 1, 1).toLocal().toIso(), "2024-01-01T05:30:00.000");
    }
    // Local texts round-trip through their instant.
    const RecordTime summer = RecordTime::fromUtc(2024, 8, 1, 23, 30, 0, 42).toLocal();
    EXPECT_EQ(RecordTime::parseIso(summer.toIso()), summer);
    // 23:30 UTC is 00:30 the next day in London in August, so the date has to move along with the
    // hour.
    EXPECT_EQ(summer.toIso(), "2024-08-02T00:30:00.000042");
}

TEST(RecordTime, BreaksDownIntoCalendarFields) {
    const RecordTime::Fields f = RecordTime::fromUtc(2024, 2, 29, 23, 59, 58, 7).fields();
    EXPECT_EQ(f.year, 2024);
    EXPECT_EQ(f.month, 2);
    EXPECT_EQ(f.day, 29);
    EXPECT_EQ(f.hour, 23);
    EXPECT_EQ(f.second, 58);
    EXPECT_EQ(f.microsecond, 7);
    // Weekdays run from 1 for Monday to 7 for Sunday. The two dates below pin both ends, and the
    // 1969 one checks that a negative day count does not push the number out of that range.
    EXPECT_EQ(f.weekday, 4);  // a Thursday
    EXPECT_EQ(RecordTime::fromUtc(1969, 12, 29).fields().weekday, 1);
    EXPECT_EQ(RecordTime::fromUtc(2024, 3, 3).fields().weekday, 7);
}

TEST(RecordTime, ConvertsToAndFromQDateTime) {
    // QDateTime holds milliseconds, so the last 999 microseconds are lost on the way there. They
    // are cut and not rounded: 120999 comes back as 120000, not 121000.
    const RecordTime utc = RecordTime::fromUtc(2024, 3, 5, 9, 7, 3, 120999);
    const QDateTime qt = utc.toQDateTime();
    EXPECT_EQ(qt.timeSpec(), Qt::UTC);
    EXPECT_EQ(qt.toString(Qt::ISODateWithMs), "2024-03-05T09:07:03.120Z");
    EXPECT_EQ(RecordTime::fromQDateTime(qt), RecordTime::fromUtc(2024, 3, 5, 9, 7, 3, 120000));
    // A QDateTime built without a time spec is local, and the result must stay local.
    const RecordTime local = RecordTime::fromQDateTime(QDateTime(QDate(2024, 7, 1), QTime(8, 0)));
    EXPECT_FALSE(local.isUtc());
    EXPECT_EQ(local, RecordTime::fromLocal(2024, 7, 1, 8));
}

TEST(RecordTime, ComparesByInstantAndAddsDurations) {
    const RecordTime a = RecordTime::fromUtc(2024, 1, 1);
    // The same instant in the other form. Equality sees a difference but the ordering does not, so
    // a result of 0 from <=> does not mean that == holds; code that needs the instant alone should
    // use isAtSameMomentAs.
    const RecordTime b = a.toLocal();
    EXPECT_TRUE(a.isAtSameMomentAs(b));
    EXPECT_NE(a, b);
    EXPECT_TRUE((a <=> b) == 0);
    EXPECT_LT(a, a + std::chrono::microseconds(1));
    EXPECT_EQ(a + std::chrono::hours(24), RecordTime::fromUtc(2024, 1, 2));
    EXPECT_EQ((a + std::chrono::minutes(3)) - a, std::chrono::minutes(3));
    // Read before the nowUtc call below, so it cannot be later unless the clock steps back.
    // Comparing a local time with a UTC one works because ordering goes by instant.
    const RecordTime now = RecordTime::now();
    EXPECT_FALSE(now.isUtc());
    EXPECT_TRUE(RecordTime::nowUtc().isUtc());
    EXPECT_LE(now, RecordTime::nowUtc());
}

}  // namespace
