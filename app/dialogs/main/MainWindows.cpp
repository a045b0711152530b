/*
 * Runs the program's top-level dialogs and remembers the main window for as long as its modal loop
 * lasts. The message box, the handle query and both exit paths work through that pointer, which is
 * null before and after the loop. A close request is also kept in a flag, so it still counts when
 * it arrives before the main window is there. MakeDialog only builds a dialog and hands its
 * ownership to the caller, who runs it.
 */
#include "app/dialogs/main/MainWindows.h"

#include "app/core/InitializeMan.h"
#include "app/core/TelvaneApp.h"
#include "app/dialogs/admin/CameraDialogs.h"
#include "app/dialogs/admin/DlgCameraInfo.h"
#include "app/dialogs/admin/DlgControlDO.h"
#include "app/dialogs/admin/DlgIntranetTunnel.h"
#include "app/dialogs/admin/DlgLinuxTestCmd.h"
#include "app/dialogs/admin/DlgSDCardStatus.h"
#include "app/dialogs/admin/DlgServerInfo.h"
#include "app/dialogs/main/TelvaneDlg.h"
#include "app/core/PrivateMessages.h"
#include "app/dialogs/main/DlgDebugInfo.h"
#include "app/dialogs/main/DlgMessageBox.h"
#include "app/dialogs/main/DlgScreen.h"
#include "app/dialogs/main/DlgSnapshot.h"
#include "app/dialogs/media/DlgCameraDownload.h"
#include "app/dialogs/media/DlgCameraDownloadBatch.h"
#include "app/dialogs/media/DlgCtlDO.h"
#include "app/dialogs/media/DlgDigitalZoom.h"
#include "app/dialogs/media/DlgZoom.h"
#include "platform/ui/uiloop.h"
#include "platform/winmsg.h"

int CMainWindows::ChooseDisplay(RECT& rect, int& number) {
    CDlgScreen choice(TRUE, 0, nullptr);
    choice.DoModal();
    const int result = choice.GetResult();
    // Only results 1 and 2 carry a chosen display. With any other result the caller's rect and
    // number keep their old values, so the return value has to be tested before they are used.
    if (result == 1 || result == 2) {
        rect = choice.GetChosenRect();
        number = choice.GetChosenNumber();
    }
    return result;
}

INT_PTR CMainWindows::RunMainWindow(const RECT& placement) {
    // The flag is never cleared, so after a close request each later call returns here without
    // creating a window.
    if (m_closeRequested)
        return IDCANCEL;
    CTelvaneDlg dialog;
    dialog.SetScreenRect(placement);
    // The dialog lives on this stack frame. The pointer is set before DoModal so that calls made
    // during the loop can reach the window, and it is cleared before the dialog is destroyed so
    // that none of them finds a dead object.
    m_mainWindow = &dialog;
    const INT_PTR result = dialog.DoModal();
    m_mainWindow = nullptr;
    return result;
}

HWND CMainWindows::GetMainWindow() {
    // The object can exist without a window handle, so null is a normal answer here both outside
    // the modal loop and early in it.
    return m_mainWindow != nullptr ? m_mainWindow->GetSafeHwnd() : nullptr;
}

int CMainWindows::RunMessageBox(const std::wstring& text, const std::wstring& caption, BOOL showCancel) {
    CDlgMessageBox box(text, caption, showCancel, m_mainWindow);
    // Folds whatever else the box may return, such as a failure to open, into IDCANCEL, so callers
    // have just two answers to handle.
    return box.DoModal() == IDOK ? IDOK : IDCANCEL;
}

// Builds the dialog a window command runs; each reads its own fields of the arguments.
std::unique_ptr<CDialog> CMainWindows::MakeDialog(AppDialog dialog, const AppDialogArgs& args) {
    switch (dialog) {
        case AppDialog::kCameraInfo:
            return std::make_unique<CDlgCameraInfo>(args.subject, nullptr);
        case AppDialog::kDebugInfo:
            return std::make_unique<CDlgDebugInfo>(args.subject);
        case AppDialog::kAudioRestrain:
            return std::make_unique<CDlgAudioRestrain>(args.subject, nullptr);
        case AppDialog::kServerInfo:
            return std::make_unique<CDlgServerInfo>(args.subject, nullptr);
        case AppDialog::kLinuxTestCmd:
            return std::make_unique<CDlgLinuxTestCmd>(args.subject, nullptr);
        case AppDialog::kSnapshot:
            return std::make_unique<CDlgSnapshot>(args.path, args.name, args.kind == 1 ? TRUE : FALSE,
                                                  nullptr);
        case AppDialog::kSDCardStatus:
            return std::make_unique<CDlgSDCardStatus>(args.subject, nullptr);
        case AppDialog::kControlDO:
            return std::make_unique<CDlgControlDO>(args.subject, nullptr);
        case AppDialog::kIntranetTunnel:
            return std::make_unique<CDlgIntranetTunnel>(args.subject, nullptr);
        case AppDialog::kOutputPopup:
            return std::make_unique<CDlgCtlDO>(args.subject, int(args.anchor.x), int(args.anchor.y),
                                               GetOnlineCmdKernelMan(), CWnd::FromHandle(args.owner));
        case AppDialog::kCameraDownload:
            return std::make_unique<CDlgCameraDownload>(args.subject, args.title, nullptr);
        case AppDialog::kCameraDownloadBatch:
            // The set drops repeated cameras: a list of 5, 3, 5 gives one download each for 3 and
            // 5.
            return std::make_unique<CDlgCameraDownloadBatch>(
                std::set<uint32_t>(args.cameras.begin(), args.cameras.end()), args.title, nullptr);
        case AppDialog::kOpticalZoom: {
            auto zoom = std::make_unique<CDlgZoom>(args.subject, args.anchor.x, args.anchor.y,
                                                   GetOnlineCmdKernelMan(), GetCameraExInfoMan(),
                                                   GetCameraKernelMan(), CWnd::FromHandle(args.owner));
            // The area target has to be set before the dialog is handed out, which is why this
            // case builds it in a local first.
            zoom->SetAreaTarget(args.zoomArea);
            return zoom;
        }
        case AppDialog::kDigitalZoom:
            return std::make_unique<CDlgDigitalZoom>(args.subject, args.anchor.x, args.anchor.y, 0,
                                                     CWnd::FromHandle(args.owner));
        default:
            // A kind without a case gives a null pointer, which the caller must test before
            // running the dialog.
            return nullptr;
    }
}

void CMainWindows::RequestClose() {
    // Set before the window is looked at, so that RunMainWindow refuses to start if the loops
    // ended below belong to something that ran before it.
    m_closeRequested = true;
    if (m_mainWindow != nullptr && m_mainWindow->GetSafeHwnd() != nullptr) {
        // Posted rather than sent, so this returns at once and the main window handles the message
        // from its own loop.
        PostMessageW(m_mainWindow->GetSafeHwnd(), WM_APP_QUIT, 0, 0);
        return;
    }
    // Without the main window nothing else would end a box or a choice that is open.
    zui::EndAllModalLoops();
}

void CMainWindows::PrepareExitWithoutDisplay() {
    if (m_mainWindow != nullptr && m_mainWindow->GetSafeHwnd() != nullptr)
        m_mainWindow->PrepareExit();
}
