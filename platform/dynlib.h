#pragma once
// Shared libraries with Win32 names over dlopen/dlsym, and the module paths.
//
// A library named by a bare file name ("libHubcast.so") is loaded from the program folder only,
// never from the system's search path, so a stray copy elsewhere cannot stand in for ours. A path
// is loaded as given (with the path rules of platform/fileapi.h).
#include "platform/export.h"
#include "platform/wintypes.h"

using FARPROC = INT_PTR (*)();

ZPLAT_API HMODULE LoadLibraryW(LPCWSTR fileName);
ZPLAT_API HMODULE LoadLibraryA(LPCSTR fileName);
ZPLAT_API FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
ZPLAT_API BOOL FreeLibrary(HMODULE module);

// Null names the running program. A name is looked up among the loaded libraries by the same rule
// as LoadLibraryW, without loading anything.
ZPLAT_API HMODULE GetModuleHandleW(LPCWSTR moduleName);
// The full path of the module file (the program for null). A path that does not fit is cut to
// size - 1 characters and a terminator; the result is then size, with ERROR_INSUFFICIENT_BUFFER.
ZPLAT_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

namespace zplat {

// True on a thread while its FreeLibrary unloads a library: that library's static end may take
// down and delete what it made. Otherwise a static end runs under exit(), where the other threads
// run on and may still use the library's process-wide objects (or under an unload that is not
// ours), and leaves them to the process's end.
ZPLAT_API bool LibraryUnloading();

// The module (program or shared library) that holds the address, e.g. a library's own function:
// what a Windows library gets as its instance handle.
ZPLAT_API HMODULE ModuleOfAddress(const void* address);

// GetProcAddress as the function type the caller knows the export to have.
template <class Function>
Function ProcAddress(HMODULE module, LPCSTR procName) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, procName)));
}

}  // namespace zplat
