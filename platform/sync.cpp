/*
 * Provides events, waits and handle closing over one global mutex, WaitLock, which guards the set
 * of open handles and each object's signalled flag, reference count and waiter list. A handle is
 * the object's address, looked up in that set before use. A blocked wait puts its own condition
 * variable on the waiter list of its objects, and Signal notifies it. References let an object
 * outlive CloseHandle while a wait still uses it. Critical sections stand apart and use their own
 * lock.
 */
#include "platform/sync.h"

#include <chrono>
#include <unordered_set>

#include "platform/internal/waitable.h"
#include "platform/lasterror.h"

namespace zplat::detail {

namespace {

// Open handles; a handle outside this set is refused rather than dereferenced.
std::unordered_set<Waitable*>& OpenSet() {
    static auto* set = new std::unordered_set<Waitable*>;  // outlives threads still running at exit
    return *set;
}

}  // namespace

std::mutex& WaitLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

// Takes WaitLock itself, so the caller must not hold it. The object's first reference now belongs
// to the handle, and CloseHandle drops it.
HANDLE OpenHandle(Waitable* object) {
    std::lock_guard<std::mutex> guard(WaitLock());
    OpenSet().insert(object);
    return object;
}

// Call with WaitLock held, and pair each success with Release. The set is searched before kind is
// read, so a stale handle is not dereferenced. A null kind accepts any object.
Waitable* Acquire(HANDLE handle, const HandleKind* kind) {
    auto* object = static_cast<Waitable*>(handle);
    if (handle == nullptr || OpenSet().count(object) == 0 || (kind != nullptr && object->kind != *kind)) {
        return nullptr;
    }
    ++object->refs;
    return object;
}

// Call with WaitLock held. The delete runs under that lock, so a destructor must not take it.
void Release(Waitable* object) {
    if (--object->refs == 0) {
        delete object;
    }
}

// Wakes every waiter, and each rechecks its condition under WaitLock. With an auto-reset event the
// first to get the lock consumes the signal and the others sleep again.
void Signal(Waitable* object) {
    object->signalled = true;
    for (auto* waiter : object->waiters) {
        waiter->notify_all();
    }
}

}  // namespace zplat::detail

using zplat::detail::HandleKind;
using zplat::detail::Waitable;
using zplat::detail::WaitLock;

void InitializeCriticalSection(LPCRITICAL_SECTION) {}

void DeleteCriticalSection(LPCRITICAL_SECTION) {}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
    cs->lock.lock();
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
    return cs->lock.try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    cs->lock.unlock();
}

// The name is not used: each call makes a separate event.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR) {
    auto* event = new Waitable(HandleKind::Event, manualReset != FALSE);
    event->signalled = initialState != FALSE;
    return zplat::detail::OpenHandle(event);
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR) {
    return CreateEventW(attributes, manualReset, initialState, nullptr);
}

namespace {

constexpr HandleKind kEventKind = HandleKind::Event;

BOOL ChangeEvent(HANDLE handle, bool signal) {
    std::lock_guard<std::mutex> guard(WaitLock());
    Waitable* event = zplat::detail::Acquire(handle, &kEventKind);
    if (event == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (signal) {
        zplat::detail::Signal(event);
    } else {
        event->signalled = false;
    }
    zplat::detail::Release(event);
    return TRUE;
}

}  // namespace

BOOL SetEvent(HANDLE event) {
    return ChangeEvent(event, true);
}

BOOL ResetEvent(HANDLE event) {
    return ChangeEvent(event, false);
}

// Leaving the set makes later calls with this handle fail, while waits already holding a reference
// carry on.
BOOL CloseHandle(HANDLE handle) {
    std::lock_guard<std::mutex> guard(WaitLock());
    Waitable* object = zplat::detail::Acquire(handle, nullptr);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Another thread may still wait on it; its own reference keeps the object alive until then.
    zplat::detail::OpenSet().erase(object);
    zplat::detail::Release(object);  // the reference taken just now
    zplat::detail::Release(object);  // the handle's own
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // Fixed once, so wakeups that do not satisfy the wait cannot extend it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock<std::mutex> lock(WaitLock());
    std::vector<Waitable*> objects;
    objects.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        Waitable* object = zplat::detail::Acquire(handles[i], nullptr);
        // File handles cannot be waited on and are refused like invalid ones.
        if (object != nullptr && object->kind == HandleKind::File) {
            zplat::detail::Release(object);
            object = nullptr;
        }
        if (object == nullptr) {
            // Gives back the references taken for the earlier handles.
            for (auto* held : objects) {
                zplat::detail::Release(held);
            }
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(object);
    }

    auto consume = [](Waitable* object) {
        if (!object->manualReset) {
            object->signalled = false;
        }
    };
    std::condition_variable wakeup;
    bool registered = false;
    DWORD result = WAIT_TIMEOUT;
    for (;;) {
        if (waitAll) {
            bool all = true;
            // Nothing is consumed until all objects are signalled at the same moment, so a wait
            // that times out leaves the events as they were.
            for (auto* object : objects) {
                all = all && object->signalled;
            }
            if (all) {
                for (auto* object : objects) {
                    consume(object);
                }
                result = WAIT_OBJECT_0;
                break;
            }
        } else {
            // The lowest signalled index wins: with objects 1 and 2 signalled the result is
            // WAIT_OBJECT_0 + 1, and object 2 stays signalled.
            DWORD index = 0;
            while (index < count && !objects[index]->signalled) {
                ++index;
            }
            if (index < count) {
                consume(objects[index]);
                result = WAIT_OBJECT_0 + index;
                break;
            }
        }
        if (milliseconds == 0) {
            break;
        }
        // Registered only when the call has to block. The lock is held from the check above until
        // the wait releases it, so no signal slips in between.
        if (!registered) {
            for (auto* object : objects) {
                object->waiters.push_back(&wakeup);
            }
            registered = true;
        }
        if (milliseconds == INFINITE) {
            wakeup.wait(lock);
        } else if (wakeup.wait_until(lock, deadline) == std::cv_status::timeout) {
            // One last look: a signal may have raced with the time-out.
            milliseconds = 0;
        }
    }
    for (auto* object : objects) {
        if (registered) {
            // The condition variable lives on this stack frame, so its address must leave every
            // list before returning.
            std::erase(object->waiters, &wakeup);
        }
        zplat::detail::Release(object);
    }
    return result;
}
