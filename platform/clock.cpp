// The clock seam (real or virtual tick and wall clock) and the multimedia timer thread.
#include "platform/clock.h"

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/internal/clockseam.h"
#include "platform/internal/msgqueue.h"
#include "platform/sync.h"

namespace {

// 100 ns units from 1601-01-01 to 1970-01-01.
constexpr int64_t kFileTimeUnixEpoch = 116444736000000000LL;
constexpr UINT kMaxDelayMs = 1000000;

uint64_t RealMonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

// Wall clock in 100 ns units since 1970.
int64_t RealWallUnits() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100;
}

// The tick and its switch are atomic, so reading the time takes no lock. Where locks nest,
// seamLock is taken first, then wallLock or the timer lock.
struct ClockState {
    std::atomic<bool> virtualActive{false};
    std::atomic<uint64_t> virtualTick{0};
    std::mutex wallLock;  // guards the two wall fields
    int64_t wallBaseMs = 0;
    uint64_t wallBaseTick = 0;
    // Serialises installing, advancing and removing the virtual clock.
    std::mutex seamLock;
};

// Never freed, so the state stays valid for the detached timer thread while the process exits.
ClockState& Clock() {
    static ClockState* state = new ClockState;
    return *state;
}

int64_t WallUnits() {
    ClockState& c = Clock();
    if (c.virtualActive) {
        std::lock_guard<std::mutex> guard(c.wallLock);
        // Virtual wall time is the base plus the ticks since it was set: base 1000 ms at tick 50
        // reads 1030 ms at tick 80.
        int64_t ms = c.wallBaseMs + static_cast<int64_t>(c.virtualTick.load() - c.wallBaseTick);
        return ms * 10000;
    }
    return RealWallUnits();
}

void ToSystemTime(int64_t units, bool local, SYSTEMTIME* out) {
    time_t seconds = static_cast<time_t>(units / 10000000);
    tm parts{};
    if (local) {
        localtime_r(&seconds, &parts);
    } else {
        gmtime_r(&seconds, &parts);
    }
    out->wYear = static_cast<WORD>(parts.tm_year + 1900);
    out->wMonth = static_cast<WORD>(parts.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(parts.tm_wday);
    out->wDay = static_cast<WORD>(parts.tm_mday);
    out->wHour = static_cast<WORD>(parts.tm_hour);
    out->wMinute = static_cast<WORD>(parts.tm_min);
    out->wSecond = static_cast<WORD>(parts.tm_sec);
    // 12345678 units are 1234 ms, which leaves 234 after the whole second.
    out->wMilliseconds = static_cast<WORD>((units / 10000) % 1000);
}

// ---- multimedia timers ----

struct MmTimer {
    uint64_t period;  // 0: one shot
    // In milliseconds of MonotonicNowMs, real or virtual; switching clocks must therefore rebase
    // it.
    uint64_t deadline;
    uint64_t seq;
    // Holds an event handle instead of a function when flags contains TIME_CALLBACK_EVENT_SET.
    LPTIMECALLBACK callback;
    DWORD_PTR user;
    UINT flags;
};

struct MmState {
    std::mutex lock;
    std::condition_variable wake;  // the timer thread waits here
    std::condition_variable done;  // a callback has returned
    std::map<UINT, MmTimer> timers;
    UINT nextId = 1;
    uint64_t seq = 0;
    bool threadStarted = false;
    // 0 while no callback runs, which works because timeSetEvent never hands out id 0.
    UINT runningId = 0;
    std::thread::id runningThread;
};

MmState& Mm() {
    static MmState* state = new MmState;
    return *state;
}

// With the lock held: the earliest timer, equal deadlines in the order they were set.
std::map<UINT, MmTimer>::iterator EarliestLocked(MmState& mm) {
    return std::min_element(mm.timers.begin(), mm.timers.end(), [](const auto& a, const auto& b) {
        return a.second.deadline < b.second.deadline ||
               (a.second.deadline == b.second.deadline && a.second.seq < b.second.seq);
    });
}

// Runs one due timer with the lock released around its callback; re-arms a periodic one first,
// so the callback may kill it.
void FireLocked(MmState& mm, std::unique_lock<std::mutex>& held, std::map<UINT, MmTimer>::iterator it,
                uint64_t now) {
    UINT id = it->first;
    // A copy is needed: the erase below, or a kill from the callback while the lock is free,
    // destroys the map entry.
    MmTimer timer = it->second;
    if (timer.period != 0) {
        // Counting from the old deadline keeps a late callback from shifting the rhythm. With
        // deadline 100 and period 20, firing at 105 sets 120, while firing at 150 sets 170.
        it->second.deadline += timer.period;
        if (it->second.deadline <= now) {
            it->second.deadline = now + timer.period;  // periods the process slept through are skipped
        }
    } else {
        mm.timers.erase(it);
    }
    // Set before the unlock, so that a synchronous timeKillEvent can see which callback it has to
    // wait for.
    mm.runningId = id;
    mm.runningThread = std::this_thread::get_id();
    held.unlock();
    if (timer.flags & TIME_CALLBACK_EVENT_SET) {
        SetEvent(reinterpret_cast<HANDLE>(timer.callback));
    } else {
        timer.callback(id, 0, timer.user, 0, 0);
    }
    held.lock();
    mm.runningId = 0;
    mm.done.notify_all();
}

void TimerThread() {
    MmState& mm = Mm();
    std::unique_lock<std::mutex> held(mm.lock);
    for (;;) {
        // A virtual clock's timers run on the thread that advances it.
        if (Clock().virtualActive || mm.timers.empty()) {
            mm.wake.wait(held);
            continue;
        }
        auto it = EarliestLocked(mm);
        uint64_t now = RealMonotonicMs();
        if (it->second.deadline > now) {
            // A new timer or a clock switch ends this wait early. Whatever the cause, the loop
            // picks the earliest timer again, so a stray wakeup does no harm.
            mm.wake.wait_for(held, std::chrono::milliseconds(it->second.deadline - now));
            continue;
        }
        FireLocked(mm, held, it, now);
    }
}

// Keeps the time each timer has left: deadline 1500 at old tick 1200 becomes 300 at new tick 0.
// Overdue timers become due at once.
void RebaseMmLocked(MmState& mm, uint64_t oldNow, uint64_t newNow) {
    for (auto& [id, timer] : mm.timers) {
        uint64_t remaining = timer.deadline > oldNow ? timer.deadline - oldNow : 0;
        timer.deadline = newNow + remaining;
    }
}

}  // namespace

namespace zplat::detail {

uint64_t MonotonicNowMs() {
    return Clock().virtualActive ? Clock().virtualTick.load() : RealMonotonicMs();
}

bool VirtualClockActive() {
    return Clock().virtualActive;
}

}  // namespace zplat::detail

DWORD timeGetTime() {
    // The cast keeps the low 32 bits, so the value wraps after about 49.7 days; GetTickCount64
    // keeps them all.
    return static_cast<DWORD>(zplat::detail::MonotonicNowMs());
}

DWORD GetTickCount() {
    return static_cast<DWORD>(zplat::detail::MonotonicNowMs());
}

ULONGLONG GetTickCount64() {
    return zplat::detail::MonotonicNowMs();
}

void GetSystemTimeAsFileTime(FILETIME* fileTime) {
    uint64_t units = static_cast<uint64_t>(WallUnits() + kFileTimeUnixEpoch);
    fileTime->dwLowDateTime = static_cast<DWORD>(units);
    fileTime->dwHighDateTime = static_cast<DWORD>(units >> 32);
}

void GetSystemTime(SYSTEMTIME* systemTime) {
    ToSystemTime(WallUnits(), false, systemTime);
}

void GetLocalTime(SYSTEMTIME* systemTime) {
    ToSystemTime(WallUnits(), true, systemTime);
}

// Waits in real time whichever clock is active. Zero only yields the processor.
void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000};
    // nanosleep stores the unslept time in left, so a signal does not shorten or restart the
    // sleep.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// Returns 0 on failure, which is why 0 is skipped as an id. After the counter wraps, ids still in
// use are skipped as well.
MMRESULT timeSetEvent(UINT delay, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
    if (delay == 0 || delay > kMaxDelayMs || !callback) {
        return 0;
    }
    MmState& mm = Mm();
    std::lock_guard<std::mutex> guard(mm.lock);
    while (mm.nextId == 0 || mm.timers.count(mm.nextId)) {
        ++mm.nextId;
    }
    UINT id = mm.nextId++;
    uint64_t period = (flags & TIME_PERIODIC) ? delay : 0;
    // The tick is read under the timer lock, and clock switches happen under that lock too, so a
    // deadline cannot mix the two clocks.
    mm.timers.emplace(
        id, MmTimer{period, zplat::detail::MonotonicNowMs() + delay, ++mm.seq, callback, user, flags});
    if (!mm.threadStarted) {
        std::thread(TimerThread).detach();  // lives as long as the process
        mm.threadStarted = true;
    }
    mm.wake.notify_all();
    return id;
}

MMRESULT timeKillEvent(UINT timerId) {
    MmState& mm = Mm();
    std::unique_lock<std::mutex> held(mm.lock);
    auto it = mm.timers.find(timerId);
    // A one-shot timer leaves the map before its callback runs, so from then on its id is reported
    // as invalid.
    if (it == mm.timers.end()) {
        return MMSYSERR_INVALPARAM;
    }
    bool synchronous = (it->second.flags & TIME_KILL_SYNCHRONOUS) != 0;
    mm.timers.erase(it);
    if (synchronous) {
        // Waits for a running callback of this timer to return. The thread check lets a callback
        // kill its own timer, which would otherwise wait for itself forever.
        mm.done.wait(
            held, [&] { return mm.runningId != timerId || mm.runningThread == std::this_thread::get_id(); });
    }
    return TIMERR_NOERROR;
}

// Only the argument is checked; no timer resolution is changed.
MMRESULT timeBeginPeriod(UINT period) {
    return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period) {
    return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR;
}

namespace zplat {

void InstallVirtualClock(uint64_t startTickMs, int64_t wallUnixMs) {
    ClockState& c = Clock();
    std::lock_guard<std::mutex> seam(c.seamLock);
    uint64_t oldNow = detail::MonotonicNowMs();
    // Read before wallLock is taken, because WallUnits may lock it too and the mutex is not
    // recursive. A negative argument carries the current wall time on.
    int64_t wallMs = wallUnixMs >= 0 ? wallUnixMs : WallUnits() / 10000;
    {
        std::lock_guard<std::mutex> guard(c.wallLock);
        c.wallBaseMs = wallMs;
        c.wallBaseTick = startTickMs;
    }
    {
        // Switched under the timer lock, so the timer thread never sees virtual time against
        // deadlines of the real tick.
        std::lock_guard<std::mutex> guard(Mm().lock);
        c.virtualTick = startTickMs;
        c.virtualActive = true;
        RebaseMmLocked(Mm(), oldNow, startTickMs);
        Mm().wake.notify_all();
    }
    detail::RebaseAllTimers(oldNow, startTickMs);
    detail::WakeAllQueues();
}

// Runs due timers on the calling thread, in deadline order, with the tick set to each deadline in
// turn. From tick 100, advancing 50 fires a 20 ms timer due at 110 three times, at 110, 130 and
// 150. seamLock is held throughout, so a callback must not install, advance or remove the clock.
void AdvanceVirtualClock(uint64_t milliseconds) {
    ClockState& c = Clock();
    std::lock_guard<std::mutex> seam(c.seamLock);
    if (!c.virtualActive) {
        return;
    }
    uint64_t target = c.virtualTick + milliseconds;
    MmState& mm = Mm();
    std::unique_lock<std::mutex> held(mm.lock);
    for (;;) {
        // Looked up afresh each time, because a callback may set or kill timers; a new one due by
        // the target still fires in this call.
        auto it = EarliestLocked(mm);
        if (it == mm.timers.end() || it->second.deadline > target) {
            break;
        }
        uint64_t now = std::max<uint64_t>(it->second.deadline, c.virtualTick);
        c.virtualTick = now;
        FireLocked(mm, held, it, now);
    }
    c.virtualTick = target;
    held.unlock();
    detail::WakeAllQueues();
}

// Moves only the wall clock. The tick and timer deadlines stay as they are, and without a virtual
// clock nothing happens.
void SetVirtualWallClock(int64_t wallUnixMs) {
    ClockState& c = Clock();
    {
        std::lock_guard<std::mutex> seam(c.seamLock);
        if (!c.virtualActive) {
            return;
        }
        std::lock_guard<std::mutex> guard(c.wallLock);
        c.wallBaseMs = wallUnixMs;
        c.wallBaseTick = c.virtualTick;
    }
    // Sent after seamLock is released, so the broadcast does not run with the clock locked.
    detail::BroadcastTimeChange();
}

void UninstallVirtualClock() {
    ClockState& c = Clock();
    std::lock_guard<std::mutex> seam(c.seamLock);
    if (!c.virtualActive) {
        return;
    }
    uint64_t oldNow = c.virtualTick;
    uint64_t newNow = RealMonotonicMs();
    {
        std::lock_guard<std::mutex> guard(Mm().lock);
        // Switched together with the rebase under the timer lock. The timer thread, idle while
        // time was virtual, then resumes with deadlines of the real tick.
        c.virtualActive = false;
        RebaseMmLocked(Mm(), oldNow, newNow);
        Mm().wake.notify_all();
    }
    detail::RebaseAllTimers(oldNow, newNow);
    detail::WakeAllQueues();
}

}  // namespace zplat
