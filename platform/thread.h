#pragma once
// Threads with Win32 names: created running or suspended, resumed, joined by waiting on the handle
// (platform/sync.h), with an exit code once they have ended.
#include "platform/export.h"
#include "platform/sync.h"
#include "platform/wintypes.h"

using SIZE_T = size_t;
using LPDWORD = DWORD*;
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

#define CREATE_SUSPENDED 0x00000004u
#define STILL_ACTIVE 259u

#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2

// The stack size and attributes are ignored. The thread id comes back through threadId when given.
ZPLAT_API HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize,
                              LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD creationFlags,
                              LPDWORD threadId);
// Returns the previous suspend count, or (DWORD)-1 for a bad handle.
ZPLAT_API DWORD ResumeThread(HANDLE thread);
ZPLAT_API BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
// Accepted without effect: raising a priority needs privileges a user normally lacks.
ZPLAT_API BOOL SetThreadPriority(HANDLE thread, int priority);

// The kernel's thread id: unique in the system while the thread lives.
ZPLAT_API DWORD GetCurrentThreadId();
ZPLAT_API DWORD GetCurrentProcessId();
