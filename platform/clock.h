#pragma once
// Time with Win32 names: the millisecond tick, the wall clock, Sleep and multimedia timers, all
// read from one clock that tests can replace with a virtual one.
//
// The tick is CLOCK_MONOTONIC in milliseconds; timeGetTime and GetTickCount give its low 32 bits,
// so they wrap after 49.7 days as on Windows. Window timers, multimedia timers and every timer
// queue built on timeGetTime run on this same tick.
#include <cstdint>

#include "platform/export.h"
#include "platform/wintypes.h"

using MMRESULT = UINT;
using LPTIMECALLBACK = void (*)(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR reserved1,
                                DWORD_PTR reserved2);

#define TIMERR_NOERROR 0u
#define TIMERR_NOCANDO 97u
#define MMSYSERR_INVALPARAM 11u

#define TIME_ONESHOT 0x0000u
#define TIME_PERIODIC 0x0001u
#define TIME_CALLBACK_FUNCTION 0x0000u
// The callback argument is an event HANDLE (platform/sync.h) to set instead of a function to call.
#define TIME_CALLBACK_EVENT_SET 0x0010u
// timeKillEvent waits for a callback of this timer that is running on another thread.
#define TIME_KILL_SYNCHRONOUS 0x0100u

ZPLAT_API DWORD timeGetTime();
ZPLAT_API DWORD GetTickCount();
ZPLAT_API ULONGLONG GetTickCount64();

// The wall clock: FILETIME counts 100 ns units since 1601-01-01 UTC. GetLocalTime uses the zone
// of TZ (or the system's).
ZPLAT_API void GetSystemTimeAsFileTime(FILETIME* fileTime);
ZPLAT_API void GetSystemTime(SYSTEMTIME* systemTime);
ZPLAT_API void GetLocalTime(SYSTEMTIME* systemTime);

// Always sleeps in real time, also under a virtual clock: a thread waiting for virtual time would
// hang a test that advances the clock from that same thread.
ZPLAT_API void Sleep(DWORD milliseconds);

// Multimedia timers: the callback runs on the timer thread (under a virtual clock, on the thread
// that advances it), uDelay from 1 to 1,000,000 ms. A periodic timer keeps its rhythm; periods
// missed while the process could not run are skipped. Without TIME_KILL_SYNCHRONOUS a callback
// already running may finish after timeKillEvent returns, as on Windows.
ZPLAT_API MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user,
                                UINT flags);
ZPLAT_API MMRESULT timeKillEvent(UINT timerId);
// The tick has millisecond resolution already.
ZPLAT_API MMRESULT timeBeginPeriod(UINT period);
ZPLAT_API MMRESULT timeEndPeriod(UINT period);

namespace zplat {

// The clock seam for tests. While a virtual clock is installed every clock read above is virtual:
// the tick starts at startTickMs (start near 0xFFFFFFFF to see the 32-bit wrap) and moves only
// when advanced; the wall clock starts at wallUnixMs (-1: the real wall clock at installation)
// and moves with the tick. Timers running at installation keep their remaining time.
ZPLAT_API void InstallVirtualClock(uint64_t startTickMs, int64_t wallUnixMs = -1);
// Moves virtual time forward. Multimedia timers that fall due run synchronously on the calling
// thread in deadline order (equal deadlines in the order they were set), each seeing the tick at
// its own deadline; a periodic one runs once for every period passed. Then every queue wakes and
// retrieves its window timers' WM_TIMER as their due times pass.
ZPLAT_API void AdvanceVirtualClock(uint64_t milliseconds);
// Sets the virtual wall clock (the tick does not move) and broadcasts WM_TIMECHANGE, as setting
// the real wall clock does.
ZPLAT_API void SetVirtualWallClock(int64_t wallUnixMs);
// Back to the real clocks; timers keep their remaining time.
ZPLAT_API void UninstallVirtualClock();

// Installs a virtual clock for the life of the object.
class VirtualClock {
public:
    explicit VirtualClock(uint64_t startTickMs = 0, int64_t wallUnixMs = -1) {
        InstallVirtualClock(startTickMs, wallUnixMs);
    }
    ~VirtualClock() { UninstallVirtualClock(); }
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;
    void Advance(uint64_t milliseconds) { AdvanceVirtualClock(milliseconds); }
};

}  // namespace zplat
