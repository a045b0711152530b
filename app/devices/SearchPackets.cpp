/*
 * Turns the search's datagrams into structs and back, decodes capability bits and checks a
 * password against what a device announced. Most of the work goes through bounds-checked cursors,
 * so the order of the calls is the wire layout: adding, dropping or swapping one shifts everything
 * after it. A read past the end surfaces as std::out_of_range, which the Read functions turn into
 * false, while an overfull write reaches the caller. The detail packets put a four-byte inner
 * header before six 32-bit words, two of which are the inputs of DecodeCapabilities.
 */
#include "app/devices/SearchPackets.h"

#include <mbedtls/des.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/byteorder.h"

namespace CameraSearchMan {

namespace {

constexpr uint8_t kDetailTag = 0x50;
constexpr uint8_t kDetailType = 2;
constexpr uint32_t kDetailQueryCode = 32;
constexpr uint32_t kDetailReplyCode = 64;

// The text of a NUL-padded field: up to its first NUL, never past its width.
std::string FieldText(const uint8_t* field, size_t width) {
    // Without a NUL the search ends at field + width, so a completely filled field yields all its
    // bytes.
    const uint8_t* end = std::find(field, field + width, uint8_t{0});
    return std::string(reinterpret_cast<const char*>(field), static_cast<size_t>(end - field));
}

}  // namespace

void CPutBuffer::Reserve(size_t length) const {
    // m_position never passes m_capacity, so this subtraction cannot wrap; m_position + length
    // could, for a huge length.
    if (m_data == nullptr || length > m_capacity - m_position) {
        throw std::out_of_range("search packet buffer full");
    }
}

void CPutBuffer::PutByte(uint8_t value) {
    Reserve(1);
    m_data[m_position++] = value;
}

void CPutBuffer::PutUInt32(uint32_t value) {
    Reserve(4);
    zplat::StoreBE32(m_data + m_position, value);
    m_position += 4;
}

void CPutBuffer::PutBlock(const void* data, size_t length) {
    Reserve(length);
    // memcpy must not get a null pointer even for zero bytes, so an empty block may come with null
    // data.
    if (length != 0) {
        std::memcpy(m_data + m_position, data, length);
    }
    m_position += length;
}

void CGetBuffer::Require(size_t length) const {
    if (m_data == nullptr || length > m_size - m_position) {
        throw std::out_of_range("search packet too short");
    }
}

uint8_t CGetBuffer::GetByte() {
    Require(1);
    return m_data[m_position++];
}

uint16_t CGetBuffer::GetUInt16() {
    Require(2);
    const uint16_t value = zplat::LoadBE16(m_data + m_position);
    m_position += 2;
    return value;
}

uint32_t CGetBuffer::GetUInt32() {
    Require(4);
    const uint32_t value = zplat::LoadBE32(m_data + m_position);
    m_position += 4;
    return value;
}

void CGetBuffer::GetBlock(void* out, size_t length) {
    Require(length);
    if (length != 0) {
        std::memcpy(out, m_data + m_position, length);
    }
    m_position += length;
}

void CGetBuffer::Skip(size_t length) {
    Require(length);
    m_position += length;
}

size_t WriteSearchHeader(const CameraSearchHeader& header, CPutBuffer& out) {
    // Staged locally and copied in one step: a full `out` throws with none of the header written.
    // The magic byte is the constant, whatever header.Magic holds.
    uint8_t bytes[kSearchHeaderSize];
    CPutBuffer staged(bytes, sizeof bytes);
    staged.PutByte(kSearchMagic);
    staged.PutByte(header.Command);
    staged.PutByte(0);
    staged.PutByte(0);
    staged.PutUInt32(header.Reserved);
    staged.PutUInt32(header.Source);
    staged.PutUInt32(header.Target);
    out.PutBlock(bytes, sizeof bytes);
    return out.Position();
}

bool ReadSearchHeader(const uint8_t* data, size_t length, CameraSearchHeader& header) {
    if (data == nullptr || length < kSearchHeaderSize || data[0] != kSearchMagic) {
        return false;
    }
    try {
        CGetBuffer in(data, length);
        header.Magic = in.GetByte();
        header.Command = in.GetByte();
        in.Skip(2);
        header.Reserved = in.GetUInt32();
        header.Source = in.GetUInt32();
        header.Target = in.GetUInt32();
        return true;
    } catch (const std::out_of_range&) {
        return false;
    }
}

bool ReadSearchReply(const uint8_t* body, size_t length, CameraSearchReply& reply) {
    reply = CameraSearchReply{};
    if (body == nullptr || length < kSearchReplyMinSize) {
        return false;
    }
    try {
        // Offsets in the body: name 0, serial 32, kind 53, key shift 59, check value 76, port 100.
        // The fixed part ends at 104, the minimum checked above.
        CGetBuffer in(body, length);
        uint8_t name[32];
        in.GetBlock(name, sizeof name);
        // A name that starts with NUL sits one byte further on; it may run into the serial's first byte.
        reply.Name = name[0] != 0 ? FieldText(name, sizeof name) : FieldText(body + 1, 32);
        uint8_t serial[20];
        in.GetBlock(serial, sizeof serial);
        reply.Serial = FieldText(serial, sizeof serial);
        in.GetByte();
        reply.Kind = in.GetByte();
        in.Skip(5);
        reply.KeyShift = in.GetByte();
        for (int i = 0; i < 4; ++i) {
            in.GetUInt32();
        }
        in.GetBlock(reply.CheckValue, sizeof reply.CheckValue);
        in.GetUInt32();
        in.GetUInt32();
        reply.Port = in.GetUInt16();
        in.Skip(2);
        // A body of exactly 104 bytes ends here and leaves the challenge and the tail fields zero.
        // In one of 118 bytes the challenge sits at 104 and the tails at 112, 113 and 114.
        if (in.Left() >= 8) {
            in.GetBlock(reply.Challenge, sizeof reply.Challenge);
        }
        if (in.Left() >= 1) {
            reply.Tail112 = in.GetByte();
        }
        if (in.Left() >= 1) {
            reply.Tail113 = in.GetByte();
        }
        if (in.Left() >= 4) {
            reply.Tail114 = in.GetUInt32();
        }
        return true;
    } catch (const std::out_of_range&) {
        reply = CameraSearchReply{};
        return false;
    }
}

bool ReadDetailHeader(const uint8_t* data, size_t length, CameraSearchDetailHeader& header) {
    if (data == nullptr || length <= 3 || data[0] != kDetailTag) {
        return false;
    }
    header.Tag = data[0];
    header.Type = data[1];
    header.Length = data[2];
    header.Reserved = data[3];
    // Length counts what follows these four bytes, so 24 asks for 28 in all. The header is already
    // filled in when this yields false.
    return length >= size_t{header.Length} + 4;
}

bool ReadDetail(const uint8_t* data, size_t length, CameraSearchDetail& detail) {
    if (data == nullptr || length < 24) {
        return false;
    }
    try {
        CGetBuffer in(data, length);
        detail.Code = in.GetUInt32();
        detail.Reserved1 = in.GetUInt32();
        detail.Capabilities = in.GetUInt32();
        detail.Reserved2 = in.GetUInt32();
        detail.Reserved3 = in.GetUInt32();
        detail.Capabilities2 = in.GetUInt32();
        return true;
    } catch (const std::out_of_range&) {
        return false;
    }
}

void WriteDetailQuery(uint8_t* buffer) {
    // The cursor is told the constant, not the real size: the caller's buffer must hold
    // kDetailQuerySize bytes.
    CPutBuffer out(buffer, kDetailQuerySize);
    out.PutByte(kDetailTag);
    out.PutByte(kDetailType);
    // The length of the six words written below, 6 * 4 bytes.
    out.PutByte(24);
    out.PutByte(0);
    for (uint32_t word : {kDetailQueryCode, 0u, 1u, 0u, 0u, 0u}) {
        out.PutUInt32(word);
    }
}

bool ReadDetailReply(const uint8_t* body, size_t length, CameraSearchDetail& detail) {
    CameraSearchDetailHeader header;
    if (length < kDetailReplyMinSize || !ReadDetailHeader(body, length, header) ||
        header.Type != kDetailType) {
        return false;
    }
    // `detail` is overwritten before its code is compared, so use it only after true.
    return ReadDetail(body + 4, length - 4, detail) && detail.Code == kDetailReplyCode;
}

// Example: c = 0x05B00005 has bits 0 and 2 set, so Family30. The top byte 5 moves to 0x00500000,
// bits 19 to 23 give low = 0x16, and CameraType becomes 0x40500016 with Channel 0. With c =
// 0x05B00004 bit 0 is clear: no family, CameraType 5, Channel 22.
DeviceCapabilities DecodeCapabilities(uint32_t c, uint32_t c2) {
    DeviceCapabilities caps;
    const bool bit0 = (c & 0x1) != 0;
    const bool bit2 = (c & 0x4) != 0;
    caps.Family31 = bit0 && !bit2;
    caps.Family30 = bit0 && bit2;
    caps.Is3G = (c & 0x2) != 0;
    caps.HasICR = (c & 0x8) != 0;
    caps.HasD = (c & (1u << 17)) != 0;
    caps.IsWireless = (c & (1u << 18)) != 0;
    caps.HasT = caps.Family30 && (c2 & (1u << 16)) != 0;
    const uint32_t low = (c >> 19) & 0x1F;
    if (caps.Family31 || caps.Family30) {
        const uint32_t family = caps.Family31 ? 0x80000000u : 0x40000000u;
        // The parts cannot overlap: low fills bits 0 to 4, the top byte bits 20 to 27, the family
        // bit 30 or 31.
        caps.CameraType = static_cast<int32_t>(((c >> 24) << 20) | low | family);
        caps.Channel = 0;
    } else {
        caps.CameraType = static_cast<int32_t>(c >> 24);
        caps.Channel = static_cast<int32_t>(low);
    }
    return caps;
}

bool CheckDevicePassword(uint8_t keyShift, const uint8_t checkValue[16], const uint8_t challenge[8],
                         const std::string& password) {
    static const uint8_t kNone[16] = {};
    if (std::memcmp(checkValue, kNone, sizeof kNone) == 0) {
        return true;
    }
    uint8_t key[16] = {};
    // A short password is padded with zero bytes; beyond 16 bytes nothing counts.
    std::memcpy(key, password.data(), std::min(password.size(), sizeof key));
    // DES ignores the lowest bit of each key byte. The shift moves a character's seven low bits
    // into the ones it uses: 'a', 0x61, becomes 0xC2.
    if (keyShift != 0) {
        for (uint8_t& b : key) {
            b = static_cast<uint8_t>(b << 1);
        }
    }
    uint8_t result[16];
    bool ok = true;
    for (int half = 0; half < 2 && ok; ++half) {
        mbedtls_des_context context;
        mbedtls_des_init(&context);
        // Both halves encrypt the same eight challenge bytes, which gives the 16 bytes to compare.
        // A failure ends the loop only after the context is freed.
        ok = mbedtls_des_setkey_enc(&context, key + 8 * half) == 0 &&
             mbedtls_des_crypt_ecb(&context, challenge, result + 8 * half) == 0;
        mbedtls_des_free(&context);
    }
    // `ok` goes first: after a failed step `result` is not fully written.
    return ok && std::memcmp(result, checkValue, sizeof result) == 0;
}

}  // namespace CameraSearchMan
