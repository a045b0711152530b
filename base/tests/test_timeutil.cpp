/*
 * Checks the conversions between UTC seconds, local seconds and split date fields, and the
 * functions that read the present time. Zone tests create a ZoneScope first, since the conversions
 * depend on the process-wide TZ setting, and its destructor restores the setting even when an
 * assertion leaves the test early. Times that cannot be converted give -1, or false from the
 * splitting functions.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "base/TimeUtil.h"
#include "platform/clock.h"

namespace {

// Sets TZ for one test and puts the old value back.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        const char* old = std::getenv("TZ");
        hadOld_ = old != nullptr;
        if (hadOld_) {
            // Copied, because the text getenv points to may change once setenv runs.
            old_ = old;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        if (hadOld_) {
            setenv("TZ", old_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        // The C library takes up the changed TZ only through this call.
        tzset();
    }

private:
    // Tells an unset TZ from an empty one: the first must be removed again, not set to "".
    bool hadOld_ = false;
    std::string old_;
};

}  // namespace

TEST(TimeUtil, EightHoursEastWithoutDaylightSaving) {
    // In TZ notation the sign is reversed: "CST-8" is eight hours ahead of UTC, so 86400 + 28800 =
    // 115200.
    ZoneScope zone("CST-8");
    EXPECT_EQ(UtcToLocalSeconds(86400), 115200);
    EXPECT_EQ(LocalToUtcSeconds(115200), 86400);
    EXPECT_EQ(UtcToLocalSeconds(100), -1);  // below the zone's offset
    EXPECT_EQ(LocalToUtcSeconds(100), -1);
    DateTimeFields jan2000{0, 0, 0, 1, 1, 2000, 0, 0, 0};
    // The fields are local midnight of 1 January 2000, so the result is 946684800 - 28800 =
    // 946656000.
    EXPECT_EQ(DateTimeToSeconds(jan2000), 946656000);
    DateTimeFields before1970{0, 0, 0, 1, 6, 1969, 0, 0, 0};
    EXPECT_EQ(DateTimeToLocalSeconds(before1970), -1);
    DateTimeFields local{};
    ASSERT_TRUE(SecondsToLocalDateTime(0, local));
    EXPECT_EQ(local.hour, 8);
}

TEST(TimeUtil, SplitAsUtc) {
    DateTimeFields f{};
    ASSERT_TRUE(SecondsToDateTime(0, f));
    // Months count from 1 but days of the year from 0, and weekday 4 is a Thursday with Sunday as
    // 0.
    const DateTimeFields expected{0, 0, 0, 1, 1, 1970, 4, 0, 0};
    EXPECT_EQ(std::tie(f.second, f.minute, f.hour, f.day, f.month, f.year, f.weekday, f.yearDay, f.daylight),
              std::tie(expected.second, expected.minute, expected.hour, expected.day, expected.month,
                       expected.year, expected.weekday, expected.yearDay, expected.daylight));
    DateTimeFields untouched{9, 9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_FALSE(SecondsToDateTime(-1, untouched));
    // A refused time must leave the caller's fields as they were.
    EXPECT_EQ(untouched.year, 9);
}

TEST(TimeUtil, LocalSecondsJoinIsTheExactInverseOfTheSplit) {
    const char* zones[] = {"CST-8", "UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0"};
    // Winter, summer and the hours around both switches of 2024.
    const int32_t utcTimes[] = {1704067200, 1719835200, 1711846800, 1711850400, 1729989000, 1729992600};
    for (const char* name : zones) {
        ZoneScope zone(name);
        for (int32_t utc : utcTimes) {
            const int32_t local = UtcToLocalSeconds(utc);
            DateTimeFields f{};
            ASSERT_TRUE(SecondsToDateTime(local, f));
            // Splitting and joining local seconds takes no zone into account, so this holds in
            // each zone.
            EXPECT_EQ(DateTimeToLocalSeconds(f), local) << name << " " << utc;
            EXPECT_EQ(LocalToUtcSeconds(local), utc) << name << " " << utc;
            ASSERT_TRUE(SecondsToLocalDateTime(utc, f));
            EXPECT_EQ(DateTimeToSeconds(f), utc) << name << " " << utc;
        }
    }
}

TEST(TimeUtil, NowFollowsTheVirtualWallClock) {
    zplat::InstallVirtualClock(1000, 1700000000500);
    // Milliseconds are cut, not rounded: 1700000000500 gives 1700000000, and 1500 ms later it is
    // exactly 1700000002.
    EXPECT_EQ(GetUtcNowSeconds(), 1700000000);
    zplat::AdvanceVirtualClock(1500);
    EXPECT_EQ(GetUtcNowSeconds(), 1700000002);
    {
        ZoneScope zone("CST-8");
        EXPECT_EQ(GetLocalNowSeconds(), 1700000002 + 8 * 3600);
    }
    // Gives the real clock back, which the next test reads.
    zplat::UninstallVirtualClock();
}

TEST(TimeUtil, NowIsConsistent) {
    const int32_t now = GetUtcNowSeconds();
    EXPECT_GT(now, 1600000000);
    ZoneScope zone("CST-8");
    const int32_t local = GetLocalNowSeconds();
    EXPECT_GE(local - now, 8 * 3600);
    // The two readings are taken one after the other, so a few seconds may pass between them.
    EXPECT_LE(local - now, 8 * 3600 + 5);
}
