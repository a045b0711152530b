/*
 * Checks the conversion between Unix seconds and decimal minute keys in both directions, and the
 * ordering of two-part times. The expected values are fixed UTC numbers, so results must not
 * depend on the local time zone. Unusable input is covered too and must give 0 or false.
 */
#include <gtest/gtest.h>

#include "storage/timekeys.h"

using namespace Storvex;

namespace {

TEST(TimeKeys, SecondsToKey) {
    struct Case {
        int64_t seconds;
        int64_t key;
    } cases[] = {
        {0, 197001010000LL},
        {-1, 0},
        {1704112200, 202401011230LL},  // 2024-01-01 12:30:00 UTC
        {1704112259, 202401011230LL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SecondsToKey(c.seconds), c.key) << c.seconds;
    }
}

TEST(TimeKeys, KeyToSeconds) {
    struct Case {
        const char* text;
        uint64_t seconds;
    } cases[] = {
        {"197001010000", 0},
        {"20240101123000_.bin", 1704112200},
        {"20240101123", 0},
        {"202401011230.bin", 1704112200},
    };
    for (const Case& c : cases) {
        // Only the first twelve characters count, so the seconds and suffix in the second row
        // change nothing, while eleven characters give 0.
        EXPECT_EQ(KeyToSeconds(std::string_view(c.text)), c.seconds) << c.text;
    }
    EXPECT_EQ(KeyToSeconds(std::wstring_view(L"202401011230")), 1704112200u);
}

TEST(TimeKeys, RoundTripThroughMinuteKeys) {
    // Every minute start up to the end of 2037, sampled at an odd stride to cover all fields.
    for (int64_t s = 0; s < 2145916800; s += 86399 * 7 + 13) {
        // A key holds no seconds: the second sample, 604806, comes back as 604800.
        EXPECT_EQ(static_cast<int64_t>(MinuteKeyToSeconds(SecondsToKey(s))), s - s % 60) << s;
    }
    EXPECT_EQ(MinuteKeyToSeconds(-1), 0u);
    EXPECT_EQ(MinuteKeyToSeconds(20240101), 0u);
}

TEST(TimeKeys, Comparisons) {
    StorTime a{5, 10};
    StorTime b{5, 11};
    EXPECT_TRUE(TimeLess(a, b));
    EXPECT_FALSE(TimeLess(b, b));
    EXPECT_TRUE(TimeLessEqual(b, b));
    EXPECT_TRUE(TimeGreater(b, a));
    EXPECT_TRUE(TimeGreaterEqual(a, a));
    EXPECT_TRUE(TimeLess(StorTime{4, 999999}, StorTime{5, 0}));
}

TEST(TimeKeys, NegativeSecondsDoNotBreakDown) {
    std::tm fields{};
    EXPECT_FALSE(SecondsToTm(-60, fields));
    ASSERT_TRUE(SecondsToTm(0, fields));
    // Full year and one-based month, unlike the C library's own std::tm values.
    EXPECT_EQ(fields.tm_year, 1970);
    EXPECT_EQ(fields.tm_mon, 1);
}

}  // namespace
