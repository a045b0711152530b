#pragma once
// One reactor per thread turns socket notifications and timer ticks into handler calls on that
// thread. CReactor is the facade that the thread block owns; every object reaches it through
// CReactor::GetInstance when it is made.
#include "network/EventHandler.h"
#include "network/TimeValue.h"

class CTimerQueueOrderedList;

class IReactorImpl {
public:
    virtual int Open() = 0;
    virtual int Close() = 0;
    virtual int RegisterHandler(CEventHandlerBase* handler, int mask) = 0;
    virtual int RemoveHandler(CEventHandlerBase* handler, int mask) = 0;
    virtual int NotifyHandler(CEventHandlerBase* handler, int mask) = 0;
    virtual int ScheduleTimer(CEventHandlerBase* handler, void* arg, const CTimeValue& interval,
                              int count) = 0;
    virtual int CancelTimer(CEventHandlerBase* handler) = 0;
    virtual int RunEventLoop() = 0;
    virtual int StopEventLoop() = 0;
    virtual CTimerQueueOrderedList* GetTimerQueue() = 0;
    virtual ~IReactorImpl() = default;
    // How many of this reactor's messages are being handled on the stack: above 1 inside a
    // message loop that a callback runs.
    virtual int GetDispatchDepth() const = 0;
};

class CReactor {
public:
    CReactor() = default;
    ~CReactor();
    CReactor(const CReactor&) = delete;
    CReactor& operator=(const CReactor&) = delete;

    int Open();
    int Close();
    int RegisterHandler(CEventHandlerBase* handler, int mask);
    int RemoveHandler(CEventHandlerBase* handler, int mask);
    int NotifyHandler(CEventHandlerBase* handler, int mask);
    int ScheduleTimer(CEventHandlerBase* handler, void* arg, const CTimeValue& interval, int count);
    int CancelTimer(CEventHandlerBase* handler);
    int RunEventLoop();
    int StopEventLoop();
    CTimerQueueOrderedList* GetTimerQueue();
    int GetDispatchDepth() const { return m_pImplementation ? m_pImplementation->GetDispatchDepth() : 0; }
    bool HasImplementation() const { return m_pImplementation != nullptr; }

    // The calling thread's reactor (null before NetworkInit).
    static CReactor* GetInstance();
    static void SetInstance(CReactor* reactor);

private:
    IReactorImpl* m_pImplementation = nullptr;
};
