#pragma once
// Transport connections: a message connection over a byte stream or datagrams, with frames,
// keep-alives and a time-out for silent peers.
#include <cstdint>

class CDataBlk;

class ITransConSink {
public:
    virtual void OnConnect(int reason) = 0;
    virtual void OnDisconnect(int reason) = 0;
    virtual void OnReceive(CDataBlk& blk) = 0;  // exactly one message; the head room before it is free
    virtual void OnSend() = 0;
    virtual ~ITransConSink() = default;
};

class ITransCon {
public:
    virtual int Connect(const char* ip, uint16_t port, void* extra, int connectType) = 0;
    virtual int Disconnect(int reason) = 0;
    virtual int SendData(CDataBlk& blk) = 0;
    virtual void SetSink(ITransConSink* sink) = 0;
    virtual void OnKeepAliveTimer() = 0;
    // Releases everything without any callback.
    virtual int Close() = 0;
    virtual int SetOption(int code, void* arg) = 0;
    virtual int GetOption(int code, void* arg) = 0;
    virtual ~ITransCon() = default;
};

class ITransConAcceptorSink {
public:
    // The new connection has no sink yet: the receiver sets one or deletes it.
    virtual int OnAccept(ITransCon* con) = 0;

protected:
    ~ITransConAcceptorSink() = default;
};

class ITransConAcceptor {
public:
    // The port opened, or -1; with tryFollowing the next four ports are tried too.
    virtual int Listen(const char* ip, uint16_t port, int tryFollowing) = 0;
    virtual int StopListen(int reason) = 0;
    virtual ~ITransConAcceptor() = default;
};

// Disconnect reasons of transport connections.
enum TransConReason {
    TRANSCON_REASON_PEER_DISC = 3,
    TRANSCON_REASON_FAILED = 5,
    TRANSCON_REASON_KEEPALIVE = 7,
    TRANSCON_REASON_OVERFLOW = 16,
};
