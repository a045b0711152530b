/*
 * Moves integers, raw bytes and length-prefixed text between the buffer and a single position
 * shared by reading and writing. Read and Write do the copying, the bounds check and the error
 * flag for the operators and string methods built on them. Calls can therefore be chained and
 * IsGood() tested once at the end, but a compound operation that fails midway may already have
 * moved the position.
 */
#include "network/ByteStream.h"

#include <cstring>

#include "platform/byteorder.h"

bool T120_Byte_Stream::Fits(uint32_t n) const {
    // The sum is taken in 64 bits: position 10 plus 0xFFFFFFFF would wrap to 9 in 32 bits and seem
    // to fit.
    return m_dwSize == 0 || uint64_t(m_dwPos) + n <= m_dwSize;
}

T120_Byte_Stream& T120_Byte_Stream::Write(const void* p, uint32_t n) {
    // Leaving early on zero bytes keeps a null p away from memcpy, which WriteString relies on for
    // null text.
    if (n == 0 || m_nError) {
        return *this;
    }
    if (!Fits(n)) {
        m_nError = -1;
        return *this;
    }
    std::memcpy(m_pBuf + m_dwPos, p, n);
    m_dwPos += n;
    return *this;
}

T120_Byte_Stream& T120_Byte_Stream::Read(void* p, uint32_t n) {
    if (n == 0 || m_nError) {
        return *this;
    }
    if (!Fits(n)) {
        m_nError = -1;
        return *this;
    }
    std::memcpy(p, m_pBuf + m_dwPos, n);
    m_dwPos += n;
    return *this;
}

T120_Byte_Stream& T120_Byte_Stream::Skip(uint32_t n) {
    if (m_nError) {
        return *this;
    }
    if (!Fits(n)) {
        m_nError = -1;
        return *this;
    }
    m_dwPos += n;
    return *this;
}

T120_Byte_Stream& T120_Byte_Stream::Seek(uint32_t pos) {
    if (m_nError) {
        return *this;
    }
    if (pos > m_dwSize) {  // also refuses every position but 0 without a bound
        m_nError = -1;
        return *this;
    }
    m_dwPos = pos;
    return *this;
}

T120_Byte_Stream& T120_Byte_Stream::operator<<(uint16_t v) {
    uint8_t b[2];
    zplat::StoreBE16(b, v);
    return Write(b, 2);
}

T120_Byte_Stream& T120_Byte_Stream::operator<<(uint32_t v) {
    uint8_t b[4];
    zplat::StoreBE32(b, v);
    return Write(b, 4);
}

T120_Byte_Stream& T120_Byte_Stream::operator<<(uint64_t v) {
    *this << uint32_t(v >> 32);
    // The high half goes first to keep big-endian order. With only 4 bytes left, that half is
    // written before this one fails.
    return *this << uint32_t(v);
}

T120_Byte_Stream& T120_Byte_Stream::operator>>(uint16_t& v) {
    uint8_t b[2];
    // On failure v keeps its old value.
    if (Read(b, 2).IsGood()) {
        v = zplat::LoadBE16(b);
    }
    return *this;
}

T120_Byte_Stream& T120_Byte_Stream::operator>>(uint32_t& v) {
    uint8_t b[4];
    if (Read(b, 4).IsGood()) {
        v = zplat::LoadBE32(b);
    }
    return *this;
}

T120_Byte_Stream& T120_Byte_Stream::operator>>(uint64_t& v) {
    uint32_t hi = 0;
    uint32_t lo = 0;
    *this >> hi >> lo;
    // Both halves go through locals, so a value cut in the middle never leaves v half changed.
    if (IsGood()) {
        v = (uint64_t(hi) << 32) | lo;
    }
    return *this;
}

T120_Byte_Stream& T120_Byte_Stream::WriteString(const char* text) {
    // Null text is written like an empty string, as two zero bytes.
    const size_t len = text ? std::strlen(text) : 0;
    if (len > UINT16_MAX) {
        // Its length has no room in the field: a cut length would frame the rest as other fields.
        m_nError = -1;
        return *this;
    }
    *this << uint16_t(len);
    return Write(text, uint32_t(len));
}

T120_Byte_Stream& T120_Byte_Stream::ReadString(char* out, uint32_t maxLen) {
    uint16_t len = 0;
    if (!(*this >> len).IsGood()) {
        return *this;
    }
    // Equality fails too because the terminator needs a byte: a maxLen of 16 takes at most 15
    // bytes of text. The length field has been consumed by then.
    if (len >= maxLen) {
        m_nError = -1;
        return *this;
    }
    if (Read(out, len).IsGood()) {
        out[len] = '\0';
    }
    return *this;
}
