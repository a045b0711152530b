/*
 * Owns an invisible popup window whose procedure can find its owner through the window's user
 * data. Windows with the same procedure and tag share one window class and one reference counter
 * supplied by the caller: the first object registers the class, the last one unregisters it.
 */
#include "app/util/HiddenWindow.h"

#include <iomanip>
#include <sstream>

#include "platform/dynlib.h"
#include "platform/sync.h"
#include "platform/trace.h"

namespace {

// CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS: the style every hidden window of the program was given.
constexpr UINT kHiddenClassStyle = 11;

}  // namespace

// The width applies only to the address, not to the tag: a procedure at 0x401000 with the tag
// "Timer" gives "0000000000401000 Timer".
std::wstring HiddenWindowClassName(WNDPROC procedure, const wchar_t* tag) {
    std::wostringstream name;
    name << std::hex << std::uppercase << std::setw(16) << std::setfill(L'0')
         << reinterpret_cast<uintptr_t>(procedure) << L' ' << tag;
    return name.str();
}

CHiddenWindow::CHiddenWindow(WNDPROC procedure, const wchar_t* tag, LONG volatile* classRefs, void* owner)
    : m_className(HiddenWindowClassName(procedure, tag)), m_classRefs(classRefs) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (InterlockedIncrement(m_classRefs) == 1) {
        WNDCLASSW windowClass{};
        windowClass.style = kHiddenClassStyle;
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = instance;
        windowClass.lpszMenuName = L"";
        windowClass.lpszClassName = m_className.c_str();
        RegisterClassW(&windowClass);
    }
    m_window = CreateWindowExW(0, m_className.c_str(), L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               instance, nullptr);
    if (m_window == nullptr) {
        OutputDebugStringW((L"Optivra: cannot create the hidden window " + m_className + L"\n").c_str());
        return;
    }
    // Set only after creation, so the procedure finds zero here for messages sent while the window
    // is being created.
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
}

CHiddenWindow::~CHiddenWindow() {
    if (m_window != nullptr) {
        // Cleared first, so that messages sent during destruction no longer reach the owner.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
        m_window = nullptr;
    }
    // The window has to be gone by now, as a class with open windows cannot be unregistered. The
    // count also drops when window creation failed, matching the increment in the constructor.
    if (InterlockedDecrement(m_classRefs) == 0)
        UnregisterClassW(m_className.c_str(), GetModuleHandleW(nullptr));
}
