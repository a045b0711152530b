#pragma once
// The datagrams of the LAN camera search: a 16-byte header, the search reply that names a device,
// the detail query and the detail reply that carries its type and capability bits.
//
// Numbers travel big-endian. The device id is held as the big-endian reading of the four bytes the
// device sent in `Source`, so writing it back with the same order returns them byte for byte: the
// id stays an opaque token that is never converted.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/devices/ICameraLocalSearch.h"

namespace CameraSearchMan {

constexpr uint8_t kSearchMagic = 0x90;
constexpr uint8_t kCommandSearch = 0x01;
constexpr uint8_t kCommandSearchReply = 0x81;
constexpr uint8_t kCommandDetail = 0x08;

constexpr size_t kSearchHeaderSize = 16;
constexpr size_t kSearchReplyMinSize = 104;
constexpr size_t kDetailQuerySize = 28;      // meaningful bytes of the query body
constexpr size_t kDetailQueryBodySize = 32;  // the body as sent, zero-padded
constexpr size_t kDetailReplyMinSize = 28;   // inner header and the detail words

// A write cursor over a caller's buffer. A step that does not fit throws std::out_of_range and
// writes nothing.
class CPutBuffer {
public:
    CPutBuffer(uint8_t* data, size_t capacity) : m_data(data), m_capacity(capacity) {}
    void PutByte(uint8_t value);
    void PutUInt32(uint32_t value);  // big-endian
    void PutBlock(const void* data, size_t length);
    size_t Position() const { return m_position; }

private:
    void Reserve(size_t length) const;
    uint8_t* m_data;
    size_t m_capacity;
    size_t m_position = 0;
};

// A read cursor; reading past the end throws std::out_of_range and moves nothing.
class CGetBuffer {
public:
    CGetBuffer(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t GetByte();
    uint16_t GetUInt16();  // big-endian
    uint32_t GetUInt32();  // big-endian
    void GetBlock(void* out, size_t length);
    void Skip(size_t length);
    size_t Left() const { return m_size - m_position; }

private:
    void Require(size_t length) const;
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

struct CameraSearchHeader {
    uint8_t Magic = kSearchMagic;
    uint8_t Command = 0;
    uint32_t Reserved = 0;
    uint32_t Source = 0;  // our interface address (host order) or a device id
    uint32_t Target = 0;  // a device id in a detail query, else 0
};

struct CameraSearchReply {
    std::string Name;    // UTF-8 bytes up to the first NUL
    std::string Serial;  // up to the first NUL
    uint8_t Kind = 0;
    uint8_t KeyShift = 0;
    uint8_t CheckValue[16] = {};
    uint16_t Port = 0;
    uint8_t Challenge[8] = {};
    // Fields only longer bodies carry; their meaning is not ours.
    uint8_t Tail112 = 0;
    uint8_t Tail113 = 0;
    uint32_t Tail114 = 0;

    bool IsKind2() const { return (Kind & 0x10) != 0; }
};

struct CameraSearchDetailHeader {
    uint8_t Tag = 0;
    uint8_t Type = 0;
    uint8_t Length = 0;
    uint8_t Reserved = 0;
};

struct CameraSearchDetail {
    uint32_t Code = 0;
    uint32_t Reserved1 = 0;
    uint32_t Capabilities = 0;
    uint32_t Reserved2 = 0;
    uint32_t Reserved3 = 0;
    uint32_t Capabilities2 = 0;
};

// Writes the 16 header bytes; returns the cursor's new position. Throws when they do not fit.
size_t WriteSearchHeader(const CameraSearchHeader& header, CPutBuffer& out);
// False for null data, under 16 bytes or a wrong magic byte.
bool ReadSearchHeader(const uint8_t* data, size_t length, CameraSearchHeader& header);
// The body after the header; false (reply cleared) under 104 bytes.
bool ReadSearchReply(const uint8_t* body, size_t length, CameraSearchReply& reply);
// False for 3 bytes or fewer or a wrong tag; otherwise whether Length + 4 bytes are present.
bool ReadDetailHeader(const uint8_t* data, size_t length, CameraSearchDetailHeader& header);
// The six words after the inner header; false under 24 bytes.
bool ReadDetail(const uint8_t* data, size_t length, CameraSearchDetail& detail);
// The 28 meaningful bytes of a detail query body.
void WriteDetailQuery(uint8_t* buffer);
// A whole detail reply body: inner header tag "P", type 2, enough length and code 64.
bool ReadDetailReply(const uint8_t* body, size_t length, CameraSearchDetail& detail);
DeviceCapabilities DecodeCapabilities(uint32_t capabilities, uint32_t capabilities2);

// True when the device's check value is all zero (no password) or when DES-ECB of the challenge
// under the two halves of the (shifted) password key gives the check value.
bool CheckDevicePassword(uint8_t keyShift, const uint8_t checkValue[16], const uint8_t challenge[8],
                         const std::string& password);

}  // namespace CameraSearchMan
