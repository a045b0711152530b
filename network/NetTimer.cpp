/*
 * Puts a sink's timer on the reactor: Schedule drops any earlier registration before making a new
 * one, and each expiry reaches the sink with the integer given to Schedule, carried as the timer's
 * pointer-sized argument.
 */
#include "network/NetTimer.h"

#include "network/Reactor.h"

CNetTimer::~CNetTimer() {
    Cancel();
    m_pSink = nullptr;
}

int CNetTimer::Schedule(uint32_t intervalMs, int arg) {
    Cancel();
    CReactor* reactor = CReactor::GetInstance();
    if (!reactor) {
        return -1;
    }
    const int result = reactor->ScheduleTimer(this, reinterpret_cast<void*>(intptr_t(arg)),
                                              CTimeValue::FromMilliseconds(intervalMs), 0);
    m_bArmed = 1;
    return result;
}

void CNetTimer::Cancel() {
    // Makes a repeated cancel harmless, so the destructor may follow an explicit Cancel.
    if (!m_bArmed) {
        return;
    }
    if (CReactor* reactor = CReactor::GetInstance()) {
        reactor->CancelTimer(this);
    }
    m_bArmed = 0;
}

int CNetTimer::OnTimeout(const CTimeValue&, void* arg) {
    if (m_pSink) {
        m_pSink->OnTimer(int(intptr_t(arg)), this);  // the sink may release this timer: nothing after
    }
    return 0;
}
