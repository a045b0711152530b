/*
 * Describes the heads that put message borders on a byte stream and mark the kind of a datagram. A
 * sender builds an object, reserves GetSize bytes and calls Encode; a receiver builds an empty one
 * and fills it with Decode. GetSize counts the head alone, not the payload, in the data classes
 * too.
 */
#pragma once
// Frame heads of the transport connections, written in front of the payload and read off it.
#include <cstdint>

#include "network/ByteStream.h"

class CTransConPduBase {
public:
    enum {
        KeepAlive = 1,
        Data = 2,
        ConReq = 3,
        ConAck = 4,
        Disc = 5,
        UdpKeepAlive = 6,
        UdpData = 7,
        ConReverse = 8,
        ConResp = 9
    };

    CTransConPduBase(uint8_t byType, uint8_t byVersion) : m_byType(byType), m_byVersion(byVersion) {}
    virtual ~CTransConPduBase() = default;
    virtual int Decode(T120_Byte_Stream& is);
    virtual int Encode(T120_Byte_Stream& os);
    virtual uint32_t GetSize() const { return 2; }

    // Declared first, yet written second: the version byte leads on the wire.
    uint8_t m_byType;
    uint8_t m_byVersion;
};

class CTransConPduTcpKeepAlive : public CTransConPduBase {
public:
    CTransConPduTcpKeepAlive() : CTransConPduBase(KeepAlive, 2) {}
};

class CTransConPduTcpData : public CTransConPduBase {
public:
    // Payloads from this size on need the long form with its 32-bit length.
    static constexpr uint32_t kLongFormFrom = 65500;
    static constexpr uint32_t kMaxHeadSize = 6;

    // A length of 65499 gives version 2 and 65500 gives version 3, so a length sent in 16 bits
    // stays below 65536 and is not cut.
    explicit CTransConPduTcpData(uint32_t dwDataLen = 0, const uint8_t* pData = nullptr)
        : CTransConPduBase(Data, dwDataLen >= kLongFormFrom ? 3 : 2),
          m_dwDataLen(dwDataLen),
          m_pData(pData) {}
    int Decode(T120_Byte_Stream& is) override;
    int Encode(T120_Byte_Stream& os) override;
    // Two common bytes plus a 2-byte or 4-byte length. It depends on m_byVersion, which a receiver
    // must set before asking.
    uint32_t GetSize() const override { return m_byVersion < 3 ? 4 : 6; }

    uint32_t m_dwDataLen;
    const uint8_t* m_pData;
};

class CTransConPduUdpBase : public CTransConPduBase {
public:
    // 2 common bytes, 2 of sequence, 4 of address and 2 of port.
    static constexpr uint32_t kHeadSize = 10;

    CTransConPduUdpBase(uint8_t byType = 0, uint16_t wSeq = 0, uint32_t dwAddr = 0, uint16_t wPort = 0)
        : CTransConPduBase(byType, 2), m_wSeq(wSeq), m_dwAddr(dwAddr), m_wPort(wPort) {}
    int Decode(T120_Byte_Stream& is) override;
    int Encode(T120_Byte_Stream& os) override;
    uint32_t GetSize() const override { return kHeadSize; }

    uint16_t m_wSeq;
    uint32_t m_dwAddr;
    uint16_t m_wPort;
};

class CTransConPduUdpData : public CTransConPduUdpBase {
public:
    CTransConPduUdpData(uint16_t wSeq, uint32_t dwAddr, uint16_t wPort, const uint8_t* pData = nullptr,
                        uint32_t dwLen = 0)
        : CTransConPduUdpBase(UdpData, wSeq, dwAddr, wPort), m_pData(pData), m_dwLen(dwLen) {}
    int Encode(T120_Byte_Stream& os) override;

    const uint8_t* m_pData;
    uint32_t m_dwLen;
};
