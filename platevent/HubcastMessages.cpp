/*
 * Turns the message records into wire bytes and back, and sends them. For sending, WriteBody fills
 * one buffer, then SendEncoded has WriteHeader put the header and a copy of that body into a
 * second one, which goes to the connection. On receipt ReadHeader checks the frame and points Body
 * at the bytes after it, and the caller picks the ReadBody that fits Command. The cursors' failure
 * flag is sticky and tested once at the end, so a writer and its reader must list the same fields
 * in the same order.
 */
#include "platevent/HubcastMessages.h"

#include <mbedtls/md5.h>

#include <algorithm>
#include <cstring>

#include "network/NetworkInterface.h"
#include "platevent/HubcastAuth.h"
#include "platform/byteorder.h"
#include "platform/trace.h"

namespace hubcast {

namespace {

// Field widths on the wire, which the kBodySize constants count on: an event body is 4 + 32 + 64 =
// 100 bytes. PutText and GetText size their local arrays by kTextField, so no field may be wider
// than that.
constexpr int kNameField = 64;
constexpr int kSerialField = 32;
constexpr int kTextField = 64;

// A body reader's common gate: the body must be there and hold at least the message's size.
bool HasBody(const PE_Command_Header& h, int size) {
    // A longer body passes too, and the readers ignore what follows their last field.
    return h.Body && int(h.BodyLength) >= size;
}

bool CanWrite(const uint8_t* buffer, int capacity, int size) {
    return buffer && capacity >= size;
}

}  // namespace

// Integer division does the rounding: 5 becomes (5 + 3) / 4 * 4 = 8, while 1280 stays 1280.
// Negative sizes get the 1024 default as well.
HubcastBuffer::HubcastBuffer(int size) : m_Data(size <= 0 ? 1024 : size_t((size + 3) / 4) * 4, 0) {}

void CPutBuffer::PutBytes(const void* p, int n) {
    // Compares with the room left instead of adding n to m_Pos, which could overflow for a large
    // n. After one failure each later put is refused too, so a smaller field can't land at the
    // wrong offset.
    if (m_Failed || n < 0 || n > m_Length - m_Pos) {
        m_Failed = true;
        return;
    }
    // memcpy wants a valid pointer even for zero bytes, and WriteHeader passes a null Body for a
    // message without one.
    if (n > 0) {
        std::memcpy(m_Data + m_Pos, p, size_t(n));
    }
    m_Pos += n;
}

void CPutBuffer::PutU16(uint16_t v) {
    uint8_t b[2];
    zplat::StoreBE16(b, v);
    PutBytes(b, 2);
}

void CPutBuffer::PutU32(uint32_t v) {
    uint8_t b[4];
    zplat::StoreBE32(b, v);
    PutBytes(b, 4);
}

// Copies into a zeroed local field, so the unused tail goes out as zeros: a 5-byte serial in a
// 32-byte field is followed by 27 of them. fieldSize must not exceed kTextField, the size of that
// array.
void CPutBuffer::PutText(const std::string& text, int fieldSize) {
    uint8_t field[kTextField] = {};
    const size_t n = std::min(text.size(), size_t(fieldSize));
    std::memcpy(field, text.data(), n);
    PutBytes(field, fieldSize);
}

void CGetBuffer::GetBytes(void* p, int n) {
    if (m_Failed || n < 0 || n > m_Length - m_Pos) {
        m_Failed = true;
        // Zeroes the destination so that a failed read gives 0 or an empty string; GetU16, GetU32
        // and GetText rely on this, as their local arrays start out unset.
        std::memset(p, 0, size_t(std::max(n, 0)));
        return;
    }
    if (n > 0) {
        std::memcpy(p, m_Data + m_Pos, size_t(n));
    }
    m_Pos += n;
}

uint8_t CGetBuffer::GetU8() {
    uint8_t v = 0;
    GetBytes(&v, 1);
    return v;
}

uint16_t CGetBuffer::GetU16() {
    uint8_t b[2];
    GetBytes(b, 2);
    return zplat::LoadBE16(b);
}

uint32_t CGetBuffer::GetU32() {
    uint8_t b[4];
    GetBytes(b, 4);
    return zplat::LoadBE32(b);
}

std::string CGetBuffer::GetText(int fieldSize) {
    char field[kTextField];
    GetBytes(field, fieldSize);
    return std::string(field, strnlen(field, size_t(fieldSize)));
}

// Body points into data without a copy, so it can be used only while the received block lives. A
// message of just 28 bytes gives a non-null Body with BodyLength 0, which the body readers then
// refuse by length.
bool ReadHeader(const uint8_t* data, int length, PE_Command_Header& h) {
    if (!data || length < kHeaderSize || data[0] != kMagic) {
        return false;
    }
    CGetBuffer get(data, length);
    // The reads must follow the wire order, for only the cursor fixes the offsets: the widths
    // 1+2+1+2+2+4+4+4+4+1+2+1 make 28 and place Status at byte 25.
    h.Magic = get.GetU8();
    h.Command = get.GetU16();
    h.Reserved1 = get.GetU8();
    h.Reserved2 = get.GetU16();
    h.Reserved3 = get.GetU16();
    h.Sequence = get.GetU32();
    h.ReplyTo = get.GetU32();
    h.Tag = get.GetU32();
    h.Reserved4 = get.GetU32();
    h.Reserved5 = get.GetU8();
    h.Status = get.GetU16();
    h.Reserved6 = get.GetU8();
    h.Body = data + kHeaderSize;
    h.BodyLength = uint32_t(length - kHeaderSize);
    return !get.Failed();
}

int WriteHeader(uint8_t* buffer, int capacity, const PE_Command_Header& h) {
    // The sum is taken in 64 bits because BodyLength is an unsigned 32-bit value and adding the
    // header could overflow an int.
    if (!buffer || (h.BodyLength > 0 && !h.Body) || int64_t(capacity) < kHeaderSize + int64_t(h.BodyLength)) {
        return -1;
    }
    CPutBuffer put(buffer, capacity);
    put.PutU8(h.Magic);
    put.PutU16(h.Command);
    put.PutU8(h.Reserved1);
    put.PutU16(h.Reserved2);
    put.PutU16(h.Reserved3);
    put.PutU32(h.Sequence);
    put.PutU32(h.ReplyTo);
    put.PutU32(h.Tag);
    put.PutU32(h.Reserved4);
    put.PutU8(h.Reserved5);
    put.PutU16(h.Status);
    put.PutU8(h.Reserved6);
    put.PutBytes(h.Body, int(h.BodyLength));
    return put.Failed() ? -1 : put.Position();
}

void Clear(PE_Command_Authenticate_Request& r) {
    r = {};
    // A request sent without this Clear would lack the mark that OnAuthenticateRequest compares
    // with its own.
    r.SharedMark = SharedMark();
}

int WriteBody(uint8_t* buffer, int capacity, const PE_Command_Authenticate_Request& r) {
    if (!CanWrite(buffer, capacity, r.kBodySize)) {
        return -1;
    }
    CPutBuffer put(buffer, capacity);
    put.PutBytes(r.SharedMark.data(), int(r.SharedMark.size()));
    put.PutText(r.Name, kNameField);
    put.PutU16(r.Version);
    // Two filler bytes bring 20 + 64 + 2 up to the 88-byte body; ReadBody leaves them unread
    // because nothing follows them.
    put.PutU16(0);
    return put.Failed() ? -1 : put.Position();
}

bool ReadBody(const PE_Command_Header& h, PE_Command_Authenticate_Request& r) {
    if (!HasBody(h, r.kBodySize)) {
        return false;
    }
    CGetBuffer get(h.Body, int(h.BodyLength));
    get.GetBytes(r.SharedMark.data(), int(r.SharedMark.size()));
    r.Name = get.GetText(kNameField);
    r.Version = get.GetU16();
    return !get.Failed();
}

void Clear(PE_Command_Challenge_Request& r) {
    r = {};
}

int WriteBody(uint8_t* buffer, int capacity, const PE_Command_Challenge_Request& r) {
    if (!CanWrite(buffer, capacity, r.kBodySize)) {
        return -1;
    }
    CPutBuffer put(buffer, capacity);
    put.PutU32(r.ClientId);
    put.PutU16(r.Mode);
    put.PutU16(0);
    put.PutBytes(r.Challenge.data(), int(r.Challenge.size()));
    return put.Failed() ? -1 : put.Position();
}

bool ReadBody(const PE_Command_Header& h, PE_Command_Challenge_Request& r) {
    if (!HasBody(h, r.kBodySize)) {
        return false;
    }
    CGetBuffer get(h.Body, int(h.BodyLength));
    r.ClientId = get.GetU32();
    r.Mode = get.GetU16();
    // Steps over the two filler bytes after Mode; without it the challenge would be read from
    // offset 6 instead of 8.
    get.GetU16();
    get.GetBytes(r.Challenge.data(), int(r.Challenge.size()));
    return !get.Failed();
}

void Clear(PE_Command_Challenge_Result& r) {
    r = {};
}

int WriteBody(uint8_t* buffer, int capacity, const PE_Command_Challenge_Result& r) {
    if (!CanWrite(buffer, capacity, r.kBodySize)) {
        return -1;
    }
    CPutBuffer put(buffer, capacity);
    put.PutU32(r.ClientId);
    put.PutBytes(r.Digest.data(), int(r.Digest.size()));
    return put.Failed() ? -1 : put.Position();
}

bool ReadBody(const PE_Command_Header& h, PE_Command_Challenge_Result& r) {
    if (!HasBody(h, r.kBodySize)) {
        return false;
    }
    CGetBuffer get(h.Body, int(h.BodyLength));
    r.ClientId = get.GetU32();
    get.GetBytes(r.Digest.data(), int(r.Digest.size()));
    return !get.Failed();
}

void Clear(PE_Command_Authenticate_Result& r) {
    r = {};
}

int WriteBody(uint8_t* buffer, int capacity, const PE_Command_Authenticate_Result& r) {
    if (!CanWrite(buffer, capacity, r.kBodySize)) {
        return -1;
    }
    CPutBuffer put(buffer, capacity);
    put.PutU32(r.ClientId);
    return put.Failed() ? -1 : put.Position();
}

bool ReadBody(const PE_Command_Header& h, PE_Command_Authenticate_Result& r) {
    if (!HasBody(h, r.kBodySize)) {
        return false;
    }
    CGetBuffer get(h.Body, int(h.BodyLength));
    r.ClientId = get.GetU32();
    return !get.Failed();
}

void Clear(PE_Command_Wrongcommand_Report& r) {
    r = {};
}

int WriteBody(uint8_t* buffer, int capacity, const PE_Command_Wrongcommand_Report& r) {
    if (!CanWrite(buffer, capacity, r.kBodySize)) {
        return -1;
    }
    CPutBuffer put(buffer, capacity);
    put.PutU16(r.Command);
    return put.Failed() ? -1 : put.Position();
}

bool ReadBody(const PE_Command_Header& h, PE_Command_Wrongcommand_Report& r) {
    if (!HasBody(h, r.kBodySize)) {
        return false;
    }
    CGetBuffer get(h.Body, int(h.BodyLength));
    r.Command = get.GetU16();
    return !get.Failed();
}

void Clear(PE_Command_Event_Request& r) {
    r = {};
}

int WriteBody(uint8_t* buffer, int capacity, const PE_Command_Event_Request& r) {
    if (!CanWrite(buffer, capacity, r.kBodySize)) {
        return -1;
    }
    CPutBuffer put(buffer, capacity);
    put.PutU32(r.EventCode);
    put.PutText(r.Serial, kSerialField);
    put.PutText(r.Text, kTextField);
    return put.Failed() ? -1 : put.Position();
}

bool ReadBody(const PE_Command_Header& h, PE_Command_Event_Request& r) {
    if (!HasBody(h, r.kBodySize)) {
        return false;
    }
    CGetBuffer get(h.Body, int(h.BodyLength));
    r.EventCode = get.GetU32();
    r.Serial = get.GetText(kSerialField);
    r.Text = get.GetText(kTextField);
    return !get.Failed();
}

void Clear(PE_Command_Addserial_Request& r) {
    r = {};
}

int WriteBody(uint8_t* buffer, int capacity, const PE_Command_Addserial_Request& r) {
    if (!CanWrite(buffer, capacity, r.kBodySize)) {
        return -1;
    }
    CPutBuffer put(buffer, capacity);
    put.PutText(r.Serial, kSerialField);
    put.PutText(r.Text, kTextField);
    return put.Failed() ? -1 : put.Position();
}

bool ReadBody(const PE_Command_Header& h, PE_Command_Addserial_Request& r) {
    if (!HasBody(h, r.kBodySize)) {
        return false;
    }
    CGetBuffer get(h.Body, int(h.BodyLength));
    r.Serial = get.GetText(kSerialField);
    r.Text = get.GetText(kTextField);
    return !get.Failed();
}

void Clear(PE_Command_Delserial_Request& r) {
    r = {};
}

int WriteBody(uint8_t* buffer, int capacity, const PE_Command_Delserial_Request& r) {
    if (!CanWrite(buffer, capacity, r.kBodySize)) {
        return -1;
    }
    CPutBuffer put(buffer, capacity);
    put.PutText(r.Serial, kSerialField);
    return put.Failed() ? -1 : put.Position();
}

bool ReadBody(const PE_Command_Header& h, PE_Command_Delserial_Request& r) {
    if (!HasBody(h, r.kBodySize)) {
        return false;
    }
    CGetBuffer get(h.Body, int(h.BodyLength));
    r.Serial = get.GetText(kSerialField);
    return !get.Failed();
}

Bytes16 MD5Digest(const uint8_t* data, size_t length) {
    Bytes16 digest{};
    mbedtls_md5_ret(data, length, digest.data());
    return digest;
}

// The block is 16 + 20 + 16 = 52 bytes, and the peer must use the same order or the digests
// differ. Rechallenge stores the result as the answer that OnChallengeResult later expects.
Bytes16 ChallengeDigest(const Bytes16& challenge, const SharedMarkBytes& mark) {
    uint8_t block[52];
    std::memcpy(block, challenge.data(), 16);
    std::memcpy(block + 16, mark.data(), 20);
    std::memcpy(block + 36, challenge.data(), 16);
    return MD5Digest(block, sizeof(block));
}

std::optional<int> SendEncoded(INetConnection* con, HubcastBuffer& message, uint16_t command,
                               const uint8_t* body, int bodyLength, const ReplyTo& reply) {
    PE_Command_Header h;
    h.Command = command;
    h.ReplyTo = reply.Sequence;
    h.Tag = reply.Tag;
    h.Status = reply.Status;
    h.Body = body;
    h.BodyLength = uint32_t(bodyLength);
    // The body must lie outside the message buffer, because WriteHeader writes the 28 header bytes
    // before it copies the body behind them.
    const int length = WriteHeader(message.Data(), message.Capacity(), h);
    if (length < 0 || !con) {
        return std::nullopt;
    }
    return con->SendReliable(message.Data(), length);
}

void Trace(const char* text) {
    OutputDebugStringA((std::string(text) + "\n").c_str());
}

}  // namespace hubcast
