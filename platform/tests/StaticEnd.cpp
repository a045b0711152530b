/*
 * Runs a caller's function after exit() has run the static ends, either on the exiting thread or
 * on a thread that outlives them. In the second case both threads share one heap-allocated probe:
 * the worker reports ready, exit() begins, the destructor function sets go, the worker runs the
 * use and sets done, and only then does the process finish. A wait that times out ends the process
 * with its own status instead of hanging.
 */
#include "platform/tests/StaticEnd.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace zelktest {
namespace {

constexpr int kLate = 13;

// Never destroyed: they are used after the static ends.
struct Probe {
    std::mutex lock;
    std::condition_variable changed;
    std::function<void()> then;
    UseOn on = UseOn::OtherThread;
    bool ready = false;
    bool go = false;
    bool done = false;
};
Probe* g_probe = nullptr;

bool Await(std::unique_lock<std::mutex>& guard, const bool& flag) {
    return g_probe->changed.wait_for(guard, std::chrono::seconds(20), [&] { return flag; });
}

// The loader runs the program's own end functions once exit() has run the static ends registered
// since main() began.
__attribute__((destructor)) void AfterStaticEnds() {
    // Null in a process that never called ExitThenUse; there is nothing to run then.
    if (g_probe == nullptr) {
        return;
    }
    if (g_probe->on == UseOn::ExitingThread) {
        g_probe->then();
        return;
    }
    std::unique_lock<std::mutex> guard(g_probe->lock);
    g_probe->go = true;
    g_probe->changed.notify_all();
    if (!Await(guard, g_probe->done)) {
        std::_Exit(kLate);
    }
}

}  // namespace

void ExitThenUse(int status, std::function<void()> first, std::function<void()> then, UseOn on) {
    g_probe = new Probe;
    g_probe->then = std::move(then);
    g_probe->on = on;
    if (on == UseOn::ExitingThread) {
        first();
        std::exit(status);
    }
    std::thread([first = std::move(first)] {
        first();
        std::unique_lock<std::mutex> guard(g_probe->lock);
        g_probe->ready = true;
        g_probe->changed.notify_all();
        if (!Await(guard, g_probe->go)) {
            std::_Exit(kLate);
        }
        // Runs with the probe's lock held, which the destructor function's wait has given up until
        // done is set.
        g_probe->then();
        g_probe->done = true;
        g_probe->changed.notify_all();
    }).detach();
    {
        std::unique_lock<std::mutex> guard(g_probe->lock);
        if (!Await(guard, g_probe->ready)) {
            std::_Exit(kLate);
        }
    }
    std::exit(status);
}

}  // namespace zelktest
