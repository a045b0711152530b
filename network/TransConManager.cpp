/*
 * Ticks connections through the calling thread's reactor and puts off their deletion. Release
 * closes a connection at once, then queues a one-shot event whose callback deletes it, so that
 * code still running inside the connection can return first. The manager is kept in the thread's
 * network block; without a block both accessors return null.
 */
#include "network/TransConManager.h"

#include "network/NetworkRegistry.h"
#include "network/Reactor.h"
#include "network/TransCon.h"

int CKeepAliveTimer::Schedule(uint32_t ms) {
    Cancel();
    CReactor* reactor = CReactor::GetInstance();
    if (!reactor) {
        return -1;
    }
    // The timer queue turns a count of 0 into -1, so one call keeps ticking until Cancel.
    const int result = reactor->ScheduleTimer(this, nullptr, CTimeValue::FromMilliseconds(ms), 0);
    m_bArmed = 1;
    return result;
}

int CKeepAliveTimer::Cancel() {
    if (!m_bArmed) {
        return 0;
    }
    m_bArmed = 0;
    CReactor* reactor = CReactor::GetInstance();
    return reactor ? reactor->CancelTimer(this) : -1;
}

int CKeepAliveTimer::OnTimeout(const CTimeValue&, void*) {
    m_pOwner->OnKeepAliveTimer();  // the owner may delete this timer: nothing after
    return 0;
}

void CTransConManager::Release(ITransCon* con) {
    if (!con) {
        return;
    }
    con->Close();
    PostTransConDestroy(con);
}

CTransConManager* CTransConManager::Instance() {
    NetworkThreadBlock* block = NetworkRegistry::FindBlock();
    if (!block) {
        return nullptr;
    }
    if (block->transConManager) {
        ++block->transConManager->m_nUseCount;
    } else {
        block->transConManager = new CTransConManager;
    }
    return block->transConManager;
}

void CTransConManager::DestroyInstance() {
    NetworkThreadBlock* block = NetworkRegistry::FindBlock();
    if (block) {
        delete block->transConManager;
        block->transConManager = nullptr;
    }
}

CTransConManager* CTransConManager::GetInstance() {
    NetworkThreadBlock* block = NetworkRegistry::FindBlock();
    return block ? block->transConManager : nullptr;
}

int CTransportDestoryEvent::OnTimeout(const CTimeValue&, void*) {
    delete m_pCon;
    m_pCon = nullptr;
    // The queue took this one-shot entry out before the callback, so no entry is left pointing at
    // the event.
    delete this;
    return 0;
}

int PostTransConDestroy(ITransCon* con) {
    if (!con) {
        return -1;
    }
    CReactor* reactor = CReactor::GetInstance();
    auto* event = new CTransportDestoryEvent(con);
    // The queue accepts a zero interval only with a count of 1; RunDeferred finds pending
    // deletions by this same pair.
    const int result = reactor ? reactor->ScheduleTimer(event, nullptr, CTimeValue::s_tvZero, 1) : -1;
    if (result == -1) {
        // Nothing to defer to: keep the connection rather than delete it under a caller.
        delete event;
    }
    return result;
}
