#pragma once
// Media data on a camera's media connection: whole packets (live), fragments of blocks (playback),
// the frames inside a block, the fragment acknowledgement, and the frame analysis that gives each
// frame its codec and picture size.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "serverconn/MsgHeaders.h"

class INetConnection;

namespace ServerConn {

constexpr int32_t kMediaPacketHeaderSize = 20;
constexpr int32_t kMediaFragmentHeaderSize = 16;
constexpr int32_t kMediaFrameHeaderSize = 8;
constexpr uint8_t kMediaFragmentMarker = 0xF0;

// A whole packet or a frame of a block, read in place: the pointers point into the received bytes.
struct MediaPacket {
    uint32_t firstWord = 0;
    uint32_t seconds = 0;
    uint32_t microseconds = 0;
    uint8_t kind = 0;
    uint8_t partByte = 0;
    uint16_t word16 = 0;
    uint32_t cameraId = 0;
    uint8_t* payload = nullptr;
    int32_t payloadLength = 0;
    uint8_t* frameBlock = nullptr;  // the packet from its kind byte on
    int32_t frameBlockLength = 0;
};

struct MediaFragment {
    uint32_t sequence = 0;
    uint32_t blockWord = 0;
    uint8_t totalLow = 0;
    uint8_t partLow = 0;
    uint16_t payloadLength = 0;
    uint8_t marker = 0;
    uint8_t highNibbles = 0;
    uint16_t unused = 0;
    const uint8_t* payload = nullptr;
    uint16_t total = 0;  // 12 bits
    uint16_t part = 0;   // 12 bits
};

// Handed to IMSMediaSink::OnMediaData; the pointers are valid only during that call.
struct MediaFrameInfo {
    const uint8_t* payload = nullptr;
    uint32_t payloadLength = 0;
    uint32_t firstWord = 0;
    uint16_t word16 = 0;
    uint8_t partByte = 0;
    uint32_t seconds = 0;
    uint32_t microseconds = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t codec = 0;
    uint8_t videoVariant = 0;
    uint8_t extraHeader = 0;
    const uint8_t* frameBlock = nullptr;
    uint32_t frameBlockLength = 0;
};

bool ReadMediaPacketKind(const uint8_t* packet, int32_t length, uint8_t& kind);
bool ReadMediaPacket(uint8_t* packet, int32_t length, MediaPacket& out);
bool ReadMediaFragment(const uint8_t* fragment, int32_t length, MediaFragment& out,
                       std::string* error = nullptr);
// The frames of a reassembled block; a version below 4 (0xFFFF counts as 0) limits frames to 16 bits
// of length.
bool ReadMediaBlock(uint8_t* block, int32_t length, std::vector<MediaPacket>& frames, uint16_t version,
                    std::string* error = nullptr);
// Classifies the frame and measures video pictures. Writes the camera id (host order) into the frame
// block and converts the extra header's two words to host order, in place. Never reads outside the
// frame; false for an unknown kind or a frame whose own lengths do not add up.
bool AnalyseMediaFrame(MediaPacket& packet, MediaFrameInfo& info);

// Request 65: acknowledges fragments, sent unreliably.
int SendMediaFragmentAck(INetConnection* connection, uint32_t count, const uint32_t* sequences, int32_t mark);

// The fragments of one camera's playback stream: stored until their block is complete. Sequence
// numbers are counted in 64 bits so that the stream's last 32-bit number ends it instead of wrapping;
// the unbroken run from the next expected number and the checked part of the block that starts it
// are kept as fragments come, so no fragment is walked over twice.
class CMediaFragmentStore {
public:
    // What one camera may hold at once; the oldest go first beyond it.
    static constexpr size_t kMaxFragments = 4096;
    static constexpr size_t kMaxBytes = 16u * 1024 * 1024;
    // One past the last sequence number a fragment can carry.
    static constexpr uint64_t kSequenceEnd = uint64_t{1} << 32;

    // False for a repeat, which is neither stored nor delivered.
    bool Store(const MediaFragment& fragment);
    // The next complete block, its fragments discarded; false when none is complete. A block that
    // would need numbers past the last one can never complete: its fragments are dropped.
    bool TakeBlock(std::vector<uint8_t>& block);
    // The number up to which every fragment has arrived.
    int32_t Mark();
    void Reset();
    size_t StoredCount() const { return m_stored.size(); }
    uint64_t NextExpected() const { return m_next; }
    // Stored fragments visited so far while following runs and checking blocks.
    uint64_t Visits() const { return m_visits; }

private:
    struct Stored {
        uint32_t blockWord = 0;
        uint16_t total = 0;
        uint16_t part = 0;
        std::vector<uint8_t> slice;
    };
    using StoredMap = std::map<uint32_t, Stored>;

    void DiscardBelow(uint64_t sequence);
    void DiscardLowest();
    void ExtendRun(StoredMap::iterator from);
    void FollowNext();

    uint64_t m_next = 0;
    uint64_t m_runEnd = 0;       // one past the unbroken run of stored numbers from m_next
    uint64_t m_checkedFrom = 0;  // the block start whose fragments up to m_checkedEnd were checked
    uint64_t m_checkedEnd = 0;
    uint64_t m_visits = 0;
    int32_t m_mark = -1;
    size_t m_bytes = 0;
    StoredMap m_stored;
};

}  // namespace ServerConn
