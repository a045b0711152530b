#pragma once
// Record times of the server tree: seconds since 1970 that count local wall-clock time (UTC shifted
// by the local offset), so that a UTC breakdown of them gives the local calendar fields.
#include <cstdint>
#include <ctime>

#include "base/MediaFrame.h"

namespace ServerMan {

// The C library's broken-down time with a full year and months counted from 1.
using CalendarRecord = std::tm;

// False (output untouched) for a failed or zero result.
bool TimeValueToSeconds(uint32_t& seconds, const TimeValue& value);
bool SecondsToTimeValue(TimeValue& value, uint32_t seconds);
bool SecondsToCalendar(int64_t seconds, CalendarRecord& calendar);
// -1 on failure or for a negative result.
int64_t CalendarToLocalSeconds(const CalendarRecord& calendar);
int64_t CalendarToUTC(const CalendarRecord& calendar);
int64_t UTCToLocalSeconds(int64_t utc);

}  // namespace ServerMan
