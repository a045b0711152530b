/*
 * Moves a local moment between a packed YYYYMMDD date with clock fields, a count of seconds and a
 * SYSTEMTIME, and turns it into text or file names. Arithmetic takes one path: TimeValueToSeconds,
 * the sum, then SecondsToTimeValue, so a result carries both the fields and the count. Zero
 * seconds doubles as the mark of an unusable value and comes back as an empty TimeValue, so
 * callers must test for that and not expect an error. The snapshot names add the clock to names
 * taken from the managers.
 */
#include "app/core/TimeText.h"

#include <cstdio>

#include "app/core/DisplayNames.h"
#include "app/core/InitializeMan.h"
#include "app/model/live/ITelvaneMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "base/PathUtil.h"
#include "base/TimeUtil.h"
#include "platform/clock.h"

namespace {

constexpr int kSecondsPerDay = 86400;

std::wstring Printf(const wchar_t* format, int a, int b, int c) {
    wchar_t text[32];
    std::swprintf(text, 32, format, a, b, c);
    return text;
}

// Splits the packed date: 20130607 / 10000 gives 2013, / 100 % 100 gives 6, % 100 gives 7. The %
// 10000 keeps the year to four digits.
std::wstring DateText(const TimeValue& v) {
    return Printf(L"%04d-%02d-%02d", int(v.date / 10000 % 10000), int(v.date / 100 % 100), int(v.date % 100));
}

std::wstring TimeText(const TimeValue& v) {
    return Printf(L"%02d:%02d:%02d", v.hour, v.minute, v.second);
}

TimeValue NowValue() {
    const SYSTEMTIME now = GetLocalSystemTime();
    TimeValue value;
    value.date = uint32_t(now.wYear) * 10000 + uint32_t(now.wMonth) * 100 + now.wDay;
    value.hour = uint8_t(now.wHour);
    value.minute = uint8_t(now.wMinute);
    value.second = uint8_t(now.wSecond);
    return value;
}

}  // namespace

TimeValue DateTimeValue(uint32_t date, int hour, int minute, int second) {
    TimeValue value;
    value.date = date;
    value.hour = uint8_t(hour);
    value.minute = uint8_t(minute);
    value.second = uint8_t(second);
    return value;
}

TimeValue SecondsToTimeValue(uint32_t seconds) {
    DateTimeFields fields{};
    // The converter takes a signed 32-bit count, so a larger value would reach it as a negative
    // number; it is refused first.
    if (seconds > 0x7FFFFFFFu || !SecondsToDateTime(int32_t(seconds), fields)) {
        return {};
    }
    TimeValue value;
    value.date = uint32_t(fields.year) * 10000 + uint32_t(fields.month) * 100 + uint32_t(fields.day);
    value.hour = uint8_t(fields.hour);
    value.minute = uint8_t(fields.minute);
    value.second = uint8_t(fields.second);
    value.seconds = seconds;
    return value;
}

uint32_t TimeValueToSeconds(const TimeValue& value) {
    // A usable count wins over the fields. Code that edits date or hour must also clear seconds,
    // or the edit has no effect here.
    if (value.seconds != 0 && value.seconds <= kLastValidSeconds) {
        return value.seconds;
    }
    DateTimeFields fields{};
    fields.year = int32_t(value.date / 10000 % 10000);
    fields.month = int32_t(value.date / 100 % 100);
    fields.day = int32_t(value.date % 100);
    fields.hour = value.hour;
    fields.minute = value.minute;
    fields.second = value.second;
    const int32_t seconds = DateTimeToLocalSeconds(fields);
    return seconds < 0 ? 0 : uint32_t(seconds);
}

TimeValue NormalizeTimeValue(const TimeValue& value) {
    const uint32_t seconds = TimeValueToSeconds(value);
    if (seconds == 0) {
        return {};
    }
    TimeValue normal = SecondsToTimeValue(seconds);
    // The round trip through seconds rebuilds only date, time and count, so extra has to be copied
    // over by hand.
    normal.extra = value.extra;
    return normal;
}

TimeValue AddSecondsToTimeValue(const TimeValue& value, int32_t seconds) {
    const uint32_t start = TimeValueToSeconds(value);
    if (start == 0 || start > kLastValidSeconds) {
        return {};
    }
    // A negative step works by unsigned wrap-around: 100 plus -40 gives 60, while 100 plus -200
    // gives 4294967196, which the limit below rejects. Reaching exactly 0 is rejected too.
    const uint32_t sum = start + uint32_t(seconds);
    if (sum == 0 || sum > kLastValidSeconds) {
        return {};
    }
    return SecondsToTimeValue(sum);
}

TimeValue AddMinutesToTimeValue(const TimeValue& value, int32_t minutes) {
    return AddSecondsToTimeValue(value, minutes * 60);
}

bool IsValidDateTime(const TimeValue& value) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int year = int(value.date / 10000);
    const int month = int(value.date / 100 % 100);
    const int day = int(value.date % 100);
    // The month is checked before it indexes kDays below.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || value.hour > 23 || value.minute > 59 ||
        value.second > 59) {
        return false;
    }
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // February gets its extra day here: 2012 and 2000 allow the 29th, 1900 does not.
    return day >= 1 && day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::wstring FormatDateTime(const TimeValue& value) {
    const bool noSeconds = value.seconds == 0 || value.seconds > kLastValidSeconds;
    const TimeValue v = noSeconds && IsValidDateTime(value) ? value : NormalizeTimeValue(value);
    return DateText(v) + L" " + TimeText(v);
}

std::wstring FormatTime(const TimeValue& value) {
    // The date takes part in the conversion although only the time is printed, so the value needs
    // both.
    return TimeText(NormalizeTimeValue(value));
}

std::wstring GetNowDateTimeText() {
    return FormatDateTime(NowValue());
}

std::wstring GetNowTimeText() {
    return FormatTime(NowValue());
}

SYSTEMTIME GetLocalSystemTime() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return now;
}

int GetSecondsOfDay(const SYSTEMTIME& time) {
    return time.wHour * 3600 + time.wMinute * 60 + time.wSecond;
}

SYSTEMTIME MakeTodayTime(int secondsOfDay) {
    // The second modulo brings negative input into the day: -60 becomes 86340, which is 23:59:00,
    // and 90000 becomes 3600, which is 01:00:00.
    const int t = ((secondsOfDay % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay;
    SYSTEMTIME today = GetLocalSystemTime();
    today.wHour = WORD(t / 3600);
    today.wMinute = WORD(t / 60 % 60);
    today.wSecond = WORD(t % 60);
    return today;
}

int GetSecondsUntilTimeOfDay(int secondsOfDay) {
    const int now = GetSecondsOfDay(GetLocalSystemTime());
    const int t = ((secondsOfDay % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay;
    // The result lies between 1 and 86400. With now at 80000 and a target of 3600 it is 3600 -
    // 80000 + 86400 = 10000.
    return t > now ? t - now : t - now + kSecondsPerDay;
}

std::wstring MakeTimeStampName(const std::wstring& name) {
    const SYSTEMTIME now = GetLocalSystemTime();
    wchar_t stamp[32];
    std::swprintf(stamp, 32, L"%04d%02d%02d%02d%02d%02d%03d", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond, now.wMilliseconds);
    // Only the name is filtered; the stamp is digits alone.
    return RemoveInvalidFileNameCharsW(name) + L"-" + stamp;
}

std::wstring MakeVideoAreaSnapshotName() {
    return MakeTimeStampName(GetTelvaneMan()->GetProductName());
}

std::wstring MakeCameraSnapshotName(uint32_t camera) {
    switch (GetPlayModeMan()->GetPlayMode()) {
        case 1:
        case 2:
            return MakeTimeStampName(GetCameraShowName(camera));
        case 4:
            return MakeTimeStampName(GetLocalCameraShowName(camera));
        default:
            return {};
    }
}
