/*
 * Stands in for a network connection: sends are copied into vectors and reported as fully
 * accepted, options are logged, and address queries are answered from fields the test fills in.
 * The code under test installs its sink, and a test calls that sink to play the peer. Disconnects,
 * the sink reset and destruction are also noted in an optional ConnLog, which can be read after
 * the connection is deleted.
 */
#pragma once
// A connection that records what the protocol code sends, for byte-level checks.
#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "network/NetworkInterface.h"

// What happened to a connection, kept outside it because the library deletes what it destroys.
struct ConnLog {
    int disconnects = 0;
    bool released = false;  // handed to NetworkDestroyConnection (which resets the sink)
    bool deleted = false;
};

class FakeConnection : public INetConnectionBase {
public:
    FakeConnection() = default;
    explicit FakeConnection(ConnLog* log) : m_log(log) {}
    ~FakeConnection() override {
        if (m_log != nullptr) {
            m_log->deleted = true;
        }
    }

    int Connect(uint32_t, uint16_t, int, intptr_t) override { return 0; }
    // The counts go up before the hook runs and lastReason is set after it, so a hook sees the new
    // count with the previous reason.
    void Disconnect(int reason) override {
        ++disconnects;
        if (m_log != nullptr) {
            ++m_log->disconnects;
        }
        if (onDisconnect) {
            onDisconnect();
        }
        lastReason = reason;
    }
    void SetSink(INetConnectionSink* s) override { sink = s; }
    int SendData(const uint8_t* data, int len) override {
        unreliable.emplace_back(data, data + len);
        return len;
    }
    int SendReliable(const uint8_t* data, int len) override {
        sent.emplace_back(data, data + len);
        return len;
    }
    int SendTo(const uint8_t*, int, uint32_t, uint16_t) override { return -1; }
    int SetOption(int code, void* value) override {
        options.push_back({code, value != nullptr ? *static_cast<uint32_t*>(value) : 0});
        return 0;
    }
    int GetOption(int code, void* value) override {
        // The peer is handed out as a pointer into this object, the local address as a copy. Both
        // start zeroed, so the query gives -1 until a test sets sin_family to AF_INET.
        if (code == NET_OPT_PEER_ADDR && peer.sin_family == AF_INET) {
            *static_cast<const sockaddr_in**>(value) = &peer;
            return 0;
        }
        if (code == NET_OPT_LOCAL_ADDR && local.sin_family == AF_INET) {
            *static_cast<sockaddr_in*>(value) = local;
            return 0;
        }
        return -1;
    }
    int GetType() override { return type; }
    void ResetSink() override {
        sink = nullptr;
        if (m_log != nullptr) {
            m_log->released = true;
        }
    }

    // Gives an empty vector when nothing was sent reliably, so check the size before indexing.
    std::vector<uint8_t> Last() const { return sent.empty() ? std::vector<uint8_t>{} : sent.back(); }

    std::vector<std::vector<uint8_t>> sent;        // reliable sends
    std::vector<std::vector<uint8_t>> unreliable;  // SendData
    struct Option {
        int code;
        uint32_t value;
    };
    std::vector<Option> options;
    sockaddr_in peer{};
    sockaddr_in local{};
    int type = NET_CON_TCP;
    INetConnectionSink* sink = nullptr;
    int disconnects = 0;
    int lastReason = -1;
    std::function<void()> onDisconnect;  // lets a test report back the way a transport may

private:
    ConnLog* m_log = nullptr;
};
