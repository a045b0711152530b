/*
 * Implements the Win32 module calls on the dynamic loader, with the loader's own handles serving
 * as HMODULE values. Loading and looking up by name share Open, which turns the name into a file
 * and sets the last error. Module paths come from /proc/self/exe for the program and from the
 * loader's link map for libraries. FreeLibrary raises a per-thread counter around dlclose, which
 * code running during the unload can query through LibraryUnloading.
 */
#include "platform/dynlib.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/codepage.h"
#include "platform/fileapi.h"
#include "platform/lasterror.h"
#include "platform/trace.h"

namespace {

// A counter rather than a flag: a library's static end may itself call FreeLibrary, and the inner
// call must not clear the mark of the outer one.
thread_local int t_unloading = 0;

HMODULE ProgramHandle() {
    // Opened once and never closed, so the value stays fixed and GetModuleFileNameW can recognise
    // the program by comparing handles.
    static HMODULE handle = static_cast<HMODULE>(dlopen(nullptr, RTLD_NOW));
    return handle;
}

std::string ProgramFile() {
    std::string path(256, '\0');
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) {
            return {};
        }
        // readlink neither terminates the text nor reports a cut, so a completely filled buffer
        // may hold only part of the path. It is then doubled, from 256 up to 32768 bytes over the
        // eight attempts.
        if (static_cast<size_t>(n) < path.size()) {
            path.resize(static_cast<size_t>(n));
            return path;
        }
        path.resize(path.size() * 2);
    }
    return {};
}

// The file that a library name stands for: bare names live in the program folder.
std::string LibraryFile(std::wstring_view name) {
    // The folder put in front also supplies a slash, which stops dlopen from searching its library
    // path.
    if (name.find_first_of(L"\\/") == std::wstring_view::npos) {
        return zplat::WideToUtf8(zplat::ProgramFolder()) + "/" + zplat::WideToUtf8(name);
    }
    return zplat::NativePath(name);
}

// Returns null with the last error set on every failure. With RTLD_NOLOAD in flags, a library that
// is not loaded yet also counts as a failure.
HMODULE Open(LPCWSTR fileName, int flags) {
    if (fileName == nullptr || *fileName == L'\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string file = LibraryFile(fileName);
    // An empty file means NativePath found no usable path; it must not be handed to dlopen.
    void* handle = file.empty() ? nullptr : dlopen(file.c_str(), flags);
    if (handle == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
    }
    return static_cast<HMODULE>(handle);
}

}  // namespace

HMODULE LoadLibraryW(LPCWSTR fileName) {
    // RTLD_NOW resolves the undefined symbols at once, so a missing one fails the load instead of
    // a later call.
    HMODULE module = Open(fileName, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr && fileName != nullptr) {
        // dlerror can be null here, since Open may fail without having called dlopen.
        const char* why = dlerror();
        OutputDebugStringW((L"LoadLibrary " + std::wstring(fileName) + L": " +
                            zplat::Utf8ToWide(why != nullptr ? why : "not found") + L"\n")
                               .c_str());
    }
    return module;
}

HMODULE LoadLibraryA(LPCSTR fileName) {
    if (fileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The length includes the terminator, so the converted text is terminated as well.
    const int length = static_cast<int>(std::strlen(fileName)) + 1;
    std::wstring wide(static_cast<size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_ACP, 0, fileName, length, wide.data(), length) == 0) {
        return nullptr;
    }
    return LoadLibraryW(wide.c_str());
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    if (module == nullptr || procName == nullptr) {
        SetLastError(module == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // dlsym also searches the libraries the module depends on, so the symbol may come from one of
    // those.
    void* symbol = dlsym(module, procName);
    if (symbol == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
    if (module == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    ++t_unloading;
    // dlclose drops one reference; static ends run inside it only when the library is really
    // unloaded. The counter goes down before the result is examined, so a failed close leaves it
    // balanced.
    const int closed = dlclose(module);
    --t_unloading;
    if (closed != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

bool zplat::LibraryUnloading() {
    return t_unloading > 0;
}

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
    if (moduleName == nullptr) {
        return ProgramHandle();
    }
    // RTLD_NOLOAD adds a reference when it finds the library, which the dlclose below gives back.
    // The caller therefore must not pass this handle to FreeLibrary without a load of its own.
    HMODULE module = Open(moduleName, RTLD_NOW | RTLD_NOLOAD);
    if (module != nullptr) {
        dlclose(module);  // still loaded by whoever loaded it; the handle stays valid meanwhile
    }
    return module;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    std::string path;
    if (module == nullptr || module == ProgramHandle()) {
        path = ProgramFile();
    } else {
        link_map* map = nullptr;
        if (dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr) {
            path = map->l_name;
        }
    }
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    const std::wstring wide = zplat::Utf8ToWide(path);
    // Must come before the cut below, where a size of 0 would wrap around in size - 1.
    if (fileName == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Equal length does not fit either, because of the terminator: 10 characters in a buffer of 10
    // are cut to 9, and 10 is returned. ProgramFolder relies on that to detect a cut path.
    if (wide.size() >= size) {
        wide.copy(fileName, size - 1);
        fileName[size - 1] = L'\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    wide.copy(fileName, wide.size());
    fileName[wide.size()] = L'\0';
    return static_cast<DWORD>(wide.size());
}

namespace zplat {

HMODULE ModuleOfAddress(const void* address) {
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* handle = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        // The program itself is not reopened by the name it was started with.
        return ProgramHandle();
    }
    // Gives back the reference just taken, so the result is valid only while something else keeps
    // the library loaded.
    dlclose(handle);
    return static_cast<HMODULE>(handle);
}

}  // namespace zplat
