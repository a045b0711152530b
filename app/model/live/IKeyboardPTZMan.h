#pragma once
// PTZ control of the active live camera from the keyboard and the mouse wheel. The application
// hands it every key and wheel message of the user-interface thread and lets the message go on.
#include "platform/wintypes.h"

class IKeyboardPTZMan {
public:
    // Each takes the message's lParam first, then its wParam.
    virtual void OnKeyDown(LPARAM lParam, WPARAM wParam) = 0;
    virtual void OnKeyUp(LPARAM lParam, WPARAM wParam) = 0;
    // Without a key command, the wheel zooms: in for a forward notch, out for a backward one.
    virtual void OnMouseWheel(LPARAM lParam, WPARAM wParam) = 0;

protected:
    ~IKeyboardPTZMan() = default;
};
