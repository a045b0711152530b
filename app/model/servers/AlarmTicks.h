#pragma once
// Alarm stamps are 32-bit millisecond ticks that wrap; an alarm ends a minute after its stamp.
#include <cstdint>

inline constexpr uint32_t kAlarmLifeMs = 60000;

// Across a wrap the count is one less than the plain difference, as the stamps always were read.
inline uint32_t TickElapsed(uint32_t start, uint32_t now) {
    return now >= start ? now - start : (0xFFFFFFFFu - start) + now;
}

inline bool TickExpired(uint32_t start, uint32_t now) {
    return TickElapsed(start, now) >= kAlarmLifeMs;
}
