#pragma once
// The main window. For now a placeholder that owns the hidden activation window and comes to the
// front when another start hands over to it.
#include <memory>

#include "platform/ui/dialog.h"

class CDlgSingleton;

class CTelvaneDlg : public CDialog {
public:
    CTelvaneDlg();
    ~CTelvaneDlg() override;
    // Where the window first appears; empty keeps the template's place.
    RECT m_initialRect{};

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // WM_DISPLAYCHANGE and the activation both bring the window forward on its display.
    LRESULT OnDisplayChange(WPARAM wParam, LPARAM lParam);

    std::unique_ptr<CDlgSingleton> m_singleton;
};
