/*
 * Converts between second counts, calendar records and the TimeValue fields. A local count is a
 * UTC count moved by the zone offset, so breaking it down with gmtime_r yields wall-clock fields.
 * Calendar input goes through CalendarToUTC and then UTCToLocalSeconds, with -1 passing through
 * both as the failure mark.
 */
#include "serverman/TimeConv.h"

namespace ServerMan {

bool SecondsToCalendar(int64_t seconds, CalendarRecord& calendar) {
    // glibc breaks negative values down without complaint; they are no time here.
    if (seconds < 0)
        return false;
    time_t t = static_cast<time_t>(seconds);
    std::tm out{};
    if (gmtime_r(&t, &out) == nullptr)
        return false;
    // std::tm counts years from 1900 and months from 0, so 124 and 2 become 2024 and 3.
    out.tm_year += 1900;
    out.tm_mon += 1;
    calendar = out;
    return true;
}

int64_t CalendarToUTC(const CalendarRecord& calendar) {
    std::tm in = calendar;
    in.tm_year -= 1900;
    in.tm_mon -= 1;
    // mktime rewrites its argument, so it gets a copy and the caller's fields stay usable for a
    // second try.
    std::tm first = in;
    time_t t = mktime(&first);
    if (t == static_cast<time_t>(-1))
        return -1;
    if (first.tm_isdst != in.tm_isdst && first.tm_isdst >= 0) {
        std::tm again = in;
        again.tm_isdst = first.tm_isdst;
        t = mktime(&again);
        if (t == static_cast<time_t>(-1))
            return -1;
    }
    return t < 0 ? -1 : static_cast<int64_t>(t);
}

int64_t UTCToLocalSeconds(int64_t utc) {
    if (utc < 0)
        return -1;
    time_t t = static_cast<time_t>(utc);
    std::tm broken{};
    if (gmtime_r(&t, &broken) == nullptr)
        return -1;
    // -1 lets mktime find out itself whether summer time applies.
    broken.tm_isdst = -1;
    time_t back = mktime(&broken);
    if (back == static_cast<time_t>(-1))
        return -1;
    // mktime read UTC fields as local ones, so back lies one offset off: at UTC+1, 7200 gives back
    // 3600 and local 10800.
    int64_t local = utc + (utc - static_cast<int64_t>(back));
    return local < 0 ? -1 : local;
}

int64_t CalendarToLocalSeconds(const CalendarRecord& calendar) {
    return UTCToLocalSeconds(CalendarToUTC(calendar));
}

bool TimeValueToSeconds(uint32_t& seconds, const TimeValue& value) {
    int64_t result = value.seconds;
    // Zero seconds means the date fields count: 20240315 splits into 2024, 3 and 15.
    if (result == 0) {
        CalendarRecord calendar{};
        calendar.tm_year = static_cast<int>(value.date / 10000);
        calendar.tm_mon = static_cast<int>(value.date / 100 % 100);
        calendar.tm_mday = static_cast<int>(value.date % 100);
        calendar.tm_hour = value.hour;
        calendar.tm_min = value.minute;
        calendar.tm_sec = value.second;
        calendar.tm_isdst = 0;
        result = CalendarToLocalSeconds(calendar);
    }
    if (result <= 0 || result > 0xFFFFFFFFll)
        return false;
    seconds = static_cast<uint32_t>(result);
    return true;
}

bool SecondsToTimeValue(TimeValue& value, uint32_t seconds) {
    CalendarRecord calendar{};
    if (!SecondsToCalendar(seconds, calendar))
        return false;
    value.date = static_cast<uint32_t>(calendar.tm_year * 10000 + calendar.tm_mon * 100 + calendar.tm_mday);
    value.hour = static_cast<uint8_t>(calendar.tm_hour);
    value.minute = static_cast<uint8_t>(calendar.tm_min);
    value.second = static_cast<uint8_t>(calendar.tm_sec);
    value.seconds = seconds;
    value.extra = 0;
    return true;
}

}  // namespace ServerMan
