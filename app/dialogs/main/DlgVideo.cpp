/*
 * Hosts the video windows and turns window messages into calls on the managers and on the helper
 * that does the layout, painting and mouse logic. WindowProc answers the private drag, drop and
 * save messages directly and returns their result, while mouse, key and destroy messages are
 * handled and then still passed to the base class. A camera drag is first queried through
 * OnDragQuery and then finished by one of three drop methods. All four go through
 * AcceptsDroppedCamera, which reads the cursor afresh, so a drop repeats the checks of the query.
 * Managers are fetched at each use and not kept.
 */
#include "app/dialogs/main/DlgVideo.h"

#include <unistd.h>

#include "app/core/ActiveWindow.h"
#include "app/core/AppFunctions.h"
#include "app/core/InitializeMan.h"
#include "app/core/PrivateMessages.h"
#include "app/core/VideoRoads.h"
#include "app/core/WindowCommands.h"
#include "app/dialogs/admin/CameraDialogs.h"
#include "app/dialogs/media/PaneCommands.h"
#include "app/model/live/ITelvaneMan.h"
#include "app/model/servers/IActiveCameraMan.h"
#include "app/model/live/IVideoCameraMan.h"
#include "app/model/live/IVideoPTZCtlMan.h"
#include "app/model/live/IVideoRectMan.h"
#include "app/model/live/IVideoSessionMan.h"
#include "app/model/playback/IPBDownMan.h"
#include "app/model/playback/IPBMediaKernelMan.h"
#include "app/model/servers/IOnlineCmdKernelMan.h"
#include "app/model/servers/IPLaySettingMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "app/skin/SkinPicture.h"
#include "app/text/LangKeys.h"
#include "app/text/LangText.h"

namespace {
constexpr UINT kVideoTemplateId = 136;
constexpr UINT kEscape = 27;
constexpr int kCmdClose = 32801;
constexpr int kCmdFlip = 32807;
constexpr int kCmdMirror = 32808;
constexpr int kCmdFullScreen = 32809;
constexpr int kCmdOutputs = 40005;
constexpr int kCmdLED = 40110;
// The channel sub-menu: 40007 + the channel-type index, up to 64 channels.
constexpr int kCmdFirstChannel = 40007;
// The range is inclusive, so the highest index it yields is 40071 - 40007 = 64. The single
// commands 40004 and 40005 lie below it and 40104 to 40110 above it, so they do not collide; a new
// command must stay outside it too.
constexpr int kCmdLastChannel = 40071;
constexpr int kLiveView = 1;

// Menu commands that act on the active camera by themselves.
constexpr struct {
    int id;
    void (*run)();
} kActiveCameraCommands[] = {{32806, SnapshotActiveCamera},   {32813, ShowActiveCameraInfo},
                             {32820, ShowActiveSDCardStatus}, {32849, ShowActiveControlDO},
                             {40004, ToggleActiveAutoRecord}, {40104, ShowActiveIntranetTunnel},
                             {40107, ShowActiveLinuxTestCmd}, {40109, ShowActiveAudioRestrain}};

}  // namespace

CDlgVideo::CDlgVideo(CWnd* parent)
    : CDialogChild(kVideoTemplateId, parent),
      m_guard(std::make_unique<CTelvaneVideo>()),
      m_windows(std::make_unique<CVideoWindowHelper>()),
      m_presets(std::make_unique<CPresetLayoutHelper>()) {}

// The order is deliberate: left to themselves, the members would go in reverse order of
// declaration, with m_windows before m_guard. Here m_windows outlives both of the others.
CDlgVideo::~CDlgVideo() {
    m_presets.reset();
    m_guard.reset();
    m_windows.reset();
}

BOOL CDlgVideo::OnInitDialog() {
    CDialogChild::OnInitDialog();
    // The helper needs this window's handle before it can lay anything out, so Attach precedes
    // Relayout.
    m_windows->Attach(m_hWnd, nullptr);
    m_windows->Relayout();
    return TRUE;
}

void CDlgVideo::OnSize(UINT type, int cx, int cy) {
    CDialogChild::OnSize(type, cx, cy);
    m_windows->OnSize();
}

BOOL CDlgVideo::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // The session manager sees each notification first; only those it does not take reach the base
    // class.
    IVideoSessionMan* sessions = GetVideoSessionMan();
    if (sessions != nullptr && sessions->HandleNotify(wParam, reinterpret_cast<NMHDR*>(lParam), result))
        return TRUE;
    return CDialogChild::OnNotify(wParam, lParam, result);
}

BOOL CDlgVideo::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    // Only the command id is examined, not the notification code in the high word.
    switch (id) {
        case kCmdClose:
            CloseActiveCamera(false, false);
            return TRUE;
        case kCmdFlip:
            ToggleActiveFlip();
            return TRUE;
        case kCmdMirror:
            ToggleActiveMirror();
            return TRUE;
        case kCmdFullScreen:
            OnFullScreenCommand();
            return TRUE;
        case kCmdOutputs:
            if (IVideoPTZCtlMan* pad = GetVideoPTZCtlMan())
                pad->ShowDOControl(ActiveCamera());
            return TRUE;
        case kCmdLED: {
            CDlgLED dialog(ActiveCamera(), nullptr);
            dialog.DoModal();
            return TRUE;
        }
        default:
            // The id's offset in the range is the channel-type index: 40010 gives 3.
            if (id >= kCmdFirstChannel && id <= kCmdLastChannel) {
                OnChannelType(id - kCmdFirstChannel);
                return TRUE;
            }
            // An id found in neither the switch, the channel range nor this table goes on to the
            // base class.
            for (const auto& command : kActiveCameraCommands) {
                if (command.id == id) {
                    command.run();
                    return TRUE;
                }
            }
            return CDialogChild::OnCommand(wParam, lParam);
    }
}

// Does nothing outside live view or without an active camera, and shows the notice only once the
// channel type has been accepted.
void CDlgVideo::OnChannelType(int index) {
    IPlayModeMan* modes = GetPlayModeMan();
    ITelvaneMan* telvane = GetTelvaneMan();
    IVideoSessionMan* sessions = GetVideoSessionMan();
    IOnlineCmdKernelMan* online = GetOnlineCmdKernelMan();
    const uint32_t camera = ActiveCamera();
    if (modes == nullptr || telvane == nullptr || sessions == nullptr || online == nullptr ||
        modes->GetPlayMode() != kLiveView || camera == 0)
        return;
    // IsSessionFull gives the camera that is shown alone, or 0 when the grid is shown. While
    // another camera is alone, the active one is not changed.
    const uint32_t alone = telvane->IsSessionFull();
    if (alone != 0 && alone != camera)
        return;
    // The notice points at the middle of the camera's picture.
    POINT centre{};
    if (HWND render = sessions->GetRenderWnd(camera)) {
        RECT client{};
        ::GetClientRect(render, &client);
        // The middle is worked out in the render window's own coordinates, so a 640 by 480 picture
        // gives 320, 240. It is then converted, because the balloon is placed in screen
        // coordinates.
        centre = POINT{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
        ::ClientToScreen(render, &centre);
    }
    if (!online->SetChannelType(camera, index))
        return;
    const std::wstring notice = GetLangText(IDS_CHANNELTYPE_INFO);
    if (!notice.empty())
        ShowBalloonAt(centre.x, centre.y, notice);
}

void CDlgVideo::OnFullScreenCommand() {
    ITelvaneMan* telvane = GetTelvaneMan();
    const uint32_t camera = ActiveCamera();
    if (camera == 0 || telvane == nullptr)
        return;
    // The command is a toggle on the active camera: unless that very camera is already alone, it
    // is shown alone, even if another one is at the moment.
    if (camera != telvane->IsSessionFull()) {
        ShowCameraFullScreen(camera);
        return;
    }
    ExitVideoFullScreen();
    // Asked only after leaving the camera's full screen, so the answers describe the state the
    // window has returned to.
    if (!telvane->IsFullScreen() && telvane->GetFullScreenRestore())
        LockMainWindow();
}

void CDlgVideo::OnCancel() {
    // Cancelling, which Escape also triggers, asks the main window to close; the pane does not
    // close by itself.
    SendCloseToMainWindow();
}

void CDlgVideo::DrawBackground(CDC* dc) {
    m_windows->EraseBackground(dc);
}

void CDlgVideo::DrawContent(CDC* dc) {
    m_windows->PaintWindows(dc, false);
}

void CDlgVideo::OnMouse(UINT message, CPoint point) {
    const bool alone = GetTelvaneMan()->IsSessionFull() != 0;
    // Releases the capture only if this window holds it, so a capture taken by another window is
    // not disturbed.
    const auto release = [this] {
        if (::GetCapture() == m_hWnd)
            ReleaseCapture();
    };
    switch (message) {
        case WM_LBUTTONDOWN:
            // Any capture left from an earlier press is dropped before the new press is judged.
            release();
            SetFocus();
            m_windows->OnButtonDown(point);
            // Only a press that the helper does not take can begin a drag. The capture then keeps
            // the mouse messages coming when the pointer leaves the area.
            if (!m_windows->OnLButtonDown(point)) {
                // A press on a window may start dragging its camera elsewhere.
                if (!alone && GetVideoRectMan()->HitTest(point.x, point.y) >= 0)
                    SetCapture();
                m_windows->UpdateCursor(point);
            }
            break;
        case WM_LBUTTONDBLCLK:
            release();
            m_windows->OnLButtonDblClk(point);
            m_windows->UpdateCursor(point);
            break;
        case WM_LBUTTONUP: {
            // With a camera shown alone there is nothing to drag, so the capture goes before the
            // helper looks at it and the release counts as a click.
            if (alone)
                release();
            // The logic reads the capture to tell a drag's end from a click's.
            const bool taken = m_windows->OnLButtonUp(point);
            // Comes after the helper's call, which still needed to see the capture, and ends the
            // drag whatever the helper answered.
            release();
            if (!taken)
                m_windows->UpdateCursor(point);
            break;
        }
        case WM_MOUSEMOVE:
            if (alone)
                release();
            if (!m_windows->OnMouseMove(point))
                m_windows->UpdateCursor(point);
            break;
        case WM_RBUTTONDOWN:
            release();
            SetFocus();
            m_windows->OnButtonDown(point);
            m_windows->OnRButtonDown(point);
            break;
        default:
            break;
    }
}

LRESULT CDlgVideo::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_APP_LIVE_DRAG_QUERY:
            return OnDragQuery(1, wParam, lParam);
        case WM_APP_LOCAL_DRAG_QUERY:
            return OnDragQuery(4, wParam, lParam);
        case WM_APP_REMOTE_DRAG_QUERY:
            return OnDragQuery(2, wParam, lParam);
        case WM_APP_LIVE_DROP:
            return OnLiveDrop(wParam, lParam);
        case WM_APP_REMOTE_DROP:
            return OnRemotePlaybackDrop(wParam, lParam);
        case WM_APP_LOCAL_DROP:
            return OnLocalPlaybackDrop(wParam, lParam);
        case WM_APP_SAVE_AREA_PICTURE:
            // The path travels as a bare pointer, so the sender must keep the string alive until
            // the message has been answered.
            return OnSaveAreaPicture(reinterpret_cast<const wchar_t*>(lParam));
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_LBUTTONUP:
        case WM_MOUSEMOVE:
        case WM_RBUTTONDOWN:
            // The GET_X_LPARAM and GET_Y_LPARAM macros keep the sign. Coordinates go negative when
            // a captured mouse moves left of or above the area, and LOWORD would turn them into
            // large positive numbers.
            OnMouse(message, CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
            break;
        case WM_KEYDOWN:
            if (wParam == kEscape)
                OnCancel();
            break;
        case WM_DESTROY:
            // The helper lets go of the window while its handle still exists, before the base
            // class handles the destruction.
            m_windows->Detach();
            break;
        default:
            break;
    }
    return CDialogChild::WindowProc(message, wParam, lParam);
}

// The modes are 1 for live view, 2 for remote playback and 4 for local playback, and the drag's
// mode must match the current play mode. Nothing is accepted while one camera is shown alone, for
// camera 0 or over no window.
int CDlgVideo::AcceptsDroppedCamera(int mode, WPARAM pid, uint32_t camera) {
    IPlayModeMan* playMode = GetPlayModeMan();
    ITelvaneMan* telvane = GetTelvaneMan();
    IVideoRectMan* rects = GetVideoRectMan();
    if (playMode == nullptr || telvane == nullptr || rects == nullptr || playMode->GetPlayMode() != mode)
        return -1;
    // The camera key means something only inside the process that started the drag, so a drag from
    // another running copy of the program is refused.
    if (telvane->IsSessionFull() != 0 || camera == 0 || pid != static_cast<WPARAM>(getpid()))
        return -1;
    POINT cursor{};
    // The message parameters are taken up by the process id and the camera, so the position comes
    // from the cursor as it is now, converted to this window's coordinates for the hit test.
    GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    const int index = rects->HitTest(cursor.x, cursor.y);
    if (index < 0)
        return -1;
    // A camera being downloaded is refused in live view and remote playback; local playback does
    // not make this check.
    if ((mode == 1 || mode == 2) && IsCameraDownloading(camera))
        return -1;
    return index;
}

LRESULT CDlgVideo::OnDragQuery(int mode, WPARAM pid, LPARAM camera) {
    const uint32_t key = static_cast<uint32_t>(camera);
    const int index = AcceptsDroppedCamera(mode, pid, key);
    IVideoCameraMan* cameras = GetVideoCameraMan();
    if (index < 0 || cameras == nullptr)
        return 0;
    // Any window that does not already show this camera will take it, whether empty or occupied.
    if (cameras->GetCamera(index) != key)
        return 1;
    // Dropping a camera on its own window is pointless, except in remote playback when the source
    // setting has changed since it was opened: the drop then reopens it from the new source.
    return mode == 2 && PlaySourceDiffers(key) ? 1 : 0;
}

bool CDlgVideo::PlaySourceDiffers(uint32_t camera) {
    IPBMediaKernelMan* playback = GetPBMediaKernelMan();
    IPLaySettingMan* settings = GetPlaySettingMan();
    return playback != nullptr && settings != nullptr &&
           playback->GetPlaySource(camera) != settings->GetPBPlaySource();
}

LRESULT CDlgVideo::OnLiveDrop(WPARAM pid, LPARAM camera) {
    const uint32_t c = static_cast<uint32_t>(camera);
    const int i = AcceptsDroppedCamera(1, pid, c);
    IVideoCameraMan* cameras = GetVideoCameraMan();
    if (i < 0 || cameras == nullptr)
        return 0;
    const uint32_t t = cameras->GetCamera(i);
    if (c == t)
        return 0;
    // A negative index means the camera is in no window yet and has to be opened. Otherwise its
    // window j is swapped with the target i, and the session is not reopened.
    const int j = cameras->GetIndex(c);
    if (j < 0) {
        if (!IsCameraDownloading(c)) {
            // The camera occupying the target is closed first, so that the window is free for the
            // new one.
            if (t != 0)
                CloseCamera(t, false, false);
            OpenRTCameraInWindow(c, i, false, false);
        }
    } else {
        SwapVideoWindows(j, i, false);
    }
    ActivateCameraWindow(c);
    return 1;
}

LRESULT CDlgVideo::OnRemotePlaybackDrop(WPARAM pid, LPARAM camera) {
    const uint32_t c = static_cast<uint32_t>(camera);
    const int i = AcceptsDroppedCamera(2, pid, c);
    IVideoCameraMan* cameras = GetVideoCameraMan();
    if (i < 0 || cameras == nullptr)
        return 0;
    const uint32_t t = cameras->GetCamera(i);
    // The source comparison and the camera's present window are both read before anything is
    // closed, since the branches below may close this same camera.
    const bool differs = PlaySourceDiffers(c);
    const int j = cameras->GetIndex(c);
    if (c == t) {
        if (!differs)
            return 0;
        // Reached only when the source differs: the camera is closed and opened again in the same
        // window to pick up the current setting.
        CloseCamera(c, false, false);
        OpenPBCameraInWindow(c, i, false, false);
    } else if (j < 0) {
        if (!IsCameraDownloading(c)) {
            if (t != 0)
                CloseCamera(t, false, false);
            OpenPBCameraInWindow(c, i, false, false);
        }
    } else {
        // A camera moved from window j is first reopened there if its source is outdated, and only
        // then swapped into the target, so the swap works on the renewed session.
        if (differs) {
            CloseCamera(c, false, false);
            OpenPBCameraInWindow(c, j, false, false);
        }
        SwapVideoWindows(j, i, false);
    }
    ActivateCameraWindow(c);
    return 1;
}

LRESULT CDlgVideo::OnLocalPlaybackDrop(WPARAM pid, LPARAM camera) {
    const uint32_t c = static_cast<uint32_t>(camera);
    const int i = AcceptsDroppedCamera(4, pid, c);
    IVideoCameraMan* cameras = GetVideoCameraMan();
    if (i < 0 || cameras == nullptr)
        return 0;
    const uint32_t t = cameras->GetCamera(i);
    // Unlike remote playback, local playback has no source to compare, so a drop on the camera's
    // own window changes nothing.
    if (c == t)
        return 0;
    const int j = cameras->GetIndex(c);
    if (j < 0) {
        if (t != 0)
            CloseCamera(t, false, false);
        OpenPBLocalCameraInWindow(c, i, false, false);
    } else {
        SwapVideoWindows(j, i, false);
    }
    ActivateCameraWindow(c);
    return 1;
}

LRESULT CDlgVideo::OnSaveAreaPicture(const wchar_t* path) {
    if (path == nullptr || *path == 0)
        return 0;
    CRect client;
    GetClientRect(&client);
    // An area without width or height has no picture to save, so the call fails before any bitmap
    // is made.
    if (client.IsRectEmpty())
        return 0;
    CClientDC windowDC(this);
    CDC memory;
    CBitmap bitmap;
    // The bitmap is made compatible with the window's context, not the memory one: a fresh memory
    // context holds a monochrome bitmap, and the picture would lose its colours.
    if (!memory.CreateCompatibleDC(&windowDC) ||
        !bitmap.CreateCompatibleBitmap(&windowDC, client.Width(), client.Height()))
        return 0;
    CBitmap* old = memory.SelectObject(&bitmap);
    // The background goes first because the windows are painted over it. The second argument of
    // PaintWindows is true only here; painting on the screen passes false.
    m_windows->EraseBackground(&memory);
    m_windows->PaintWindows(&memory, true);
    // The bitmap must be out of the memory context before its handle is passed on, as GDI does not
    // let a bitmap be selected into two contexts at once.
    memory.SelectObject(old);
    CSkinPicture picture;
    // Detach takes the handle away from the CBitmap, whose destructor would otherwise delete a
    // bitmap that the picture is still using.
    picture.AttachBitmap(static_cast<HBITMAP>(bitmap.Detach()));
    return picture.SaveFile(path, 0) == 1 ? 1 : 0;
}
