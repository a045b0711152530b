#pragma once
// PTZ control from the keyboard and the mouse wheel. Only what start-up forwards is declared so
// far; the live view completes this interface.
#include "platform/wintypes.h"

class IKeyboardPTZMan {
public:
    // Each takes the message's lParam first, then its wParam.
    virtual void OnKeyDown(LPARAM lParam, WPARAM wParam) = 0;
    virtual void OnKeyUp(LPARAM lParam, WPARAM wParam) = 0;
    virtual void OnMouseWheel(LPARAM lParam, WPARAM wParam) = 0;

protected:
    ~IKeyboardPTZMan() = default;
};
