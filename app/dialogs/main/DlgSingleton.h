#pragma once
// The hidden window another start of the program finds by its caption; it passes the activation
// on to the main window. Enter and Esc never close it.
#include "platform/ui/dialog.h"

class CDlgSingleton : public CDialog {
public:
    explicit CDlgSingleton(CWnd* parent);
    // Creates the hidden window and offers it to this user's other processes.
    BOOL Create();
    void OnOK() override {}
    void OnCancel() override {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CWnd* m_parent;
};
