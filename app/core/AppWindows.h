#pragma once
// What start-up needs of the windows; the program's main folder implements it and main() binds it,
// so the core links nothing of the windows.
#include <string>

#include "platform/wintypes.h"

// Sent synchronously to the main window by the planned shutdown, both parameters 0: the window
// closes what is open and powers the computer off.
inline constexpr UINT WM_APP_PLAN_SHUTDOWN = WM_APP + 1014;

class IAppWindows {
public:
    // The display choice before the managers exist: 1 confirmed or timed out, 2 picked directly, 3
    // none (cancelled, or fewer than two displays). For 1 and 2 the display's rectangle and its
    // number from 1.
    virtual int ChooseDisplay(RECT& rect, int& number) = 0;
    // Builds the main window (with its hidden activation window), placed at the rectangle unless
    // it is empty, runs it modally and destroys it; answers its modal result.
    virtual INT_PTR RunMainWindow(const RECT& placement) = 0;
    // The main window while it is open, else null.
    virtual HWND GetMainWindow() = 0;
    // Runs the skinned message box modally over the main window: OK alone unless showCancel;
    // answers IDOK or IDCANCEL.
    virtual int RunMessageBox(const std::wstring& text, const std::wstring& caption, BOOL showCancel) = 0;

protected:
    ~IAppWindows() = default;
};

// The windows of the running program, for the managers that talk to the main window; null outside
// a run.
IAppWindows* GetAppWindows();
void SetAppWindows(IAppWindows* windows);
