#pragma once
// Byte totals that carry whole gigabytes, and the six-slot ring that turns per-second counts into
// rates: the slot being filled plus five completed ones, rates in hundredths per second. Callers
// keep their own tick and decide how a wrapped tick difference is taken.
#include <array>
#include <cstddef>
#include <cstdint>

#include "app/core/DataSizeInfo.h"

constexpr uint32_t kGigabyte = 0x40000000u;

// Adds the bytes; a sum that reaches 2^30 carries its whole gigabytes over.
void AddDataSize(DataSizeInfo& size, uint32_t bytes);
// Hundredths of units per second of a count over milliseconds; 0 over 0 ms.
uint32_t RateOf(double count, uint32_t milliseconds);
// The same for a byte total with its gigabytes.
uint32_t RateOf(const DataSizeInfo& size, uint32_t milliseconds);

class CRateRing {
public:
    struct Rates {
        uint32_t frames = 0;
        uint32_t bytes = 0;
    };

    // Counts into the slot being filled.
    void Add(uint32_t frames, uint32_t bytes);
    // Closes the slot being filled after its milliseconds, opens the next one empty and answers the
    // rates over the five others; false (rates untouched) while none of them has a duration.
    bool Tick(uint32_t slotMs, Rates& rates);

private:
    static constexpr size_t kSlots = 6;
    size_t m_slot = 0;
    std::array<uint32_t, kSlots> m_frames{};
    std::array<uint32_t, kSlots> m_bytes{};
    std::array<uint32_t, kSlots> m_ms{};
};
