/*
 * Offers a window to the program's other starts and forwards each WM_APP_ACTIVATE it receives to
 * the main window, whose answer goes back to the sender.
 */
#include "app/dialogs/main/DlgSingleton.h"

#include "app/core/TelvaneApp.h"
#include "app/dialogs/media/PaneCommands.h"
#include "platform/instance.h"
#include "platform/trace.h"
#include "platform/winmsg.h"

namespace {
constexpr UINT kSingletonTemplateId = 151;
}

CDlgSingleton::CDlgSingleton(CWnd* parent) : CDialog(kSingletonTemplateId, parent), m_parent(parent) {}

BOOL CDlgSingleton::Create() {
    if (!CDialog::Create(kSingletonTemplateId, m_parent))
        return FALSE;
    // A failed offer is only traced, and Create still succeeds because the window itself exists.
    if (!zplat::ShareWindow(m_hWnd, kSingletonWindowClass, kSingletonWindowTitle))
        OutputDebugStringW(L"activation window: not offered to other starts\n");
    return TRUE;
}

LRESULT CDlgSingleton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP_ACTIVATE) {
        HWND main = GetProgramMainWindow();
        // Without a main window the sender gets 0.
        return main != nullptr ? SendMessageW(main, WM_APP_ACTIVATE, wParam, lParam) : 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
