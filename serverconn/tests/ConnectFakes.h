#pragma once
// Connection attempts that the probe and the direct client make through a replaced factory: the
// test sees every dial and answers it when it likes, and drives the virtual clock in between.
#include <deque>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/winmsg.h"
#include "serverconn/MediaConnFactory.h"
#include "serverconn/tests/FakeConnection.h"

class FakeAttempt : public FakeConnection {
public:
    FakeAttempt(ConnLog* log, bool udp) : FakeConnection(log), udp(udp), log(log) {
        type = udp ? NET_CON_UDP_MEDIA : NET_CON_TCP_MEDIA;
    }
    int Connect(uint32_t ip_, uint16_t port_, int type_, intptr_t) override {
        ip = ip_;
        port = port_;
        connectType = type_;
        return refuse ? -1 : 0;
    }
    // The outcome of the connect, as the library would report it.
    void Answer(int result) { sink->OnConnect(result, this); }
    void Drop(int reason) { sink->OnDisconnect(reason, this); }
    void Deliver(const std::vector<uint8_t>& message) {
        sink->OnReceiveReliable(message.data(), static_cast<int>(message.size()), this);
    }

    bool udp;
    ConnLog* log;
    uint32_t ip = 0;
    uint16_t port = 0;
    int connectType = 0;
    bool refuse = false;
};

// Installs itself as the media-connection factory for its lifetime.
class AttemptFactory {
public:
    AttemptFactory() : m_saved(ServerConn::MediaConnections()) {
        s_current = this;
        ServerConn::MediaConnections() = {&Tcp, &Udp};
    }
    ~AttemptFactory() {
        ServerConn::MediaConnections() = m_saved;
        s_current = nullptr;
    }
    AttemptFactory(const AttemptFactory&) = delete;
    AttemptFactory& operator=(const AttemptFactory&) = delete;

    std::vector<FakeAttempt*> dialled;
    bool refuseNext = false;

    // "U:8000", "T:80" ... in dialling order.
    std::vector<std::string> Dials() const {
        std::vector<std::string> out;
        for (const FakeAttempt* a : dialled) {
            out.push_back(std::string(a->udp ? "U:" : "T:") + std::to_string(a->port));
        }
        return out;
    }

private:
    static INetConnection* Make(INetConnectionSink* sink, bool udp) {
        auto* attempt = new FakeAttempt(&s_current->m_logs.emplace_back(), udp);
        attempt->sink = sink;
        attempt->refuse = s_current->refuseNext;
        s_current->dialled.push_back(attempt);
        return attempt;
    }
    static INetConnection* Tcp(INetConnectionSink* sink) { return Make(sink, false); }
    static INetConnection* Udp(INetConnectionSink* sink) { return Make(sink, true); }

    inline static AttemptFactory* s_current = nullptr;
    ServerConn::MediaConnFactory m_saved;
    std::deque<ConnLog> m_logs;
};

// Drives virtual time in 12 ms steps and dispatches what the reactor posts, until `done` or the
// time limit.
template <class Done>
void RunFor(zplat::VirtualClock& clock, uint64_t limitMs, Done done) {
    for (uint64_t elapsed = 0; elapsed < limitMs && !done(); elapsed += 12) {
        clock.Advance(12);
        MSG msg;
        for (int i = 0; i < 1000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
            DispatchMessageW(&msg);
        }
    }
}
