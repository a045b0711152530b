#pragma once
// Plain growable buffer: what the TCP transport keeps of a send the socket did not take. It keeps
// its storage once grown, so a sender that queues message after message does not free and allocate
// (and fault in) a buffer for each one.
#include <cstdint>

class CDataBlk;

class CMessageBlock {
public:
    explicit CMessageBlock(uint32_t size = 0);
    ~CMessageBlock();
    CMessageBlock(const CMessageBlock&) = delete;
    CMessageBlock& operator=(const CMessageBlock&) = delete;

    // Empties the buffer with room for at least size bytes (0: 256); storage is replaced only when
    // it is too small.
    void Resize(uint32_t size);
    uint8_t* GetReadPtr() const { return m_pReadPtr; }
    uint8_t* GetWritePtr() const { return m_pWritePtr; }
    int AdvanceReadPtr(uint32_t aStep);
    int AdvanceWritePtr(uint32_t aStep);
    uint32_t GetLength() const { return uint32_t(m_pWritePtr - m_pReadPtr); }
    uint32_t GetSpace() const { return uint32_t(m_pEndPrt - m_pWritePtr); }
    // Bytes of storage held, whatever of it is in use.
    uint32_t GetCapacity() const { return uint32_t(m_pEndPrt - m_pBuf); }
    // Trades storage and contents with other.
    void Swap(CMessageBlock& other);
    int CopyFrom(const CDataBlk& blk);
    // Adds len bytes after those held; -1 when they do not fit the space left.
    int Append(const uint8_t* data, uint32_t len);

private:
    uint8_t* m_pBuf = nullptr;
    uint8_t* m_pReadPtr = nullptr;
    uint8_t* m_pWritePtr = nullptr;
    uint8_t* m_pEndPrt = nullptr;
};
