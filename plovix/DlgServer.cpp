/*
 * Draws the server page and switches it between its place in the control and full screen. The
 * state texts are fetched anew by ServerLines on each paint, so the window must be invalidated
 * before a change shows. SetFullScreen is the only place that changes fullScreen_, and Escape,
 * Return and IDCANCEL all leave full screen through it.
 */
#include "plovix/DlgServer.h"

#include <string>

#include "plovix/Plovix.h"
#include "plovix/PlovixMan.h"
#include "plovix/WindowUtil.h"
#include "serverman/server/ServerManage.h"

namespace plovix {

namespace {

// Bounds the walk over the top-level servers.
constexpr int kMaxServers = 100000;

}  // namespace

bool CDlgServer::Create(HWND parent, const RECT& rect) {
    return CreateEx(0, L"PlovixServer", L"", WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, rect.left,
                    rect.top, rect.right - rect.left, rect.bottom - rect.top, parent, 0) != FALSE;
}

int CDlgServer::OnCreate(CREATESTRUCTW* create) {
    CWnd::OnCreate(create);
    borderPen_.CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    SetCaptionFont();
    logo_.Attach(LoadLogoBitmap());
    // Remembered from creation on, because SetFullScreen needs the control window to hide it and
    // to bring the page back.
    parent_ = GetParent();
    Invalidate(TRUE);
    return 0;
}

void CDlgServer::SetCaptionFont() {
    // The old font is deleted first so that this can run again after a language change. It does
    // not repaint.
    textFont_.DeleteObject();
    CreateLanguageFont(textFont_, FW_NORMAL, 11);
}

void CDlgServer::OnDestroy() {
    logo_.DeleteObject();
    // ServerLines and SetFullScreen test this pointer, so they no longer reach the control once
    // the window is gone.
    control_ = nullptr;
    CWnd::OnDestroy();
}

LRESULT CDlgServer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETDLGCODE && !fullScreen_) {
        // Escape and Return reach the page, not a dialog around the control.
        return DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// Walks the siblings below server 0 until the id 0 ends the list. The line break goes before each
// text but the first, so two servers give two lines with no empty one after them. An empty result
// makes OnPaint draw the logo.
std::wstring CDlgServer::ServerLines() const {
    IPlovixMan* man = control_ ? control_->Man() : nullptr;
    std::wstring text;
    if (!man) {
        return text;
    }
    ServerMan::IServerManageEx* servers = man->GetServerKernelMan()->GetServerManage();
    uint32_t server = servers->GetFirstChildServerFromServer(0);
    for (int i = 0; server != 0 && i < kMaxServers; ++i) {
        if (i > 0) {
            text += L'\n';
        }
        text += man->GetServerListMan()->GetStateText(server);
        server = servers->GetNextSibServer(server);
    }
    return text;
}

void CDlgServer::OnPaint() {
    CPaintDC dc(this);
    CRect rect;
    GetClientRect(&rect);
    rect.InflateRect(-1, -1);
    CPen* oldPen = dc.SelectObject(&borderPen_);
    // Rectangle also fills the inside with the paint context's default white brush, which covers
    // the text drawn before.
    dc.Rectangle(&rect);
    dc.SelectObject(oldPen);
    const std::wstring text = ServerLines();
    if (!text.empty()) {
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(0, 0, 0));
        CFont* oldFont = dc.SelectObject(&textFont_);
        DrawCentredText(dc, text, rect);
        dc.SelectObject(oldFont);
        return;
    }
    // One pixel further in, so the logo does not cover the red frame.
    rect.InflateRect(-1, -1);
    StretchBitmap(dc, logo_, rect);
}

void CDlgServer::SetFullScreen(bool on) {
    if (on == fullScreen_ || !parent_) {
        return;
    }
    // Set before the window changes, so messages that arrive during the switch see the new state.
    fullScreen_ = on;
    SwitchWindowFullScreen(*this, *parent_, on);
    // The control window gives way to the page while it covers the monitor.
    parent_->ShowWindow(on ? SW_HIDE : SW_SHOW);
    // The page needs the focus for Escape and Return to reach OnKeyDown.
    SetFocus();
    if (control_) {
        control_->UpdateFullScreen();
    }
}

void CDlgServer::OnKeyDown(UINT vk, UINT repeat, UINT flags) {
    if (vk == VK_ESCAPE || vk == VK_RETURN) {
        SetFullScreen(false);
        return;
    }
    CWnd::OnKeyDown(vk, repeat, flags);
}

BOOL CDlgServer::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
        case IDOK:
            return TRUE;
        case IDCANCEL:
            SetFullScreen(false);
            return TRUE;
        default:
            return CWnd::OnCommand(wParam, lParam);
    }
}

void CDlgServer::OnLButtonDown(UINT, CPoint) {
    SetFocus();
    // With the capture the button-up arrives here even when the mouse has left the window; until
    // then OnMouseMove keeps the same cursor.
    SetCapture();
    SetCursor(LoadCursorW(nullptr, IDC_NO));
}

void CDlgServer::OnLButtonUp(UINT, CPoint) {
    if (::GetCapture() == m_hWnd) {
        ::ReleaseCapture();
    }
}

void CDlgServer::OnMouseMove(UINT, CPoint) {
    SetCursor(LoadCursorW(nullptr, ::GetCapture() == m_hWnd ? IDC_NO : IDC_HAND));
}

}  // namespace plovix
