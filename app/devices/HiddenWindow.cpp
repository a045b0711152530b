/*
 * Creates and destroys the hidden windows of a device module and keeps their window class
 * registered while at least one exists, with the count held under a lock.
 */
#include "app/devices/HiddenWindow.h"

#include <cwchar>

namespace DeviceWindow {

CHiddenWindowClass::CHiddenWindowClass(WNDPROC procedure, const wchar_t* tag) : m_procedure(procedure) {
    wchar_t prefix[32];
    std::swprintf(prefix, 32, L"%llX ",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(procedure)));
    m_name = std::wstring(prefix) + tag;
}

HWND CHiddenWindowClass::Create(void* owner) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_windows == 0) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = m_procedure;
        windowClass.lpszClassName = m_name.c_str();
        if (!RegisterClassW(&windowClass)) {
            return nullptr;
        }
    }
    HWND hwnd =
        CreateWindowExW(0, m_name.c_str(), L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    if (hwnd == nullptr) {
        // No other window uses the class, so the registration made above is undone.
        if (m_windows == 0) {
            UnregisterClassW(m_name.c_str(), nullptr);
        }
        return nullptr;
    }
    // Messages sent during creation therefore still find a null owner.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
    ++m_windows;
    return hwnd;
}

void CHiddenWindowClass::Destroy(HWND hwnd) {
    if (hwnd == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    // Cleared first, so that the messages DestroyWindow sends no longer reach the owner.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    DestroyWindow(hwnd);
    if (--m_windows == 0) {
        UnregisterClassW(m_name.c_str(), nullptr);
    }
}

}  // namespace DeviceWindow
