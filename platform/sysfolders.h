#pragma once
// The system's own folders with Win32 names. The system folder is the program folder, where the
// libraries loaded by name live; the Windows folder is the root of the file system. Each answers
// the length written without the terminator, or when the buffer is too small the size it needs.
#include "platform/export.h"
#include "platform/wintypes.h"

ZPLAT_API UINT GetSystemDirectoryW(LPWSTR buffer, UINT bufferLength);
ZPLAT_API UINT GetWindowsDirectoryW(LPWSTR buffer, UINT bufferLength);
