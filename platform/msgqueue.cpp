// The per-thread message queue: a deque of posted messages, the quit flag and the window timers
// under one lock, and an epoll descriptor that waits for posts (an eventfd), for the wall clock
// being set (a timerfd cancelled on set) and for the descriptors the stand-ins watch.
#include "platform/internal/msgqueue.h"

#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>

#include "platform/internal/clockseam.h"
#include "platform/thread.h"
#include "platform/winmsg.h"

namespace zplat::detail {
namespace {

constexpr uint64_t kWakeKey = 0;
constexpr uint64_t kTimeChangeKey = 1;
constexpr int kMaxEventsPerWait = 64;

struct QueueTable {
    std::mutex lock;
    std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>> queues;
};

// Never destroyed: other threads may still post while the process exits.
QueueTable& Queues() {
    static QueueTable* table = new QueueTable;
    return *table;
}

// The calling thread's queue. A plain pointer, never destroyed as a C++ thread_local: other
// modules' thread_local objects may still post, peek or destroy windows from their destructors.
thread_local std::shared_ptr<ThreadQueue>* tlsQueue = nullptr;

// The queue whose watch callbacks this thread is running: a retrieval looks at the queue right
// after them, so what they post there needs no wake-up.
thread_local const ThreadQueue* tlsServing = nullptr;

// Open HeldWakes scopes of this thread, and the queues whose wake-up they keep back.
thread_local int tlsHoldDepth = 0;
thread_local std::vector<std::shared_ptr<ThreadQueue>> tlsHeld;

// Runs when a thread ends, after every C++ thread_local destructor of that thread (glibc runs
// thread-specific data destructors last). The main thread's queue simply lives until exit.
void EndThreadQueue(void* value) {
    auto* queue = static_cast<std::shared_ptr<ThreadQueue>*>(value);
    DWORD tid = (*queue)->ThreadId();
    {
        std::lock_guard<std::mutex> guard(Queues().lock);
        Queues().queues.erase(tid);
    }
    DropThreadWindows(tid);
    (*queue)->Close();
    tlsQueue = nullptr;
    delete queue;
}

pthread_key_t QueueKey() {
    static const pthread_key_t key = [] {
        pthread_key_t k{};
        pthread_key_create(&k, EndThreadQueue);
        return k;
    }();
    return key;
}

bool WindowPasses(HWND hwnd, HWND filter) {
    if (filter == nullptr) {
        return true;
    }
    if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) {
        return hwnd == nullptr;
    }
    return hwnd == filter;
}

bool MessagePasses(UINT message, UINT filterMin, UINT filterMax) {
    if (filterMin == 0 && filterMax == 0) {
        return true;
    }
    return message >= filterMin && message <= filterMax;
}

std::vector<std::shared_ptr<ThreadQueue>> AllQueues() {
    std::vector<std::shared_ptr<ThreadQueue>> all;
    std::lock_guard<std::mutex> guard(Queues().lock);
    for (auto& [tid, weak] : Queues().queues) {
        if (auto queue = weak.lock()) {
            all.push_back(std::move(queue));
        }
    }
    return all;
}

// Windows broadcasts the change to top-level windows only.
void PostTimeChange(ThreadQueue& queue) {
    for (auto& window : ThreadWindows(queue.ThreadId())) {
        if (window->topLevel) {
            MSG msg{window->Handle(), WM_TIMECHANGE, 0, 0, static_cast<DWORD>(MonotonicNowMs()), {0, 0}};
            queue.Post(msg, window);
        }
    }
}

}  // namespace

ThreadQueue::ThreadQueue(DWORD threadId) : threadId_(threadId) {
    epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    timeChangeFd_ = timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kWakeKey;
    epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &ev);
    if (timeChangeFd_ >= 0) {
        ev.data.u64 = kTimeChangeKey;
        epoll_ctl(epollFd_, EPOLL_CTL_ADD, timeChangeFd_, &ev);
        ArmTimeChange();
    }
}

ThreadQueue::~ThreadQueue() {
    for (int fd : {timeChangeFd_, wakeFd_, epollFd_}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

// An absolute CLOCK_REALTIME timer far in the future: setting the wall clock cancels it, which is
// how we learn of the change.
void ThreadQueue::ArmTimeChange() {
    itimerspec until{};
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    until.it_value.tv_sec = now.tv_sec + 100LL * 365 * 24 * 3600;
    timerfd_settime(timeChangeFd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &until, nullptr);
}

void ThreadQueue::ServeTimeChange() {
    uint64_t expirations = 0;
    ssize_t n = read(timeChangeFd_, &expirations, sizeof expirations);
    bool changed = n < 0 && errno == ECANCELED;
    if (changed || n > 0) {
        ArmTimeChange();
    }
    if (changed) {
        PostTimeChange(*this);
    }
}

void ThreadQueue::SignalLocked() {
    if (!signalled_) {
        uint64_t one = 1;
        if (write(wakeFd_, &one, sizeof one) == sizeof one) {
            signalled_ = true;
        }
    }
}

void ThreadQueue::ClearSignalLocked() {
    if (signalled_) {
        uint64_t value = 0;
        // A post writes once it has let the lock go: nothing to read yet means its write is on its
        // way, and the signal stays until that is read.
        if (read(wakeFd_, &value, sizeof value) == sizeof value) {
            signalled_ = false;
        }
    }
}

void ThreadQueue::SettleSignalLocked() {
    if (!posted_.empty() || quit_ || (VirtualClockActive() && TimerDueLocked(MonotonicNowMs()))) {
        SignalLocked();
    } else {
        ClearSignalLocked();
    }
}

void ThreadQueue::Wake() {
    std::lock_guard<std::mutex> guard(lock_);
    if (!closed_) {
        SignalLocked();
    }
}

DWORD ThreadQueue::Post(const MSG& msg, std::shared_ptr<Window> window, bool fromWatch) {
    bool signal = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (closed_) {
            return window ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_THREAD_ID;
        }
        if (window && !window->alive) {
            return ERROR_INVALID_WINDOW_HANDLE;
        }
        if (posted_.size() >= ZPLAT_POSTED_MESSAGE_LIMIT) {
            return ERROR_NOT_ENOUGH_QUOTA;
        }
        posted_.push_back(Posted{msg, std::move(window)});
        signal = (!fromWatch || tlsServing != this) && !signalled_;
        signalled_ = signalled_ || signal;
    }
    // Written with the lock let go: the owner it wakes takes the lock next, and would sleep on it
    // again while the write still held it. The signal stays set meanwhile, so later posters leave
    // the write to this one.
    if (signal && tlsHoldDepth > 0) {
        tlsHeld.push_back(shared_from_this());
    } else if (signal) {
        WriteHeldWake();
    }
    return 0;
}

void ThreadQueue::WriteHeldWake() {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t put = write(wakeFd_, &one, sizeof one);
}

void ThreadQueue::PostQuit(int exitCode) {
    std::lock_guard<std::mutex> guard(lock_);
    quit_ = true;
    quitCode_ = exitCode;
    SignalLocked();
}

DWORD ThreadQueue::SetTimer(const std::shared_ptr<Window>& window, UINT_PTR id, uint64_t periodMs) {
    std::lock_guard<std::mutex> guard(lock_);
    if (closed_ || !window->alive) {
        return ERROR_INVALID_WINDOW_HANDLE;
    }
    uint64_t deadline = MonotonicNowMs() + periodMs;
    auto it = std::find_if(timers_.begin(), timers_.end(),
                           [&](const Timer& t) { return t.window->id == window->id && t.id == id; });
    if (it != timers_.end()) {
        *it = Timer{window, id, periodMs, deadline, ++timerSeq_};
    } else {
        timers_.push_back(Timer{window, id, periodMs, deadline, ++timerSeq_});
    }
    // A thread blocked with the old deadline in mind must look again.
    SignalLocked();
    return 0;
}

bool ThreadQueue::KillTimer(uint64_t windowId, UINT_PTR id) {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = std::find_if(timers_.begin(), timers_.end(),
                           [&](const Timer& t) { return t.window->id == windowId && t.id == id; });
    if (it == timers_.end()) {
        return false;
    }
    timers_.erase(it);
    return true;
}

void ThreadQueue::ForgetWindow(uint64_t windowId) {
    std::lock_guard<std::mutex> guard(lock_);
    std::erase_if(posted_, [&](const Posted& p) { return p.window && p.window->id == windowId; });
    std::erase_if(timers_, [&](const Timer& t) { return t.window->id == windowId; });
}

void ThreadQueue::RebaseTimers(uint64_t oldNow, uint64_t newNow) {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto& timer : timers_) {
        uint64_t remaining = timer.deadline > oldNow ? timer.deadline - oldNow : 0;
        timer.deadline = newNow + remaining;
    }
}

void ThreadQueue::Close() {
    std::lock_guard<std::mutex> guard(lock_);
    closed_ = true;
    posted_.clear();
    timers_.clear();
}

bool ThreadQueue::TimerDueLocked(uint64_t now) const {
    return std::any_of(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.deadline <= now; });
}

bool ThreadQueue::Retrieve(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, bool remove, bool serve,
                           bool clearOnMiss) {
    // Watched descriptors are served first, as Windows serves sent messages inside every retrieval.
    if (serve) {
        WaitAndServe(0);
    }
    std::lock_guard<std::mutex> guard(lock_);
    const bool found = TakeLocked(msg, filter, filterMin, filterMax, remove);
    if (found || !clearOnMiss) {
        SettleSignalLocked();
    } else {
        ClearSignalLocked();
    }
    return found;
}

bool ThreadQueue::TakeLocked(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, bool remove) {
    for (auto it = posted_.begin(); it != posted_.end();) {
        if (it->window && !it->window->alive) {
            it = posted_.erase(it);  // a destroyed window's message is never delivered
            continue;
        }
        if (WindowPasses(it->msg.hwnd, filter) && MessagePasses(it->msg.message, filterMin, filterMax)) {
            *msg = it->msg;
            if (remove) {
                posted_.erase(it);
            }
            return true;
        }
        ++it;
    }
    if (quit_) {
        *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(quitCode_), 0, static_cast<DWORD>(MonotonicNowMs()),
                   {0, 0}};
        if (remove) {
            quit_ = false;
        }
        return true;
    }
    if (!MessagePasses(WM_TIMER, filterMin, filterMax)) {
        return false;
    }
    uint64_t now = MonotonicNowMs();
    Timer* due = nullptr;
    for (auto& timer : timers_) {
        if (timer.deadline <= now && WindowPasses(timer.window->Handle(), filter) &&
            (!due || timer.deadline < due->deadline ||
             (timer.deadline == due->deadline && timer.seq < due->seq))) {
            due = &timer;
        }
    }
    if (!due) {
        return false;
    }
    *msg = MSG{due->window->Handle(), WM_TIMER, due->id, 0, static_cast<DWORD>(now), {0, 0}};
    if (remove) {
        // Every period that went by unseen folds into this one WM_TIMER.
        due->deadline += due->period * ((now - due->deadline) / due->period + 1);
    }
    return true;
}

bool ThreadQueue::Peek(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, bool remove, bool serve) {
    return Retrieve(msg, filter, filterMin, filterMax, remove, serve, false);
}

bool ThreadQueue::Get(MSG* msg, HWND filter, UINT filterMin, UINT filterMax) {
    // A wait that has just served the descriptors leaves nothing for a second look to find.
    bool serve = true;
    for (;;) {
        // A miss clears the signal in the same look, so a post that lands after it wakes the wait below.
        if (Retrieve(msg, filter, filterMin, filterMax, true, serve, true)) {
            return msg->message != WM_QUIT;
        }
        // Only timers this call could return count, or another window's due timer would spin us.
        // A virtual clock moves only when a test advances it, and the advance wakes us.
        int timeout = -1;
        if (!VirtualClockActive()) {
            std::lock_guard<std::mutex> guard(lock_);
            timeout = TimerDelayLocked(filter, filterMin, filterMax);
        }
        serve = WaitAndServe(timeout) == 0;
    }
}

int ThreadQueue::NextTimerDelayMs() {
    std::lock_guard<std::mutex> guard(lock_);
    return TimerDelayLocked(nullptr, 0, 0);
}

int ThreadQueue::TimerDelayLocked(HWND filter, UINT filterMin, UINT filterMax) const {
    if (!MessagePasses(WM_TIMER, filterMin, filterMax)) {
        return -1;
    }
    // A timer may come up to a twentieth of its period late, so one wake-up serves the timers
    // that fall due close together: the latest deadline that keeps every timer within its slack.
    uint64_t latest = UINT64_MAX;
    for (const auto& timer : timers_) {
        if (WindowPasses(timer.window->Handle(), filter)) {
            latest = std::min(latest, timer.deadline + timer.period / 20);
        }
    }
    if (latest == UINT64_MAX) {
        return -1;
    }
    uint64_t wake = 0;
    for (const auto& timer : timers_) {
        if (WindowPasses(timer.window->Handle(), filter) && timer.deadline <= latest) {
            wake = std::max(wake, timer.deadline);
        }
    }
    uint64_t now = MonotonicNowMs();
    return wake <= now ? 0 : static_cast<int>(std::min<uint64_t>(wake - now, INT_MAX));
}

size_t ThreadQueue::PendingCount() {
    std::lock_guard<std::mutex> guard(lock_);
    return posted_.size() + timers_.size() + 1;
}

int ThreadQueue::WaitAndServe(int timeoutMs) {
    epoll_event events[kMaxEventsPerWait];
    int n = epoll_wait(epollFd_, events, kMaxEventsPerWait, timeoutMs);
    const ThreadQueue* outer = tlsServing;
    tlsServing = this;
    for (int i = 0; i < n; ++i) {
        uint64_t key = events[i].data.u64;
        if (key == kWakeKey) {
            continue;  // the signal is cleared under the lock by the retrieval that follows
        }
        if (key == kTimeChangeKey) {
            ServeTimeChange();
            continue;
        }
        // Looked up by key, not by descriptor: a watch removed (or a descriptor closed and watched
        // anew) by an earlier callback of this batch does not get the old readiness.
        auto it = watches_.find(key);
        if (it == watches_.end()) {
            continue;
        }
        std::shared_ptr<Watch> watch = it->second;
        if (watch->events != 0) {
            watch->callback(events[i].events);
        }
    }
    tlsServing = outer;
    return std::max(n, 0);
}

bool ThreadQueue::ApplyWatch(Watch& watch, uint64_t key, uint32_t events) {
    if (events == 0) {
        // epoll reports errors and hang-ups even for an empty mask, so a silent watch leaves it.
        if (watch.inEpoll) {
            epoll_ctl(epollFd_, EPOLL_CTL_DEL, watch.fd, nullptr);
            watch.inEpoll = false;
        }
        watch.events = 0;
        return true;
    }
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = key;
    if (epoll_ctl(epollFd_, watch.inEpoll ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, watch.fd, &ev) != 0) {
        return false;
    }
    watch.inEpoll = true;
    watch.events = events;
    return true;
}

bool ThreadQueue::WatchFd(int fd, uint32_t events, FdCallback callback) {
    if (fd < 0 || !callback) {
        return false;
    }
    UnwatchFd(fd);
    auto watch = std::make_shared<Watch>(Watch{fd, 0, false, std::move(callback)});
    uint64_t key = nextWatchKey_++;
    if (!ApplyWatch(*watch, key, events)) {
        return false;
    }
    watchKeyByFd_[fd] = key;
    watches_[key] = std::move(watch);
    return true;
}

bool ThreadQueue::ModifyFdWatch(int fd, uint32_t events) {
    auto it = watchKeyByFd_.find(fd);
    if (it == watchKeyByFd_.end()) {
        return false;
    }
    return ApplyWatch(*watches_[it->second], it->second, events);
}

void ThreadQueue::UnwatchFd(int fd) {
    auto it = watchKeyByFd_.find(fd);
    if (it == watchKeyByFd_.end()) {
        return;
    }
    auto watch = watches_.find(it->second);
    if (watch->second->inEpoll) {
        epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);  // EBADF when already closed: nothing to undo
    }
    watches_.erase(watch);
    watchKeyByFd_.erase(it);
}

std::shared_ptr<ThreadQueue> CurrentQueuePtr() {
    if (!tlsQueue) {
        DWORD tid = GetCurrentThreadId();
        auto* queue = new std::shared_ptr<ThreadQueue>(std::make_shared<ThreadQueue>(tid));
        pthread_setspecific(QueueKey(), queue);
        tlsQueue = queue;
        std::lock_guard<std::mutex> guard(Queues().lock);
        Queues().queues[tid] = *queue;
    }
    return *tlsQueue;
}

ThreadQueue& CurrentQueue() {
    if (!tlsQueue) {
        CurrentQueuePtr();
    }
    return **tlsQueue;
}

std::shared_ptr<ThreadQueue> FindQueue(DWORD threadId) {
    std::lock_guard<std::mutex> guard(Queues().lock);
    auto it = Queues().queues.find(threadId);
    return it == Queues().queues.end() ? nullptr : it->second.lock();
}

void WakeAllQueues() {
    for (auto& queue : AllQueues()) {
        queue->Wake();
    }
}

void RebaseAllTimers(uint64_t oldNow, uint64_t newNow) {
    for (auto& queue : AllQueues()) {
        queue->RebaseTimers(oldNow, newNow);
    }
}

void BroadcastTimeChange() {
    for (auto& queue : AllQueues()) {
        PostTimeChange(*queue);
    }
}

}  // namespace zplat::detail

namespace zplat {

bool WatchFd(int fd, uint32_t epollEvents, FdCallback callback) {
    return detail::CurrentQueue().WatchFd(fd, epollEvents, std::move(callback));
}

bool ModifyFdWatch(int fd, uint32_t epollEvents) {
    return detail::CurrentQueue().ModifyFdWatch(fd, epollEvents);
}

void UnwatchFd(int fd) {
    detail::CurrentQueue().UnwatchFd(fd);
}

HeldWakes::HeldWakes() {
    ++detail::tlsHoldDepth;
}

HeldWakes::~HeldWakes() {
    if (--detail::tlsHoldDepth > 0) {
        return;
    }
    std::vector<std::shared_ptr<detail::ThreadQueue>> held;
    held.swap(detail::tlsHeld);
    for (const auto& queue : held) {
        queue->WriteHeldWake();
    }
}

}  // namespace zplat
