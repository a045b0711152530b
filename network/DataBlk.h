#pragma once
// Reference-counted payload block with head room: each layer puts its header in front of the
// payload without copying it.
#include <cstdint>

class CDataBlk {
public:
    CDataBlk(uint32_t dwDataLen, uint32_t dwHeadLen);
    CDataBlk(const CDataBlk&) = delete;
    CDataBlk& operator=(const CDataBlk&) = delete;

    void Reset(uint32_t dwDataLen, uint32_t dwHeadLen);
    void AddRef() { ++m_nRef; }
    void Release();

    uint8_t* GetData() const { return m_pBuf ? m_pBuf + m_dwCur : nullptr; }
    uint32_t GetLength() const { return m_dwCurLen; }
    // Room behind the data for Append.
    uint32_t GetSpace() const { return m_dwBufLen - m_dwCur - m_dwCurLen; }

    // True while another holder has a reference besides the caller's.
    bool IsShared() const { return m_nRef > 1; }

    int Append(uint32_t n);
    int Consume(uint32_t n);
    // Drops n bytes from the end of the data.
    int Trim(uint32_t n);
    int Prepend(uint32_t n);
    void SavePos();
    void RestorePos();

private:
    ~CDataBlk();  // only Release frees a block

    uint32_t m_dwSavedCur = 0;
    uint32_t m_dwCur = 0;
    uint32_t m_dwSavedLen = 0;
    uint32_t m_dwCurLen = 0;
    int32_t m_nRef = 0;
    uint32_t m_dwBufLen = 0;
    uint8_t* m_pBuf = nullptr;
};
