#include "base/TimeUtil.h"

#include <climits>
#include <ctime>

#include "platform/clock.h"

namespace {

bool ToSeconds32(time_t t, int32_t& out) {
    if (t < 0 || t > INT32_MAX) {
        return false;
    }
    out = static_cast<int32_t>(t);
    return true;
}

// Local time ahead of UTC at t, in standard time: the fields of the UTC split carry a daylight
// flag of 0, so mktime reads them as standard time.
bool StandardOffset(int32_t t, long& offset) {
    const time_t value = t;
    struct tm parts {};
    if (t < 0 || gmtime_r(&value, &parts) == nullptr) {
        return false;
    }
    parts.tm_isdst = 0;
    const time_t m = mktime(&parts);
    if (m < 0) {
        return false;
    }
    offset = static_cast<long>(difftime(value, m));
    return true;
}

void CopyFields(const struct tm& parts, DateTimeFields& fields) {
    fields.second = parts.tm_sec;
    fields.minute = parts.tm_min;
    fields.hour = parts.tm_hour;
    fields.day = parts.tm_mday;
    fields.month = parts.tm_mon + 1;
    fields.year = parts.tm_year + 1900;
    fields.weekday = parts.tm_wday;
    fields.yearDay = parts.tm_yday;
    fields.daylight = parts.tm_isdst;
}

struct tm ToTm(const DateTimeFields& fields) {
    struct tm parts {};
    parts.tm_sec = fields.second;
    parts.tm_min = fields.minute;
    parts.tm_hour = fields.hour;
    parts.tm_mday = fields.day;
    parts.tm_mon = fields.month - 1;
    parts.tm_year = fields.year - 1900;
    parts.tm_wday = fields.weekday;
    parts.tm_yday = fields.yearDay;
    parts.tm_isdst = fields.daylight;
    return parts;
}

}  // namespace

// Through the platform's wall clock, so a virtual clock installed by a test moves it too.
int32_t GetUtcNowSeconds() {
    constexpr uint64_t kUnixEpochIn100ns = 116444736000000000ull;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    int32_t seconds = -1;
    if (ticks < kUnixEpochIn100ns ||
        !ToSeconds32(static_cast<time_t>((ticks - kUnixEpochIn100ns) / 10000000ull), seconds)) {
        return -1;
    }
    return seconds;
}

int32_t GetLocalNowSeconds() {
    return UtcToLocalSeconds(GetUtcNowSeconds());
}

int32_t UtcToLocalSeconds(int32_t utc) {
    long offset = 0;
    int32_t local = -1;
    if (!StandardOffset(utc, offset) || !ToSeconds32(static_cast<time_t>(utc) + offset, local)) {
        return -1;
    }
    return local;
}

int32_t LocalToUtcSeconds(int32_t local) {
    long offset = 0;
    int32_t utc = -1;
    if (!StandardOffset(local, offset) || !ToSeconds32(static_cast<time_t>(local) - offset, utc)) {
        return -1;
    }
    return utc;
}

bool SecondsToDateTime(int32_t seconds, DateTimeFields& fields) {
    const time_t value = seconds;
    struct tm parts {};
    if (seconds < 0 || gmtime_r(&value, &parts) == nullptr) {
        return false;
    }
    CopyFields(parts, fields);
    return true;
}

bool SecondsToLocalDateTime(int32_t utc, DateTimeFields& fields) {
    const time_t value = utc;
    struct tm parts {};
    if (utc < 0 || localtime_r(&value, &parts) == nullptr) {
        return false;
    }
    CopyFields(parts, fields);
    return true;
}

int32_t DateTimeToSeconds(const DateTimeFields& fields) {
    struct tm parts = ToTm(fields);
    time_t result = mktime(&parts);
    if (result < 0) {
        return -1;
    }
    // A daylight flag that does not match the date is corrected by mktime; read the fields again
    // with the corrected flag, as wall-clock time of that season.
    if (parts.tm_isdst != fields.daylight) {
        struct tm again = ToTm(fields);
        again.tm_isdst = parts.tm_isdst;
        result = mktime(&again);
    }
    int32_t seconds = -1;
    return ToSeconds32(result, seconds) ? seconds : -1;
}

int32_t DateTimeToLocalSeconds(const DateTimeFields& fields) {
    // Local seconds are split as UTC, so the inverse is the UTC join; going through the wall clock
    // would lose the daylight-saving hour in summer.
    struct tm parts = ToTm(fields);
    parts.tm_isdst = 0;
    int32_t seconds = -1;
    return ToSeconds32(timegm(&parts), seconds) ? seconds : -1;
}
