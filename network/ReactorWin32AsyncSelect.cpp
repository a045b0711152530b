/*
 * Turns window messages into handler calls on the thread that runs the loop. Open makes two hidden
 * windows: one receives socket events and posted notifications, the other the timer tick.
 * WindowProc finds the reactor through the window's user data, OnMessage sorts the message, and
 * the handler registered for the handle in m_Handlers is called. Each message handled ends by
 * running due timers and setting the next tick. A handler may remove or delete itself in a
 * callback, so the map is searched again before an entry is dropped. Winsock startup and the
 * window class are shared by the module's reactors and counted.
 */
#include "network/ReactorWin32AsyncSelect.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <sstream>
#include <string>

#include "network/TimerQueue.h"
#include "platform/clock.h"
#include "platform/lasterror.h"
#include "platform/winsock.h"

namespace {

constexpr UINT kTickMs = 12;
constexpr UINT_PTR kTickTimerId = 1000;

// Process-wide state of this module's reactors, guarded by one lock.
struct ModuleState {
    std::mutex lock;
    // Includes reactors whose setup failed, since the destructor takes one off in either case.
    int reactorCount = 0;
    // True only while both the Winsock startup and the window class stand; when false, the next
    // constructor tries again.
    bool registered = false;
};

ModuleState& State() {
    static ModuleState state;
    return state;
}

// The module's own address keeps the classes of two modules carrying this library apart. Kept in
// static storage without an end: a reactor of another thread may still end while the process exits.
const wchar_t* BuildClassName(wchar_t (&name)[64]) {
    // The address comes first so that it survives when the name is cut to 63 characters.
    std::ostringstream os;
    os << reinterpret_cast<const void*>(&BuildClassName) << ' ';
#if defined(ZELK_NETWORK_IN_CONTROL)
    os << "Win32SocketNotification-DLL";
#else
    os << "Win32SocketNotification-Lib";
#endif
    const std::string narrow = os.str();
    const size_t length = std::min(narrow.size(), std::size(name) - 1);
    std::copy_n(narrow.begin(), length, name);
    name[length] = L'\0';
    return name;
}

int MaskOf(int event) {
    switch (event) {
        case FD_READ:
            return CEventHandlerBase::READ_MASK;
        case FD_WRITE:
            return CEventHandlerBase::WRITE_MASK;
        case FD_ACCEPT:
            return CEventHandlerBase::ACCEPT_MASK;
        case FD_CONNECT:
            return CEventHandlerBase::CONNECT_MASK;
        // A close has no mask of its own: 0 makes OnSocketEvent drop the whole registration, while
        // -1 makes OnMessage ignore the event.
        case FD_CLOSE:
            return 0;
        default:
            return -1;
    }
}

}  // namespace

const wchar_t* CReactorWin32AsyncSelect::ClassName() {
    static wchar_t storage[64];
    static const wchar_t* name = BuildClassName(storage);
    return name;
}

CReactorWin32AsyncSelect::CReactorWin32AsyncSelect() {
    ModuleState& s = State();
    std::lock_guard<std::mutex> lock(s.lock);
    ++s.reactorCount;
    if (s.registered) {
        return;
    }
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) {
        return;
    }
    if (LOBYTE(wsa.wVersion) != 2 || HIBYTE(wsa.wVersion) != 2) {
        // The startup itself succeeded, though with another version, so it still has to be paired
        // with a cleanup.
        WSACleanup();
        return;
    }
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &CReactorWin32AsyncSelect::WindowProc;
    wc.cbWndExtra = 4;
    wc.lpszClassName = ClassName();
    if (!RegisterClassW(&wc)) {
        WSACleanup();
        return;
    }
    s.registered = true;
}

CReactorWin32AsyncSelect::~CReactorWin32AsyncSelect() {
    // The windows must be gone first, because a class that still has a window cannot be
    // unregistered.
    Close();
    ModuleState& s = State();
    std::lock_guard<std::mutex> lock(s.lock);
    if (s.reactorCount > 0) {
        --s.reactorCount;
    }
    if (s.reactorCount == 0 && s.registered) {
        s.registered = false;
        UnregisterClassW(ClassName(), nullptr);
        WSACleanup();
    }
}

int CReactorWin32AsyncSelect::Open() {
    ModuleState& s = State();
    {
        std::lock_guard<std::mutex> lock(s.lock);
        if (!s.registered) {
            return -1;
        }
    }
    m_hwndNotifySelect =
        CreateWindowExW(0, ClassName(), L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    m_hwndNotifyTimer =
        CreateWindowExW(0, ClassName(), L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    if (!m_hwndNotifySelect || !m_hwndNotifyTimer) {
        Close();
        return -1;
    }
    for (HWND hwnd : {m_hwndNotifySelect, m_hwndNotifyTimer}) {
        // SetWindowLongPtrW returns the previous value, which is 0 for a fresh window as well as
        // on failure. Clearing the error code first lets GetLastError tell the two apart.
        SetLastError(0);
        if (SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this)) == 0 &&
            GetLastError() != 0) {
            Close();
            return -1;
        }
    }
    m_pTimerQueue = new CTimerQueueOrderedList;
    m_bStop = false;
    return 0;
}

int CReactorWin32AsyncSelect::Close() {
    m_bStop = true;
    // Handlers are forgotten here without an OnClose call.
    m_Handlers.clear();
    if (m_hwndNotifyTimer) {
        DestroyWindow(m_hwndNotifyTimer);  // its tick timer goes with it
        m_hwndNotifyTimer = nullptr;
    }
    if (m_hwndNotifySelect) {
        DestroyWindow(m_hwndNotifySelect);
        m_hwndNotifySelect = nullptr;
    }
    delete m_pTimerQueue;
    m_pTimerQueue = nullptr;
    // Otherwise, after a reopen, ArmTick could take the destroyed window's tick for one that is
    // still set.
    m_nTick = -1;
    return 0;
}

int CReactorWin32AsyncSelect::RegisterHandler(CEventHandlerBase* handler, int mask) {
    if (!handler) {
        return -1;
    }
    const CM_HANDLE handle = handler->GetHandle();
    const int events = mask & CEventHandlerBase::ALL_EVENTS_MASK;
    if (handle == CM_INVALID_HANDLE || events == 0 || !m_hwndNotifySelect) {
        return -1;
    }
    // There is one entry per handle, and a second registration overwrites it instead of adding to
    // it: READ_MASK followed by WRITE_MASK leaves WRITE_MASK alone.
    auto it = m_Handlers.find(handle);
    if (it != m_Handlers.end()) {
        if (it->second.handler == handler && it->second.mask == events) {
            return 0;
        }
        // Re-registering replaces the mask; Winsock already reports every event of the socket.
        it->second.handler = handler;
        it->second.mask = events;
        return 0;
    }
    // All five events are requested once, and OnSocketEvent filters them by the entry's mask. The
    // message number carries the handle: socket 420 posts 0x8022 + 0x1A4 = 0x81C6. WSAAsyncSelect
    // also makes the socket non-blocking.
    if (WSAAsyncSelect(SOCKET(handle), m_hwndNotifySelect, WM_REACTOR_SOCKET_BASE + UINT(handle),
                       FD_ACCEPT | FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE) != 0) {
        return -1;
    }
    m_Handlers[handle] = Entry{handle, handler, events};
    return 0;
}

int CReactorWin32AsyncSelect::RemoveHandler(CEventHandlerBase* handler, int mask) {
    if (!handler) {
        return -1;
    }
    const CM_HANDLE handle = handler->GetHandle();
    if (handle == CM_INVALID_HANDLE || (mask & CEventHandlerBase::ALL_EVENTS_MASK) == 0) {
        return -1;
    }
    auto it = m_Handlers.find(handle);
    if (it == m_Handlers.end()) {
        return -1;
    }
    return RemoveEntry(it, mask);
}

// Takes bits off an entry and erases it when none are left. With read and write registered,
// removing read keeps write and skips OnClose; removing write next ends the registration. Asking
// only for bits that are not set changes nothing and returns -1.
int CReactorWin32AsyncSelect::RemoveEntry(std::map<CM_HANDLE, Entry>::iterator it, int mask) {
    // A copy, because erase invalidates the iterator while handle, handler and mask are still
    // needed below.
    const Entry old = it->second;
    const int newMask = old.mask & ~(mask & CEventHandlerBase::ALL_EVENTS_MASK);
    if (newMask == old.mask) {
        return -1;
    }
    if (newMask != 0) {
        it->second.mask = newMask;
    } else {
        // Notifications are stopped before the purge below; in the other order one could be posted
        // in between and stay queued.
        WSAAsyncSelect(SOCKET(old.handle), m_hwndNotifySelect, 0, 0);
        m_Handlers.erase(it);
    }
    // Drop what the socket already queued: it must not reach a handler that is gone or narrowed.
    const UINT msgNo = WM_REACTOR_SOCKET_BASE + UINT(old.handle);
    if (m_hwndNotifySelect) {
        zplat::DropMessages(m_hwndNotifySelect, msgNo, msgNo);
    }
    if (newMask == 0 && (mask & CEventHandlerBase::CALL_ON_CLOSE)) {
        old.handler->OnClose(old.handle, old.mask);  // the handler may delete itself here
    }
    return 0;
}

int CReactorWin32AsyncSelect::NotifyHandler(CEventHandlerBase* handler, int mask) {
    // The handle is posted instead of the pointer and looked up on arrival, so a handler removed
    // meanwhile is not called. A null handler posts the invalid handle, which RegisterHandler
    // refuses to store, so that message only wakes the loop and runs due timers.
    const CM_HANDLE handle = handler ? handler->GetHandle() : CM_INVALID_HANDLE;
    if (!m_hwndNotifySelect ||
        !PostMessageW(m_hwndNotifySelect, WM_REACTOR_NOTIFY, WPARAM(LONG_PTR(handle)), LPARAM(mask))) {
        return -1;
    }
    return 0;
}

int CReactorWin32AsyncSelect::ScheduleTimer(CEventHandlerBase* handler, void* arg, const CTimeValue& interval,
                                            int count) {
    const int result = m_pTimerQueue ? m_pTimerQueue->ScheduleTimer(handler, arg, interval, count) : -1;
    ArmTick();
    return result;
}

int CReactorWin32AsyncSelect::CancelTimer(CEventHandlerBase* handler) {
    const int result = m_pTimerQueue ? m_pTimerQueue->CancelTimer(handler) : -1;
    ArmTick();
    return result;
}

void CReactorWin32AsyncSelect::ArmTick() {
    CTimeValue wake;
    if (!m_pTimerQueue || !m_hwndNotifyTimer || m_pTimerQueue->GetEarliestTime(wake) != 0) {
        if (m_nTick >= 0) {
            KillTimer(m_hwndNotifyTimer, kTickTimerId);
            m_nTick = -1;
        }
        return;
    }
    // Timers coming due within a tick of the earliest share one wake-up, at the last of them: none
    // runs early, none more than a tick late.
    m_pTimerQueue->GetLastTimeBefore(wake + CTimeValue(0, int32_t(kTickMs) * 1000), wake);
    CTimeValue now;
    CTimeValue::GetTimeOfDay(now);
    int64_t waitMs = 0;
    if (wake > now) {
        const CTimeValue wait = wake - now;
        // Rounded up so that the tick does not come before the timer is due: 5200 microseconds
        // give (5200 + 999) / 1000 = 6 ms.
        waitMs =
            std::min<int64_t>((int64_t(wait.GetSec()) * 1000000 + wait.GetUsec() + 999) / 1000, INT32_MAX);
    }
    const uint32_t current = timeGetTime();
    const uint32_t tick = current + uint32_t(waitMs);
    // The signed difference still works when the millisecond counter wraps: tick 5 and current
    // 4294967291 are 10 apart. A tick that has been reached is set again even if the number
    // matches.
    if (m_nTick == int64_t(tick) && int32_t(tick - current) > 0) {
        return;  // already set for it
    }
    // Using the same id replaces the running timer instead of adding a second one.
    if (SetTimer(m_hwndNotifyTimer, kTickTimerId, UINT(waitMs), nullptr) != 0) {
        m_nTick = int64_t(tick);
    }
}

int CReactorWin32AsyncSelect::RunEventLoop() {
    MSG msg;
    // The null window takes messages for every window of the thread, not just the reactor's two.
    // WM_QUIT ends the loop as well as the flag, and only Open clears the flag, so after
    // StopEventLoop another run returns at once.
    while (!m_bStop && GetMessageW(&msg, nullptr, 0, 0)) {
        DispatchMessageW(&msg);
    }
    return 0;
}

int CReactorWin32AsyncSelect::StopEventLoop() {
    m_bStop = true;
    // GetMessageW may be waiting on an empty queue; the posted message makes it return so that the
    // flag is tested.
    NotifyHandler(nullptr, 0);
    return 0;
}

LRESULT CALLBACK CReactorWin32AsyncSelect::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* reactor = reinterpret_cast<CReactorWin32AsyncSelect*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Messages sent while the window is being created arrive before Open has stored the reactor
    // and take the default path.
    if (!reactor || (msg < WM_REACTOR_NOTIFY && msg != WM_TIMER)) {
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    ++reactor->m_nDispatchDepth;
    const LRESULT result = reactor->OnMessage(msg, wParam, lParam);
    // The counter is touched after the callbacks have run, so the reactor must outlive the message
    // it is handling.
    --reactor->m_nDispatchDepth;
    return result;
}

LRESULT CReactorWin32AsyncSelect::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER) {
        CheckExpire();
        return 1;
    }
    if (msg == WM_REACTOR_NOTIFY) {
        const CM_HANDLE handle = CM_HANDLE(LONG_PTR(wParam));
        auto it = m_Handlers.find(handle);
        if (it != m_Handlers.end()) {
            Dispatch(it->second.handler, handle, int(lParam));
        }
        CheckExpire();
        return 1;
    }
    // A socket message: the handle comes from wParam, since an accepted socket posts under its
    // listener's number until it is registered under its own.
    const int mask = MaskOf(LOWORD(lParam));
    if (mask >= 0) {
        OnSocketEvent(CM_HANDLE(wParam), mask, HIWORD(lParam));
    }
    // Windows delivers WM_TIMER only when no other message is waiting, so a busy socket could hold
    // timers back if they were not checked here too.
    CheckExpire();
    return 1;
}

void CReactorWin32AsyncSelect::OnSocketEvent(CM_HANDLE handle, int mask, int error) {
    auto it = m_Handlers.find(handle);
    if (handle == CM_INVALID_HANDLE || it == m_Handlers.end()) {
        return;
    }
    CEventHandlerBase* handler = it->second.handler;
    // A close arrives with mask 0 and takes the whole registration; an error takes only the bit of
    // the event that failed. OnClose follows when no bit is left.
    if (error != 0 || mask == 0) {
        if (mask & CEventHandlerBase::CONNECT_MASK) {
            // A failed connect goes to OnInput first.
            if (handler->OnInput(handle) != -1) {
                return;
            }
        }
        // OnInput may have removed or replaced the entry, which leaves the old iterator unusable.
        // The handler pointer is only compared here, not followed.
        it = m_Handlers.find(handle);
        if (it != m_Handlers.end() && it->second.handler == handler) {
            RemoveEntry(it, (mask ? mask : int(CEventHandlerBase::ALL_EVENTS_MASK)) |
                                CEventHandlerBase::CALL_ON_CLOSE);
        }
        return;
    }
    if (it->second.mask & mask) {
        Dispatch(handler, handle, mask);
    }
}

// Input goes before output. With read and write both set, OnInput returning 0 leads on to
// OnOutput, a positive result is returned at once, and -1 from either call removes the handler if
// it is still registered. A handler that deletes itself in OnInput must therefore not return 0
// when output bits are set too.
int CReactorWin32AsyncSelect::Dispatch(CEventHandlerBase* handler, CM_HANDLE handle, int mask) {
    int result = 0;
    bool called = false;
    if (mask & (CEventHandlerBase::ACCEPT_MASK | CEventHandlerBase::READ_MASK)) {
        result = handler->OnInput(handle);
        called = true;
    }
    if (!called || result == 0) {
        if (mask & (CEventHandlerBase::CONNECT_MASK | CEventHandlerBase::WRITE_MASK)) {
            result = handler->OnOutput(handle);
        } else {
            return 0;
        }
    }
    if (result != -1) {
        return result;
    }
    auto it = m_Handlers.find(handle);
    if (it != m_Handlers.end() && it->second.handler == handler) {
        RemoveEntry(it, CEventHandlerBase::ALL_EVENTS_MASK | CEventHandlerBase::CALL_ON_CLOSE);
    }
    return -1;
}

void CReactorWin32AsyncSelect::CheckExpire() {
    if (m_pTimerQueue) {
        m_pTimerQueue->CheckExpire();
        // Expired timers change which one is earliest, so the tick is worked out afresh.
        ArmTick();
    }
}
