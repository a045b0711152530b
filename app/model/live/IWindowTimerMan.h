#pragma once
// The one source of periodic ticks for the models and panel logic, and of the system's time-change
// event. A sink asks for a timer, keeps its id and kills it before it goes away.
#include <cstdint>

#include "base/ZelkObservable.h"

// Called on the user-interface thread for each tick of a timer the sink started.
struct IWindowTimerSink {
    virtual void OnWindowTimer(uint32_t timerId) = 0;
};

// Raised after the system clock was changed.
struct ISystemTimeChangeSink {
    virtual void OnSystemTimeChange() = 0;
};

class IWindowTimerMan : public zelk::IZelkObservable<ISystemTimeChangeSink> {
public:
    ~IWindowTimerMan() override = default;
    // Ids rise from 100 and are not handed out again until the counter wraps.
    virtual uint32_t SetTimer(IWindowTimerSink* sink, uint32_t elapseMs) = 0;
    virtual void KillTimer(uint32_t timerId) = 0;
    // Restarts the timer with a new period; the sink stays the one that set it.
    virtual void ResetTimer(uint32_t timerId, uint32_t elapseMs) = 0;
};
