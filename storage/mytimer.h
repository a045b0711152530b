#pragma once
// Window timers of the library: one hidden window on the thread that starts the first timer;
// each timer's id is its sink's address, and WM_TIMER calls the sink on that thread.
#include <cstdint>

namespace Storvex {

class IMyTimerSink {
public:
    virtual void OnMyTimer(uintptr_t timerId) = 0;

protected:
    ~IMyTimerSink() = default;
};

uintptr_t StartMyTimer(IMyTimerSink* sink, uint32_t periodMs);
void StopMyTimer(uintptr_t timerId);
// Lets a running timer's sink run once more as soon as the starting thread reads its messages,
// without waiting for the period; any thread may call it.
void WakeMyTimer(uintptr_t timerId);
// Sets a started timer's period anew on the starting thread; 0 stops its ticks, while a wake still
// runs its sink.
void PaceMyTimer(uintptr_t timerId, uint32_t periodMs);

}  // namespace Storvex
