#pragma once
// A plain host pane of the main window (the full-screen host, the video-area host and the preview
// host): a dark background, and Esc passed on to the main window.
#include "app/skin/ui/DialogBase.h"

// The colour of an empty video area and of the host panes.
inline constexpr COLORREF kVideoAreaColour = RGB(17, 20, 27);

class CDlgFullScreen : public CDialogChild {
public:
    explicit CDlgFullScreen(CWnd* parent);
    void DoDataExchange(CDataExchange*) override {}
    void OnOK() override {}
    void OnCancel() override;
    void OnPaint() override;
};
