#pragma once
// What start-up needs of the windows; the program's main folder implements it and main() binds it,
// so the core links nothing of the windows.
#include "platform/wintypes.h"

class IAppWindows {
public:
    // The display choice before the managers exist: 1 confirmed or timed out, 2 picked directly, 3
    // none (cancelled, or fewer than two displays). For 1 and 2 the display's rectangle and its
    // number from 1.
    virtual int ChooseDisplay(RECT& rect, int& number) = 0;
    // Builds the main window (with its hidden activation window), placed at the rectangle unless
    // it is empty, runs it modally and destroys it; answers its modal result.
    virtual INT_PTR RunMainWindow(const RECT& placement) = 0;

protected:
    ~IAppWindows() = default;
};
