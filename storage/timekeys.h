#pragma once
// Storage time values and the minute keys (YYYYMMDDHHMM) that name record files and folders.
// Seconds are broken down with the UTC calendar; no time-zone conversion is ever applied.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "storage/storvex.h"

namespace Storvex {

// Minute key of the seconds; 0 when they cannot be broken down (negative).
int64_t SecondsToKey(int64_t seconds);
// Seconds of the first 12 characters read as YYYYMMDDHHMM; 0 for a shorter text.
uint64_t KeyToSeconds(std::wstring_view text);
uint64_t KeyToSeconds(std::string_view text);
// KeyToSeconds of the key's decimal text; 0 for fewer than 12 digits.
uint64_t MinuteKeyToSeconds(int64_t key);
// UTC breakdown; false for negative seconds (glibc would accept them). Full year, month 1 to 12.
bool SecondsToTm(int64_t seconds, std::tm& out);
// Seconds of UTC calendar fields (full year, month 1 to 12); -1 when negative or beyond 32 bits.
int64_t TmToSeconds(const std::tm& fields);

bool TimeLess(const StorTime& a, const StorTime& b);
bool TimeLessEqual(const StorTime& a, const StorTime& b);
bool TimeGreater(const StorTime& a, const StorTime& b);
bool TimeGreaterEqual(const StorTime& a, const StorTime& b);

}  // namespace Storvex
