/*
 * Converts between Unix seconds and decimal UTC keys made of year, month, day, hour and minute,
 * and orders times by seconds, then microseconds. In between, std::tm carries the full year and a
 * one-based month, which SecondsToTm and TmToSeconds shift from and to the C library's convention.
 * Text and numeric keys end in one parser that reads twelve characters and ignores the rest.
 */
#include "storage/timekeys.h"

#include <cstdio>

namespace Storvex {

namespace {

// Reads a decimal number the way the C library's atoi does: leading blanks, a sign, then digits.
template <typename Ch>
int ParseInt(std::basic_string_view<Ch> text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // Callers pass at most four characters, so the value stays far below the int limit.
    int value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<int>(text[i] - '0');
    }
    return negative ? -value : value;
}

template <typename Ch>
uint64_t KeyTextToSeconds(std::basic_string_view<Ch> text) {
    // The 0 for short text equals the result for 197001010000, so callers cannot tell the two
    // apart.
    if (text.size() < 12) {
        return 0;
    }
    std::tm fields{};
    fields.tm_year = ParseInt(text.substr(0, 4));
    fields.tm_mon = ParseInt(text.substr(4, 2));
    fields.tm_mday = ParseInt(text.substr(6, 2));
    fields.tm_hour = ParseInt(text.substr(8, 2));
    fields.tm_min = ParseInt(text.substr(10, 2));
    int64_t seconds = TmToSeconds(fields);
    if (seconds < 0) {
        // Fields outside the 32-bit range still give a usable offset within the month.
        return static_cast<uint32_t>(fields.tm_min * 60 + fields.tm_hour * 3600 +
                                     (fields.tm_mday - 1) * 86400);
    }
    return static_cast<uint64_t>(seconds);
}

}  // namespace

bool SecondsToTm(int64_t seconds, std::tm& out) {
    if (seconds < 0) {
        return false;
    }
    time_t t = static_cast<time_t>(seconds);
    if (gmtime_r(&t, &out) == nullptr) {
        return false;
    }
    out.tm_year += 1900;
    out.tm_mon += 1;
    return true;
}

int64_t TmToSeconds(const std::tm& fields) {
    // timegm normalises the struct it is given, so the caller's fields are kept out of its reach.
    std::tm copy = fields;
    copy.tm_year -= 1900;
    copy.tm_mon -= 1;
    copy.tm_isdst = 0;
    time_t t = timegm(&copy);
    if (t < 0 || static_cast<int64_t>(t) > static_cast<int64_t>(UINT32_MAX)) {
        return -1;
    }
    return static_cast<int64_t>(t);
}

int64_t SecondsToKey(int64_t seconds) {
    std::tm fields{};
    if (!SecondsToTm(seconds, fields)) {
        return 0;
    }
    // Each field gets its own decimal places: 2024-01-01 12:30 gives 202400000000 + 1000000 +
    // 10000 + 1200 + 30 = 202401011230.
    return static_cast<int64_t>(fields.tm_year) * 100000000LL + fields.tm_mon * 1000000LL +
           fields.tm_mday * 10000LL + fields.tm_hour * 100LL + fields.tm_min;
}

uint64_t KeyToSeconds(std::wstring_view text) {
    return KeyTextToSeconds(text);
}
uint64_t KeyToSeconds(std::string_view text) {
    return KeyTextToSeconds(text);
}

uint64_t MinuteKeyToSeconds(int64_t key) {
    char text[32];
    int n = std::snprintf(text, sizeof text, "%lld", static_cast<long long>(key));
    // The printed length decides: -1 has two characters and 20240101 eight, so both give 0.
    if (n < 12) {
        return 0;
    }
    return KeyToSeconds(std::string_view(text, static_cast<size_t>(n)));
}

bool TimeLess(const StorTime& a, const StorTime& b) {
    // The other three comparisons are built on this one, so a change here moves them all.
    return a.sec < b.sec || (a.sec == b.sec && a.usec < b.usec);
}
bool TimeLessEqual(const StorTime& a, const StorTime& b) {
    return !TimeLess(b, a);
}
bool TimeGreater(const StorTime& a, const StorTime& b) {
    return TimeLess(b, a);
}
bool TimeGreaterEqual(const StorTime& a, const StorTime& b) {
    return !TimeLess(a, b);
}

}  // namespace Storvex
