/*
 * Loads a library by path and binds its SMSFake entry points by name to plain function pointers,
 * so that a test can call them directly. The constructor ends with a reset, and the destructor
 * calls hold(0) before it gives the handle back.
 */
#pragma once
// The SMS library stand-in's test controls, reached through our own handle on it.
#include <string>

#include "platform/dynlib.h"

namespace smsfaketest {

struct FakeControls {
    HMODULE module = nullptr;
    void (*reset)() = nullptr;
    void (*setInitFails)(int) = nullptr;
    void (*setSendResult)(int) = nullptr;
    void (*setCode)(const char*) = nullptr;
    void (*hold)(int) = nullptr;
    int (*waitHeld)(int, unsigned) = nullptr;
    void (*log)(char*, unsigned) = nullptr;

    // After a failed load, module and the pointers stay null; test module before calling through
    // them.
    explicit FakeControls(const char* path) : module(LoadLibraryA(path)) {
        if (module == nullptr) {
            return;
        }
        reset = zplat::ProcAddress<void (*)()>(module, "SMSFakeReset");
        setInitFails = zplat::ProcAddress<void (*)(int)>(module, "SMSFakeSetInitFails");
        setSendResult = zplat::ProcAddress<void (*)(int)>(module, "SMSFakeSetSendResult");
        setCode = zplat::ProcAddress<void (*)(const char*)>(module, "SMSFakeSetCode");
        hold = zplat::ProcAddress<void (*)(int)>(module, "SMSFakeHold");
        waitHeld = zplat::ProcAddress<int (*)(int, unsigned)>(module, "SMSFakeWaitHeld");
        log = zplat::ProcAddress<void (*)(char*, unsigned)>(module, "SMSFakeLog");
        reset();
    }
    ~FakeControls() {
        if (module != nullptr) {
            // This calls into the library, so it must precede FreeLibrary.
            hold(0);
            FreeLibrary(module);
        }
    }
    std::string Log() const {
        char buffer[1024];
        // The library is told the buffer's size; the result ends at the first zero byte.
        log(buffer, sizeof buffer);
        return buffer;
    }
};

}  // namespace smsfaketest
