// plovixhost: the page that embeds the control.
//   plovixhost [--library PATH] [--register|--unregister] [--progid ID] [--size WxH] [--list]
//              [--step STEP]...
// --register and --unregister call the library's own registration and stop. Otherwise the control
// is created by its ProgID through the hive, the page connects to its events, activates the control
// in its window (the control fills the client area) and runs the steps one by one from posted
// messages; the last line is the summary, and a failed step makes the exit code 1.
// Steps: "call METHOD ARG..." (numbers go as long, other words as text, "$NAME" is a result or event
// argument seen before, "@" an output of the declared kind and "@null" a missing one), "wait EVENT
// [SECONDS [ARG...]]" (with arguments, the next event carrying exactly those), "tree" (names the cameras
// $camera1...), "pump MS", "shot FILE" (a PNG of the page), "mouse down|move|up X Y" (the left button at a
// point of the page), "key down|up NAME" (LEFT, RIGHT, UP, DOWN, PRIOR, NEXT, CONTROL or ESCAPE where the
// keyboard focus is), and, while one of the control's modal dialogs is open (a call's or one it opened by
// itself), "type CONTROLID TEXT", "press CONTROLID" and "slide CONTROLID POS" (a track bar moved as by a drag
// of its thumb) on that dialog.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/registry.h"
#include "platform/ui/dialog.h"
#include "platform/ui/uiloop.h"
#include "platform/ui/wnd.h"
#include "platform/winmsg.h"
#include "plovix/Plovix.h"
#include "plovix/PlovixEvents.h"
#include "tools/plovixhost/HostSteps.h"

namespace {

constexpr UINT kRunStep = WM_APP + 1;
constexpr int kEndingRetryMs = 10;
// HIMETRIC (0.01 mm) per inch, and the screen's pixels per inch.
constexpr LONG kHimetricPerInch = 2540;
constexpr LONG kPixelsPerInch = 96;

int Usage() {
    std::fprintf(stderr,
                 "usage: plovixhost [--library PATH] [--register|--unregister] [--progid ID] [--size WxH] "
                 "[--list] [--step STEP]...\n");
    return 2;
}

// The page's window: runs the steps from its posted messages, so a step also runs inside a modal
// loop of the control.
class HostWindow final : public CWnd {
public:
    HostWindow(plovixhost::Page& page, const std::vector<std::string>& steps) : page_(page), steps_(steps) {}

    void Start() {
        if (steps_.empty()) {
            PostQuitMessage(0);
        } else {
            Continue();
        }
    }

    // Posts the next step once; also when a step's call opens a modal dialog, so that the steps
    // after it run inside the dialog's loop.
    void Continue() {
        if (next_ == steps_.size()) {
            // The last step opened a dialog: with no step left to end it, the page ends.
            PostQuitMessage(0);
        } else if (!pending_) {
            pending_ = true;
            PostMessage(kRunStep);
        }
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != kRunStep) {
            return CWnd::WindowProc(message, wParam, lParam);
        }
        pending_ = false;
        // After a failed step (also one inside a dialog whose call is still running) nothing runs.
        if (next_ == steps_.size() || page_.Failed() > 0) {
            return 0;
        }
        if (page_.DialogEnding()) {
            // The step runs once the ended dialog's loop has returned: a call's return resumes the
            // steps, a dialog the control opened by itself leaves it to this retry.
            waiting_ = true;
            QTimer::singleShot(kEndingRetryMs, GetWidget(), [this] {
                if (waiting_) {
                    Continue();
                }
            });
            return 0;
        }
        waiting_ = false;
        if (!page_.Run(steps_[next_++]) || next_ == steps_.size()) {
            PostQuitMessage(0);
        } else {
            Continue();
        }
        return 0;
    }

private:
    plovixhost::Page& page_;
    const std::vector<std::string>& steps_;
    size_t next_ = 0;
    bool pending_ = false;
    bool waiting_ = false;  // for an ended dialog's loop to return
};

// The page's side of the embedding: a site that lets the control show itself, and the <param>
// values with the control's extent.
class Site final : public IOleClientSite, public IPropertyBag {
public:
    explicit Site(SIZEL extent) : extent_(extent) {}

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        *object = riid == IID_IUnknown || riid == IID_IOleClientSite ? static_cast<IOleClientSite*>(this)
                  : riid == IID_IPropertyBag ? static_cast<void*>(static_cast<IPropertyBag*>(this))
                                             : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    // A member of main: its references do not own it.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT ShowObject() override { return S_OK; }
    HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog*) override {
        if (!name || !value) {
            return E_POINTER;
        }
        const std::wstring key = name;
        if (key != L"_cx" && key != L"_cy") {
            return E_INVALIDARG;
        }
        value->vt = VT_UI4;
        value->ulVal = static_cast<ULONG>(key == L"_cx" ? extent_.cx : extent_.cy);
        return S_OK;
    }
    HRESULT Write(LPCOLESTR, VARIANT*) override { return S_OK; }

private:
    SIZEL extent_;
};

// Releases an interface pointer once.
template <class T>
void Drop(T*& pointer) {
    if (pointer) {
        pointer->Release();
        pointer = nullptr;
    }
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
    int width = 640;
    int height = 480;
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
        } else if (arg == "--size" && hasValue) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 1 || height < 1 ||
                width > 8192 || height > 8192) {
                return Usage();
            }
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

    QApplication application(argc, argv);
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
    HostWindow host(page, steps);
    host.CreateEx(0, L"PlovixHost", L"plovixhost", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, width, height,
                  nullptr, 0);
    page.SetWindow(host.GetSafeHwnd());
    Site site({width * kHimetricPerInch / kPixelsPerInch, height * kHimetricPerInch / kPixelsPerInch});
    IPersistPropertyBag* persist = nullptr;
    if (SUCCEEDED(control->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&persist)))) {
        persist->Load(&site, nullptr);
    }
    IOleObject* embedded = nullptr;
    RECT client{};
    host.GetClientRect(&client);
    if (FAILED(control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&embedded))) ||
        FAILED(embedded->SetClientSite(&site)) ||
        FAILED(embedded->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, host.GetSafeHwnd(), &client))) {
        std::printf("the control cannot be activated in the page\n");
        Drop(embedded);
        Drop(persist);
        page.Disconnect();
        control->Release();
        return 1;
    }
    // The steps go on inside a dialog a call runs; a popup the control opens by itself already
    // has the next step coming.
    zui::SetModalHook([&page, &host](CDialog* dialog) {
        page.OnModal(dialog->GetSafeHwnd());
        if (page.Calling()) {
            host.Continue();
        }
    });
    host.Start();
    zui::RunMessageLoop();
    zui::SetModalHook({});
    // Closing destroys the control's window, which logs its servers out.
    embedded->Close(OLECLOSE_NOSAVE);
    Drop(embedded);
    Drop(persist);
    page.Disconnect();
    control->Release();
    host.DestroyWindow();
    const std::wstring path = ServerPath(clsid);
    CoFreeUnusedLibraries();
    if (!path.empty() && !GetModuleHandleW(path.c_str())) {
        std::printf("library unloaded\n");
    }
    std::printf("summary calls=%d events=%d failed=%d\n", page.Calls(), page.Events(), page.Failed());
    return page.Failed() == 0 ? 0 : 1;
}
