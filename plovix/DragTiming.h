#pragma once
// The timing of a rectangle dragged in position mode: the mouse's moves are taken at most once in
// 50 ms, and the camera's position is asked again every 2 s until it answers, five times at most.
#include <cstdint>

#include "platform/clock.h"

namespace plovix {

class CDragMoveThrottle final {
public:
    static constexpr uint32_t kGapMs = 50;

    // The drag begins now; its first move is taken 50 ms later at the earliest.
    void Begin() { last_ = timeGetTime(); }
    // Whether a move now is taken (more than 50 ms after the last one taken).
    bool Take() {
        const uint32_t now = timeGetTime();
        if (now - last_ <= kGapMs) {
            return false;
        }
        last_ = now;
        return true;
    }

private:
    uint32_t last_ = 0;
};

class CPositionQueryWait final {
public:
    static constexpr uint32_t kIntervalMs = 2000;
    static constexpr int kQueries = 5;

    // The first query has gone out.
    void Start() { sent_ = 1; }
    void Stop() { sent_ = 0; }
    // On each tick while no answer came: true when the query goes out again, false when the drag is
    // given up (the wait then ends).
    bool Tick() {
        if (sent_ > 0 && sent_ < kQueries) {
            ++sent_;
            return true;
        }
        sent_ = 0;
        return false;
    }

private:
    int sent_ = 0;
};

}  // namespace plovix
