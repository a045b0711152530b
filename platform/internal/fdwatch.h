#pragma once
// Lets a stand-in watch a file descriptor on the calling thread's message queue: the callback runs
// on that thread, from inside the message pump (GetMessage/PeekMessage), never from another thread.
#include <cstdint>
#include <functional>

#include "platform/export.h"

namespace zplat {

// epoll event bits (EPOLLIN, EPOLLOUT, ...) that are ready for the descriptor.
using FdCallback = std::function<void(uint32_t readyEvents)>;

// Starts (or replaces) the watch of fd on the calling thread's queue. Level triggered unless the
// events include EPOLLET.
ZPLAT_API bool WatchFd(int fd, uint32_t epollEvents, FdCallback callback);
// Changes the events a watched descriptor is waited for; 0 keeps it registered but silent.
ZPLAT_API bool ModifyFdWatch(int fd, uint32_t epollEvents);
// Stops watching fd; safe to call from inside fd's own callback.
ZPLAT_API void UnwatchFd(int fd);

}  // namespace zplat
