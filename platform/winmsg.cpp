// Window classes, the process-wide window table and the Win32 message calls over the per-thread
// queues of msgqueue.cpp.
#include "platform/winmsg.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/internal/clockseam.h"
#include "platform/instance.h"
#include "platform/internal/msgqueue.h"
#include "platform/lasterror.h"
#include "platform/thread.h"

using zplat::detail::CurrentQueue;
using zplat::detail::LookupWindow;
using zplat::detail::Window;

namespace {

// The window count is raised by CreateWindowExW and lowered by RemoveWindow under the table lock;
// UnregisterClassW refuses while it is above 0.
struct WindowClass {
    WNDPROC proc;
    ATOM atom;
    int windows;
};

// One lock guards both maps and both counters. It is not recursive: code that holds it must not
// call LookupWindow, IsWindow or anything else here that takes it, and window procedures run
// outside it.
struct WindowTable {
    std::mutex lock;
    std::unordered_map<uint64_t, std::shared_ptr<Window>> windows;
    std::map<std::wstring, WindowClass> classes;  // by lower-cased name
    // Ids only grow, so a handle is never given twice in the life of the process.
    uint64_t nextWindowId = 0x10000;
    ATOM nextAtom = 0xC000;
};

// Never destroyed: queues of threads that end during exit still drop their windows here.
WindowTable& Table() {
    static WindowTable* table = new WindowTable;
    return *table;
}

// Win32 lets a small integer (an atom) stand for a class name. Classes are looked up by name only
// here, so such a value is refused instead of being read as a string.
bool IsClassName(LPCWSTR name) {
    // The number is tested before the pointer is read, so null and atoms below 0x10000 are not
    // dereferenced. An empty name is refused too.
    return reinterpret_cast<uintptr_t>(name) >= 0x10000 && *name;
}

// Class names compare case-insensitively, without regard to the locale.
std::wstring ClassKey(LPCWSTR name) {
    std::wstring key(name);
    // Only A to Z change: "MyWnd" and "MYWND" share the key "mywnd", while accented letters keep
    // their case and still tell two names apart.
    for (auto& c : key) {
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    return key;
}

// Takes the window out of the table, then out of its queue: after this nothing of it is delivered.
void RemoveWindow(const std::shared_ptr<Window>& window) {
    {
        std::lock_guard<std::mutex> guard(Table().lock);
        // The erase decides who does the removal: a second call for the same window finds nothing
        // and returns, so the class count drops once per window.
        if (Table().windows.erase(window->id) == 0) {
            return;
        }
        auto cls = Table().classes.find(window->classKey);
        if (cls != Table().classes.end()) {
            --cls->second.windows;
        }
        // Other code may still hold the shared_ptr after the erase; the flag marks the object as
        // gone for it.
        window->alive = false;
    }
    // Runs after the table lock is released, so that lock is not held while the queue does its own
    // work.
    window->queue->ForgetWindow(window->id);
}

// The lock covers only the lookup. The shared_ptr keeps the object valid even if the owner
// destroys the window meanwhile. On null the last error is already set, so callers just return
// their failure value.
std::shared_ptr<Window> ValidWindow(HWND hwnd) {
    auto window = LookupWindow(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    }
    return window;
}

BOOL PostToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool fromWatch) {
    // The millisecond clock is cut to 32 bits, so the time stamp wraps to 0 every 2^32 ms, about
    // 49.7 days.
    MSG msg{hwnd, message, wParam, lParam, static_cast<DWORD>(zplat::detail::MonotonicNowMs()), {0, 0}};
    std::shared_ptr<Window> window;
    if (hwnd) {
        window = ValidWindow(hwnd);
        if (!window) {
            return FALSE;
        }
    }
    // A null window means the calling thread's own queue; otherwise the window's queue takes the
    // message, whichever thread calls. Post answers 0 or the error code to set.
    DWORD error = (window ? *window->queue : CurrentQueue()).Post(msg, window, fromWatch);
    if (error != 0) {
        SetLastError(error);
    }
    return error == 0;
}

}  // namespace

namespace zplat::detail {

BOOL PostFromWatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostToWindow(hwnd, message, wParam, lParam, true);
}

std::shared_ptr<Window> LookupWindow(HWND hwnd) {
    std::lock_guard<std::mutex> guard(Table().lock);
    auto it = Table().windows.find(WindowId(hwnd));
    return it == Table().windows.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<Window>> ThreadWindows(DWORD threadId) {
    std::vector<std::shared_ptr<Window>> result;
    // The pointers are copied out under the lock so that callers can work without it.
    // DropThreadWindows depends on this: RemoveWindow takes the same lock and erases from the map.
    std::lock_guard<std::mutex> guard(Table().lock);
    for (auto& [id, window] : Table().windows) {
        if (window->threadId == threadId) {
            result.push_back(window);
        }
    }
    // The map has no order of its own. Ids only grow, so sorting by id gives the order of
    // creation.
    std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a->id < b->id; });
    return result;
}

void DropThreadWindows(DWORD threadId) {
    for (auto& window : ThreadWindows(threadId)) {
        RemoveWindow(window);
    }
}

}  // namespace zplat::detail

ATOM RegisterClassW(const WNDCLASSW* windowClass) {
    if (!windowClass || !windowClass->lpfnWndProc || !IsClassName(windowClass->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> guard(Table().lock);
    // An existing entry is left untouched, so a taken name keeps its first procedure and uses up
    // no atom. Of the caller's structure only the name and the procedure are kept.
    auto [it, inserted] = Table().classes.try_emplace(ClassKey(windowClass->lpszClassName),
                                                      WindowClass{windowClass->lpfnWndProc, 0, 0});
    if (!inserted) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    it->second.atom = Table().nextAtom++;
    // Atoms run from 0xC000 to 0xFFFF; the next increment overflows the 16-bit counter to 0.
    // Starting again at 0xC000 keeps 0 free as the failure answer.
    if (Table().nextAtom == 0) {
        Table().nextAtom = 0xC000;
    }
    return it->second.atom;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
    if (!IsClassName(className)) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(Table().lock);
    auto it = Table().classes.find(ClassKey(className));
    if (it == Table().classes.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // The test and the erase run under the lock that CreateWindowExW holds while it counts a
    // window in, so no window of the class can appear between them.
    if (it->second.windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    Table().classes.erase(it);
    return TRUE;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HANDLE menu, HINSTANCE instance, LPVOID param) {
    if (!IsClassName(className)) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return nullptr;
    }
    if (parent && parent != HWND_MESSAGE && !IsWindow(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Everything that needs no table lookup is filled in before the window is published. The
    // parent only sets the two flags below; the Window keeps no link to it.
    auto window = std::make_shared<Window>();
    window->threadId = GetCurrentThreadId();
    window->queue = zplat::detail::CurrentQueuePtr();
    window->classKey = ClassKey(className);
    window->caption = windowName ? windowName : L"";
    window->messageOnly = parent == HWND_MESSAGE;
    window->topLevel = parent == nullptr;
    {
        std::lock_guard<std::mutex> guard(Table().lock);
        // Finding the class, counting the window and entering it in the table are one step under
        // the lock, so the class cannot be unregistered in between. An unknown class leaves
        // nothing behind.
        auto cls = Table().classes.find(window->classKey);
        if (cls == Table().classes.end()) {
            SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
            return nullptr;
        }
        ++cls->second.windows;
        window->proc = cls->second.proc;
        window->id = Table().nextWindowId++;
        Table().windows.emplace(window->id, window);
    }
    HWND hwnd = window->Handle();
    // The structure lists height before width and y before x, hence the swapped order. It is a
    // local, so the procedure must copy what it wants to keep beyond WM_CREATE.
    CREATESTRUCTW create{param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                         windowName, className, exStyle};
    // The lock is released and the window is already in the table, so the procedure can use its
    // handle and call the functions here while it handles WM_CREATE.
    if (window->proc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(hwnd);
        // Set after DestroyWindow, whose WM_DESTROY runs the procedure again and may change the
        // last error.
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
    // This reference keeps the object alive through RemoveWindow, which drops the table's one.
    auto window = ValidWindow(hwnd);
    if (!window) {
        return FALSE;
    }
    if (window->threadId != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (window->destroying) {
        return TRUE;  // destroyed again from its own WM_DESTROY
    }
    // Set before the procedure runs, so a nested DestroyWindow stops at the test above instead of
    // sending WM_DESTROY again. The window stays in the table until the procedure returns, so its
    // handle still works there.
    window->destroying = true;
    window->proc(hwnd, WM_DESTROY, 0, 0);
    zplat::UnshareWindow(hwnd);
    // After WM_DESTROY, so that what the procedure posted to itself there is discarded too.
    RemoveWindow(window);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    return hwnd && (LookupWindow(hwnd) || zplat::detail::IsSharedWindow(hwnd)) ? TRUE : FALSE;
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    auto window = ValidWindow(hwnd);
    if (!window) {
        return 0;
    }
    if (index == GWLP_WNDPROC) {
        // The procedure is read on the owning thread only, so only that thread may change it.
        if (window->threadId != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
        if (!value) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // Takes effect with the next message, because each send and dispatch reads the procedure
        // afresh.
        return reinterpret_cast<LONG_PTR>(std::exchange(window->proc, reinterpret_cast<WNDPROC>(value)));
    }
    if (index != GWLP_USERDATA) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    // A single exchange, so two threads that set the value at once each get back the one they
    // replaced.
    return window->userData.exchange(value);
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
    auto window = ValidWindow(hwnd);
    if (!window) {
        return 0;
    }
    if (index == GWLP_WNDPROC) {
        return window->threadId == GetCurrentThreadId() ? reinterpret_cast<LONG_PTR>(window->proc) : 0;
    }
    if (index != GWLP_USERDATA) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return window->userData.load();
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM, LPARAM) {
    if (message == WM_CLOSE) {
        // WM_DESTROY reaches the window's procedure before this call returns, so a procedure that
        // passes WM_CLOSE on here is entered again.
        DestroyWindow(hwnd);
    }
    return 0;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
    auto window = ValidWindow(hwnd);
    if (!window) {
        return 0;
    }
    if (processId) {
        *processId = GetCurrentProcessId();
    }
    return window->threadId;
}

namespace {

HWND FindOwnWindow(LPCWSTR className, LPCWSTR windowName) {
    if (className && !IsClassName(className)) {
        return nullptr;
    }
    std::wstring key = className ? ClassKey(className) : L"";
    std::lock_guard<std::mutex> guard(Table().lock);
    // The raw pointer is good only while the lock keeps the window in the table, so the handle is
    // taken from it before the guard goes.
    const Window* found = nullptr;
    for (auto& [id, window] : Table().windows) {
        // Class names compare by their lower-cased key, but a caption must match exactly, case
        // included.
        if (window->messageOnly || (className && window->classKey != key) ||
            (windowName && window->caption != windowName)) {
            continue;
        }
        // The newest window is the one on top.
        if (!found || window->id > found->id) {
            found = window.get();
        }
    }
    return found ? found->Handle() : nullptr;
}

}  // namespace

// This process's windows first, then those that other processes of this user share.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    if (HWND own = FindOwnWindow(className, windowName))
        return own;
    return zplat::detail::FindSharedWindow(className, windowName);
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostToWindow(hwnd, message, wParam, lParam, false);
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    auto queue = zplat::detail::FindQueue(threadId);
    // Stands when the thread has no queue; otherwise Post replaces it with 0 or its own error.
    DWORD error = ERROR_INVALID_THREAD_ID;
    if (queue) {
        MSG msg{nullptr, message, wParam, lParam, static_cast<DWORD>(zplat::detail::MonotonicNowMs()),
                {0, 0}};
        error = queue->Post(msg, nullptr);
    }
    if (error != 0) {
        SetLastError(error);
    }
    return error == 0;
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Tested first, because a window that is known only as a shared one is not in this process's
    // table and ValidWindow would refuse it.
    if (zplat::detail::IsSharedWindow(hwnd))
        return zplat::detail::SendToSharedWindow(hwnd, message, wParam, lParam);
    auto window = ValidWindow(hwnd);
    if (!window) {
        return 0;
    }
    if (window->threadId != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    return window->proc(hwnd, message, wParam, lParam);
}

namespace {

// A filter window that is neither null, (HWND)-1 nor a live window.
bool BadFilter(HWND hwnd) {
    return hwnd && hwnd != reinterpret_cast<HWND>(static_cast<intptr_t>(-1)) && !IsWindow(hwnd);
}

}  // namespace

// The -1 for bad arguments counts as true in a plain condition, so a loop has to test for > 0, as
// RunEventLoop does.
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (BadFilter(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    return CurrentQueue().Get(msg, hwnd, filterMin, filterMax) ? TRUE : FALSE;
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (BadFilter(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Only the PM_REMOVE bit is looked at; other flags have no effect.
    return CurrentQueue().Peek(msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE
                                                                                                : FALSE;
}

BOOL TranslateMessage(const MSG*) {
    return FALSE;
}

LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg || !msg->hwnd) {
        return 0;
    }
    // The window may have been destroyed after the message was taken from the queue, so it is
    // looked up again. Its present procedure is called, even if it was changed after the message
    // was posted.
    auto window = ValidWindow(msg->hwnd);
    if (!window || window->threadId != GetCurrentThreadId()) {
        return 0;
    }
    return window->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode) {
    CurrentQueue().PostQuit(exitCode);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR idEvent, UINT elapse, TIMERPROC timerFunc) {
    if (!hwnd || timerFunc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto window = ValidWindow(hwnd);
    if (!window) {
        return 0;
    }
    constexpr UINT kMinimum = 10;
    constexpr UINT kMaximum = 0x7FFFFFFF;
    // The timer lives on the window's queue, not the caller's. The clamp turns 0 or 1 into 10 ms
    // and 0xFFFFFFFF into 0x7FFFFFFF.
    DWORD error = window->queue->SetTimer(window, idEvent, std::clamp(elapse, kMinimum, kMaximum));
    if (error != 0) {
        SetLastError(error);
        return 0;
    }
    // 0 means failure to the caller, so a timer set with id 0 answers 1. KillTimer still needs the
    // id 0 that was set.
    return idEvent != 0 ? idEvent : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR idEvent) {
    auto window = ValidWindow(hwnd);
    if (!window) {
        return FALSE;
    }
    if (!window->queue->KillTimer(window->id, idEvent)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

namespace zplat {

// The descriptor belongs to the calling thread's queue, so ask for it on the thread whose loop
// will watch it.
int QueueFd() {
    return CurrentQueue().Fd();
}

int NextTimerDelayMs() {
    return CurrentQueue().NextTimerDelayMs();
}

void DropMessages(HWND hwnd, UINT filterMin, UINT filterMax, const std::function<void(const MSG&)>& each) {
    MSG msg;
    // The message has already left the queue when the callback sees it. Whatever the callback
    // posts that passes the same filter is dropped too, since the loop runs until nothing passes.
    // An invalid window ends it at once.
    while (PeekMessageW(&msg, hwnd, filterMin, filterMax, PM_REMOVE)) {
        // The quit comes after every message that passes the filter: nothing is left to drop.
        if (msg.message == WM_QUIT) {
            // The peek above has taken the quit out, so it is put back with the same exit code.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        if (each) {
            each(msg);
        }
    }
}

bool PumpPending(int* exitCode) {
    // Bounded by what is ready on entry, so a procedure that keeps posting to itself cannot hold
    // the foreign loop here; what is left keeps the descriptor readable.
    detail::ThreadQueue& queue = CurrentQueue();
    // With a count of 3, at most 3 messages are dispatched, even if each procedure call posts
    // another one.
    size_t budget = queue.PendingCount();
    MSG msg;
    // Only the first look serves the descriptors, not one system call per message: one that turns
    // ready meanwhile keeps the queue's descriptor readable, and the foreign loop calls again.
    for (bool serve = true; budget-- > 0 && queue.Peek(&msg, nullptr, 0, 0, true, serve); serve = false) {
        // The quit is not dispatched: it ends the pump at once, whatever is left of the budget,
        // and the false answer tells the foreign loop to stop.
        if (msg.message == WM_QUIT) {
            if (exitCode) {
                *exitCode = static_cast<int>(msg.wParam);
            }
            return false;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return true;
}

int RunEventLoop() {
    MSG msg;
    // Stops on 0 for the quit and would stop on -1 as well. After the quit, wParam holds the exit
    // code given to PostQuitMessage.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

}  // namespace zplat
