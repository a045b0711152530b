/*
 * Answers which days, hours and minutes a recording covers, and packs media packets into numbered
 * fragments. The record searches all work on local seconds that are broken down as if they were
 * UTC, so every day is exactly 86400 long and midnights are its multiples. For the media,
 * FrameBlock puts a length header before a packet and FragmentBlock cuts such a block up. Nothing
 * is stored here: the caller holds the recording and the running sequence number.
 */
#include "tools/simserver/SimRecord.h"

#include <algorithm>
#include <ctime>

namespace SimServer {
namespace {

constexpr uint32_t kDay = 86400;

// Seconds of midnight of a YYYYMMDD day, or 0 for a day that is no date.
uint32_t DayStart(uint32_t day) {
    // tm counts years from 1900 and months from 0, so 20240305 becomes 124, 2, 5.
    std::tm t{};
    t.tm_year = static_cast<int>(day / 10000) - 1900;
    t.tm_mon = static_cast<int>(day / 100 % 100) - 1;
    t.tm_mday = static_cast<int>(day % 100);
    if (t.tm_year < 70 || t.tm_mon < 0 || t.tm_mon > 11 || t.tm_mday < 1 || t.tm_mday > 31) {
        return 0;
    }
    // timegm, not mktime: the day is already local, and mktime would apply the zone offset a
    // second time.
    const time_t seconds = timegm(&t);
    return seconds > 0 ? static_cast<uint32_t>(seconds) : 0;
}

// Both spans are half-open, so one that only touches the recording's begin or end does not count.
// A start of 0 is DayStart's mark for a bad day.
bool Covers(const SimRecording& r, uint32_t from, uint32_t length) {
    return from != 0 && from < r.end && from + length > r.begin;
}

}  // namespace

uint32_t LocalSeconds(int64_t utc) {
    const time_t t = static_cast<time_t>(utc);
    std::tm parts{};
    localtime_r(&t, &parts);
    return static_cast<uint32_t>(utc + parts.tm_gmtoff);
}

SimRecording MakeRecording(uint32_t now) {
    // With now = 200000 the remainder is 27200, so the recording runs from 86400 to 200000.
    return {now - now % kDay - kDay, now};
}

uint32_t DayNumber(uint32_t seconds) {
    const time_t t = seconds;
    std::tm parts{};
    gmtime_r(&t, &parts);
    return static_cast<uint32_t>((parts.tm_year + 1900) * 10000 + (parts.tm_mon + 1) * 100 + parts.tm_mday);
}

std::vector<uint32_t> RecordDays(const SimRecording& recording) {
    std::vector<uint32_t> days;
    // The begin is a midnight, so each step lands on the next one; a recording that ends exactly
    // at midnight does not list the day starting there.
    for (uint32_t t = recording.begin; t < recording.end; t += kDay) {
        days.push_back(DayNumber(t));
    }
    return days;
}

std::array<uint8_t, 24> RecordHours(const SimRecording& recording, uint32_t day) {
    std::array<uint8_t, 24> hours{};
    const uint32_t start = DayStart(day);
    for (uint32_t h = 0; h < 24; ++h) {
        hours[h] = Covers(recording, start + h * 3600, 3600) ? 1 : 0;
    }
    return hours;
}

std::array<uint8_t, 60> RecordMinutes(const SimRecording& recording, uint32_t day, uint32_t hour) {
    std::array<uint8_t, 60> minutes{};
    const uint32_t start = DayStart(day);
    // An hour above 23 skips the loop and leaves all minutes 0, instead of running on into the
    // next day.
    for (uint32_t m = 0; m < 60 && hour < 24; ++m) {
        minutes[m] = Covers(recording, start + hour * 3600 + m * 60, 60) ? 1 : 0;
    }
    return minutes;
}

std::vector<uint8_t> FrameBlock(const std::vector<uint8_t>& packet) {
    const uint32_t length = static_cast<uint32_t>(packet.size() + 8);
    std::vector<uint8_t> block(length, 0);
    // The length counts the header itself and its top byte comes third: a packet of 70000 gives
    // 70008 = 0x011178, stored as 11 78 01.
    block[0] = static_cast<uint8_t>(length >> 8);
    block[1] = static_cast<uint8_t>(length);
    block[2] = static_cast<uint8_t>(length >> 16);
    std::copy(packet.begin(), packet.end(), block.begin() + 8);
    return block;
}

std::vector<std::vector<uint8_t>> FragmentBlock(const std::vector<uint8_t>& block, uint32_t& sequence,
                                                uint32_t blockWord, size_t slice) {
    std::vector<std::vector<uint8_t>> fragments;
    const size_t total = (block.size() + slice - 1) / slice;
    // Total and part have 12 bits each in the header, hence 4095. An empty or too long block
    // yields no fragments and leaves the sequence unchanged. The slice divides, so it must not be
    // 0.
    if (total == 0 || total > 4095) {
        return fragments;
    }
    for (size_t part = 1; part <= total; ++part) {
        const size_t offset = (part - 1) * slice;
        const size_t length = std::min(slice, block.size() - offset);
        // Low bytes of total and part come first, their high four bits share a later byte: part
        // 260 of 300 gives 2C, 04 and 11.
        std::vector<uint8_t> f = {static_cast<uint8_t>(sequence >> 24),
                                  static_cast<uint8_t>(sequence >> 16),
                                  static_cast<uint8_t>(sequence >> 8),
                                  static_cast<uint8_t>(sequence),
                                  static_cast<uint8_t>(blockWord >> 24),
                                  static_cast<uint8_t>(blockWord >> 16),
                                  static_cast<uint8_t>(blockWord >> 8),
                                  static_cast<uint8_t>(blockWord),
                                  static_cast<uint8_t>(total),
                                  static_cast<uint8_t>(part),
                                  static_cast<uint8_t>(length >> 8),
                                  static_cast<uint8_t>(length),
                                  0xF0,
                                  static_cast<uint8_t>((total >> 8) << 4 | (part >> 8)),
                                  0,
                                  0};
        f.insert(f.end(), block.begin() + static_cast<long>(offset),
                 block.begin() + static_cast<long>(offset + length));
        fragments.push_back(std::move(f));
        ++sequence;
    }
    return fragments;
}

}  // namespace SimServer
