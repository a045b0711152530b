/*
 * Keeps time values in one normal form and derives a thread's clock from a single system time
 * reading plus the millisecond tick. Later changes to the system time therefore do not move that
 * clock. Arithmetic works on the two parts separately and leaves the carry to Normalize; the
 * seconds must stay within 32 bits.
 */
#include "network/TimeValue.h"

#include "network/NetworkRegistry.h"
#include "platform/clock.h"

namespace {
constexpr int32_t kUsecPerSec = 1000000;
}

const CTimeValue CTimeValue::s_tvZero(0, 0);
const CTimeValue CTimeValue::s_tvMax(2147483647, 999999);

CTimeValue::CTimeValue(double seconds)
    : m_lSec(int32_t(seconds)), m_lUsec(int32_t((seconds - int32_t(seconds)) * kUsecPerSec)) {
    Normalize();
}

// Between -1 and 0 seconds the sign stays in the microseconds, as in (0, -500000); otherwise they
// end within 0 to 999999. So -1.25 starts as (-1, -250000) and becomes (-2, 750000).
void CTimeValue::Normalize() {
    if (m_lUsec >= kUsecPerSec) {
        do {
            m_lUsec -= kUsecPerSec;
            ++m_lSec;
        } while (m_lUsec >= kUsecPerSec);
    } else {
        while (m_lUsec <= -kUsecPerSec) {
            m_lUsec += kUsecPerSec;
            --m_lSec;
        }
    }
    if (m_lSec != 0 && m_lUsec < 0) {
        --m_lSec;
        m_lUsec += kUsecPerSec;
    }
}

CTimeValue& CTimeValue::operator+=(const CTimeValue& o) {
    m_lSec += o.m_lSec;
    m_lUsec += o.m_lUsec;
    Normalize();
    return *this;
}

CTimeValue& CTimeValue::operator-=(const CTimeValue& o) {
    m_lSec -= o.m_lSec;
    m_lUsec -= o.m_lUsec;
    Normalize();
    return *this;
}

void CTimeValue::GetTimeOfDay(CTimeValue& out) {
    NetworkClockState& c = NetworkRegistry::ThreadClock();
    if (c.baseSec == 0) {
        FILETIME ft;
        GetSystemTimeAsFileTime(&ft);
        const uint64_t t = (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
        const uint32_t sec = uint32_t(t / 10000000);
        const uint32_t usec = uint32_t((t % 10000000) / 10);
        c.baseSec = sec;
        c.baseMsec = usec / 1000;
        c.baseTick = c.lastTick = timeGetTime();
        out = CTimeValue(int32_t(sec), int32_t(usec));
        return;
    }
    const uint32_t tick = timeGetTime();
    if (tick < c.lastTick) {
        // The 32-bit millisecond counter wrapped: fold everything that elapsed up to now into the
        // anchor, including the stretch from the last reading over the wrap, so no time is lost.
        const uint64_t elapsed =
            uint64_t(c.baseMsec) + uint32_t(c.lastTick - c.baseTick) + uint32_t(tick - c.lastTick);
        c.baseSec += uint32_t(elapsed / 1000);
        c.baseMsec = uint32_t(elapsed % 1000);
        c.baseTick = tick;
    }
    c.lastTick = tick;
    // With baseTick 5000, baseMsec 250 and tick 6900 this is 2150, giving baseSec + 2 and 150000
    // microseconds.
    const uint32_t elapsed = tick + c.baseMsec - c.baseTick;
    out = CTimeValue(int32_t(elapsed / 1000 + c.baseSec), int32_t((elapsed % 1000) * 1000));
}
