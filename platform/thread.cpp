/*
 * Implements Win32-style thread calls on std::thread and Linux thread ids. CreateThread allocates
 * a ThreadObject, opens a handle to it and starts a detached thread in RunThread, which publishes
 * its id, waits out any suspension, runs the caller's routine and records the exit code. The
 * object's fields and reference count are shared between the two sides under WaitLock(), and one
 * condition variable carries both the id and the resume notice.
 */
#include "platform/thread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

#include "platform/internal/waitable.h"
#include "platform/lasterror.h"

namespace {

using zplat::detail::HandleKind;
using zplat::detail::Waitable;
using zplat::detail::WaitLock;

constexpr HandleKind kThreadKind = HandleKind::Thread;

// A thread handle stays signalled once the thread has ended, like a manual-reset event.
struct ThreadObject : Waitable {
    ThreadObject() : Waitable(HandleKind::Thread, true) {}

    // Guarded by WaitLock().
    DWORD suspendCount = 0;
    // Zero means not yet published; CreateThread waits for it to change.
    DWORD threadId = 0;
    DWORD exitCode = STILL_ACTIVE;
    std::condition_variable changed;  // thread id published, or resumed
};

void RunThread(ThreadObject* self, LPTHREAD_START_ROUTINE start, LPVOID parameter) {
    {
        std::unique_lock<std::mutex> lock(WaitLock());
        self->threadId = GetCurrentThreadId();
        self->changed.notify_all();
        // Waiting releases the lock, so CreateThread can read the id and return even while this
        // thread stays suspended.
        self->changed.wait(lock, [self] { return self->suspendCount == 0; });
    }
    const DWORD exitCode = start(parameter);
    std::lock_guard<std::mutex> guard(WaitLock());
    // Stored before Signal under the same lock, so whoever sees the thread as ended also finds its
    // final exit code.
    self->exitCode = exitCode;
    zplat::detail::Signal(self);
    zplat::detail::Release(self);  // the running thread's own reference
}

}  // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId) {
    if (start == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* self = new ThreadObject;
    self->suspendCount = (creationFlags & CREATE_SUSPENDED) != 0 ? 1 : 0;
    // The handle's reference keeps the object alive for the wait below, even if the routine has
    // already finished.
    self->refs = 2;  // the handle's and the running thread's
    HANDLE handle = zplat::detail::OpenHandle(self);
    try {
        std::thread(RunThread, self, start, parameter).detach();
    } catch (const std::system_error&) {
        {
            std::lock_guard<std::mutex> guard(WaitLock());
            // No thread started to drop the second reference, so only the handle's remains for
            // CloseHandle.
            self->refs = 1;
        }
        CloseHandle(handle);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::unique_lock<std::mutex> lock(WaitLock());
    self->changed.wait(lock, [self] { return self->threadId != 0; });
    if (threadId != nullptr) {
        *threadId = self->threadId;
    }
    return handle;
}

DWORD ResumeThread(HANDLE thread) {
    std::lock_guard<std::mutex> guard(WaitLock());
    auto* self = static_cast<ThreadObject*>(zplat::detail::Acquire(thread, &kThreadKind));
    if (self == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<DWORD>(-1);
    }
    const DWORD previous = self->suspendCount;
    // A count of 1 drops to 0, wakes the thread and returns 1; a count of 0 stays 0 and returns 0.
    if (self->suspendCount > 0 && --self->suspendCount == 0) {
        self->changed.notify_all();
    }
    zplat::detail::Release(self);
    return previous;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
    if (exitCode == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(WaitLock());
    auto* self = static_cast<ThreadObject*>(zplat::detail::Acquire(thread, &kThreadKind));
    if (self == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = self->exitCode;
    zplat::detail::Release(self);
    return TRUE;
}

// Checks only that the handle names a thread; the priority is ignored.
BOOL SetThreadPriority(HANDLE thread, int) {
    std::lock_guard<std::mutex> guard(WaitLock());
    Waitable* self = zplat::detail::Acquire(thread, &kThreadKind);
    if (self == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    zplat::detail::Release(self);
    return TRUE;
}

DWORD GetCurrentThreadId() {
    thread_local const DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
    return id;
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(getpid());
}
