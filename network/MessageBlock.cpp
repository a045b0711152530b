#include "network/MessageBlock.h"

#include <cstring>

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

int CMessageBlock::CopyFrom(const CDataBlk& blk) {
    return CopyFrom(blk.GetData(), blk.GetLength());
}

int CMessageBlock::CopyFrom(const uint8_t* data, uint32_t len) {
    Resize(len);
    if (len) {
        std::memcpy(m_pWritePtr, data, len);
    }
    return AdvanceWritePtr(len);
}
