#pragma once
// Seconds since 1970 and calendar fields, in UTC and on the local wall clock. "Local seconds" are
// UTC seconds plus the zone's standard-time offset (daylight saving not added), so splitting them
// as UTC gives the local calendar fields. -1 is the failure value of every seconds result.
#include <cstdint>

struct DateTimeFields {
    int32_t second;
    int32_t minute;
    int32_t hour;
    int32_t day;       // of the month, 1..31
    int32_t month;     // 1..12
    int32_t year;      // in full, such as 2024
    int32_t weekday;   // 0 = Sunday
    int32_t yearDay;   // 0 = 1 January
    int32_t daylight;  // as the C library's tm_isdst
};

int32_t GetUtcNowSeconds();
int32_t GetLocalNowSeconds();
int32_t UtcToLocalSeconds(int32_t utc);
int32_t LocalToUtcSeconds(int32_t local);
// Splits the value as UTC; false (output untouched) for a negative value.
bool SecondsToDateTime(int32_t seconds, DateTimeFields& fields);
// Splits UTC seconds in the local zone.
bool SecondsToLocalDateTime(int32_t utc, DateTimeFields& fields);
// Fields read as local wall-clock time (their daylight flag a hint) to UTC seconds.
int32_t DateTimeToSeconds(const DateTimeFields& fields);
// Fields as SecondsToDateTime gives them for local seconds, back to those local seconds: the exact
// inverse of that split.
int32_t DateTimeToLocalSeconds(const DateTimeFields& fields);
