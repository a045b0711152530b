/*
 * Moves bytes between typed values and memory the caller owns, through a cursor that advances with
 * each put or get. The wider integer helpers convert in a small local array and then use the raw
 * copy. Range tests come before the copy and before the cursor moves, so a call that throws
 * buffer_exception leaves the position where it was.
 */
#include "serverconn/MsgBuffer.h"

#include <cstring>

#include "platform/byteorder.h"

namespace ServerConn {

CPutBuffer& CPutBuffer::PutRaw(const void* src, int32_t count, int32_t width) {
    // The product is 64-bit because 0x40000000 elements of width 4 are 2^32 bytes, which would
    // wrap to 0 in 32 bits and pass the test.
    const int64_t bytes = int64_t{count} * width;
    if (count < 0 || int64_t{m_capacity} < int64_t{m_position} + bytes) {
        throw buffer_exception();
    }
    if (bytes > 0) {
        std::memcpy(m_data + m_position, src, static_cast<size_t>(bytes));
    }
    m_position += static_cast<int32_t>(bytes);
    return *this;
}

void CPutBuffer::Seek(int32_t offset) {
    // An offset equal to the capacity is valid: it is the position after a full write, and
    // PatchMSIntraLength must be able to return there.
    if (offset < 0 || offset > m_capacity) {
        throw buffer_exception();
    }
    m_position = offset;
}

CPutBuffer& CPutBuffer::PutU16(uint16_t v) {
    uint8_t b[2];
    zplat::StoreBE16(b, v);
    return Put(b, 2);
}

CPutBuffer& CPutBuffer::PutU32(uint32_t v) {
    uint8_t b[4];
    zplat::StoreBE32(b, v);
    return Put(b, 4);
}

CPutBuffer& CPutBuffer::PutU32LE(uint32_t v) {
    uint8_t b[4];
    zplat::StoreLE32(b, v);
    return Put(b, 4);
}

CPutBuffer& CPutBuffer::PutBytes(const void* src, size_t count) {
    // Tested before the cast, since a larger size_t could narrow to a negative or small count.
    if (count > static_cast<size_t>(INT32_MAX)) {
        throw buffer_exception();
    }
    return PutRaw(src, static_cast<int32_t>(count), 1);
}

CPutBuffer& CPutBuffer::PutText(const std::string& text, size_t width) {
    if (width > static_cast<size_t>(INT32_MAX) ||
        int64_t{m_capacity} < int64_t{m_position} + static_cast<int64_t>(width)) {
        throw buffer_exception();
    }
    // The field takes its full width either way: "abc" in width 5 gives three letters and two
    // zeros, "abcdef" in width 4 gives "abcd".
    const size_t used = text.size() < width ? text.size() : width;
    std::memcpy(m_data + m_position, text.data(), used);
    std::memset(m_data + m_position + used, 0, width - used);
    m_position += static_cast<int32_t>(width);
    return *this;
}

CGetBuffer& CGetBuffer::GetRaw(void* dst, int32_t count, int32_t width) {
    const int64_t bytes = int64_t{count} * width;
    if (count < 0 || int64_t{m_size} < int64_t{m_position} + bytes) {
        throw buffer_exception();
    }
    if (bytes > 0) {
        std::memcpy(dst, m_data + m_position, static_cast<size_t>(bytes));
    }
    m_position += static_cast<int32_t>(bytes);
    return *this;
}

uint8_t CGetBuffer::GetU8() {
    uint8_t v = 0;
    Get(&v, 1);
    return v;
}

uint16_t CGetBuffer::GetU16() {
    uint8_t b[2];
    Get(b, 2);
    return zplat::LoadBE16(b);
}

uint32_t CGetBuffer::GetU32() {
    uint8_t b[4];
    Get(b, 4);
    return zplat::LoadBE32(b);
}

uint32_t CGetBuffer::GetU32LE() {
    uint8_t b[4];
    Get(b, 4);
    return zplat::LoadLE32(b);
}

void CGetBuffer::GetBytes(void* dst, size_t count) {
    if (count > static_cast<size_t>(INT32_MAX)) {
        throw buffer_exception();
    }
    GetRaw(dst, static_cast<int32_t>(count), 1);
}

void CGetBuffer::Skip(size_t count) {
    if (count > static_cast<size_t>(Remaining())) {
        throw buffer_exception();
    }
    m_position += static_cast<int32_t>(count);
}

std::string CGetBuffer::GetText(size_t width) {
    if (width > static_cast<size_t>(Remaining())) {
        throw buffer_exception();
    }
    const char* p = reinterpret_cast<const char*>(m_data + m_position);
    // The cursor passes the whole field even when the text ends early: width 5 holding "ab" and
    // zeros returns "ab" and moves by 5.
    m_position += static_cast<int32_t>(width);
    return std::string(p, strnlen(p, width));
}

}  // namespace ServerConn
