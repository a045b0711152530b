#pragma once
// The reactor over hidden message windows and asynchronous socket selection. Each socket posts to a
// message number of its own, so removing a handler can purge exactly that socket's notifications.
#include <map>

#include "network/Reactor.h"
#include "platform/winmsg.h"

#define WM_REACTOR_NOTIFY (WM_APP + 0x21)
#define WM_REACTOR_SOCKET_BASE (WM_APP + 0x22)

class CReactorWin32AsyncSelect : public IReactorImpl {
public:
    CReactorWin32AsyncSelect();
    ~CReactorWin32AsyncSelect() override;

    int Open() override;
    int Close() override;
    int RegisterHandler(CEventHandlerBase* handler, int mask) override;
    int RemoveHandler(CEventHandlerBase* handler, int mask) override;
    int NotifyHandler(CEventHandlerBase* handler, int mask) override;
    int ScheduleTimer(CEventHandlerBase* handler, void* arg, const CTimeValue& interval, int count) override;
    int CancelTimer(CEventHandlerBase* handler) override;
    int RunEventLoop() override;
    int StopEventLoop() override;
    CTimerQueueOrderedList* GetTimerQueue() override { return m_pTimerQueue; }
    int GetDispatchDepth() const override { return m_nDispatchDepth; }

    // The name of the notification window class of this module.
    static const wchar_t* ClassName();

private:
    struct Entry {
        CM_HANDLE handle = CM_INVALID_HANDLE;
        CEventHandlerBase* handler = nullptr;
        int mask = 0;
    };

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    int RemoveEntry(std::map<CM_HANDLE, Entry>::iterator it, int mask);
    void OnSocketEvent(CM_HANDLE handle, int mask, int error);
    int Dispatch(CEventHandlerBase* handler, CM_HANDLE handle, int mask);
    void CheckExpire();
    // Sets the timer window's tick for the earliest timer (or stops it); after every queue change.
    void ArmTick();

    std::map<CM_HANDLE, Entry> m_Handlers;
    HWND m_hwndNotifySelect = nullptr;
    HWND m_hwndNotifyTimer = nullptr;
    CTimerQueueOrderedList* m_pTimerQueue = nullptr;
    // The tick count the timer window's tick is set for, or -1 when it is stopped.
    int64_t m_nTick = -1;
    bool m_bStop = true;
    int m_nDispatchDepth = 0;
};
