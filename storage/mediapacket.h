#pragma once
// The 8-byte media packet header as the library reads it, its type-byte classes, and the decoder
// that turns a stored packet into a frame record.
#include <cstdint>

namespace Storvex {

// Video types: 0x11, 0x30-0x3F, 0x50-0x7F, 0xA0-0xAF, 0xE0-0xFF. Only these may open a minute file.
bool IsVideoPacketType(uint8_t type);
bool IsAudioPacketType(uint8_t type);
// Event bits of a type byte: bits 1-4 for the event kinds of the low nibble, 0x40 for the 0xF0
// class; 0 for 0x11 (it carries no event) and audio. They line up with a schedule flag byte.
uint8_t PacketEventBits(uint8_t type);
// The same events as a record file's mask: bits 0-3 the four kinds, bit 4 the 0xF0 class.
uint8_t PacketFileMask(uint8_t type);
// A video packet whose second byte is 0: a key frame, entered in a record file's index.
bool IsKeyFramePacket(const uint8_t* packet, uint32_t length);

// Frame type codes of recorder input; the decoder gives the same codes.
bool IsVideoFrameType(uint32_t code);
bool IsAudioFrameType(uint32_t code);

class CParserException {};

// Bounds-checked cursor over a packet.
class CGetBuffer {
public:
    CGetBuffer(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}
    virtual ~CGetBuffer() = default;
    void Read(void* dest, uint32_t count);
    uint32_t Position() const { return pos_; }

private:
    const uint8_t* data_;
    uint32_t size_;
    uint32_t pos_ = 0;
};

struct DecodedFrame {
    const uint8_t* payload = nullptr;
    uint32_t payloadLength = 0;
    uint16_t sequence = 0;
    const uint8_t* packet = nullptr;
    uint32_t packetLength = 0;
    uint32_t timestamp = 0;
    int32_t frameType = 0;
    uint8_t frameFlag = 0;
    uint8_t eventBits = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t extended = 0;
};

class CDecodeMediaData {
public:
    virtual ~CDecodeMediaData() = default;
    // 0 on success or for a byte that is no media packet; -1 when a video packet cannot be read
    // (its extension header missing or longer than the payload). Throws CParserException when the
    // packet is shorter than its 8-byte header.
    int Decode(const uint8_t* packet, uint32_t length, DecodedFrame& frame);

private:
    void ProbeSize(uint8_t type, const uint8_t* data, uint32_t length, int& width, int& height) const;

    uint16_t lastSequence_ = 0;
    int32_t lastWidth_ = 0;
    int32_t lastHeight_ = 0;
};

}  // namespace Storvex
