#pragma once
// Window timers a test fires by their period, as their windows would.
#include <cstddef>
#include <cstdint>
#include <map>

#include "app/model/live/IWindowTimerMan.h"

namespace livetest {

struct PeriodTimers : IWindowTimerMan {
    struct Timer {
        IWindowTimerSink* sink;
        uint32_t ms;
    };
    std::map<uint32_t, Timer> timers;
    uint32_t next = 100;

    uint32_t SetTimer(IWindowTimerSink* sink, uint32_t ms) override {
        timers[next] = {sink, ms};
        return next++;
    }
    void KillTimer(uint32_t id) override { timers.erase(id); }
    void ResetTimer(uint32_t id, uint32_t ms) override { timers[id].ms = ms; }
    void OnSystemTimeChange() override {}
    // Fires every timer of this period; a timer killed by an earlier one stays quiet.
    void Fire(uint32_t ms) {
        const auto due = timers;
        for (const auto& [id, timer] : due) {
            if (timer.ms == ms && timers.count(id) != 0)
                timer.sink->OnWindowTimer(id);
        }
    }
    size_t Count(uint32_t ms) const {
        size_t n = 0;
        for (const auto& [id, timer] : timers)
            n += timer.ms == ms;
        return n;
    }
};

}  // namespace livetest
