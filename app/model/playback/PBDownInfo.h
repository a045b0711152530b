#pragma once
// The application's recording request, shared by remote playback and downloads.
#include <cstdint>

#include "base/MediaFrame.h"

struct PBDownInfo {
    uint32_t playType = 1;   // 1 all recordings, 2 only the motion-alarm sequences
    uint32_t playSpeed = 1;  // a playback speed code
    uint8_t flag = 0;
    TimeValue begin;
    TimeValue end;
    TimeValue position;
};

// The earliest time (1970-01-01 00:00:01) and the open end (2038-01-01 00:00:00) of a range.
constexpr uint32_t kEarliestSeconds = 1;
constexpr uint32_t kOpenEndSeconds = 2145916800u;
TimeValue EarliestTimeValue();
TimeValue OpenEndTimeValue();
// Seconds first, then microseconds.
int CompareTimeValue(const TimeValue& left, const TimeValue& right);
