/*
 * Keeps one heap array with a read and a write pointer that move forward through it; the bytes
 * between them are the contents. Each advance is checked first, so the pointers stay in order
 * within the array. Reading frees no space for Append; Resize does, and it discards unread bytes.
 */
#include "network/MessageBlock.h"

#include <cstring>
#include <utility>

#include "network/DataBlk.h"

namespace {
constexpr uint32_t kDefaultSize = 256;
}

CMessageBlock::CMessageBlock(uint32_t size) {
    Resize(size);
}

CMessageBlock::~CMessageBlock() {
    delete[] m_pBuf;
}

void CMessageBlock::Resize(uint32_t size) {
    if (size == 0) {
        size = kDefaultSize;
    }
    if (!m_pBuf || uint32_t(m_pEndPrt - m_pBuf) < size) {
        delete[] m_pBuf;
        m_pBuf = new uint8_t[size];
        m_pEndPrt = m_pBuf + size;
    }
    m_pReadPtr = m_pWritePtr = m_pBuf;
}

int CMessageBlock::AdvanceReadPtr(uint32_t aStep) {
    if (aStep > GetLength()) {
        return -1;
    }
    m_pReadPtr += aStep;
    return 0;
}

int CMessageBlock::AdvanceWritePtr(uint32_t aStep) {
    if (aStep > GetSpace()) {
        return -1;
    }
    m_pWritePtr += aStep;
    return 0;
}

void CMessageBlock::Swap(CMessageBlock& other) {
    std::swap(m_pBuf, other.m_pBuf);
    std::swap(m_pReadPtr, other.m_pReadPtr);
    std::swap(m_pWritePtr, other.m_pWritePtr);
    std::swap(m_pEndPrt, other.m_pEndPrt);
}

int CMessageBlock::CopyFrom(const CDataBlk& blk) {
    // Drops the old contents and makes enough room for the Append that follows.
    Resize(blk.GetLength());
    return Append(blk.GetData(), blk.GetLength());
}

int CMessageBlock::Append(const uint8_t* data, uint32_t len) {
    if (len > GetSpace()) {
        return -1;
    }
    // Empty input may come with a null pointer, which memcpy must not get even for zero bytes.
    if (len) {
        std::memcpy(m_pWritePtr, data, len);
    }
    return AdvanceWritePtr(len);
}
