/*
 * Sorts media packets by their type byte and turns a stored packet into a frame record. Two
 * private lookups, one for video and one for audio, decide what a type byte means; the packet type
 * tests, the event bits and the decoder build on them. The decoder fills the frame with pointers
 * into the caller's packet, so the packet must outlive the frame, and it carries the picture size
 * of a key frame over to the frames behind it.
 */
#include "storage/mediapacket.h"

#include <cstring>

#include "mediakit/FrameSizeProbe.h"
#include "platform/byteorder.h"

namespace Storvex {

namespace {

// The flag does not tell whether an extension header is present: 0x30-0x3F gives 0 here, yet
// Decode expects that header for every video type but 0x11.
struct VideoClass {
    int32_t frameType;
    uint8_t extended;
};

// Frame type and extension flag of a video type byte; false for any other byte.
bool VideoClassOf(uint8_t type, VideoClass& out) {
    switch (type >> 4) {
        case 0x1:
            if (type != 0x11) {
                return false;
            }
            out = {1, 0};
            return true;
        case 0x3:
            out = {1, 0};
            return true;
        case 0x5:
            out = {1, 1};
            return true;
        case 0x6:
            out = {2, 1};
            return true;
        case 0x7:
            out = {4, 1};
            return true;
        case 0xA:
            out = {7, 1};
            return true;
        case 0xE:
        case 0xF:
            out = {9, 1};
            return true;
        default:
            return false;
    }
}

// Frame type code of an audio type byte; -1 for any other byte.
int32_t AudioTypeOf(uint8_t type) {
    // Rows are the high nibbles 2, 4 and 8, columns the low nibbles 1 to 4: 0x43 is row 1, column
    // 2 and gives 13. IsAudioFrameType accepts these same twelve codes, so both lists change
    // together.
    static const int32_t kCodes[3][4] = {{0, 5, 10, 15}, {3, 6, 13, 16}, {8, 28, 18, 38}};
    int row = type >> 4 == 0x2 ? 0 : type >> 4 == 0x4 ? 1 : type >> 4 == 0x8 ? 2 : -1;
    int col = (type & 0x0F) - 1;
    if (row < 0 || col < 0 || col > 3) {
        return -1;
    }
    return kCodes[row][col];
}

}  // namespace

bool IsVideoPacketType(uint8_t type) {
    VideoClass unused;
    return VideoClassOf(type, unused);
}

bool IsAudioPacketType(uint8_t type) {
    return AudioTypeOf(type) >= 0;
}

uint8_t PacketEventBits(uint8_t type) {
    if (type == 0x11 || !IsVideoPacketType(type)) {
        return 0;
    }
    // Doubling keeps the nibble in bits 1-4, at most 0x1E and so clear of 0x40: 0x53 gives 0x06,
    // 0xF1 gives 0x42.
    return static_cast<uint8_t>((type & 0x0F) * 2 + (type >= 0xF0 ? 0x40 : 0));
}

uint8_t PacketFileMask(uint8_t type) {
    uint8_t bits = PacketEventBits(type);
    // The shift undoes the doubling and the mask drops the shifted 0x40: 0x42 gives 0x01, and 0x10
    // is added to make 0x11.
    return static_cast<uint8_t>(((bits >> 1) & 0x0F) | ((bits & 0x40) != 0 ? 0x10 : 0));
}

bool IsKeyFramePacket(const uint8_t* packet, uint32_t length) {
    return length >= 2 && IsVideoPacketType(packet[0]) && packet[1] == 0;
}

bool IsVideoFrameType(uint32_t code) {
    return code == 1 || code == 2 || code == 4 || code == 7 || code == 9;
}

bool IsAudioFrameType(uint32_t code) {
    switch (code) {
        case 0:
        case 3:
        case 5:
        case 6:
        case 8:
        case 10:
        case 13:
        case 15:
        case 16:
        case 18:
        case 28:
        case 38:
            return true;
        default:
            return false;
    }
}

void CGetBuffer::Read(void* dest, uint32_t count) {
    // The subtraction cannot wrap because pos_ never passes size_, whereas pos_ + count could
    // overflow. A refused read changes neither the target nor the position.
    if (count > size_ - pos_) {
        throw CParserException();
    }
    std::memcpy(dest, data_ + pos_, count);
    pos_ += count;
}

void CDecodeMediaData::ProbeSize(uint8_t type, const uint8_t* data, uint32_t length, int& width,
                                 int& height) const {
    int len = static_cast<int>(length);
    switch (type >> 4) {
        case 0x1:
        case 0x3:
        case 0x5:
            GetMpeg4FrameSize(data, len, width, height);
            break;
        case 0x6:
            GetH264FrameSize(data, len, width, height);
            break;
        case 0x7:
            GetMjpegFrameSize(data, len, width, height);
            break;
        case 0xA:
            GetQbtlFrameSize(data, len, width, height);
            break;
        default: {
            // 0xE0-0xFF: a sub-header of 14 or 34 bytes names the length of the H.264 data behind it.
            if (length < 14) {
                return;
            }
            uint32_t inner = zplat::LoadBE32(data + 6);
            uint32_t sub = data[10] == 0 ? 14 : data[10] == 1 ? 34 : 0;
            // Testing sub first keeps the subtraction from wrapping. With 1034 bytes and a 34-byte
            // sub-header, inner may be at most 1000; otherwise width and height stay as the caller
            // set them.
            if (sub == 0 || sub > length || inner == 0 || inner > length - sub) {
                return;
            }
            GetH264FrameSize(data + sub, static_cast<int>(inner), width, height);
            break;
        }
    }
}

int CDecodeMediaData::Decode(const uint8_t* packet, uint32_t length, DecodedFrame& frame) {
    if (length < 1) {
        throw CParserException();
    }
    uint8_t type = packet[0];
    VideoClass video{};
    bool isVideo = VideoClassOf(type, video);
    int32_t audio = AudioTypeOf(type);
    if (!isVideo && audio < 0) {
        return 0;
    }
    CGetBuffer cursor(packet + 1, length - 1);
    uint8_t head[7];
    // A packet below 8 bytes throws here, which keeps length - 8 from wrapping. Packet bytes 2-3
    // hold the sequence high byte first, bytes 4-7 the time stamp low byte first.
    cursor.Read(head, sizeof head);
    uint16_t sequence = zplat::LoadBE16(head + 1);
    uint32_t stamp = zplat::LoadLE32(head + 3);
    const uint8_t* payload = packet + 8;
    uint32_t payloadLength = length - 8;

    if (!isVideo) {
        frame.payload = payload;
        frame.payloadLength = payloadLength;
        frame.sequence = sequence;
        frame.packet = packet;
        frame.packetLength = length;
        frame.timestamp = stamp;
        frame.frameType = audio;
        return 0;
    }

    // The extension header's length byte must lie in the packet and not reach beyond it.
    uint32_t skip = 0;
    if (type != 0x11) {
        if (payloadLength < 1 || payload[0] > payloadLength) {
            return -1;
        }
        skip = payload[0];
    }
    frame.payload = payload;
    frame.payloadLength = payloadLength;
    frame.sequence = sequence;
    frame.packet = packet;
    frame.packetLength = length;
    frame.timestamp = stamp;
    frame.frameType = video.frameType;
    frame.frameFlag = head[0];
    frame.eventBits = PacketEventBits(type);
    frame.extended = video.extended;
    if (head[0] == 0) {
        int width = 0;
        int height = 0;
        ProbeSize(type, payload + skip, payloadLength - skip, width, height);
        // A failed probe keeps the size found earlier, 0 by 0 if there was none. This memory is
        // why each stream needs its own decoder.
        if (width > 0 && height > 0) {
            lastWidth_ = width;
            lastHeight_ = height;
        }
        lastSequence_ = sequence;
    }
    frame.width = lastWidth_;
    frame.height = lastHeight_;
    return 0;
}

}  // namespace Storvex
