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
        return Wait(done, virtualMs, stepMs, false);
    }
    // The same for waits on a peer that sends at the real pace (the simulated server skips what it
    // is late for): virtual time never runs ahead of the real time passed, or the program's own
    // time-outs would end the wait before the peer had sent.
    bool WaitAtRealPace(const std::function<bool()>& done, uint64_t virtualMs) {
        return Wait(done, virtualMs, 10, true);
    }

private:
    bool Wait(const std::function<bool()>& done, uint64_t virtualMs, uint64_t stepMs, bool realPace) {
        const auto start = std::chrono::steady_clock::now();
        const auto deadline = start + std::chrono::seconds(20);
        uint64_t passed = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            zplat::PumpPending();
            if (done())
                return true;
            // Nothing ready for a short while moves virtual time on; a paced wait first lets the
            // real time catch up with the next step.
            const uint64_t real = uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - start)
                                               .count());
            const int quietMs = realPace && passed + stepMs > real ? int(passed + stepMs - real) : 2;
            pollfd p{zplat::QueueFd(), POLLIN, 0};
            if (poll(&p, 1, quietMs) > 0)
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
