#pragma once
// The hidden message window of a device worker: one window class per module, registered with the
// first window and unregistered with the last, named by the window procedure's address and the
// module's tag. The object pointer goes into the window's user data.
#include <mutex>
#include <string>

#include "platform/winmsg.h"

namespace DeviceWindow {

class CHiddenWindowClass {
public:
    CHiddenWindowClass(WNDPROC procedure, const wchar_t* tag);
    CHiddenWindowClass(const CHiddenWindowClass&) = delete;
    CHiddenWindowClass& operator=(const CHiddenWindowClass&) = delete;

    // A hidden 10 by 10 popup whose user data is `owner`; null on failure.
    HWND Create(void* owner);
    // Destroys the window (null is allowed) and drops the class with its last window.
    void Destroy(HWND hwnd);

private:
    std::mutex m_lock;
    int m_windows = 0;
    WNDPROC m_procedure;
    std::wstring m_name;
};

// The owner a window was created for, or null.
template <class T>
T* OwnerOf(HWND hwnd) {
    return reinterpret_cast<T*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

}  // namespace DeviceWindow
