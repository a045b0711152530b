/*
 * Records what connections and acceptors report, so that a test can pump the reactor first and
 * compare whole vectors of results afterwards. The acceptor's sink attaches one shared connection
 * sink to each connection it takes, so events from several accepted connections land in the same
 * vectors. Neither sink frees a connection: the test destroys them, and its sinks have to outlive
 * them.
 */
#pragma once
// Recording sinks for connections and acceptors, and the check that no connection outlives the
// library, shared by the connection tests.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "network/NetworkInterface.h"
#include "network/NetworkRegistry.h"

namespace nettest {

// After NetworkFini every counted network object is gone.
inline void ExpectNothingLive() {
    for (int i = 0; i < kCounterCount; ++i) {
        EXPECT_EQ(NetworkRegistry::GetCount(i), 0) << "counter " << i;
    }
}

struct ConSink : INetConnectionSink {
    void OnConnect(int result, INetConnection* con) override {
        // Stored before the hook runs, so the hook already finds this result in the vector.
        connects.push_back(result);
        if (onConnect) {
            onConnect(con);
        }
    }
    void OnDisconnect(int reason, INetConnection*) override { disconnects.push_back(reason); }
    void OnReceive(const uint8_t* data, int len, INetConnection* con) override {
        if (!data && len == 0) {
            ++ticks;  // the flow-controlled layer's "nothing completed"
            return;
        }
        // An empty message with a non-null pointer is still recorded, as an empty string.
        data_.emplace_back(reinterpret_cast<const char*>(data), size_t(len));
        if (onReceive) {
            onReceive(con);
        }
    }
    void OnSend(INetConnection*) override { ++sends; }
    int OnReceiveReliable(const uint8_t* data, int len, INetConnection*) override {
        reliable.emplace_back(reinterpret_cast<const char*>(data), size_t(len));
        return 0;
    }
    std::vector<int> connects;
    std::vector<int> disconnects;
    std::vector<std::string> data_;
    std::vector<std::string> reliable;
    int sends = 0;
    int ticks = 0;
    std::function<void(INetConnection*)> onConnect;
    std::function<void(INetConnection*)> onReceive;
};

struct AptSink : INetAcceptorSink {
    explicit AptSink(ConSink& s) : sinkForAccepted(s) {}
    int OnAccept(INetConnection* con, INetAcceptor*) override {
        // Wired before it is listed, so a test waiting on accepted gets a connection that already
        // reports.
        con->SetSink(&sinkForAccepted);
        accepted.push_back(con);
        return 0;
    }
    ConSink& sinkForAccepted;
    std::vector<INetConnection*> accepted;
};

inline const uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

}  // namespace nettest
