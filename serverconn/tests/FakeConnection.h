#pragma once
// A connection that records what the protocol code sends, for byte-level checks.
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
    int SendData(const uint8_t*, int) override { return -1; }
    int SendReliable(const uint8_t* data, int len) override {
        sent.emplace_back(data, data + len);
        return len;
    }
    int SendTo(const uint8_t*, int, uint32_t, uint16_t) override { return -1; }
    int SetOption(int, void*) override { return -1; }
    int GetOption(int, void*) override { return -1; }
    int GetType() override { return 130; }
    void ResetSink() override {
        sink = nullptr;
        if (m_log != nullptr) {
            m_log->released = true;
        }
    }

    std::vector<uint8_t> Last() const { return sent.empty() ? std::vector<uint8_t>{} : sent.back(); }

    std::vector<std::vector<uint8_t>> sent;
    INetConnectionSink* sink = nullptr;
    int disconnects = 0;
    int lastReason = -1;
    std::function<void()> onDisconnect;  // lets a test report back the way a transport may

private:
    ConnLog* m_log = nullptr;
};
