#pragma once
// Fake network factories for the directory client and the media-connection strategies: every
// connection made is kept with where it was asked to connect.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "serverconn/DServerNet.h"
#include "serverconn/ServerAddress.h"
#include "serverconn/tests/FakeConnection.h"
#include "serverconn/tests/TestBytes.h"

class DialConnection : public FakeConnection {
public:
    DialConnection(ConnLog* log, int type, INetConnectionSink* creatorSink, INetAcceptor* acceptor)
        : FakeConnection(log), type(type), acceptor(acceptor) {
        sink = creatorSink;
    }
    int Connect(uint32_t ip_, uint16_t port_, int connectType_, intptr_t) override {
        ip = ip_;
        port = port_;
        connectType = connectType_;
        return connectResult;
    }
    int GetType() override { return type; }

    int type;
    INetAcceptor* acceptor;
    uint32_t ip = 0;
    uint16_t port = 0;
    int connectType = 0;
    int connectResult = 0;
};

// An acceptor that refuses the first `refusals` ports it is asked to open.
class FakeAcceptor : public INetAcceptorBase {
public:
    FakeAcceptor(int type, INetAcceptorSink* s) : type(type), sink(s) {}
    int Open(uint16_t port, uint32_t) override {
        opened.push_back(port);
        return refusals-- > 0 ? -1 : port;
    }
    int Close() override { return 0; }
    int GetType() override { return type; }
    void ResetSink() override { sink = nullptr; }

    int type;
    INetAcceptorSink* sink;
    int refusals = 0;
    std::vector<uint16_t> opened;
};

// Installs itself as the factory for its life. Connections are deleted by the library.
class FakeDialer {
public:
    FakeDialer() : m_saved(ServerConn::DServerConnections()) {
        s_current = this;
        ServerConn::DServerConnections() = {&Tcp, &TcpMedia, &UdpMedia, &TcpAcceptor, &UdpAcceptor};
    }
    ~FakeDialer() {
        ServerConn::DServerConnections() = m_saved;
        s_current = nullptr;
    }

    struct Made {
        DialConnection* connection;
        ConnLog* log;
    };
    std::vector<Made> made;
    int refuseConnectAt = -1;              // index of a connection whose Connect fails
    std::vector<FakeAcceptor*> acceptors;  // deleted by the library
    int acceptorRefusals = 0;
    bool noAcceptors = false;

    DialConnection* Find(INetConnection* connection) const {
        for (const Made& m : made) {
            if (m.connection == connection) {
                return m.connection;
            }
        }
        return nullptr;
    }
    // "T10.0.0.1:80", "U...", "A..." (UDP from an acceptor).
    static std::string Describe(const DialConnection* c) {
        const char kind = c->type >= 129 ? 'T' : c->acceptor != nullptr ? 'A' : 'U';
        return kind + ServerConn::FormatIPv4(c->ip) + ":" + std::to_string(c->port);
    }

private:
    static INetConnection* Make(int type, INetConnectionSink* sink, INetAcceptor* acceptor) {
        ConnLog* log = &s_current->m_logs.emplace_back();
        auto* c = new DialConnection(log, type, sink, acceptor);
        if (static_cast<int>(s_current->made.size()) == s_current->refuseConnectAt) {
            c->connectResult = -1;
        }
        s_current->made.push_back({c, log});
        return c;
    }
    static INetConnection* Tcp(INetConnectionSink* sink) { return Make(130, sink, nullptr); }
    static INetConnection* TcpMedia(INetConnectionSink* sink) { return Make(131, sink, nullptr); }
    static INetConnection* UdpMedia(INetConnectionSink* sink, INetAcceptor* acceptor) {
        return Make(3, sink, acceptor);
    }
    static INetAcceptor* MakeAcceptor(int type, INetAcceptorSink* sink) {
        if (s_current->noAcceptors) {
            return nullptr;
        }
        auto* a = new FakeAcceptor(type, sink);
        a->refusals = s_current->acceptorRefusals;
        s_current->acceptors.push_back(a);
        return a;
    }
    static INetAcceptor* TcpAcceptor(INetAcceptorSink* sink) { return MakeAcceptor(134, sink); }
    static INetAcceptor* UdpAcceptor(INetAcceptorSink* sink) { return MakeAcceptor(6, sink); }

    inline static FakeDialer* s_current = nullptr;
    ServerConn::DServerNetFactory m_saved;
    std::deque<ConnLog> m_logs;
};

// A media-server message: the 16-byte command header and a body.
inline Bytes MSMessage(uint8_t command, const Bytes& body, uint16_t status = 0, uint16_t version = 5) {
    BodyBuilder b;
    b.U8(0xB0).U8(command).U16(1).U16(1).U16(status).U16(version).U16(0).U32(0);
    b.bytes.insert(b.bytes.end(), body.begin(), body.end());
    return b.bytes;
}

inline Bytes MSCameraListBody(uint32_t cameraId) {
    BodyBuilder b;
    b.U32(0).U32(1).U32(1).U8(1).Text("C", 1).Text("SERIAL-0001", 20);
    b.U32(cameraId).U32(0).U16(0).U16(0).U8(0).U8(0).U8(1);
    return b.bytes;
}

// Drives a strategy's attempt through the media-server login: connect, challenge, login result,
// and the camera list naming `camera`.
inline void StrategyLogIn(FakeConnection* c, uint32_t camera, uint32_t userTypeCode = 16) {
    c->sink->OnConnect(0, c);
    EXPECT_EQ(c->Last()[1], 1);  // login request
    Bytes m = MSMessage(2, Bytes(16, 7));
    c->sink->OnReceiveReliable(m.data(), static_cast<int>(m.size()), c);
    EXPECT_EQ(c->Last()[1], 3);  // digest answer
    m = MSMessage(4, BodyBuilder().U32(9).U32(userTypeCode).bytes, 0, 7);
    c->sink->OnReceiveReliable(m.data(), static_cast<int>(m.size()), c);
    EXPECT_EQ(c->Last()[1], 16);  // camera list request
    m = MSMessage(17, MSCameraListBody(camera));
    c->sink->OnReceiveReliable(m.data(), static_cast<int>(m.size()), c);
}
