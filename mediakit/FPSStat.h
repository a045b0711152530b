#pragma once
// Frame-rate statistics of one recording, and its duration limit. Times are in units of 1/10,000
// second.
#include <cstdint>

constexpr int64_t kRateUnitsPerSecond = 10000;

// A frame's time stamp in those units.
inline int64_t RateUnits(uint32_t seconds, uint32_t microseconds) {
    return int64_t(seconds) * kRateUnitsPerSecond + microseconds / (1000000 / kRateUnitsPerSecond);
}

// The frame rate of `intervals` frame intervals over `span`. Cameras send whole rates, and the times
// they stamp come late by a few milliseconds at random, which on a short span moves the mean rate in
// its second decimal: the whole rate nearest the mean is the stream's when it places the last frame
// within a tenth of a second of its own time. 0 when nothing was measured.
double StreamRate(int64_t intervals, int64_t span);

class CFPSStat {
public:
    // Counts one frame; false when the frame is out of sequence or crosses the duration limit.
    bool Input(uint16_t sequence, uint8_t index, uint32_t seconds, uint32_t microseconds);
    // True when the key-frame rate of the last 50 key frames differs from the 50 before, both
    // halves being regular.
    bool IsRateChanged();
    // The stream's rate over the intervals counted (StreamRate).
    double GetFPS() const;
    void SetMaxDuration(int seconds);
    bool IsDurationExceeded() const { return m_durationExceeded; }

private:
    static constexpr int kRingSize = 100;

    int64_t m_maxDuration = 1800 * kRateUnitsPerSecond;
    int64_t m_firstTime = 0;
    int64_t m_lastTime = 0;
    int64_t m_accumulated = 0;
    int64_t m_count = 0;
    int64_t m_intervals = 0;  // intervals between continuous frames summed in m_accumulated
    uint16_t m_lastSequence = 0;
    uint16_t m_lastIndex = 0;
    bool m_started = false;
    bool m_skipped = false;  // a frame was left out since the last one counted
    bool m_durationExceeded = false;
    int64_t m_keyTimes[kRingSize] = {};
    int m_keyCount = 0;
    uint16_t m_newestKeySequence = 0;
};
