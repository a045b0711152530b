#pragma once
// The objects behind event, thread and file handles. One process-wide lock guards every signal
// state, which keeps wait-any and wait-all atomic across objects without lock ordering.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/wintypes.h"

namespace zplat::detail {

// Files share the handle table so that CloseHandle closes them too; they cannot be waited on.
enum class HandleKind : uint32_t { Event = 0x45564e54u, Thread = 0x54485244u, File = 0x46494c45u };

struct Waitable {
    explicit Waitable(HandleKind k, bool manual) : kind(k), manualReset(manual) {}
    virtual ~Waitable() = default;

    const HandleKind kind;
    const bool manualReset;
    // Everything below is guarded by WaitLock().
    int refs = 1;  // the open handle's reference
    bool signalled = false;
    std::vector<std::condition_variable*> waiters;
};

std::mutex& WaitLock();

// Registers a new object as an open handle.
HANDLE OpenHandle(Waitable* object);
// With WaitLock() held: the object behind an open handle (of the given kind when not null), with
// one more reference, or nullptr.
Waitable* Acquire(HANDLE handle, const HandleKind* kind);
// With WaitLock() held: drops one reference and deletes the object with the last one.
void Release(Waitable* object);
// With WaitLock() held: marks the object signalled and wakes its waiters.
void Signal(Waitable* object);

}  // namespace zplat::detail
