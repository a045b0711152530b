#pragma once
// Serves the program's queue until the condition holds or the real time-out passes; waits on the
// queue between rounds, never a fixed sleep.
#include <poll.h>

#include <chrono>
#include <functional>

#include "platform/winmsg.h"

inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        zplat::PumpPending();
        if (done()) {
            return true;
        }
        pollfd p{zplat::QueueFd(), POLLIN, 0};
        poll(&p, 1, 10);
    }
    return false;
}
