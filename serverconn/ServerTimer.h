#pragma once
// The repeating timer that the server tree uses for retries and polls, over a network timer.
#include <cstdint>

#include "network/NetworkInterface.h"

namespace ServerConn {

class IServerTimer;

class IServerTimerSink {
public:
    virtual void OnTimer(IServerTimer* timer, int32_t arg) = 0;

protected:
    ~IServerTimerSink() = default;
};

// Released only through DestroyServerTimer.
class IServerTimer {
public:
    virtual void Stop() = 0;
    // Fires every `ms` (top bit ignored) until stopped or started again.
    virtual void Start(uint32_t ms, int32_t arg) = 0;
    virtual bool IsActive() = 0;
    virtual uint32_t GetInterval() = 0;
    virtual int32_t GetArg() = 0;

protected:
    ~IServerTimer() = default;
};

class CServerTimer : public IServerTimer, public INetTimerSink {
public:
    explicit CServerTimer(IServerTimerSink* sink);
    ~CServerTimer() override;
    CServerTimer(const CServerTimer&) = delete;
    CServerTimer& operator=(const CServerTimer&) = delete;

    void Stop() override;
    void Start(uint32_t ms, int32_t arg) override;
    bool IsActive() override { return m_active; }
    uint32_t GetInterval() override { return m_interval; }
    int32_t GetArg() override { return m_arg; }

    void OnTimer(int arg, INetTimer* timer) override;

private:
    bool m_active = false;
    uint32_t m_interval = 0;
    int32_t m_arg = 0;
    IServerTimerSink* m_sink;
    INetTimer* m_timer = nullptr;
};

// Null when the timer cannot be made.
IServerTimer* CreateServerTimer(IServerTimerSink* sink);
// True when `timer` was made by CreateServerTimer; it is gone afterwards.
bool DestroyServerTimer(IServerTimer* timer);

}  // namespace ServerConn
