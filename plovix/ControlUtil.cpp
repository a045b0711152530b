#include "plovix/ControlUtil.h"

#include "serverman/TimeConv.h"

namespace plovix {

bool GetDelimitedField(const std::wstring& text, size_t index, const std::wstring& delimiter,
                       std::wstring& field) {
    if (delimiter.empty()) {
        return false;
    }
    size_t start = 0;
    for (size_t skipped = 0; skipped < index; ++skipped) {
        const size_t found = text.find(delimiter, start);
        if (found == std::wstring::npos) {
            return false;
        }
        start = found + delimiter.size();
    }
    const size_t end = text.find(delimiter, start);
    field = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    return true;
}

bool MakeTimeValue(TimeValue& value, int32_t day, int hour, int minute, int second) {
    ServerMan::CalendarRecord calendar{};
    calendar.tm_year = day / 10000;
    calendar.tm_mon = day / 100 % 100;
    calendar.tm_mday = day % 100;
    calendar.tm_hour = hour;
    calendar.tm_min = minute;
    calendar.tm_sec = second;
    const int64_t seconds = ServerMan::CalendarToUTC(calendar);
    if (seconds <= 0) {
        return false;
    }
    return ServerMan::SecondsToTimeValue(value, static_cast<uint32_t>(seconds));
}

}  // namespace plovix
