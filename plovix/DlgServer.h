#pragma once
// The server page: the control's second face, shown instead of the video grid when the page asks.
// It lists the state of every top-level server the control is logged in to, one line each, or
// shows the logo while there is none, inside a red frame. Like the grid it can cover its monitor.
#include "platform/ui/gdi.h"
#include "platform/ui/wnd.h"

namespace plovix {

class CPlovix;

class CDlgServer final : public CWnd {
public:
    explicit CDlgServer(CPlovix& control) : control_(&control) {}

    using CWnd::Create;
    // Creates the window hidden, as a child of the control window.
    bool Create(HWND parent, const RECT& rect);
    // Turns the page into a popup over its monitor or back into the control; nothing when unchanged.
    void SetFullScreen(bool on);
    bool IsFullScreen() const { return fullScreen_; }
    // Makes the text font again in the control's current language.
    void SetCaptionFont();

protected:
    int OnCreate(CREATESTRUCTW* create) override;
    void OnDestroy() override;
    void OnPaint() override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The page's text: each top-level server's state text in tree order, one line each.
    std::wstring ServerLines() const;

    CPlovix* control_;
    bool fullScreen_ = false;
    CWnd* parent_ = nullptr;
    CPen borderPen_;
    CFont textFont_;
    CBitmap logo_;
};

}  // namespace plovix
