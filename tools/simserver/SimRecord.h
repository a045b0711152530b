#pragma once
// The synthetic recording every simulated camera holds: from midnight of the day before the server
// started up to the moment it started, without gaps. Days are YYYYMMDD numbers, times are local
// seconds since 1970 (a UTC breakdown of them gives the local calendar), as a server stamps its
// media and answers its record searches.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace SimServer {

struct SimRecording {
    uint32_t begin = 0;
    uint32_t end = 0;
};

// The local seconds of a moment given in UTC seconds: shifted by the zone's offset at that moment.
uint32_t LocalSeconds(int64_t utc);
SimRecording MakeRecording(uint32_t now);
uint32_t DayNumber(uint32_t seconds);
std::vector<uint32_t> RecordDays(const SimRecording& recording);
// One byte per hour (minute): 1 where the recording covers any of it.
std::array<uint8_t, 24> RecordHours(const SimRecording& recording, uint32_t day);
std::array<uint8_t, 60> RecordMinutes(const SimRecording& recording, uint32_t day, uint32_t hour);

// A block of one frame: the 8-byte frame header in front of a whole media packet.
std::vector<uint8_t> FrameBlock(const std::vector<uint8_t>& packet);
// Cuts a block into fragments of at most `slice` payload bytes, numbered on from `sequence`.
std::vector<std::vector<uint8_t>> FragmentBlock(const std::vector<uint8_t>& block, uint32_t& sequence,
                                                uint32_t blockWord, size_t slice);

}  // namespace SimServer
