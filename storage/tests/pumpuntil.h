#pragma once
// Drives a storage test's own message loop under the virtual clock until a condition holds.
#include <poll.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/clock.h"
#include "platform/winmsg.h"
#include "storage/comanager.h"

namespace storvex_test {

struct PumpLimits {
    int rounds;
    int seconds;         // real time
    uint64_t advanceMs;  // virtual time a round
    // Move virtual time on only while the worker has nothing queued, so a slow worker cannot be
    // overtaken by the count of rounds.
    bool waitIdle;
};

inline bool PumpUntil(zplat::VirtualClock& clock, const std::function<bool()>& done,
                      const PumpLimits& limits) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.seconds);
    for (int round = 0; round < limits.rounds && std::chrono::steady_clock::now() < deadline; ++round) {
        zplat::PumpPending();
        if (done()) {
            return true;
        }
        while (limits.waitIdle && !Storvex::CComManager::Existing()->IsIdle() &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        clock.Advance(limits.advanceMs);
        pollfd fd{zplat::QueueFd(), POLLIN, 0};
        poll(&fd, 1, 1);
    }
    return false;
}

}  // namespace storvex_test
