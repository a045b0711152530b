#pragma once
// Hidden message windows and per-thread message queues with Win32 names and rules.
//
// Each thread gets its own queue the first time it uses one of these calls (as on Windows, where
// PeekMessage creates it). A window belongs to the thread that created it: its messages are
// retrieved and dispatched there only. Window handles are never reused, so a stale handle is
// recognised (IsWindow gives FALSE, PostMessageW fails) instead of reaching a newer window. When a
// thread ends, its windows go with its queue (no WM_DESTROY: nothing can run on it any more).
//
// Retrieval order, as on Windows: posted messages first in, first out; then WM_QUIT from
// PostQuitMessage; then one WM_TIMER of a due window timer, generated only when nothing else is
// waiting, so a timer that ran late several periods still gives a single WM_TIMER.
#include <functional>

#include "platform/export.h"
#include "platform/wintypes.h"

struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HANDLE hIcon;
    HANDLE hCursor;
    HANDLE hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};

struct CREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HANDLE hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};

// A parent that makes a message-only window: never found by FindWindowW, never sent broadcasts.
#define HWND_MESSAGE (reinterpret_cast<HWND>(static_cast<intptr_t>(-3)))

#define WS_POPUP 0x80000000L
#define WS_DISABLED 0x08000000L

#define GWLP_USERDATA (-21)
#define GWLP_WNDPROC (-4)

#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u

// Posted messages a queue holds at most, as on Windows; a post beyond fails with
// ERROR_NOT_ENOUGH_QUOTA so that a runaway producer cannot exhaust memory.
#define ZPLAT_POSTED_MESSAGE_LIMIT 10000

// Classes are process-wide and looked up by name, case-insensitively (a class atom in place of a
// name is refused). RegisterClassW fails with ERROR_CLASS_ALREADY_EXISTS for a taken name;
// UnregisterClassW with ERROR_CLASS_HAS_WINDOWS while windows of the class exist.
ZPLAT_API ATOM RegisterClassW(const WNDCLASSW* windowClass);
ZPLAT_API BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);

// Creates a hidden window of a registered class on the calling thread; position, size, styles and
// menu are kept out of the way (there is nothing to show). Sends WM_CREATE with a CREATESTRUCTW;
// a window procedure answering -1 makes the creation fail.
ZPLAT_API HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                               int y, int width, int height, HWND parent, HANDLE menu, HINSTANCE instance,
                               LPVOID param);
// Only the owning thread may destroy a window. Sends WM_DESTROY, then kills the window's timers and
// discards every message still queued for it.
ZPLAT_API BOOL DestroyWindow(HWND hwnd);
ZPLAT_API BOOL IsWindow(HWND hwnd);
// GWLP_USERDATA (any thread may use it) and GWLP_WNDPROC (the owning thread only: the procedure that
// receives every message from now on; the value returned is the one to pass on to with
// CallWindowProcW, and setting it back restores the window). Both leave the last error alone on
// success, so a caller can tell a previous value of 0 from a failure.
ZPLAT_API LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
ZPLAT_API LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
ZPLAT_API LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// WM_CLOSE destroys the window; everything else answers 0.
ZPLAT_API LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
ZPLAT_API DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);
// Searches this process's windows (message-only ones excepted); a null argument matches any.
ZPLAT_API HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);

// Any thread may post. A null window posts a thread message to the calling thread.
ZPLAT_API BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Fails with ERROR_INVALID_THREAD_ID when that thread has no queue yet.
ZPLAT_API BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window procedure directly. Only the owning thread may send: from another thread the
// call fails with ERROR_ACCESS_DENIED and answers 0 (no caller sends across threads).
ZPLAT_API LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Filters: a null window takes every message of the thread, (HWND)-1 only thread messages, another
// handle only that window's; min = max = 0 takes every number. WM_QUIT passes every filter.
// GetMessageW blocks; it answers 0 for WM_QUIT, -1 for a window that is not one, else 1.
ZPLAT_API BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
ZPLAT_API BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Nothing to translate: there is no keyboard input on these queues.
ZPLAT_API BOOL TranslateMessage(const MSG* msg);
// Calls the procedure of the message's window when that window still exists on this thread.
ZPLAT_API LRESULT DispatchMessageW(const MSG* msg);
ZPLAT_API void PostQuitMessage(int exitCode);

// Window timers. Only window timers without a TIMERPROC exist here (no caller uses the other
// kinds): a null window or a non-null procedure fails with ERROR_INVALID_PARAMETER. Periods under
// 10 ms are raised to 10 ms, as on Windows. Setting an id that runs restarts it with the new period.
// Any thread may set or kill a window's timers; WM_TIMER reaches the owning thread's queue.
ZPLAT_API UINT_PTR SetTimer(HWND hwnd, UINT_PTR idEvent, UINT elapse, TIMERPROC timerFunc);
ZPLAT_API BOOL KillTimer(HWND hwnd, UINT_PTR idEvent);

namespace zplat {

// For a foreign event loop (Qt): a descriptor that is readable while the calling thread's queue has
// posted messages or watched descriptors ready, and the time until its next window timer
// (0 = due, -1 = none; in virtual time while a virtual clock is installed, whose advance also makes
// the descriptor readable). PumpPending dispatches what is ready without blocking and answers
// false when it took WM_QUIT (its exit code in *exitCode when given).
ZPLAT_API int QueueFd();
ZPLAT_API int NextTimerDelayMs();
ZPLAT_API bool PumpPending(int* exitCode = nullptr);
// Removes the calling thread's queued messages of `hwnd` in [filterMin, filterMax], each handed to
// `each` first (to free what it carries). The thread's quit, which any filter lets through, stays
// queued for its loop.
ZPLAT_API void DropMessages(HWND hwnd, UINT filterMin, UINT filterMax,
                            const std::function<void(const MSG&)>& each = {});
// The loop of threads without one: GetMessageW, TranslateMessage, DispatchMessageW until WM_QUIT;
// answers the quit's exit code.
ZPLAT_API int RunEventLoop();

// While one lives, the calling thread's posts wake each receiving thread once, when the outermost
// one ends, instead of at the first post: a burst of posts then costs the receiver one wake-up,
// not one each time it has taken what came before. Keep it short: the receivers' other posters
// wait for this wake too.
class ZPLAT_API HeldWakes {
public:
    HeldWakes();
    ~HeldWakes();
    HeldWakes(const HeldWakes&) = delete;
    HeldWakes& operator=(const HeldWakes&) = delete;
};

}  // namespace zplat
