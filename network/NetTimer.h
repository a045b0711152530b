#pragma once
// The library's timer: fires its sink every interval on the thread that scheduled it.
#include "network/EventHandler.h"
#include "network/NetworkInterface.h"

class CNetTimer : public INetTimerBase, public CEventHandlerBase {
public:
    explicit CNetTimer(INetTimerSink* sink) : m_pSink(sink) {}
    ~CNetTimer() override;

    int Schedule(uint32_t intervalMs, int arg) override;
    void Cancel() override;
    void ResetSink() override { m_pSink = nullptr; }
    int OnTimeout(const CTimeValue& now, void* arg) override;

private:
    INetTimerSink* m_pSink;
    int m_bArmed = 0;
};
