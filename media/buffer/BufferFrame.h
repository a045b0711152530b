#pragma once
// The frame record that goes in and out of the frame buffers.
#include <cstdint>

#include "base/MediaFrame.h"

namespace BufferMan {

struct BufferFrame {
    uint32_t mediaHandle = 0;          // the stream the frame belongs to
    const uint8_t* payload = nullptr;  // the codec payload: the packet's last payloadLength bytes
    uint32_t payloadLength = 0;
    uint32_t reserved = 0;  // carried through
    uint16_t sequence = 0;
    uint8_t piece = 0;  // 0 for the first or only piece of a frame
    TimeValue time;     // `extra` holds the microseconds
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frameType = 0;
    uint8_t motion = 0;
    uint8_t codecFlag = 0;
    const uint8_t* packet = nullptr;  // header and payload as delivered
    uint32_t packetLength = 0;
};

// The frame types the buffers take: video 2, 3, 5, 7, 8 and live or played-back audio.
bool IsVideoFrameType(uint32_t type);
bool IsAudioFrameType(uint32_t type);

}  // namespace BufferMan
