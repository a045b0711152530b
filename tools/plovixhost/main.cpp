// plovixhost: the page that embeds the control.
//   plovixhost [--library PATH] [--register|--unregister] [--progid ID] [--list] [--step STEP]...
// --register and --unregister call the library's own registration and stop. Otherwise the control
// is created by its ProgID through the hive, the page connects to its events and runs the steps one
// by one from posted messages; the last line is the summary, and a failed step makes the exit code 1.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/registry.h"
#include "platform/winmsg.h"
#include "plovix/Plovix.h"
#include "plovix/PlovixEvents.h"
#include "tools/plovixhost/HostSteps.h"

namespace {

constexpr UINT kRunStep = WM_APP + 1;

int Usage() {
    std::fprintf(stderr,
                 "usage: plovixhost [--library PATH] [--register|--unregister] [--progid ID] [--list] "
                 "[--step STEP]...\n");
    return 2;
}

void List() {
    for (const zcom::DispMember& member : plovix::CPlovix::Table().Members()) {
        std::printf("method %d %s\n", static_cast<int>(member.id), zplat::WideToUtf8(member.name).c_str());
    }
    for (const zcom::DispMember& member : plovix::EventTable().Members()) {
        std::printf("event %d %s\n", static_cast<int>(member.id), zplat::WideToUtf8(member.name).c_str());
    }
}

int Registration(const std::string& library, bool doRegister) {
    HMODULE module = LoadLibraryW(zplat::Utf8ToWide(library).c_str());
    if (!module) {
        std::fprintf(stderr, "plovixhost: cannot load %s\n", library.c_str());
        return 1;
    }
    auto entry =
        zplat::ProcAddress<HRESULT (*)()>(module, doRegister ? "DllRegisterServer" : "DllUnregisterServer");
    const HRESULT hr = entry ? entry() : E_FAIL;
    std::printf("%s hr=0x%08X\n", doRegister ? "register" : "unregister", static_cast<unsigned>(hr));
    FreeLibrary(module);
    return SUCCEEDED(hr) ? 0 : 1;
}

// The library's path as the hive names it, to tell whether it is still loaded at the end.
std::wstring ServerPath(const CLSID& clsid) {
    std::wstring path;
    HKEY key = nullptr;
    const std::wstring name = L"CLSID\\" + zcom::GuidText(clsid) + L"\\InprocServer32";
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, name.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        wchar_t text[4096] = {};
        DWORD bytes = sizeof(text) - sizeof(wchar_t);
        if (RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<LPBYTE>(text), &bytes) ==
            ERROR_SUCCESS) {
            path = text;
        }
        RegCloseKey(key);
    }
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    std::string library;
    std::string progId = "Vexolt.Plovix";
    bool doRegister = false;
    bool doUnregister = false;
    bool list = false;
    std::vector<std::string> steps;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--library" && hasValue) {
            library = argv[++i];
        } else if (arg == "--register") {
            doRegister = true;
        } else if (arg == "--unregister") {
            doUnregister = true;
        } else if (arg == "--progid" && hasValue) {
            progId = argv[++i];
        } else if (arg == "--list") {
            list = true;
        } else if (arg == "--step" && hasValue) {
            steps.push_back(argv[++i]);
        } else {
            return Usage();
        }
    }
    if (doRegister || doUnregister) {
        if (doRegister == doUnregister) {
            return Usage();
        }
        return Registration(library.empty() ? "libPlovix.so" : library, doRegister);
    }
    if (list) {
        List();
        return 0;
    }

    CLSID clsid{};
    IDispatch* control = nullptr;
    HRESULT hr = CLSIDFromProgID(zplat::Utf8ToWide(progId).c_str(), &clsid);
    if (SUCCEEDED(hr)) {
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                              reinterpret_cast<void**>(&control));
    }
    if (FAILED(hr)) {
        std::printf("create %s failed hr=0x%08X\n", progId.c_str(), static_cast<unsigned>(hr));
        return 1;
    }
    plovixhost::Page page;
    if (!page.Connect(control)) {
        std::printf("the control offers no events\n");
    }
    // Each step runs from a posted message, so a step also runs inside a modal loop of the control.
    if (!steps.empty()) {
        PostMessageW(nullptr, kRunStep, 0, 0);
    } else {
        PostQuitMessage(0);
    }
    size_t next = 0;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.hwnd == nullptr && msg.message == kRunStep) {
            if (!page.Run(steps[next++]) || next == steps.size()) {
                PostQuitMessage(0);
            } else {
                PostMessageW(nullptr, kRunStep, 0, 0);
            }
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    page.Disconnect();
    control->Release();
    const std::wstring path = ServerPath(clsid);
    CoFreeUnusedLibraries();
    if (!path.empty() && !GetModuleHandleW(path.c_str())) {
        std::printf("library unloaded\n");
    }
    std::printf("summary calls=%d events=%d failed=%d\n", page.Calls(), page.Events(), page.Failed());
    return page.Failed() == 0 ? 0 : 1;
}
