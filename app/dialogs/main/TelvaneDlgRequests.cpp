// The main window's private requests, full screen, the lock with local users and the exit.
#include "app/core/AppFunctions.h"
#include "app/core/AppWindows.h"
#include "app/core/InitializeMan.h"
#include "app/core/PrivateMessages.h"
#include "app/core/TelvaneApp.h"
#include "app/core/ActiveWindow.h"
#include "app/core/VideoRoads.h"
#include "app/core/WindowCommands.h"
#include "app/dialogs/admin/UserDialogs.h"
#include "app/dialogs/main/DlgAutoClose.h"
#include "app/dialogs/main/DlgFullScreen.h"
#include "app/dialogs/main/DlgMessageBox.h"
#include "app/dialogs/main/DlgVideo.h"
#include "app/dialogs/main/PanelContainers.h"
#include "app/dialogs/main/TelvaneDlg.h"
#include "app/dialogs/media/RefreshHelper.h"
#include "app/model/live/IRealTimeInitMan.h"
#include "app/model/live/IVideoSessionMan.h"
#include "app/model/playback/IPlaybackLocalMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IServerKernelMan.h"
#include "app/model/servers/IUserConfigMan.h"
#include "app/text/LangKeys.h"
#include "app/text/LangText.h"
#include "platform/shutdown.h"
#include "platform/trace.h"

namespace {

// SetLocked looks both buttons up by these ids and uses the result at once, so controls with these
// ids must exist before the first lock.
constexpr int kTelvaneDlgRequestsLock = 2846;
constexpr int kTelvaneDlgRequestsUnlock = 2847;
constexpr uint32_t kExitWaitMs = 1000;

// Powers the computer off by the configured command; false when the system refused.
bool PowerOffComputer() {
    // ExitWindowsEx only starts the shutdown and returns, so a true result means accepted, not
    // finished. That leaves the caller time to close things. EWX_FORCE keeps other programs from
    // holding it up.
    if (ExitWindowsEx(EWX_POWEROFF | EWX_FORCE, 0))
        return true;
    OutputDebugStringW(L"main window: the planned power-off failed\n");
    return false;
}

}  // namespace

// Private requests are answered here before the base class sees them, and the returned value is
// the sender's answer. System commands also end here, so whatever OnSysCommand does not handle
// gets no default treatment from this function.
LRESULT CTelvaneDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_APP_ACTIVATE:
            return OnActivateRequest();
        case WM_APP_FOCUS_QUERY:
            return OnFocusQuery();
        case WM_APP_PLAN_SHUTDOWN:
            return OnPowerOffRequest();
        case WM_APP_UNLOCK:
            OnUnlock();
            return 1;
        case WM_APP_QUIT:
            return OnQuitRequest();
        case WM_APP_FRONT:
            return OnFrontRequest();
        case WM_APP_MOVE_TO_RECT:
            // The rectangle travels as a pointer, so it must stay valid in this process until the
            // message has been handled.
            return OnMoveToRectRequest(reinterpret_cast<const RECT*>(wParam));
        case WM_APP_FULL_SCREEN:
            return OnFullScreenRequest();
        case WM_SYSCOMMAND:
            OnSysCommand(static_cast<UINT>(wParam), lParam);
            return 0;
        case WM_DISPLAYCHANGE:
            BringToFront();
            return 1;
        case WM_QUERYDRAGICON:
            return reinterpret_cast<LRESULT>(m_icon);
        default:
            return CDialogPopup::WindowProc(message, wParam, lParam);
    }
}

LRESULT CTelvaneDlg::OnActivateRequest() {
    OutputDebugStringW(L"main window: WM_APP+1001\n");
    BringToFront();
    return 0;
}

// Full screen is left, the window raised, then the same mode entered again. Both states are noted
// before they are left because they decide the way back. When both were set, only the main full
// screen returns.
void CTelvaneDlg::BringToFront() {
    ITelvaneMan* telvane = GetTelvaneMan();
    const uint32_t camera = telvane != nullptr ? telvane->IsSessionFull() : 0;
    if (camera != 0)
        ExitVideoFullScreen();
    const bool full = telvane != nullptr && telvane->IsFullScreen();
    if (full)
        LeaveFullScreenForGood();
    // A hidden main window, as OnSessionFull leaves it, is not restored or raised.
    if (IsWindowVisible()) {
        if (IsIconic())
            OnRestore();
        IConfigSettingMan* config = GetConfigSettingMan();
        // Maximizing is renewed only after a full screen was left. Restoring first makes the
        // second call a real change of size, even for a window already maximized.
        if (config != nullptr && config->GetMaximize() && (camera != 0 || full)) {
            ShowWindow(SW_RESTORE);
            ShowWindow(SW_SHOWMAXIMIZED);
        }
        GetEnabledPopup()->SetForegroundWindow();
    }
    if (full)
        LockMainWindow();
    else if (camera != 0)
        ShowCameraFullScreen(camera);
}

void CTelvaneDlg::LeaveFullScreenForGood() {
    UnlockMainWindow(false);
}

// The notification carries no state, so the handler asks for it and serves both entering and
// leaving. It may arrive before the window exists, hence the handle check.
void CTelvaneDlg::OnVideoFull() {
    ITelvaneMan* telvane = GetTelvaneMan();
    if (telvane == nullptr || m_hWnd == nullptr)
        return;
    if (telvane->IsFullScreen()) {
        EnterFullScreenHost();
        if (CWnd* video = CWnd::FromHandle(telvane->GetVideoWnd())) {
            video->ShowWindow(SW_SHOW);
            // Windows expects the child style to be set before a window is given a parent, so the
            // style changes first.
            video->ModifyStyle(WS_CHILD | WS_POPUP, WS_CHILD);
            video->SetParent(m_videoHost.get());
            CRect host;
            m_videoHost->GetClientRect(&host);
            video->MoveWindow(0, 0, host.Width(), host.Height(), TRUE);
            video->SetFocus();
        }
    } else {
        LeaveFullScreenHost();
        LayoutPanels();
    }
}

void CTelvaneDlg::OnSessionFull() {
    ITelvaneMan* telvane = GetTelvaneMan();
    if (telvane == nullptr || m_hWnd == nullptr)
        return;
    // The value is a camera id, with 0 meaning that no camera is full screen.
    const uint32_t camera = telvane->IsSessionFull();
    if (camera != 0) {
        ShowWindow(SW_HIDE);
        m_video->ShowWindow(SW_HIDE);
        EnterFullScreenHost();
        IVideoSessionMan* sessions = GetVideoSessionMan();
        if (CWnd* render = sessions != nullptr ? CWnd::FromHandle(sessions->GetRenderWnd(camera)) : nullptr) {
            render->ModifyStyle(WS_CHILD | WS_POPUP, WS_CHILD);
            render->SetParent(m_videoHost.get());
            CRect host;
            m_videoHost->GetClientRect(&host);
            CRect own;
            render->GetWindowRect(&own);
            // The picture keeps its own size and is centred: a 1280x720 window in a 1920x1080 host
            // lands at 320, 180. A larger one gets negative offsets and is cut equally on both
            // sides.
            render->MoveWindow((host.Width() - own.Width()) / 2, (host.Height() - own.Height()) / 2,
                               own.Width(), own.Height(), TRUE);
            render->SetFocus();
        }
    } else {
        LeaveFullScreenHost();
        ShowWindow(SW_SHOW);
        LayoutPanels();
    }
}

// Shared by both full-screen modes. The outer host is detached from the dialog to become a topmost
// window over the monitor, so it stays visible even when OnSessionFull has hidden the main window.
void CTelvaneDlg::EnterFullScreenHost() {
    m_fullHost->ShowWindow(SW_SHOW);
    m_fullHost->SetParent(nullptr);
    // When detaching, the order is the reverse of attaching: the parent goes first, then the child
    // style is swapped for popup.
    m_fullHost->ModifyStyle(WS_CHILD | WS_POPUP, WS_POPUP);
    const RECT monitor = GetMainMonitorRect();
    m_fullHost->SetWindowPos(HWND_TOPMOST, monitor.left, monitor.top, monitor.right - monitor.left,
                             monitor.bottom - monitor.top, 0);
    // The inner host moves in only after the outer one has its final size, since its own size is
    // taken from that client area.
    m_videoHost->SetParent(m_fullHost.get());
    CRect full;
    m_fullHost->GetClientRect(&full);
    m_videoHost->MoveWindow(0, 0, full.Width(), full.Height(), TRUE);
    if (IConfigSettingMan* config = GetConfigSettingMan())
        config->SetFullScreen(true);
}

// Undoes EnterFullScreenHost. The inner host returns to the dialog first, so it is not hidden
// along with the outer one.
void CTelvaneDlg::LeaveFullScreenHost() {
    m_videoHost->SetParent(this);
    m_fullHost->ShowWindow(SW_HIDE);
    m_fullHost->SetWindowPos(HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_fullHost->ModifyStyle(WS_CHILD | WS_POPUP, WS_CHILD);
    m_fullHost->SetParent(this);
    // The size is only a placeholder: the host is hidden, and EnterFullScreenHost sizes it again.
    m_fullHost->MoveWindow(0, 0, 10, 10, TRUE);
    if (IConfigSettingMan* config = GetConfigSettingMan())
        config->SetFullScreen(false);
}

LRESULT CTelvaneDlg::OnFullScreenRequest() {
    ExitVideoFullScreen();
    ITelvaneMan* telvane = GetTelvaneMan();
    if (telvane != nullptr && !telvane->IsFullScreen())
        LockMainWindow();
    return 0;
}

LRESULT CTelvaneDlg::OnFrontRequest() {
    ITelvaneMan* telvane = GetTelvaneMan();
    // Leaving here first means BringToFront should find neither mode set and so not enter it
    // again, unlike a plain activate request.
    if (telvane != nullptr && (telvane->IsSessionFull() != 0 || telvane->IsFullScreen())) {
        ExitVideoFullScreen();
        LeaveFullScreenForGood();
    }
    BringToFront();
    return 0;
}

LRESULT CTelvaneDlg::OnMoveToRectRequest(const RECT* rect) {
    // Empty or inverted rectangles are ignored, for example one whose left and right are both
    // 1920.
    if (rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top)
        return 0;
    // The maximized state is noted before OnRestore clears it, so the window can be centred at
    // normal size and then maximized again at the new place.
    const bool zoomed = IsZoomed() != FALSE;
    OnRestore();
    m_screenRect = *rect;
    CenterInScreenRect();
    if (zoomed)
        OnMaximize();
    return 0;
}

LRESULT CTelvaneDlg::OnFocusQuery() {
    // Walking up the parents answers 1 for focus on the video host or anything inside it. GetFocus
    // sees only this thread's windows, so focus in another program gives 0.
    for (CWnd* w = CWnd::GetFocus(); w != nullptr; w = w->GetParent()) {
        if (w == m_videoHost.get())
            return 1;
    }
    return 0;
}

void CTelvaneDlg::SetLocked(bool locked) {
    m_locked = locked;
    BringToFront();
    // The set holds plain pointers, so its windows must live as long as they are listed.
    for (CWnd* w : m_lockSet)
        w->EnableWindow(locked ? FALSE : TRUE);
    m_bottom->SetLocked(locked);
    GetDlgItem(kTelvaneDlgRequestsLock)->ShowWindow(locked ? SW_HIDE : SW_SHOW);
    GetDlgItem(kTelvaneDlgRequestsUnlock)->ShowWindow(locked ? SW_SHOW : SW_HIDE);
    if (locked)
        ModifyStyle(WS_SYSMENU, 0);
    else
        ModifyStyle(0, WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    ITelvaneMan* telvane = GetTelvaneMan();
    SetWindowText(telvane != nullptr ? telvane->GetTitle() : std::wstring());
}

void CTelvaneDlg::OnMouseMove(UINT flags, CPoint point) {
    if (m_locked)
        ::SetCursor(::LoadCursorW(nullptr, IDC_NO));
    CDialogPopup::OnMouseMove(flags, point);
}

void CTelvaneDlg::OnLButtonDown(UINT flags, CPoint point) {
    // Disabled child windows pass their clicks to the parent, so a click on a locked control
    // arrives here too. SendMessage waits, so the login has finished before the base class handles
    // the click.
    if (m_locked)
        SendMessage(WM_APP_UNLOCK, 0, 0);
    CDialogPopup::OnLButtonDown(flags, point);
}

bool CTelvaneDlg::HasLocalUser() {
    IUserConfigMan* users = GetUserConfigMan();
    return users != nullptr && users->GetFirstUser() != 0;
}

bool CTelvaneDlg::RunUserAddDialog() {
    CDlgUserAdd add(nullptr);
    return DoModalDialog(&add);
}

bool CTelvaneDlg::RunUserLoginDialog(INT_PTR* result) {
    CDlgUserLogin login(GetLangText(L"IDS_UNLOCK"), nullptr);
    return DoModalDialog(&login, result);
}

void CTelvaneDlg::OnLock() {
    if (!HasLocalUser())
        RunUserAddDialog();
    // The lock is set even if the first-user dialog was cancelled.
    SetLocked(true);
}

void CTelvaneDlg::OnUnlock() {
    // With no local user there is nobody to log in, so the lock is released directly.
    if (!HasLocalUser()) {
        SetLocked(false);
        return;
    }
    // Starting from IDCANCEL keeps a dialog that never ran from counting as a successful login.
    INT_PTR result = IDCANCEL;
    if (RunUserLoginDialog(&result) && result == IDOK)
        SetLocked(false);
}

// Each call undoes one layer: first the camera full screen, then the main one. Only with neither
// set does it come to the quit question, which a locked window never reaches.
void CTelvaneDlg::OnCancel() {
    ITelvaneMan* telvane = GetTelvaneMan();
    if (telvane != nullptr && telvane->IsSessionFull() != 0) {
        ExitVideoFullScreen();
        // The state is read again after the camera has left, and the main full screen is entered
        // only if it is to be restored and is not already on.
        if (!telvane->IsFullScreen() && telvane->GetFullScreenRestore())
            LockMainWindow();
        return;
    }
    if (telvane != nullptr && telvane->IsFullScreen()) {
        LeaveFullScreenForGood();
        return;
    }
    BringToFront();
    if (m_locked)
        return;
    CDlgMessageBox box(GetLangText(IDS_SURE_QUIT), GetLangText(IDS_QUIT), TRUE, nullptr);
    INT_PTR result = IDCANCEL;
    if (!DoModalDialog(&box, &result) || result != IDOK)
        return;
    PrepareExit();
    WaitBeforeExit();
    EndDialog(IDOK);
}

// Unlike OnCancel, this asks no question and does not look at the lock. It ends the dialog with
// IDCANCEL where a confirmed quit gives IDOK, so the caller of DoModal can tell them apart.
LRESULT CTelvaneDlg::OnQuitRequest() {
    ITelvaneMan* telvane = GetTelvaneMan();
    if (telvane != nullptr && (telvane->IsSessionFull() != 0 || telvane->IsFullScreen())) {
        ExitVideoFullScreen();
        LeaveFullScreenForGood();
    }
    BringToFront();
    PrepareExit();
    WaitBeforeExit();
    EndDialog(IDCANCEL);
    return 0;
}

// The power-off is asked for before anything closes: when the system refuses it, the operator is
// told and keeps the cameras and servers; when it goes ahead, the session ends cleanly meanwhile.
LRESULT CTelvaneDlg::OnPowerOffRequest() {
    if (!PowerOffComputer()) {
        ShowAppMessageBox(GetLangText(IDS_SHUTDOWN_FAILED), FALSE);
        return 0;
    }
    ITelvaneMan* telvane = GetTelvaneMan();
    if (telvane != nullptr && (telvane->IsSessionFull() != 0 || telvane->IsFullScreen())) {
        ExitVideoFullScreen();
        LeaveFullScreenForGood();
    }
    BringToFront();
    PrepareExit();
    // The dialog is not ended here, since the system's shutdown is already under way. 1 tells the
    // sender it was accepted, 0 that it was refused.
    return 1;
}

// Cameras are closed while their servers are still logged in. Managers that are absent are
// skipped, but the refresh helper is used unchecked and must have been created.
void CTelvaneDlg::PrepareExit() {
    CloseAllCameras(true, false);
    if (IServerKernelMan* servers = GetServerKernelMan())
        servers->Logout(0);
    if (IRealTimeInitMan* live = GetRealTimeInitMan())
        live->CloseUnusedMedia();
    if (IPlaybackLocalMan* local = GetPlaybackLocalMan())
        local->SetRecordPaths({});
    m_refresh->Stop();
    if (IVideoSessionMan* sessions = GetVideoSessionMan())
        sessions->DestroyPreviewSession();
    if (ICameraKernelMan* cameras = GetCameraKernelMan())
        cameras->StopPlatEvent();
}

void CTelvaneDlg::WaitBeforeExit() {
    // A modal dialog keeps messages flowing during the wait, which a plain sleep would block.
    CDlgAutoClose wait(kExitWaitMs, this);
    wait.DoModal();
}
