#pragma once
// How the model end-to-end tests wait: the program's queue is served, virtual time moves on
// whenever nothing is ready, and the stand-in window timers tick at every virtual second.
#include <poll.h>

#include <chrono>
#include <cstdint>
#include <functional>

#include "app/model/servers/tests/FakeServerTree.h"
#include "platform/clock.h"
#include "platform/winmsg.h"

namespace e2e {

struct ModelClock {
    zplat::VirtualClock* clock = nullptr;
    servers_test::FakeWindowTimers* timers = nullptr;
    uint64_t sinceTick = 0;

    // Until the condition holds, `virtualMs` of virtual time have passed (in steps of `stepMs`) or
    // twenty real seconds are up.
    bool WaitFor(const std::function<bool()>& done, uint64_t virtualMs, uint64_t stepMs = 10) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        uint64_t passed = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            zplat::PumpPending();
            if (done())
                return true;
            pollfd p{zplat::QueueFd(), POLLIN, 0};
            if (poll(&p, 1, 2) > 0)
                continue;
            if (passed >= virtualMs)
                return false;
            clock->Advance(stepMs);
            passed += stepMs;
            sinceTick += stepMs;
            if (sinceTick >= 1000) {
                sinceTick -= 1000;
                timers->TickAll();
            }
        }
        return false;
    }
};

}  // namespace e2e
