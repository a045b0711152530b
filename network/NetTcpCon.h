/*
 * Declares two pairs of classes, each an acceptor and the connection it produces, that adapt the
 * transport layer to the INet interfaces. An owner calls down through INetConnectionBase or
 * INetAcceptorBase, while the transport calls up through the second base class. Sinks are plain
 * pointers that these classes never delete, and ResetSink cuts off the upward path without closing
 * the connection or the listener.
 */
#pragma once
// The public TCP connections and acceptors: framed (kinds 130 and 131, acceptor 133) and raw
// (kind 129, acceptor 132).
#include "network/AcceptorConnector.h"
#include "network/NetworkInterface.h"
#include "network/TransCon.h"
#include "network/Transport.h"

class CTcpTransCon;
class CConnectorSelect;
class CAcceptorTcpSocket;
class CTransConTcpAcceptor;

// Owns its transport connection, whether it created it for an outgoing connect or received it from
// the acceptor.
class CNetTcpConnection : public INetConnectionBase, public ITransConSink {
public:
    // Message type bytes in front of every payload.
    enum { MSG_DATA = 1, MSG_RELIABLE = 2 };
    // Counts the payload without the type byte. The jitter buffer puts one more byte in front of
    // its data, so its SendData stops at 1048575 to fit here.
    static constexpr int kMaxPayload = 1048576;
    // Head room a message needs below it: the type byte is part of the payload block.
    static constexpr uint32_t kHeadRoom = 6;

    CNetTcpConnection(INetConnectionSink* sink, int media);
    // Around an accepted transport connection: starts connected.
    CNetTcpConnection(CTcpTransCon* transCon, int media);
    ~CNetTcpConnection() override;

    int Connect(uint32_t ip, uint16_t port, int connectType, intptr_t extra) override;
    void Disconnect(int reason) override;
    void SetSink(INetConnectionSink* sink) override { m_pSink = sink; }
    int SendData(const uint8_t* data, int len) override;
    int SendReliable(const uint8_t* data, int len) override;
    int SendMediaData(const uint8_t* head, int headLen, const uint8_t* body, int bodyLen, int mediaKind,
                      int frameClass, int frameNo) override;
    int SendTo(const uint8_t*, int, uint32_t, uint16_t) override { return -1; }
    int SetOption(int code, void* value) override;
    int GetOption(int code, void* value) override;
    // media is added to the base kind: 0 gives the plain framed kind and 1 the media kind next to
    // it.
    int GetType() override { return NET_CON_TCP + m_nMedia; }
    void ResetSink() override { m_pSink = nullptr; }

    // ITransConSink
    void OnConnect(int reason) override;
    void OnDisconnect(int reason) override;
    void OnReceive(CDataBlk& blk) override;
    void OnSend() override;

private:
    // Sends a and then b as one message; either may be empty, and a null pointer is accepted only
    // with length 0.
    int SendMessage(uint8_t type, const uint8_t* a, int aLen, const uint8_t* b, int bLen);

    int m_nMedia;
    CTcpTransCon* m_pTransCon;
    // Gates SendMessage only; options still reach the transport connection while this is 0.
    int m_bConnected = 0;
    INetConnectionSink* m_pSink = nullptr;
};

// Has no type byte, so the receiver gets stretches of the stream and must find message boundaries
// itself. Reliable and media sends are not overridden here and fall to the base class.
class CNetRawTcpConnection : public INetConnectionBase, public ITransportSink, public IAcceptorConnectorSink {
public:
    explicit CNetRawTcpConnection(INetConnectionSink* sink) : m_pSink(sink) {}
    // Around an accepted transport; the caller opens it with this connection as its sink.
    explicit CNetRawTcpConnection(ITransport* transport) : m_pTransport(transport) {}
    ~CNetRawTcpConnection() override;

    int Connect(uint32_t ip, uint16_t port, int connectType, intptr_t extra) override;
    void Disconnect(int reason) override;
    void SetSink(INetConnectionSink* sink) override { m_pSink = sink; }
    int SendData(const uint8_t* data, int len) override;
    int SendTo(const uint8_t*, int, uint32_t, uint16_t) override { return -1; }
    int SetOption(int code, void* value) override;
    int GetOption(int code, void* value) override;
    int GetType() override { return NET_CON_RAW_TCP; }
    void ResetSink() override { m_pSink = nullptr; }

    // ITransportSink
    void OnDisconnect(int reason) override;
    void OnReceive(CDataBlk& blk) override;
    void OnSend() override;

    // IAcceptorConnectorSink
    int OnConnectIndication(int reason, ITransport* transport) override;

    ITransport* GetTransport() { return m_pTransport; }
    void DropTransport();

private:
    INetConnectionSink* m_pSink = nullptr;
    // Owned. It outlives a successful connect and is deleted by the next Connect or by Disconnect.
    CConnectorSelect* m_pConnector = nullptr;
    // Null until a connect succeeds or an accepted transport is given; sends and options return -1
    // while it is null.
    ITransport* m_pTransport = nullptr;
};

class CNetTcpAcceptor : public INetAcceptorBase, public ITransConAcceptorSink {
public:
    CNetTcpAcceptor(INetAcceptorSink* sink, int media);
    ~CNetTcpAcceptor() override;

    int Open(uint16_t port, uint32_t ip) override;
    int Close() override;
    int GetType() override { return NET_APT_TCP; }
    void ResetSink() override { m_pSink = nullptr; }

    int OnAccept(ITransCon* con) override;

private:
    // Handed to each accepted connection, where it decides the reported kind.
    int m_nMedia;
    INetAcceptorSink* m_pSink;
    // Null if its Init failed in the constructor, so each use checks it first.
    CTransConTcpAcceptor* m_pTransConAcceptor;
};

class CNetRawTcpAcceptor : public INetAcceptorBase, public IAcceptorConnectorSink {
public:
    explicit CNetRawTcpAcceptor(INetAcceptorSink* sink);
    ~CNetRawTcpAcceptor() override;

    int Open(uint16_t port, uint32_t ip) override;
    int Close() override;
    int GetType() override { return NET_APT_RAW_TCP; }
    void ResetSink() override { m_pSink = nullptr; }

    // Returns -1 if there is no transport, it does not open or no sink is set; otherwise the
    // sink's answer.
    int OnConnectIndication(int reason, ITransport* transport) override;

private:
    INetAcceptorSink* m_pSink;
    CAcceptorTcpSocket* m_pSocket;
};
