#include "app/dialogs/main/DlgSingleton.h"

#include "app/core/TelvaneApp.h"
#include "platform/instance.h"
#include "platform/trace.h"

namespace {
constexpr UINT kTemplateId = 151;
}

CDlgSingleton::CDlgSingleton(CWnd* mainWindow) : CDialog(kTemplateId, mainWindow), m_mainWindow(mainWindow) {}

BOOL CDlgSingleton::Create() {
    if (!CDialog::Create(kTemplateId, m_mainWindow))
        return FALSE;
    if (!zplat::ShareWindow(m_hWnd, kSingletonWindowClass, kSingletonWindowTitle))
        OutputDebugStringW(L"activation window: not offered to other starts\n");
    return TRUE;
}

LRESULT CDlgSingleton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP_ACTIVATE)
        return m_mainWindow->SendMessage(WM_APP_ACTIVATE, wParam, lParam);
    return CDialog::WindowProc(message, wParam, lParam);
}
