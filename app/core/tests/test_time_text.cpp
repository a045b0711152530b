/*
 * Checks the date and time helpers against fixed answers. Each test runs with TZ set to UTC and a
 * virtual wall clock, so values read from "now" repeat exactly. Expected second counts come from
 * Local, which builds them from plain date fields.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "app/core/TimeText.h"
#include "base/TimeUtil.h"
#include "platform/clock.h"
#include "platform/tests/ScopedEnv.h"

namespace {

// Local seconds of a date and time.
uint32_t Local(int year, int month, int day, int hour, int minute, int second) {
    DateTimeFields f{};
    f.year = year;
    f.month = month;
    f.day = day;
    f.hour = hour;
    f.minute = minute;
    f.second = second;
    return uint32_t(DateTimeToLocalSeconds(f));
}

// Runs one test in UTC with the wall clock at a given UTC time.
class TimeTextTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so TZ already holds UTC when tzset reads it.
    TimeTextTest() { tzset(); }
    ~TimeTextTest() override { tzset(); }
    ScopedEnv zone_{"TZ", "UTC"};
    zplat::VirtualClock clock_{0, 1370595903042};  // 2013-06-07 09:05:03.042
};

TEST_F(TimeTextTest, ValuesAndSeconds) {
    const TimeValue v = DateTimeValue(20131231, 23, 30, 0);
    // 23:30 plus 45 minutes crosses midnight and the year's end, so date, fields and seconds must
    // all move together to 00:15 on 1 January 2014.
    const TimeValue later = AddMinutesToTimeValue(v, 45);
    EXPECT_EQ(later.date, 20140101u);
    EXPECT_EQ(later.hour, 0);
    EXPECT_EQ(later.minute, 15);
    EXPECT_EQ(later.second, 0);
    EXPECT_EQ(later.seconds, Local(2014, 1, 1, 0, 15, 0));
    EXPECT_EQ(FormatDateTime(later), L"2014-01-01 00:15:00");
    // Fields without seconds beyond the seconds' range are written as they are; impossible ones
    // are not.
    EXPECT_EQ(FormatDateTime(DateTimeValue(20991231, 23, 59, 59)), L"2099-12-31 23:59:59");
    EXPECT_EQ(FormatDateTime(DateTimeValue(20990229, 0, 0, 0)), L"0000-00-00 00:00:00");
    EXPECT_TRUE(IsValidDateTime(DateTimeValue(20000229, 0, 0, 0)));
    EXPECT_FALSE(IsValidDateTime(DateTimeValue(21000229, 0, 0, 0)));
    EXPECT_FALSE(IsValidDateTime(DateTimeValue(20140101, 24, 0, 0)));

    TimeValue bad = v;
    bad.seconds = 2145916801;
    // With seconds out of range, the result comes from the date and time fields, still 23:30:00.
    EXPECT_EQ(TimeValueToSeconds(bad), Local(2013, 12, 31, 23, 30, 0));

    const TimeValue zero = AddSecondsToTimeValue(TimeValue{}, 10);
    EXPECT_EQ(zero.date, 0u);
    EXPECT_EQ(zero.seconds, 0u);
    // One second past the last valid value gives 0.
    EXPECT_EQ(AddSecondsToTimeValue(SecondsToTimeValue(kLastValidSeconds), 1).seconds, 0u);

    TimeValue onlySeconds;
    onlySeconds.seconds = Local(2013, 6, 7, 9, 5, 3);
    onlySeconds.extra = 42;
    EXPECT_EQ(FormatTime(onlySeconds), L"09:05:03");
    EXPECT_EQ(NormalizeTimeValue(onlySeconds).extra, 42);
    EXPECT_EQ(NormalizeTimeValue(onlySeconds).date, 20130607u);
}

TEST_F(TimeTextTest, ClockTextsAndNames) {
    EXPECT_EQ(GetNowDateTimeText(), L"2013-06-07 09:05:03");
    EXPECT_EQ(GetNowTimeText(), L"09:05:03");
    EXPECT_EQ(MakeTimeStampName(L"Gate:1"), L"Gate1-20130607090503042");
    const SYSTEMTIME today = MakeTodayTime(86400 + 3723);
    // The whole day in the argument is dropped and 3723 becomes 01:02:03, while the day and the 42
    // milliseconds come from the clock.
    EXPECT_EQ(today.wDay, 7);
    EXPECT_EQ(today.wHour, 1);
    EXPECT_EQ(today.wMinute, 2);
    EXPECT_EQ(today.wSecond, 3);
    EXPECT_EQ(today.wMilliseconds, 42);
}

TEST_F(TimeTextTest, SecondsUntilATimeOfDay) {
    zplat::SetVirtualWallClock(int64_t(Local(2013, 6, 7, 10, 0, 0)) * 1000);
    // At 10:00, 09:00 has passed, so the wait is 23 hours, or 82800 seconds.
    EXPECT_EQ(GetSecondsUntilTimeOfDay(9 * 3600), 82800);
    EXPECT_EQ(GetSecondsUntilTimeOfDay(11 * 3600 + 1800), 5400);
    // The argument reduces to 10:00, exactly now, which counts as a full day and not as 0.
    EXPECT_EQ(GetSecondsUntilTimeOfDay(36000 + 86400), 86400);
}

}  // namespace
