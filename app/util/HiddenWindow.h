#pragma once
// A hidden 10 x 10 popup window that carries its owner in GWLP_USERDATA, for managers that need a
// window of their own to receive timers and broadcasts. Its class is named by the procedure's
// address and a tag, registered by the first window of that class and unregistered by the last
// (each user keeps the class's reference count).
#include <string>

#include "platform/winmsg.h"

// The procedure's address as 16 hexadecimal digits, a blank, then the tag.
std::wstring HiddenWindowClassName(WNDPROC procedure, const wchar_t* tag);

class CHiddenWindow {
public:
    // A window that cannot be created is traced and leaves the handle null.
    CHiddenWindow(WNDPROC procedure, const wchar_t* tag, LONG volatile* classRefs, void* owner);
    ~CHiddenWindow();
    CHiddenWindow(const CHiddenWindow&) = delete;
    CHiddenWindow& operator=(const CHiddenWindow&) = delete;

    HWND GetHandle() const { return m_window; }
    // The owner given at creation; null before it is stored and while the window goes.
    template <class Owner>
    static Owner* GetOwner(HWND window) {
        return reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    }

private:
    std::wstring m_className;
    LONG volatile* m_classRefs;
    HWND m_window = nullptr;
};
