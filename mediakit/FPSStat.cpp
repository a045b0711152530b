#include "mediakit/FPSStat.h"

#include <cmath>
#include <cstdlib>

namespace {

// How far the whole rate may move the last frame from its own time.
constexpr double kWholeRateSlack = kRateUnitsPerSecond / 10;

}  // namespace

double StreamRate(int64_t intervals, int64_t span) {
    if (intervals <= 0 || span <= 0) {
        return 0.0;
    }
    const double mean = double(intervals) * kRateUnitsPerSecond / double(span);
    const double whole = std::round(mean);
    if (whole >= 1.0 &&
        std::fabs(double(intervals) * kRateUnitsPerSecond / whole - double(span)) <= kWholeRateSlack) {
        return whole;
    }
    return mean;
}

void CFPSStat::SetMaxDuration(int seconds) {
    m_maxDuration = int64_t(seconds) * kRateUnitsPerSecond;
}

bool CFPSStat::Input(uint16_t sequence, uint8_t index, uint32_t seconds, uint32_t microseconds) {
    const bool key = index == 0;
    bool continuous = false;
    if (!m_started) {
        if (!key) {
            return false;
        }
        m_started = true;
    } else if (key) {
        // A key frame follows on from the group before it whatever that group's length (cameras
        // send a key frame every second as well as every 15 frames), but not over frames left out
        // of that group: its interval would span theirs.
        continuous = !m_skipped && (sequence == m_lastSequence || sequence == uint16_t(m_lastSequence + 1));
    } else {
        continuous = sequence == m_lastSequence && index == m_lastIndex + 1;
        if (!continuous) {
            m_skipped = true;
            return false;
        }
    }

    const int64_t t = RateUnits(seconds, microseconds);
    if (m_count == 0) {
        m_firstTime = t;
    }
    const int64_t delta = std::llabs(t - m_lastTime);
    if (key && t >= m_firstTime + m_maxDuration) {
        m_durationExceeded = true;
        return false;
    }
    if (m_count > 0 && continuous) {
        // The rate is the intervals measured over their sum: counting frames whose interval was
        // not measured would overstate it.
        const int64_t average = m_intervals > 0 ? m_accumulated / m_intervals : delta;
        m_accumulated += (m_intervals >= 10 && delta > 64 * average) ? average : delta;
        ++m_intervals;
    }
    m_lastTime = t;
    m_lastSequence = sequence;
    m_lastIndex = index;
    m_skipped = false;
    ++m_count;

    if (key) {
        if (m_keyCount == kRingSize ||
            (m_newestKeySequence != 0 && sequence != uint16_t(m_newestKeySequence + 1))) {
            m_keyCount = 0;
        }
        m_keyTimes[m_keyCount] = t;
        ++m_keyCount;
        m_newestKeySequence = sequence;
    }
    return true;
}

double CFPSStat::GetFPS() const {
    return StreamRate(m_intervals, m_accumulated);
}

bool CFPSStat::IsRateChanged() {
    if (m_keyCount != kRingSize) {
        return false;
    }
    const int64_t first = m_keyTimes[49] - m_keyTimes[0];
    const int64_t second = m_keyTimes[99] - m_keyTimes[50];
    // Time that stood still or ran backwards says nothing about the rate.
    if (first <= 0 || second <= 0) {
        m_keyCount = 0;
        return false;
    }
    // 49 intervals x 15 frames per key frame.
    constexpr int64_t kScale = 49 * kRateUnitsPerSecond * 15;
    if (std::llabs(kScale / first - kScale / second) < 2) {
        return false;
    }
    for (int half = 0; half < 2; ++half) {
        const int base = half * 50;
        const int64_t span = half == 0 ? first : second;
        for (int i = base; i < base + 48; ++i) {
            const int64_t interval = m_keyTimes[i + 1] - m_keyTimes[i];
            if (interval < 0 || interval > span / 24) {
                m_keyCount = 0;
                return false;
            }
        }
    }
    return true;
}
