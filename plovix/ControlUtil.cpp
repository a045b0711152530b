/*
 * Text and time helpers: cutting fields out of strings, building a caption from a braced list of
 * key and value pairs, naming snapshots, and turning a decimal date and clock time into a
 * TimeValue. The caption builder rests on the trimming extractor; the other helpers stand alone.
 */
#include "plovix/ControlUtil.h"

#include <cwctype>
#include <iomanip>
#include <sstream>

#include "serverman/TimeConv.h"

namespace plovix {

bool GetDelimitedField(const std::wstring& text, size_t index, const std::wstring& delimiter,
                       std::wstring& field) {
    // An empty delimiter would be found at every position without moving start, so it is refused.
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
    // A trailing delimiter leaves an empty last field that still counts: "a," has fields 0 and 1.
    // On false, field keeps its old value.
    field = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    return true;
}

// An empty marker stands for that end of the text, while a marker that is not found gives an empty
// result. The first match of each is used, end being sought after start, and the result is trimmed
// of white space.
std::wstring ExtractBetween(const std::wstring& text, const std::wstring& start, const std::wstring& end) {
    if (text.empty()) {
        return std::wstring();
    }
    size_t from = 0;
    if (!start.empty()) {
        from = text.find(start);
        if (from == std::wstring::npos) {
            return std::wstring();
        }
        from += start.size();
    }
    size_t to = text.size();
    if (!end.empty()) {
        to = text.find(end, from);
        if (to == std::wstring::npos) {
            return std::wstring();
        }
    }
    while (from < to && std::iswspace(text[from])) {
        ++from;
    }
    while (to > from && std::iswspace(text[to - 1])) {
        --to;
    }
    return text.substr(from, to - from);
}

std::wstring FeedCaption(const std::wstring& text) {
    const size_t open = text.find(L'{');
    const size_t close = text.rfind(L'}');
    if (open == std::wstring::npos || close == std::wstring::npos || close <= open) {
        return std::wstring();
    }
    const std::wstring body = text.substr(open + 1, close - open - 1);
    auto value = [&body](const wchar_t* key) {
        std::wstring pair = ExtractBetween(body, key, L",");
        if (pair.empty()) {
            // The last pair has no comma after it, so the rest of the body is taken.
            pair = ExtractBetween(body, key, L"");
        }
        const std::wstring raw = ExtractBetween(pair, L":", L"");
        // Quotes are optional: from :"45" raw is "45" with its quotes and quoted is 45, while a
        // bare 45 leaves quoted empty and raw is returned.
        const std::wstring quoted = ExtractBetween(ExtractBetween(raw, L"\"", L""), L"", L"\"");
        return quoted.empty() ? raw : quoted;
    };
    const std::wstring speed = value(L"\"Speed\"");
    const std::wstring direction = value(L"\"Direction\"");
    const std::wstring address = value(L"\"Address\"");
    std::wstring caption;
    auto line = [&caption](const std::wstring& label, const std::wstring& text, const wchar_t* unit) {
        if (text.empty()) {
            return;
        }
        if (!caption.empty()) {
            caption += L"\n";
        }
        caption += label + text + unit;
    };
    line(L"位置: ", address, L"");
    line(L"速度: ", speed, L" km/h");
    line(L"方向: ", direction, L"");
    return caption;
}

std::wstring SnapshotFileName(const std::wstring& camera, const std::wstring& tag, const SYSTEMTIME& time) {
    std::wstring name = tag.empty() ? camera : camera + L"_" + tag;
    static constexpr std::wstring_view kNotInNames = L"\\/:*?\"<>|";
    // Camera and tag are both cleaned, since the tag is already joined on.
    std::erase_if(name, [](wchar_t c) { return kNotInNames.find(c) != std::wstring_view::npos; });
    std::wostringstream stamp;
    // The width must be set again for each number, whereas the fill stays. Fixed widths give 17
    // digits, 20240305070809012 for 5 March 2024, 07:08:09.012, so stamps sort by time.
    stamp << std::setfill(L'0') << std::setw(4) << time.wYear << std::setw(2) << time.wMonth << std::setw(2)
          << time.wDay << std::setw(2) << time.wHour << std::setw(2) << time.wMinute << std::setw(2)
          << time.wSecond << std::setw(3) << time.wMilliseconds;
    return name + L"_" + stamp.str();
}

bool MakeTimeValue(TimeValue& value, int32_t day, int hour, int minute, int second) {
    ServerMan::CalendarRecord calendar{};
    // The day is a decimal yyyymmdd: 20240305 gives year 2024, month 3 and day 5. Year and month
    // go in as they are, without the offsets of the C library's tm.
    calendar.tm_year = day / 10000;
    calendar.tm_mon = day / 100 % 100;
    calendar.tm_mday = day % 100;
    calendar.tm_hour = hour;
    calendar.tm_min = minute;
    calendar.tm_sec = second;
    const int64_t seconds = ServerMan::CalendarToUTC(calendar);
    // Zero and negative results are turned away before the cast to unsigned, which would make a
    // negative one a large time.
    if (seconds <= 0) {
        return false;
    }
    return ServerMan::SecondsToTimeValue(value, static_cast<uint32_t>(seconds));
}

}  // namespace plovix
