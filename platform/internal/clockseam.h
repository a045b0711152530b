#pragma once
// What the message queues need from the clock: the one millisecond clock every timer runs on.
#include <cstdint>

namespace zplat::detail {

// Monotonic milliseconds: the virtual clock's while one is installed, else CLOCK_MONOTONIC's.
uint64_t MonotonicNowMs();
bool VirtualClockActive();

}  // namespace zplat::detail
