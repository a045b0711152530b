#pragma once
// The windows start-up runs: the display choice and the main window. A close request (SIGTERM,
// SIGINT) ends the main window without asking, or keeps it from opening when it comes first and
// ends whatever box or choice is open without it.
#include "app/core/AppWindows.h"

class CTelvaneDlg;

class CMainWindows : public IAppWindows {
public:
    int ChooseDisplay(RECT& rect, int& number) override;
    INT_PTR RunMainWindow(const RECT& placement) override;
    HWND GetMainWindow() override;
    int RunMessageBox(const std::wstring& text, const std::wstring& caption, BOOL showCancel) override;
    std::unique_ptr<CDialog> MakeDialog(AppDialog dialog, const AppDialogArgs& args) override;
    // Asks the main window to exit without asking.
    void RequestClose();
    // The display went away under the windows: what the main window ends before the program does,
    // at once and without a loop; the windows stay as they are.
    void PrepareExitWithoutDisplay();

private:
    CTelvaneDlg* m_mainWindow = nullptr;
    bool m_closeRequested = false;
};
