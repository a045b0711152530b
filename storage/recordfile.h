#pragma once
// The record file: a 1,200-byte little-endian header with the key-frame index, then packet
// records (kind, length, milliseconds within the minute, packet bytes).
#include <cstdint>

namespace Storvex {

constexpr uint16_t kRecordHeaderSize = 1200;
constexpr uint8_t kRecordVersion = 1;
constexpr uint32_t kMaxIndexEntries = 140;
constexpr uint32_t kPacketRecordHead = 12;
constexpr uint32_t kPacketRecordKind = 1;

struct IndexEntry {
    uint32_t milliseconds;  // within the minute
    uint32_t offset;        // of the key frame's packet record
};

struct RecordHeader {
    uint8_t closed = 0;
    uint8_t mask = 0;
    uint32_t count = 0;
    IndexEntry entries[kMaxIndexEntries] = {};
};

// The header's 1,200 bytes.
void EncodeRecordHeader(const RecordHeader& header, uint8_t (&out)[kRecordHeaderSize]);

}  // namespace Storvex
