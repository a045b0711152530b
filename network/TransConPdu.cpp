/*
 * Writes and reads the heads field by field, each derived class calling its base first, so that
 * version and type come before its own fields in both directions.
 */
#include "network/TransConPdu.h"

int CTransConPduBase::Decode(T120_Byte_Stream& is) {
    is >> m_byVersion >> m_byType;
    return 1;
}

int CTransConPduBase::Encode(T120_Byte_Stream& os) {
    os << m_byVersion << m_byType;
    return 1;
}

int CTransConPduTcpData::Decode(T120_Byte_Stream& is) {
    CTransConPduBase::Decode(is);
    // The version just read decides the width of the length: 16 bits below 3, otherwise 32, as in
    // Encode.
    if (m_byVersion < 3) {
        uint16_t len = 0;
        is >> len;
        m_dwDataLen = len;
    } else {
        is >> m_dwDataLen;
    }
    return 1;
}

int CTransConPduTcpData::Encode(T120_Byte_Stream& os) {
    CTransConPduBase::Encode(os);
    if (m_byVersion < 3) {
        os << uint16_t(m_dwDataLen);
    } else {
        os << m_dwDataLen;
    }
    // Without a data pointer only the head is written, for a payload that already lies behind it.
    if (m_pData) {
        os.Write(m_pData, m_dwDataLen);
    }
    return 1;
}

int CTransConPduUdpBase::Decode(T120_Byte_Stream& is) {
    CTransConPduBase::Decode(is);
    is >> m_wSeq >> m_dwAddr >> m_wPort;
    return 1;
}

int CTransConPduUdpBase::Encode(T120_Byte_Stream& os) {
    CTransConPduBase::Encode(os);
    os << m_wSeq << m_dwAddr << m_wPort;
    return 1;
}

int CTransConPduUdpData::Encode(T120_Byte_Stream& os) {
    CTransConPduUdpBase::Encode(os);
    os.Write(m_pData, m_dwLen);
    return 1;
}
