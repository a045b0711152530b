#pragma once
// Big-endian reader and writer over a caller's buffer. A size of 0 means no bound. The first failed
// operation sets the error flag; from then on every operation does nothing.
#include <cstdint>

class T120_Byte_Stream {
public:
    T120_Byte_Stream(uint8_t* buf, uint32_t start, uint32_t size)
        : m_pBuf(buf), m_dwPos(start), m_dwSize(size) {}

    T120_Byte_Stream& Write(const void* p, uint32_t n);
    T120_Byte_Stream& Read(void* p, uint32_t n);
    T120_Byte_Stream& Skip(uint32_t n);
    T120_Byte_Stream& Seek(uint32_t pos);

    T120_Byte_Stream& operator<<(uint8_t v) { return Write(&v, 1); }
    T120_Byte_Stream& operator<<(uint16_t v);
    T120_Byte_Stream& operator<<(uint32_t v);
    T120_Byte_Stream& operator<<(uint64_t v);
    T120_Byte_Stream& operator>>(uint8_t& v) { return Read(&v, 1); }
    T120_Byte_Stream& operator>>(uint16_t& v);
    T120_Byte_Stream& operator>>(uint32_t& v);
    T120_Byte_Stream& operator>>(uint64_t& v);

    // Text travels as a 16-bit length and the bytes without a terminator; a longer text than 65,535
    // bytes fails and writes nothing.
    T120_Byte_Stream& WriteString(const char* text);
    // Reads into a caller's buffer of maxLen bytes, NUL-terminated; a length not below maxLen fails.
    T120_Byte_Stream& ReadString(char* out, uint32_t maxLen);

    uint32_t GetPos() const { return m_dwPos; }
    uint8_t* GetBuffer() const { return m_pBuf; }
    bool IsGood() const { return m_nError == 0; }
    int GetError() const { return m_nError; }

private:
    bool Fits(uint32_t n) const;

    uint8_t* m_pBuf;
    uint32_t m_dwPos;
    uint32_t m_dwSize;
    int m_nError = 0;
};
