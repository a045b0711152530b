#pragma once
// Seconds and microseconds, normalised after every operation. The thread clock counts seconds since
// 1601 in millisecond steps and follows the platform's monotonic tick after its first reading.
#include <cstdint>

class CTimeValue {
public:
    CTimeValue() = default;
    CTimeValue(int32_t sec, int32_t usec) : m_lSec(sec), m_lUsec(usec) { Normalize(); }
    explicit CTimeValue(double seconds);

    int32_t GetSec() const { return m_lSec; }
    int32_t GetUsec() const { return m_lUsec; }

    static CTimeValue FromMilliseconds(uint32_t ms) {
        return CTimeValue(int32_t(ms / 1000), int32_t(ms % 1000) * 1000);
    }
    static void GetTimeOfDay(CTimeValue& out);

    CTimeValue& operator+=(const CTimeValue& o);
    CTimeValue& operator-=(const CTimeValue& o);
    friend CTimeValue operator+(CTimeValue a, const CTimeValue& b) { return a += b; }
    friend CTimeValue operator-(CTimeValue a, const CTimeValue& b) { return a -= b; }
    friend bool operator==(const CTimeValue& a, const CTimeValue& b) {
        return a.m_lSec == b.m_lSec && a.m_lUsec == b.m_lUsec;
    }
    friend bool operator<(const CTimeValue& a, const CTimeValue& b) {
        return a.m_lSec != b.m_lSec ? a.m_lSec < b.m_lSec : a.m_lUsec < b.m_lUsec;
    }
    friend bool operator>(const CTimeValue& a, const CTimeValue& b) { return b < a; }
    friend bool operator<=(const CTimeValue& a, const CTimeValue& b) { return !(b < a); }
    friend bool operator>=(const CTimeValue& a, const CTimeValue& b) { return !(a < b); }

    static const CTimeValue s_tvZero;
    static const CTimeValue s_tvMax;

private:
    void Normalize();

    int32_t m_lSec = 0;
    int32_t m_lUsec = 0;
};

// The anchor of a thread's clock (kept in its thread block while networking runs).
struct NetworkClockState {
    uint32_t baseSec = 0;
    uint32_t baseMsec = 0;
    uint32_t lastTick = 0;
    uint32_t baseTick = 0;
};
