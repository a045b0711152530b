#pragma once
// What a library's users see while the process exits: exit() runs the static ends on its thread
// while other threads run on. For death tests (threadsafe style): the child's status tells whether
// the use came through; a sanitizer report ends the child otherwise.
#include <functional>

namespace zelktest {

// Where the use runs once the static ends are over (those of the program's own objects and of every
// object made since main() began): on a thread that still runs (started before exit()), or on the
// thread that called exit(), its thread_local objects gone.
enum class UseOn { OtherThread, ExitingThread };

// Runs `first` where `on` says, then calls exit(status) on the calling thread; after the static ends
// `then` runs in the same place, and the process ends with the status.
[[noreturn]] void ExitThenUse(int status, std::function<void()> first, std::function<void()> then, UseOn on);

// The same use before and after.
[[noreturn]] inline void ExitThenUse(int status, const std::function<void()>& use, UseOn on) {
    ExitThenUse(status, use, use, on);
}

}  // namespace zelktest
