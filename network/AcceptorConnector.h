#pragma once
// The ways a TCP transport comes into being: accepted on a listening port or connected out.
#include "network/InetAddr.h"

class ITransport;

class IAcceptorConnectorSink {
public:
    // Reason 0 comes with a connected transport that the sink now owns (Open it or delete it); any
    // other reason comes with null.
    virtual int OnConnectIndication(int reason, ITransport* transport) = 0;
    virtual ~IAcceptorConnectorSink() = default;
};

class IAcceptor {
public:
    virtual int StartListen(const CInetAddr& addr, int backlog) = 0;
    virtual int StopListen(int reason) = 0;
    virtual ~IAcceptor() = default;
};

class IConnector {
public:
    // The outcome is always reported later through OnConnectIndication, never from inside.
    virtual int Connect(const CInetAddr& addr, int type, int timeoutMs, void* extra) = 0;
    virtual ~IConnector() = default;
};

// Results of OnConnectIndication.
enum ConnectResult {
    CONNECT_OK = 0,
    CONNECT_FAILED = 5,
    CONNECT_TIMED_OUT = 9,
    CONNECT_NOT_STARTED = 14,
};
