#pragma once
// The public boundary of the network library: connections, acceptors and timers, made by the
// factories below and released only by the destroy functions. Every call and every callback runs on
// the thread that made the object. The slot order of each interface is binding: the program and the
// library are built apart and meet only through these tables.
#include <cstdint>

#include "network/NetworkExport.h"

class INetConnection;
class INetAcceptor;
class INetTimer;

// Connection kinds (INetConnection::GetType): below 128 over UDP, from 129 over TCP.
enum NetConnectionKind {
    NET_CON_RAW_UDP = 1,
    NET_CON_UDP = 2,
    NET_CON_UDP_MEDIA = 3,
    NET_CON_RAW_TCP = 129,
    NET_CON_TCP = 130,
    NET_CON_TCP_MEDIA = 131,
};

// Acceptor kinds (INetAcceptor::GetType).
enum NetAcceptorKind {
    NET_APT_RAW_UDP = 4,
    NET_APT_UDP = 5,
    NET_APT_UDP_MEDIA = 6,
    NET_APT_RAW_TCP = 132,
    NET_APT_TCP = 133,
    NET_APT_TCP_MEDIA = 134,
};

// Option codes of SetOption and GetOption.
enum NetOption {
    NET_OPT_RCVBUF = 0x12001,
    NET_OPT_SNDBUF = 0x12002,
    NET_OPT_FC_RATE = 0x28001,
    NET_OPT_FC_RESET = 0x28002,
    NET_OPT_FC_PLAYMODE = 0x28003,
    NET_OPT_FC_RESTART_RATE = 0x28004,
    NET_OPT_RAW_UDP = 0x30002,
    NET_OPT_FC_DELAY = 0x30003,
    NET_OPT_READABLE = 0x32001,
    NET_OPT_SEND_QUEUED = 0x32002,
    NET_OPT_HANDLE = 0x32003,
    NET_OPT_LOCAL_ADDR = 0x32004,
    NET_OPT_PEER_ADDR = 0x32005,
    NET_OPT_PEER_ALIVE = 0x32006,
    NET_OPT_TRANSPORT_TYPE = 0x32007,
    NET_OPT_KEEPALIVE = 0x32008,
};

// Codes of OnConnect and OnDisconnect raised by the library itself.
enum NetReason {
    NET_OK = 0,
    NET_REASON_PEER_DISCONNECT = 3,
    NET_REASON_FAILED = 5,
    NET_REASON_NO_ANSWER = 9,
    NET_REASON_KEEPALIVE_TIMEOUT = 7,
    NET_REASON_CONNECT_NOT_STARTED = 14,
    NET_REASON_PROXY_AUTH = 15,
    NET_REASON_OVERFLOW = 16,
};

class ZNET_API INetConnectionSink {
public:
    virtual void OnConnect(int result, INetConnection* con) = 0;
    virtual void OnDisconnect(int reason, INetConnection* con) = 0;
    virtual void OnReceive(const uint8_t* data, int len, INetConnection* con) = 0;
    virtual void OnSend(INetConnection* con) = 0;
    virtual int OnReceiveReliable(const uint8_t* /*data*/, int /*len*/, INetConnection* /*con*/) { return 0; }
    virtual ~INetConnectionSink() = default;
};

class ZNET_API INetConnection {
public:
    // Starts a connect; the outcome arrives in INetConnectionSink::OnConnect.
    virtual int Connect(uint32_t ip, uint16_t port, int connectType, intptr_t extra) = 0;
    virtual void Disconnect(int reason) = 0;
    virtual void SetSink(INetConnectionSink* sink) = 0;
    virtual int SendData(const uint8_t* data, int len) = 0;
    virtual int SendReliable(const uint8_t* /*data*/, int /*len*/) { return -1; }
    virtual int SendMediaData(const uint8_t* /*head*/, int /*headLen*/, const uint8_t* /*body*/,
                              int /*bodyLen*/, int /*mediaKind*/, int /*frameClass*/, int /*frameNo*/) {
        return -1;
    }
    virtual int SendTo(const uint8_t* data, int len, uint32_t ip, uint16_t port) = 0;
    virtual int SetOption(int code, void* value) = 0;
    virtual int GetOption(int code, void* value) = 0;
    virtual int GetType() = 0;
    virtual ~INetConnection() = default;
};

class ZNET_API INetConnectionBase : public INetConnection {
public:
    // Forget the sink: no callback afterwards.
    virtual void ResetSink() = 0;
};

class ZNET_API INetAcceptorSink {
public:
    // The new connection has no sink: set one before returning, or release it.
    virtual int OnAccept(INetConnection* con, INetAcceptor* acceptor) = 0;
    virtual ~INetAcceptorSink() = default;
};

class ZNET_API INetAcceptor {
public:
    virtual int Open(uint16_t port, uint32_t ip) = 0;  // the port now listening, or -1
    virtual int Close() = 0;
    virtual int GetType() = 0;
    virtual ~INetAcceptor() = default;
};

class ZNET_API INetAcceptorBase : public INetAcceptor {
public:
    virtual void ResetSink() = 0;
};

class ZNET_API INetTimerSink {
public:
    virtual void OnTimer(int arg, INetTimer* timer) = 0;
    virtual ~INetTimerSink() = default;
};

class ZNET_API INetTimer {
public:
    // Fires every interval until cancelled or scheduled again.
    virtual int Schedule(uint32_t intervalMs, int arg) = 0;
    virtual void Cancel() = 0;
    virtual ~INetTimer() = default;
};

class ZNET_API INetTimerBase : public INetTimer {
public:
    virtual void ResetSink() = 0;
};

extern "C" {
// Starts networking on the calling thread: 1 when it had started already, else the result of
// opening the thread's reactor (0 on success).
ZNET_API int NetworkInit();
ZNET_API void NetworkFini();
ZNET_API int NetworkRunEventLoop();

// Release an object; it is deleted once the callbacks on the stack have returned.
ZNET_API void NetworkDestroyConnection(INetConnection* con);
ZNET_API void NetworkDestroyAcceptor(INetAcceptor* acceptor);
ZNET_API void NetworkDestroyTimer(INetTimer* timer);

ZNET_API INetTimer* CreateNetTimer(INetTimerSink* sink);
ZNET_API INetConnection* CreateTcpCon(INetConnectionSink* sink);
ZNET_API INetConnection* CreateRawTcpCon(INetConnectionSink* sink);
ZNET_API INetAcceptor* CreateRawTcpAcceptor(INetAcceptorSink* sink);
ZNET_API INetAcceptor* CreateTcpAcceptor(INetAcceptorSink* sink);
// Media connections: the inner connection wrapped in a jitter buffer that reports to the sink. A
// UDP media connection made with a UDP media acceptor reaches its peer from that acceptor's socket.
ZNET_API INetConnection* CreateTcpMediaCon(INetConnectionSink* sink);
ZNET_API INetConnection* CreateUdpMediaCon(INetConnectionSink* sink, INetAcceptor* acceptor = nullptr);
ZNET_API INetAcceptor* CreateTcpMediaAcceptor(INetAcceptorSink* sink);
ZNET_API INetAcceptor* CreateUdpMediaAcceptor(INetAcceptorSink* sink);
ZNET_API INetConnection* CreateUdpCon(INetConnectionSink* sink);
// A bare UDP socket bound to the local address (host order).
ZNET_API INetConnection* CreateRawUdpCon(INetConnectionSink* sink, uint32_t localIp, uint16_t localPort);
ZNET_API INetAcceptor* CreateUdpAcceptor(INetAcceptorSink* sink);
}
