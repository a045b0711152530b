#include "app/dialogs/main/TelvaneDlg.h"

#include "app/core/TelvaneApp.h"
#include "app/dialogs/main/DlgSingleton.h"
#include "platform/shutdown.h"
#include "platform/trace.h"

namespace {
constexpr UINT kTemplateId = 102;
}

CTelvaneDlg::CTelvaneDlg() : CDialog(kTemplateId) {}

CTelvaneDlg::~CTelvaneDlg() = default;

BOOL CTelvaneDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_initialRect.right > m_initialRect.left && m_initialRect.bottom > m_initialRect.top)
        MoveWindow(m_initialRect);
    m_singleton = std::make_unique<CDlgSingleton>(this);
    m_singleton->Create();
    return TRUE;
}

LRESULT CTelvaneDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_APP_ACTIVATE:
            OutputDebugStringW(L"main window: WM_APP+1001\n");
            return OnDisplayChange(wParam, lParam);
        case WM_DISPLAYCHANGE:
            return OnDisplayChange(wParam, lParam);
        case WM_APP_PLAN_SHUTDOWN:
            // Nothing plays in the main window yet; the shutdown privilege needs no call here.
            if (!ExitWindowsEx(EWX_POWEROFF | EWX_FORCE, 0))
                OutputDebugStringW(L"main window: the planned power-off failed\n");
            return 1;
        case WM_DESTROY:
            if (m_singleton && m_singleton->GetSafeHwnd() != nullptr)
                m_singleton->DestroyWindow();
            break;
        default:
            break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

LRESULT CTelvaneDlg::OnDisplayChange(WPARAM, LPARAM) {
    if (IsIconic())
        ShowWindow(SW_RESTORE);
    ShowWindow(SW_SHOW);
    SetForegroundWindow();
    return 0;
}
