#pragma once
// The hidden window another start of the program finds by its caption; it passes the activation
// on to the main window.
#include "platform/ui/dialog.h"

class CDlgSingleton : public CDialog {
public:
    explicit CDlgSingleton(CWnd* mainWindow);
    // Creates the hidden window and offers it to this user's other processes.
    BOOL Create();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CWnd* m_mainWindow;
};
