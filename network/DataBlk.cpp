/*
 * Keeps one buffer and a window over it, m_dwCur and m_dwCurLen: Prepend and Consume move its
 * front, Append and Trim its end, and a refused move returns -1 and leaves the window as it was.
 */
#include "network/DataBlk.h"

CDataBlk::CDataBlk(uint32_t dwDataLen, uint32_t dwHeadLen) {
    Reset(dwDataLen, dwHeadLen);
}

CDataBlk::~CDataBlk() {
    delete[] m_pBuf;
}

void CDataBlk::Reset(uint32_t dwDataLen, uint32_t dwHeadLen) {
    const uint32_t size = dwDataLen + dwHeadLen;
    if (size != m_dwBufLen || !m_pBuf) {
        delete[] m_pBuf;
        // An empty block still gets one byte, so m_pBuf is not null after Reset.
        m_pBuf = new uint8_t[size ? size : 1];
        m_dwBufLen = size;
    }
    m_dwCur = m_dwSavedCur = dwHeadLen;
    m_dwCurLen = m_dwSavedLen = 0;
    m_nRef = 1;
}

void CDataBlk::Release() {
    if (--m_nRef <= 0) {
        delete this;
    }
}

int CDataBlk::Append(uint32_t n) {
    // Summed in 64 bits: a huge n cannot wrap round and pass the test.
    if (uint64_t(m_dwCur) + m_dwCurLen + n > m_dwBufLen) {
        return -1;
    }
    m_dwCurLen += n;
    return 0;
}

int CDataBlk::Consume(uint32_t n) {
    if (n > m_dwCurLen) {
        return -1;
    }
    m_dwCur += n;
    m_dwCurLen -= n;
    return 0;
}

int CDataBlk::Trim(uint32_t n) {
    if (n > m_dwCurLen) {
        return -1;
    }
    m_dwCurLen -= n;
    return 0;
}

int CDataBlk::Prepend(uint32_t n) {
    if (n > m_dwCur) {
        return -1;
    }
    m_dwCur -= n;
    m_dwCurLen += n;
    return 0;
}

void CDataBlk::SavePos() {
    m_dwSavedCur = m_dwCur;
    m_dwSavedLen = m_dwCurLen;
}

void CDataBlk::RestorePos() {
    m_dwCur = m_dwSavedCur;
    m_dwCurLen = m_dwSavedLen;
}
