#pragma once
// The per-thread message queue behind the window calls: posted messages, the quit flag, window
// timers and watched descriptors, all waited for through one epoll descriptor.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/internal/fdwatch.h"
#include "platform/wintypes.h"

namespace zplat::detail {

class ThreadQueue;

struct Window {
    uint64_t id = 0;
    DWORD threadId = 0;
    std::shared_ptr<ThreadQueue> queue;
    WNDPROC proc = nullptr;
    std::wstring classKey;  // lower-cased class name
    std::wstring caption;
    bool messageOnly = false;  // parent HWND_MESSAGE
    bool topLevel = true;      // no parent: receives WM_TIMECHANGE
    std::atomic<bool> alive{true};
    bool destroying = false;  // touched by the owning thread only
    std::atomic<LONG_PTR> userData{0};

    HWND Handle() const { return reinterpret_cast<HWND>(static_cast<uintptr_t>(id)); }
};

inline uint64_t WindowId(HWND hwnd) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(hwnd));
}

class ThreadQueue : public std::enable_shared_from_this<ThreadQueue> {
public:
    explicit ThreadQueue(DWORD threadId);
    ~ThreadQueue();
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    DWORD ThreadId() const { return threadId_; }
    int Fd() const { return epollFd_; }

    // Any thread. Answer 0 or the Win32 error of the failure. fromWatch: posted by a watch callback,
    // which wakes nobody when this thread is serving this queue.
    DWORD Post(const MSG& msg, std::shared_ptr<Window> window, bool fromWatch = false);
    DWORD SetTimer(const std::shared_ptr<Window>& window, UINT_PTR id, uint64_t periodMs);
    bool KillTimer(uint64_t windowId, UINT_PTR id);
    // Drops the queued messages and the timers of a window that is gone.
    void ForgetWindow(uint64_t windowId);
    void RebaseTimers(uint64_t oldNow, uint64_t newNow);
    void Wake();
    // Writes the wake-up that a post made under HeldWakes left for later.
    void WriteHeldWake();
    // The owning thread has ended: later posts fail, nothing queued is kept.
    void Close();

    // Owning thread only.
    void PostQuit(int exitCode);
    // serve: look at the watched descriptors first, as every PeekMessage does.
    bool Peek(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, bool remove, bool serve = true);
    // Blocks until a message passes the filter; answers false for WM_QUIT.
    bool Get(MSG* msg, HWND filter, UINT filterMin, UINT filterMax);
    int NextTimerDelayMs();
    // An upper bound of what is ready now: posted messages, timers and the quit flag.
    size_t PendingCount();
    bool WatchFd(int fd, uint32_t events, FdCallback callback);
    bool ModifyFdWatch(int fd, uint32_t events);
    void UnwatchFd(int fd);

private:
    struct Posted {
        MSG msg;
        std::shared_ptr<Window> window;  // null for a thread message
    };
    struct Timer {
        std::shared_ptr<Window> window;
        UINT_PTR id;
        uint64_t period;
        uint64_t deadline;
        uint64_t seq;  // set order: breaks ties between equal deadlines
    };
    struct Watch {
        int fd;
        uint32_t events;
        bool inEpoll;
        FdCallback callback;
    };

    // serve: look at the watched descriptors first. clearOnMiss: when nothing passes the filter the
    // descriptor is left unreadable, for a wait that follows; else it is settled.
    bool Retrieve(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, bool remove, bool serve,
                  bool clearOnMiss);
    bool TakeLocked(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, bool remove);
    void SignalLocked();
    void ClearSignalLocked();
    // Leaves the descriptor readable exactly while something is left, for a foreign loop: a run of
    // retrievals then writes and reads it once, not once a message.
    void SettleSignalLocked();
    bool TimerDueLocked(uint64_t now) const;
    // Milliseconds until the earliest timer that passes the filter: 0 due, -1 none.
    int TimerDelayLocked(HWND filter, UINT filterMin, UINT filterMax) const;
    // Waits up to timeoutMs (-1 = no limit) and serves what became ready; answers how many were.
    int WaitAndServe(int timeoutMs);
    void ServeTimeChange();
    void ArmTimeChange();
    bool ApplyWatch(Watch& watch, uint64_t key, uint32_t events);

    const DWORD threadId_;
    int epollFd_ = -1;
    int wakeFd_ = -1;
    int timeChangeFd_ = -1;

    std::mutex lock_;  // guards everything below up to the watches
    bool closed_ = false;
    bool signalled_ = false;
    std::deque<Posted> posted_;
    bool quit_ = false;
    int quitCode_ = 0;
    std::vector<Timer> timers_;
    uint64_t timerSeq_ = 0;

    // Owning thread only.
    std::unordered_map<int, uint64_t> watchKeyByFd_;
    std::unordered_map<uint64_t, std::shared_ptr<Watch>> watches_;
    uint64_t nextWatchKey_ = 2;  // 0 and 1 are the wake and time-change descriptors
};

// The calling thread's queue, created on first use and closed when the thread ends.
ThreadQueue& CurrentQueue();
std::shared_ptr<ThreadQueue> CurrentQueuePtr();
std::shared_ptr<ThreadQueue> FindQueue(DWORD threadId);

// For the clock: wake every queue (time moved), move timer deadlines to another time base, and
// tell every thread's windows that the wall clock was set.
void WakeAllQueues();
void RebaseAllTimers(uint64_t oldNow, uint64_t newNow);
void BroadcastTimeChange();

// PostMessageW for a watch callback that posts nothing but notifications: a retrieval serving this
// thread's queue looks at it right after the callback, so no wake-up is needed for it.
BOOL PostFromWatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Kept by the window table (winmsg.cpp).
std::shared_ptr<Window> LookupWindow(HWND hwnd);
std::vector<std::shared_ptr<Window>> ThreadWindows(DWORD threadId);
// A thread ends: its windows go without WM_DESTROY, as nothing can run on it any more.
void DropThreadWindows(DWORD threadId);

}  // namespace zplat::detail
