#pragma once
// The calling thread's last-error value, as the Win32 calls of the stand-ins leave it.
#include "platform/export.h"
#include "platform/wintypes.h"

// Error values set by the file, library, code-page and wait stand-ins beyond the base ones.
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_NOT_SAME_DEVICE 17L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_FILE_EXISTS 80L
#define ERROR_DISK_FULL 112L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_INVALID_FLAGS 1004L
#define ERROR_NO_UNICODE_TRANSLATION 1113L

ZPLAT_API DWORD GetLastError();
ZPLAT_API void SetLastError(DWORD error);
