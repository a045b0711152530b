#pragma once
// Time values, clock texts, time-of-day arithmetic and time-stamped names. Seconds are local
// wall-clock seconds since 1970; values at or above 2145916801 are invalid.
#include <cstdint>
#include <string>

#include "base/MediaFrame.h"
#include "platform/wintypes.h"

constexpr uint32_t kLastValidSeconds = 2145916800u;

// A date YYYYMMDD and a time of day, seconds field not computed.
TimeValue DateTimeValue(uint32_t date, int hour, int minute, int second);
TimeValue SecondsToTimeValue(uint32_t seconds);
uint32_t TimeValueToSeconds(const TimeValue& value);
TimeValue NormalizeTimeValue(const TimeValue& value);
TimeValue AddSecondsToTimeValue(const TimeValue& value, int32_t seconds);
TimeValue AddMinutesToTimeValue(const TimeValue& value, int32_t minutes);
// Whether the date and time fields name a real moment (years 1 to 9999), whatever the seconds.
bool IsValidDateTime(const TimeValue& value);
// "2013-06-07 09:05:03" and "09:05:03" of the normalised value. A value without seconds whose
// fields are valid is written as it is, so dates past the seconds' range still show.
std::wstring FormatDateTime(const TimeValue& value);
std::wstring FormatTime(const TimeValue& value);
std::wstring GetNowDateTimeText();
std::wstring GetNowTimeText();

SYSTEMTIME GetLocalSystemTime();
int GetSecondsOfDay(const SYSTEMTIME& time);
// Today's date and the current milliseconds with the time of day of the argument (modulo a day).
SYSTEMTIME MakeTodayTime(int secondsOfDay);
// Seconds from now to the next time the local clock shows that time of day; a full day when it
// shows it now.
int GetSecondsUntilTimeOfDay(int secondsOfDay);
// The name without the characters a file name may not hold, "-" and the local time to the
// millisecond ("Gate1-20130607090503042").
std::wstring MakeTimeStampName(const std::wstring& name);
// Snapshot file names: the product's name for the whole video area; the camera's shown name in live
// view and remote playback, its local name in local playback, empty in any other mode.
std::wstring MakeVideoAreaSnapshotName();
std::wstring MakeCameraSnapshotName(uint32_t camera);
