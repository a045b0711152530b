/*
 * Ties one network timer to an object's lifetime: the network-thread reference is taken before the
 * timer is created and given back only after the timer is cancelled and destroyed.
 */
#include "serverconn/ServerTimer.h"

#include <new>

#include "serverconn/NetworkUse.h"

namespace ServerConn {

CServerTimer::CServerTimer(IServerTimerSink* sink) : m_sink(sink) {
    NetworkThreadAddRef();
    m_timer = CreateNetTimer(this);
    Stop();
}

CServerTimer::~CServerTimer() {
    Stop();
    NetworkDestroyTimer(m_timer);
    NetworkThreadRelease();
}

void CServerTimer::Stop() {
    m_active = false;
    m_interval = 0;
    m_arg = 0;
    if (m_timer != nullptr) {
        m_timer->Cancel();
    }
}

void CServerTimer::Start(uint32_t ms, int32_t arg) {
    m_interval = ms;
    m_arg = arg;
    m_active = true;
    if (m_timer != nullptr) {
        // Only the scheduled value loses its top bit; m_interval keeps it, so 0x80000064 fires
        // every 100 ms while GetInterval returns 0x80000064.
        m_timer->Schedule(ms & 0x7FFFFFFFu, arg);
    }
}

void CServerTimer::OnTimer(int arg, INetTimer*) {
    if (m_sink != nullptr) {
        m_sink->OnTimer(this, arg);
    }
}

IServerTimer* CreateServerTimer(IServerTimerSink* sink) {
    try {
        return new CServerTimer(sink);
    } catch (...) {
        return nullptr;
    }
}

bool DestroyServerTimer(IServerTimer* timer) {
    CServerTimer* own = dynamic_cast<CServerTimer*>(timer);
    if (own == nullptr) {
        return false;
    }
    delete own;
    return true;
}

}  // namespace ServerConn
