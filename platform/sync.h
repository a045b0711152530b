#pragma once
// Critical sections, events, waits and interlocked counters with Win32 names and rules.
// A HANDLE made here points at one of our own objects; CloseHandle releases it, and a handle that
// is not (or no longer) open is refused with ERROR_INVALID_HANDLE instead of being dereferenced.
#include <mutex>

#include "platform/export.h"
#include "platform/wintypes.h"

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// Re-entrant: the owning thread may enter again and must leave as often as it entered.
// Construction already makes it usable; Initialize/Delete are kept for the callers' symmetry.
struct CRITICAL_SECTION {
    std::recursive_mutex lock;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

ZPLAT_API void InitializeCriticalSection(LPCRITICAL_SECTION cs);
ZPLAT_API void DeleteCriticalSection(LPCRITICAL_SECTION cs);
ZPLAT_API void EnterCriticalSection(LPCRITICAL_SECTION cs);
ZPLAT_API BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
ZPLAT_API void LeaveCriticalSection(LPCRITICAL_SECTION cs);

#define MAXIMUM_WAIT_OBJECTS 64

// Events. The name is ignored: no caller shares an event between processes.
ZPLAT_API HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                              LPCWSTR name);
ZPLAT_API HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                              LPCSTR name);
ZPLAT_API BOOL SetEvent(HANDLE event);
ZPLAT_API BOOL ResetEvent(HANDLE event);

// Closes an event, thread or file handle. Closing a thread handle does not stop the thread.
ZPLAT_API BOOL CloseHandle(HANDLE handle);

// Waits on events and threads (a thread is signalled once it has ended). Wait-any returns
// WAIT_OBJECT_0 + the lowest signalled index and consumes only that auto-reset event; wait-all
// returns when all are signalled at once and consumes every auto-reset one.
ZPLAT_API DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
ZPLAT_API DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

// Interlocked counters; each returns what Win32 returns (the new value for increment and
// decrement, the previous value for the exchanges).
inline LONG InterlockedIncrement(LONG volatile* value) {
    return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(LONG volatile* value) {
    return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchange(LONG volatile* target, LONG value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(LONG volatile* target, LONG value) {
    return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
