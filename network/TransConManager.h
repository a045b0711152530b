#pragma once
// Keep-alive ticks of transport connections, and the thread's manager that disposes of transport
// connections nothing above owns any more: closed at once, deleted after the current callback.
#include "network/EventHandler.h"

class ITransCon;

class CKeepAliveTimer : public CEventHandlerBase {
public:
    explicit CKeepAliveTimer(ITransCon* owner) : m_pOwner(owner) {}
    ~CKeepAliveTimer() override { Cancel(); }

    int Schedule(uint32_t ms);
    int Cancel();
    int OnTimeout(const CTimeValue& now, void* arg) override;

private:
    ITransCon* m_pOwner;
    int m_bArmed = 0;
};

class ITransConManager {
public:
    virtual void Release(ITransCon* con) = 0;
    virtual ~ITransConManager() = default;
};

class CTransConManager : public ITransConManager {
public:
    void Release(ITransCon* con) override;

    static CTransConManager* Instance();
    static void DestroyInstance();
    static CTransConManager* GetInstance();

private:
    int m_nUseCount = 1;
};

// Deletes a transport connection from the reactor's next timer check.
class CTransportDestoryEvent : public CEventHandlerBase {
public:
    explicit CTransportDestoryEvent(ITransCon* con) : m_pCon(con) {}
    int OnTimeout(const CTimeValue& now, void* arg) override;

private:
    ITransCon* m_pCon;
};

int PostTransConDestroy(ITransCon* con);
