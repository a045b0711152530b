#pragma once
// The four message headers of the protocol: media-server commands (0xB0), the short media command
// (0xC0), the directory server ('Z') and the device commands carried in request 121 (0x90).
#include <cstdint>

#include "serverconn/MsgBuffer.h"

namespace ServerConn {

constexpr uint8_t kMSCommandGroup = 0xB0;
constexpr uint8_t kMSShortGroup = 0xC0;
constexpr uint8_t kDServerGroup = 'Z';
constexpr uint8_t kMSIntraGroup = 0x90;
constexpr int32_t kMSCommandHeaderSize = 16;
constexpr int32_t kMSShortHeaderSize = 8;
constexpr int32_t kDServerHeaderSize = 8;
constexpr int32_t kMSIntraHeaderSize = 16;

struct MSCommandHeader {
    uint8_t group = kMSCommandGroup;
    uint8_t command = 0;
    uint16_t total = 1;
    uint16_t part = 1;
    uint16_t status = 0;
    uint16_t version = 5;
    uint16_t reserved16 = 0;
    uint32_t reserved32 = 0;
};

struct MSShortHeader {
    uint8_t group = kMSShortGroup;
    uint8_t command = 0;
    uint16_t value = 0;
    uint32_t reserved = 0;
};

struct DServerHeader {
    uint8_t group = kDServerGroup;
    uint8_t command = 0;
    uint8_t nibble2 = 0;  // bits 4..7 of byte 2
    uint8_t zero2 = 0;    // bit 3 of byte 2, always 0
    uint8_t flag = 0;     // bit 2 of byte 2
    uint8_t twoBits = 1;  // bits 0..1 of byte 2
    uint8_t nibble3 = 6;  // bits 4..7 of byte 3
    uint8_t zero3 = 0;    // bits 0..3 of byte 3
    uint16_t bodyLength = 0;
    uint16_t trailing = 0;
};

struct MSIntraHeader {
    uint8_t group = kMSIntraGroup;
    uint8_t command = 0;
    uint8_t byte2 = 0;
    uint8_t byte3 = 0;
    uint32_t length = 0;       // whole message, header included
    uint32_t replyCamera = 0;  // as converted once from network order
    uint32_t camera = 0;       // the id with its bytes reversed, so it leaves little-endian
};

void BuildMSCommandHeader(MSCommandHeader& header, uint8_t command, uint16_t status = 0, uint16_t total = 1,
                          uint16_t part = 1);
CPutBuffer& WriteMSCommandHeader(CPutBuffer& buffer, const MSCommandHeader& header);
bool ReadMSCommandHeader(const uint8_t* data, int32_t length, MSCommandHeader& header);

void BuildMSShortHeader(MSShortHeader& header, uint16_t value);
CPutBuffer& WriteMSShortHeader(CPutBuffer& buffer, const MSShortHeader& header);

void BuildDServerHeader(DServerHeader& header, uint8_t command, uint16_t bodyLength, uint8_t twoBits = 1,
                        int flag = 0, uint16_t trailing = 0);
CPutBuffer& WriteDServerHeader(CPutBuffer& buffer, const DServerHeader& header);
bool ReadDServerHeader(const uint8_t* data, int32_t length, DServerHeader& header);

void BuildMSIntraHeader(MSIntraHeader& header, uint8_t command, uint32_t cameraId);
CPutBuffer& WriteMSIntraHeader(CPutBuffer& buffer, const MSIntraHeader& header);
// Fills the length field of a complete intra message with the buffer's position.
void PatchMSIntraLength(CPutBuffer& buffer);
bool ReadMSIntraHeader(const uint8_t* data, int32_t length, MSIntraHeader& header);

}  // namespace ServerConn
