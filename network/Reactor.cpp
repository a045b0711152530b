/*
 * Forwards reactor calls to one implementation object, which the first Open makes and which then
 * stays until destruction. Before that the forwarded calls answer -1, or null for the timer queue,
 * so Open has to come first. Close leaves the object in place, and a later Open uses it again.
 * GetInstance and SetInstance read and write the reactor pointer kept in the thread's block.
 */
#include "network/Reactor.h"

#include "network/NetworkRegistry.h"
#include "network/ReactorWin32AsyncSelect.h"

CReactor::~CReactor() {
    if (m_pImplementation) {
        m_pImplementation->Close();
        delete m_pImplementation;
        m_pImplementation = nullptr;
    }
}

int CReactor::Open() {
    if (!m_pImplementation) {
        // The constructor cannot report a failed Winsock or window class setup; the Open call
        // below does so with -1.
        m_pImplementation = new CReactorWin32AsyncSelect;
    }
    return m_pImplementation->Open();
}

int CReactor::Close() {
    return m_pImplementation ? m_pImplementation->Close() : -1;
}

int CReactor::RegisterHandler(CEventHandlerBase* handler, int mask) {
    return m_pImplementation ? m_pImplementation->RegisterHandler(handler, mask) : -1;
}

int CReactor::RemoveHandler(CEventHandlerBase* handler, int mask) {
    return m_pImplementation ? m_pImplementation->RemoveHandler(handler, mask) : -1;
}

int CReactor::NotifyHandler(CEventHandlerBase* handler, int mask) {
    return m_pImplementation ? m_pImplementation->NotifyHandler(handler, mask) : -1;
}

int CReactor::ScheduleTimer(CEventHandlerBase* handler, void* arg, const CTimeValue& interval, int count) {
    return m_pImplementation ? m_pImplementation->ScheduleTimer(handler, arg, interval, count) : -1;
}

int CReactor::CancelTimer(CEventHandlerBase* handler) {
    return m_pImplementation ? m_pImplementation->CancelTimer(handler) : -1;
}

int CReactor::RunEventLoop() {
    return m_pImplementation ? m_pImplementation->RunEventLoop() : -1;
}

int CReactor::StopEventLoop() {
    return m_pImplementation ? m_pImplementation->StopEventLoop() : -1;
}

CTimerQueueOrderedList* CReactor::GetTimerQueue() {
    return m_pImplementation ? m_pImplementation->GetTimerQueue() : nullptr;
}

CReactor* CReactor::GetInstance() {
    NetworkThreadBlock* block = NetworkRegistry::FindBlock();
    return block ? block->currentReactor : nullptr;
}

void CReactor::SetInstance(CReactor* reactor) {
    // Without a thread block the pointer is dropped silently, and GetInstance returns null.
    if (NetworkThreadBlock* block = NetworkRegistry::FindBlock()) {
        block->currentReactor = reactor;
    }
}
