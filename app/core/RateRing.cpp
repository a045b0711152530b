/*
 * Keeps byte totals and turns counts into rates. Callers feed CRateRing through Add and close each
 * slot with Tick, which sums the ring and hands the totals to RateOf; the durations come from the
 * caller, as nothing here reads a clock.
 */
#include "app/core/RateRing.h"

void AddDataSize(DataSizeInfo& size, uint32_t bytes) {
    // Summed in 64 bits so that the carry is not lost: 0x3FFFFFFF bytes plus 1 gives one gigabyte
    // and 0 bytes.
    const uint64_t sum = static_cast<uint64_t>(size.bytes) + bytes;
    size.gigabytes += static_cast<uint32_t>(sum >> 30);
    size.bytes = static_cast<uint32_t>(sum & (kGigabyte - 1));
}

namespace {
// A rate beyond 32 bits (gigabytes within a few seconds) reads as the largest one rather than as a
// wrapped value.
uint32_t Saturated(double rate) {
    return rate >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(rate);
}
}  // namespace

uint32_t RateOf(double count, uint32_t milliseconds) {
    if (milliseconds == 0)
        return 0;
    // The factor is 1000 ms times 100 hundredths: 50 frames over 2000 ms give 2500, which is 25.00
    // per second.
    return Saturated(count / milliseconds * 100000.0);
}

uint32_t RateOf(const DataSizeInfo& size, uint32_t milliseconds) {
    if (milliseconds == 0)
        return 0;
    const double bytes = static_cast<uint32_t>(static_cast<double>(size.bytes) / milliseconds * 100000.0);
    const double gigabytes =
        size.gigabytes == 0 ? 0.0 : static_cast<double>(kGigabyte) / milliseconds * size.gigabytes * 100000.0;
    return Saturated(bytes + static_cast<double>(static_cast<uint64_t>(gigabytes)));
}

void CRateRing::Add(uint32_t frames, uint32_t bytes) {
    m_frames[m_slot] += frames;
    m_bytes[m_slot] += bytes;
}

bool CRateRing::Tick(uint32_t slotMs, Rates& rates) {
    m_ms[m_slot] = slotMs;
    m_slot = (m_slot + 1) % kSlots;
    // The oldest slot is emptied before the sum. Its duration has to go with its counts, or the
    // rates would come out too low.
    m_frames[m_slot] = 0;
    m_bytes[m_slot] = 0;
    m_ms[m_slot] = 0;
    double frames = 0, bytes = 0;
    uint32_t ms = 0;
    for (size_t i = 0; i < kSlots; ++i) {
        frames += m_frames[i];
        bytes += m_bytes[i];
        ms += m_ms[i];
    }
    if (ms == 0)
        return false;
    rates.frames = RateOf(frames, ms);
    rates.bytes = RateOf(bytes, ms);
    return true;
}
