#pragma once
// A byte-stream transport (TCP, or the HTTP tunnel) and the sink it reports to. A sink serves one
// transport, so the calls carry no transport argument.
#include <cstdint>

#include "network/EventHandler.h"

class CDataBlk;
class CReactor;

class ITransportSink {
public:
    virtual void OnDisconnect(int reason) = 0;
    virtual void OnReceive(CDataBlk& blk) = 0;  // AddRef to keep the block beyond the call
    virtual void OnSend() = 0;                  // the queue drained: the sender may send again
    // A sink assembling a message longer than one read may name the block the next bytes belong
    // in, with room behind its data: the transport reads into that room and hands the same block to
    // OnReceive, the new bytes appended. nullptr: the transport's own block.
    virtual CDataBlk* GetReadTarget() { return nullptr; }
    virtual ~ITransportSink() = default;
};

// IoControl codes of transports.
enum TransportIoCode {
    TRANSPORT_SET_RCVBUF = 0x12001,
    TRANSPORT_SET_SNDBUF = 0x12002,
    TRANSPORT_GET_READABLE = 0x32001,
    TRANSPORT_GET_SEND_QUEUED = 0x32002,
    TRANSPORT_GET_HANDLE = 0x32003,
    TRANSPORT_GET_LOCAL_ADDR = 0x32004,
    TRANSPORT_GET_PEER_ADDR = 0x32005,
    TRANSPORT_GET_PEER_ALIVE = 0x32006,
    TRANSPORT_GET_TYPE = 0x32007,
    TRANSPORT_SET_KEEPALIVE = 0x32008,
    // 1 when SendData would take a block now, else 0; a full queue is pushed to the socket first.
    // A sender asks before it builds a large block that may be refused.
    TRANSPORT_GET_SEND_ROOM = 0x32009,
};

constexpr int TRANSPORT_TYPE_TCP = 2;
// What a transport reports when its socket fails or the peer closes.
constexpr int TRANSPORT_REASON_CLOSED = 5;

class ITransport {
public:
    virtual int Open(ITransportSink* sink) = 0;
    // Closes without a callback; the transport deletes itself later, so the caller forgets it.
    virtual int Disconnect(int reason) = 0;
    virtual void ChangeSink(ITransportSink* sink) = 0;
    virtual int SendData(CDataBlk& blk) = 0;
    // blk's data with bodyLen bytes of body behind it, as one message: a large body is not copied
    // behind a header first. body is read during the call only. This one builds the whole block.
    virtual int SendWithBody(CDataBlk& blk, const uint8_t* body, uint32_t bodyLen);
    virtual int IoControl(int code, void* arg) = 0;
    virtual ~ITransport() = default;
};

class CTransportBase : public CEventHandlerBase, public ITransport {
public:
    explicit CTransportBase(CReactor* reactor) : m_pReactor(reactor) {}

    // Deferred deletion: Disconnect schedules this for the next timer check.
    int OnTimeout(const CTimeValue& now, void* arg) override;
    // The socket failed or closed: tell the sink, or go away when there is none.
    int OnClose(CM_HANDLE handle, int mask) override;

    virtual int OnOpen() = 0;
    virtual int Close(int reason) = 0;

protected:
    ITransportSink* m_pSink = nullptr;
    CReactor* m_pReactor;
};
