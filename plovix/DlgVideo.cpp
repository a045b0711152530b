/*
 * Runs the window that shows cameras in a grid of panes: it lays the panes out, paints them, turns
 * mouse and key input into selection, drags and PTZ, and starts, moves and stops the cameras'
 * streams. The state about cameras, panes, sessions and play mode lives in the managers behind
 * Man(), which is null without a control. The play methods check their arguments and meet in
 * PlayCamera, which starts the stream and enters the camera in the managers; StopCamera takes it
 * out again. Play mode 1 uses the real-time interface and mode 2 the playback one. Full screen has
 * two forms, the whole grid (fullScreen_) and one camera alone (cameraAlone_), and they are not on
 * together.
 */
#include "plovix/DlgVideo.h"

#include <algorithm>

#include "media/buffer/IBufferManage.h"
#include "media/viewer/IVideoManage.h"
#include "platform/ui/menu.h"
#include "plovix/ControlUtil.h"
#include "plovix/LanguageMan.h"
#include "plovix/PlaySource.h"
#include "plovix/Plovix.h"
#include "plovix/PlovixMan.h"
#include "plovix/WindowUtil.h"
#include "serverman/TimeConv.h"
#include "serverman/camera/CameraManage.h"
#include "serverman/media/MediaManage.h"
#include "serverman/onlinecmd/OnlineCmdManage.h"
#include "serverman/server/ServerManage.h"

namespace plovix {

namespace {

constexpr uint32_t kLiveSource = 17;
constexpr uint32_t kOtherSource = 16;
// The once-a-second check of play-time limits and statistics.
constexpr UINT_PTR kCheckTimer = 1001;
// Finished snapshot uploads are collected twice a second.
constexpr UINT_PTR kUploadTimer = 1002;
// Bounds walks over the cameras in panes.
constexpr int kMaxPanes = 64;
// The stream-channel menu: item i carries command kFirstChannelCommand + i.
constexpr UINT kFirstChannelCommand = 32800;
// The range has room for the longest menu: item 64 carries command 32864.
constexpr UINT kLastChannelCommand = 32871;
constexpr uint32_t kMostChannels = 64;
// The control's own cursor over a pane that a dragged pane may be dropped on.
constexpr UINT kDropCursor = 200;

void UseSystemCursor(LPCWSTR systemCursor) {
    ::SetCursor(::LoadCursorW(nullptr, systemCursor));
}

// The sources a caller may name in PlayIndexEx and AppendPlayEx; 3 and 7, for example, are
// refused. The sources from DefaultSource do not pass through this test.
bool IsPlaybackSource(uint32_t source) {
    return source == 2 || source == 4 || source == 5 || source == 6 || source == 8;
}

}  // namespace

// Clipping children keeps OnPaint's drawing out of the child windows. The window is created
// without WS_VISIBLE, so it stays hidden until it is shown.
bool CDlgVideo::Create(HWND parent, const RECT& rect) {
    return CreateEx(0, L"PlovixVideo", L"Plovix", WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, rect.left,
                    rect.top, rect.right - rect.left, rect.bottom - rect.top, parent, 0) != FALSE;
}

// Null before a control is set and again after OnDestroy, so a method that may run at such times
// has to test it.
IPlovixMan* CDlgVideo::Man() const {
    return control_ ? control_->Man() : nullptr;
}

// Zero without a manager, which makes loops over the panes do nothing and range checks on a pane
// number fail.
int CDlgVideo::PaneCount() const {
    return Man() ? Man()->GetVideoLayoutMan()->GetCount() : 0;
}

int CDlgVideo::OnCreate(CREATESTRUCTW* create) {
    CWnd::OnCreate(create);
    normalPen_.CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    activePen_.CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    SetCaptionFont();
    logo_.Attach(LoadLogoBitmap());
    // SetFullScreen does nothing while parent_ is null, so the parent is noted here, before any
    // switch to full screen can be asked for.
    parent_ = GetParent();
    Relayout();
    SetTimer(kCheckTimer, 1000);
    SetTimer(kUploadTimer, 500);
    return 0;
}

void CDlgVideo::SetCaptionFont() {
    // The old font is released first, so the method can run again to replace the font.
    captionFont_.DeleteObject();
    CreateLanguageFont(captionFont_, FW_NORMAL, 11);
}

void CDlgVideo::OnDestroy() {
    KillTimer(kCheckTimer);
    KillTimer(kUploadTimer);
    logo_.DeleteObject();
    // From here on Man() is null, and messages that still arrive find no managers to work on.
    control_ = nullptr;
    CWnd::OnDestroy();
}

void CDlgVideo::OnTimer(UINT_PTR id) {
    if (id == kCheckTimer && Man()) {
        Man()->GetTimeLimitMan()->CheckLimits();
        Man()->GetMediaStatMan()->OnTimer();
    } else if (id == kUploadTimer && Man()) {
        Man()->GetNuvraUploadMan()->CollectFinishedUploads();
    } else {
        CWnd::OnTimer(id);
    }
}

void CDlgVideo::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    Relayout();
}

LRESULT CDlgVideo::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // While there is a manager, the session manager answers each WM_NOTIFY and the base class does
    // not see it; its bool becomes the message result 1 or 0.
    if (message == WM_NOTIFY && Man()) {
        bool handled = true;
        const bool result = Man()->GetVideoSessionMan()->HandleNotify(wParam, lParam, &handled);
        return result ? 1 : 0;
    }
    // With the grid in full screen the base class answers instead. GetFullScreenCamera is called
    // for its side effect: it clears cameraAlone_ when that camera is no longer shown alone.
    if (message == WM_GETDLGCODE && !fullScreen_) {
        // Arrows, characters and every key reach the grid for keyboard PTZ.
        GetFullScreenCamera();
        return DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    }
    if (message == WM_ACTIVATE) {
        // Only on activation: taking the focus while the window loses it would activate it again.
        if (LOWORD(wParam) != WA_INACTIVE) {
            KeepFocusInside();
        }
        return 0;
    }
    // Both messages go on to the base class after keyboard PTZ has seen them.
    if (Man() && message == WM_KEYUP) {
        Man()->GetKeyboardPTZMan()->OnKeyUp(lParam, wParam);
    } else if (Man() && message == WM_MOUSEWHEEL) {
        Man()->GetKeyboardPTZMan()->OnMouseWheel(lParam, wParam);
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// Gives the rectangle manager the new client area and then moves each session to its pane. It runs
// on every size or layout change, and does nothing before the window and its manager exist.
void CDlgVideo::Relayout() {
    IPlovixMan* man = Man();
    if (!man || !m_hWnd) {
        return;
    }
    RECT client{};
    GetClientRect(&client);
    // An empty client area, as in a minimised window, still counts as one pixel each way, so the
    // grid is never computed from a zero size.
    client.right = std::max(client.right, client.left + 1);
    client.bottom = std::max(client.bottom, client.top + 1);
    int columns = 0;
    int rows = 0;
    int layout = 0;
    // A columns-by-rows layout comes first; only without one does the single-number layout decide
    // how the area is divided.
    if (man->GetVideoLayoutMan()->GetLayoutEx(columns, rows)) {
        man->GetVideoRectMan()->SetGridArea(client, columns, rows);
    } else {
        man->GetVideoLayoutMan()->GetLayout(layout);
        man->GetVideoRectMan()->SetLayoutArea(client, layout);
    }
    IVideoSessionMan* sessions = man->GetVideoSessionMan();
    // The session manager holds the position of this walk, as GetNextSession takes no argument.
    // The body must therefore not start another walk over the sessions.
    for (ViewerMan::IVideoSession* session = sessions->GetFirstSession(); session;
         session = sessions->GetNextSession()) {
        // A session shown alone keeps its monitor-sized window; SetRect would shrink it to a pane.
        // ExitCameraFullScreen places it when it comes back.
        if (session->IsFullScreen()) {
            continue;
        }
        RECT pane{};
        const uint32_t camera = sessions->GetSessionCamera(session);
        man->GetVideoRectMan()->GetPaneRect(man->GetVideoCameraMan()->GetPane(camera), pane);
        session->SetRect(pane.left, pane.top, pane.right, pane.bottom);
        man->GetVideoPTZPosMan()->MoveDialogs(camera);
    }
    Invalidate(TRUE);
}

// Repaints a pane with its border. A negative number is ignored, so callers can pass the
// previously active pane without testing it.
void CDlgVideo::InvalidatePane(int pane) {
    if (pane < 0 || !Man() || !m_hWnd) {
        return;
    }
    RECT rect{};
    Man()->GetVideoRectMan()->GetPaneRect(pane, rect);
    // OnPaint draws the border one pixel outside the pane: for a pane from x = 100 to 200 its
    // lines are at 99 and 200. The grown rectangle, 99 to 201, covers both.
    const RECT grown{rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1};
    InvalidateRect(&grown, TRUE);
}

// Draws a border round each pane that has an area, red for the active one. An empty pane gets the
// logo, and a camera without visible video gets its caption text.
void CDlgVideo::OnPaint() {
    CPaintDC dc(this);
    IPlovixMan* man = Man();
    if (!man) {
        return;
    }
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    CFont* oldFont = dc.SelectObject(&captionFont_);
    CPen* oldPen = dc.SelectObject(&normalPen_);
    const int active = man->GetVideoActiveMan()->GetActivePane();
    for (int pane = 0; pane < PaneCount(); ++pane) {
        RECT rect{};
        man->GetVideoRectMan()->GetPaneRect(pane, rect);
        if (rect.right <= rect.left || rect.bottom <= rect.top) {
            continue;
        }
        dc.SelectObject(pane == active ? &activePen_ : &normalPen_);
        // Rectangle also fills the inside with the context's default white brush, which wipes an
        // old logo or caption before the new one is drawn.
        dc.Rectangle(rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1);
        const uint32_t camera = man->GetVideoCameraMan()->GetCamera(pane);
        if (camera == 0) {
            StretchBitmap(dc, logo_, rect);
            continue;
        }
        ViewerMan::IVideoSession* session = man->GetVideoSessionMan()->GetSession(camera);
        // Visible video is drawn by the session's own window, so there is nothing to add here.
        if (session && session->IsVideoShown()) {
            continue;
        }
        DrawCentredText(dc, man->GetVideoTextMan()->GetCaption(camera), rect);
    }
    // The pens and the font are members, and they must not stay selected in a context that is
    // about to end.
    dc.SelectObject(oldPen);
    dc.SelectObject(oldFont);
}

void CDlgVideo::KeepFocusInside() {
    const HWND focus = ::GetFocus();
    const HWND control = control_ ? control_->GetSafeHwnd() : nullptr;
    // Focus counts as inside when it is on this window, on the control or on a child of either.
    // Taking it in those cases would pull it away from, say, a video window that already holds it.
    const bool inside =
        focus != nullptr && (focus == m_hWnd || focus == control || ::IsChild(m_hWnd, focus) ||
                             (control != nullptr && ::IsChild(control, focus)));
    if (!inside) {
        SetFocus();
    }
}

// With a camera shown alone the answer is that camera's pane for any point. Otherwise the point is
// tested against the grid, and callers read a negative result as no pane. The caller must have
// checked Man().
int CDlgVideo::PaneUnder(CPoint point) {
    IPlovixMan* man = Man();
    const uint32_t alone = GetFullScreenCamera();
    return alone != 0 ? man->GetVideoCameraMan()->GetPane(alone)
                      : man->GetVideoRectMan()->HitTest(point.x, point.y);
}

// Sets the focus, makes the pane under the point active and returns its number, or -1 without a
// manager or a pane. A result of 0 or more therefore also tells the caller that Man() is not null.
int CDlgVideo::Select(CPoint point) {
    IPlovixMan* man = Man();
    if (!man) {
        return -1;
    }
    // The camera shown alone is the target wherever the click was.
    const uint32_t alone = GetFullScreenCamera();
    if (alone != 0) {
        ViewerMan::IVideoSession* session = man->GetVideoSessionMan()->GetSession(alone);
        if (session && session->IsVideoShown()) {
            ::SetFocus(session->GetVideoWindow());
        }
    } else {
        KeepFocusInside();
    }
    const int pane = PaneUnder(point);
    if (pane < 0) {
        return -1;
    }
    const int old = man->GetVideoActiveMan()->GetActivePane();
    // Only a change of pane sets a new active one. Both the new and the old pane are repainted,
    // because the red border moves from one to the other.
    if (pane != old) {
        man->GetVideoActiveMan()->SetActive(pane,
                                            alone != 0 ? alone : man->GetVideoCameraMan()->GetCamera(pane));
        InvalidatePane(pane);
        InvalidatePane(old);
    }
    return pane;
}

// A press first selects the pane and then captures the mouse for one of two drags: aiming the
// camera in position mode, or moving the pane. OnMouseMove and OnLButtonUp tell them apart by the
// PTZ manager's drag camera.
void CDlgVideo::OnLButtonDown(UINT, CPoint point) {
    const int pane = Select(point);
    if (pane < 0) {
        return;
    }
    IVideoPTZPosMan* ptz = Man()->GetVideoPTZPosMan();
    const uint32_t camera = Man()->GetVideoCameraMan()->GetCamera(pane);
    if (ptz->IsPositionMode(camera)) {
        // In position mode a drag on the picture aims the camera instead of moving the pane.
        SetCapture();
        POINT screen = point;
        ClientToScreen(&screen);
        ptz->BeginDrag(camera, screen);
        UseSystemCursor(IDC_CROSS);
        return;
    }
    UseSystemCursor(IDC_HAND);
    // A pane drag needs the grid itself on screen, not a camera shown alone.
    if (GetFullScreenCamera() == 0) {
        SetCapture();
        // The press has just made this pane the active one, and a pane cannot be dropped on
        // itself, so the drag starts with the "no" cursor.
        UseSystemCursor(IDC_NO);
    }
}

void CDlgVideo::OnMouseMove(UINT flags, CPoint point) {
    IPlovixMan* man = Man();
    if (!man) {
        CWnd::OnMouseMove(flags, point);
        return;
    }
    IVideoPTZPosMan* ptz = man->GetVideoPTZPosMan();
    // Holding the capture means that a drag from OnLButtonDown is running. A drag camera marks an
    // aiming drag; a camera shown alone cancels the drag; anything else is a pane being moved.
    if (::GetCapture() == m_hWnd) {
        if (ptz->GetDragCamera() != 0) {
            POINT screen = point;
            ClientToScreen(&screen);
            ptz->MoveDrag(screen);
            UseSystemCursor(IDC_CROSS);
        } else if (GetFullScreenCamera() != 0) {
            ::ReleaseCapture();
            UseSystemCursor(IDC_HAND);
        } else {
            // Dragging a pane: another pane takes the drop.
            const int target = man->GetVideoRectMan()->HitTest(point.x, point.y);
            if (target >= 0 && target != man->GetVideoActiveMan()->GetActivePane()) {
                ::SetCursor(zui::LoadModuleCursor(L"plovix", kDropCursor));
            } else {
                UseSystemCursor(IDC_NO);
            }
        }
        return;
    }
    const int pane = PaneUnder(point);
    if (pane < 0) {
        UseSystemCursor(IDC_ARROW);
    } else {
        // Without a drag the cursor announces what a press would do: a cross where it aims the
        // camera, a hand elsewhere in a pane.
        UseSystemCursor(ptz->IsPositionMode(man->GetVideoCameraMan()->GetCamera(pane)) ? IDC_CROSS
                                                                                       : IDC_HAND);
    }
}

void CDlgVideo::OnLButtonUp(UINT, CPoint point) {
    IPlovixMan* man = Man();
    // A release counts only when this window holds the capture, so one without a press here
    // changes nothing.
    if (!man || ::GetCapture() != m_hWnd) {
        return;
    }
    if (man->GetVideoPTZPosMan()->GetDragCamera() != 0) {
        POINT screen = point;
        ClientToScreen(&screen);
        man->GetVideoPTZPosMan()->EndDrag(screen);
    } else if (GetFullScreenCamera() == 0) {
        // A drag that ends on a pane swaps it with the active one.
        const int target = man->GetVideoRectMan()->HitTest(point.x, point.y);
        if (target >= 0) {
            // The active pane is the one being dragged, since the press selected it. Released on
            // that same pane, SwapPanes changes nothing.
            SwapPanes(target, man->GetVideoActiveMan()->GetActivePane());
        }
    }
    ::ReleaseCapture();
    // The drag cursor is still showing. A mouse move sent after the capture is released makes
    // OnMouseMove choose the cursor for this place anew.
    SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(point.x, point.y));
}

// Offers the stream channels of the clicked camera. The menu appears only in play mode 1, with the
// channel type open and after the camera's current and highest values have been read.
void CDlgVideo::OnRButtonDown(UINT, CPoint point) {
    const int pane = Select(point);
    IPlovixMan* man = Man();
    if (pane < 0 || !man) {
        return;
    }
    const uint32_t camera = man->GetVideoCameraMan()->GetCamera(pane);
    if (camera == 0 || man->GetVideoPlayModeMan()->GetPlayMode() != 1 ||
        !man->GetVideoPlayModeMan()->IsChannelTypeOpen()) {
        return;
    }
    IServerKernelMan* servers = man->GetServerKernelMan();
    if (!servers->GetOnlineCmdManage()->QueryValueLimit(camera)) {
        return;
    }
    uint32_t current = 0;
    uint32_t count = 4;
    if (!servers->GetCameraManage()->GetValueLimit(camera, &current, &count)) {
        return;
    }
    // The cap keeps the menu's commands inside the range that OnCommand accepts.
    count = std::min(count, kMostChannels);
    // A single channel leaves nothing to choose, and a current value above the count would have no
    // item to tick.
    if (count <= 1 || count < current) {
        return;
    }
    ILanguageMan* language = GetLanguageMan();
    CMenu menu;
    CMenu channels;
    if (!menu.CreatePopupMenu() || !channels.CreatePopupMenu()) {
        return;
    }
    // Item 0 stands for all channels. With count 4 and current 2 the menu has commands 32800 to
    // 32804, and 32802 is ticked.
    for (uint32_t i = 0; i <= count; ++i) {
        const std::wstring text = i == 0 ? language->GetTextWithNumber(IDS_CHANNELTYPE_ALL, count)
                                         : language->GetTextWithNumber(IDS_CHANNELTYPE_ONE, i);
        channels.AppendMenu(MF_STRING | (i == current ? MF_CHECKED : MF_UNCHECKED), kFirstChannelCommand + i,
                            text.c_str());
    }
    // The sub-menu now belongs to the menu and goes with it.
    menu.AppendMenu(MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(channels.Detach()),
                    language->GetText(IDS_CHANNELTYPE_SELECT).c_str());
    POINT screen = point;
    ClientToScreen(&screen);
    // The choice comes back as a WM_COMMAND to this window, where OnCommand turns it into a call
    // of OnChannelChoice.
    menu.TrackPopupMenu(TPM_LEFTALIGN, screen.x, screen.y, this);
}

// Applies the chosen channel to the active camera. The mode and the camera are tested again
// because the choice arrives as a separate message, after the menu's own checks.
void CDlgVideo::OnChannelChoice(uint32_t index) {
    IPlovixMan* man = Man();
    if (!man || man->GetVideoPlayModeMan()->GetPlayMode() != 1) {
        return;
    }
    const uint32_t camera = man->GetVideoActiveMan()->GetActiveCamera();
    const uint32_t alone = GetFullScreenCamera();
    // While a camera is shown alone, a choice is accepted only if that camera is also the active
    // one.
    if (camera == 0 || (alone != 0 && alone != camera)) {
        return;
    }
    ViewerMan::IVideoSession* session = man->GetVideoSessionMan()->GetSession(camera);
    // The notice opens at the middle of the camera's window, or at the screen's origin when it has
    // no session.
    POINT centre{};
    if (session) {
        RECT client{};
        ::GetClientRect(session->GetWindow(), &client);
        centre = {(client.left + client.right) / 2, (client.top + client.bottom) / 2};
        ::ClientToScreen(session->GetWindow(), &centre);
    }
    if (!man->GetServerKernelMan()->GetOnlineCmdManage()->SetValueLimit(camera, index)) {
        return;
    }
    // The change takes a moment on the camera; a one-item menu tells the user so.
    CMenu notice;
    if (notice.CreatePopupMenu()) {
        // The item carries IDOK, which OnCommand swallows, so clicking the notice does nothing
        // further.
        notice.AppendMenu(MF_STRING, IDOK, GetLanguageMan()->GetText(IDS_CHANNELTYPE_INFO).c_str());
        notice.TrackPopupMenu(TPM_LEFTALIGN, centre.x, centre.y, this);
    }
}

// Exchanges the cameras of two panes, either of which may be empty. A pane outside the layout
// gives false; the same pane twice gives true with nothing done.
bool CDlgVideo::SwapPanes(int a, int b) {
    IPlovixMan* man = Man();
    const int count = PaneCount();
    if (!man || a < 0 || b < 0 || a >= count || b >= count) {
        return false;
    }
    if (a == b) {
        return true;
    }
    IVideoCameraMan* cameras = man->GetVideoCameraMan();
    const int active = man->GetVideoActiveMan()->GetActivePane();
    cameras->SwapPane(a, b);
    // The swap is already made, so GetCamera names each pane's new occupant, and its video window
    // and PTZ dialogs move to that pane's rectangle.
    for (int pane : {a, b}) {
        const uint32_t camera = cameras->GetCamera(pane);
        if (ViewerMan::IVideoSession* session = man->GetVideoSessionMan()->GetSession(camera)) {
            RECT rect{};
            man->GetVideoRectMan()->GetPaneRect(pane, rect);
            session->SetRect(rect.left, rect.top, rect.right, rect.bottom);
            man->GetVideoPTZPosMan()->MoveDialogs(camera);
        }
    }
    // The active mark follows its camera. If pane 0 is active with camera 7 and is swapped with
    // pane 2, pane 2 becomes active, still with camera 7.
    if (active == a) {
        man->GetVideoActiveMan()->SetActive(b, cameras->GetCamera(b));
    } else if (active == b) {
        man->GetVideoActiveMan()->SetActive(a, cameras->GetCamera(a));
    }
    InvalidatePane(a);
    InvalidatePane(b);
    return true;
}

// Makes the pane of this camera active. It answers false for a camera in no pane, and true without
// calling SetActive when the pane is active already.
bool CDlgVideo::SetActiveCamera(uint32_t camera) {
    IPlovixMan* man = Man();
    if (!man) {
        return false;
    }
    const int pane = man->GetVideoCameraMan()->GetPane(camera);
    if (pane < 0) {
        return false;
    }
    const int old = man->GetVideoActiveMan()->GetActivePane();
    if (pane == old) {
        return true;
    }
    man->GetVideoActiveMan()->SetActive(pane, camera);
    InvalidatePane(old);
    InvalidatePane(pane);
    return true;
}

// Prepares for a layout of `count` panes by moving cameras from the panes beyond it into free ones
// and stopping those that find no room. Going from 9 to 4 with cameras in panes 0, 2, 5, 7 and 8,
// pane 5 moves to 1, pane 7 to 3, and the camera in 8 is stopped. It must run before the new
// layout is set, while the old pane numbers still hold.
void CDlgVideo::Compact(int count) {
    IPlovixMan* man = Man();
    const int current = PaneCount();
    if (count >= current) {
        return;
    }
    IVideoCameraMan* cameras = man->GetVideoCameraMan();
    IVideoActiveMan* active = man->GetVideoActiveMan();
    int source = count;
    bool exhausted = false;
    for (int target = 0; target < count && !exhausted; ++target) {
        if (cameras->GetCamera(target) != 0) {
            continue;
        }
        // Source only moves forward, so the search goes over each high pane once and the cameras
        // keep their order.
        while (source < current && cameras->GetCamera(source) == 0) {
            ++source;
        }
        if (source >= current) {
            exhausted = true;
            break;
        }
        // Only the assignment changes here; the callers' Relayout moves the video windows
        // afterwards.
        cameras->SwapPane(source, target);
        // An active high pane takes the mark along to its new place, and an active free pane keeps
        // it and gains the camera.
        if (source == active->GetActivePane() || target == active->GetActivePane()) {
            active->SetActive(target, cameras->GetCamera(target));
        }
        ++source;
    }
    // The high panes before source are empty by now, so stopping begins there. If the search ran
    // out of cameras, source equals current and the loop does not run.
    for (int pane = source; pane < current; ++pane) {
        if (const uint32_t camera = cameras->GetCamera(pane)) {
            StopCamera(camera);
        }
    }
    // An active pane that the smaller layout no longer has is replaced by the first pane.
    if (active->GetActivePane() >= count) {
        active->SetActive(0, cameras->GetCamera(0));
    }
}

bool CDlgVideo::SetLayout(int count) {
    IPlovixMan* man = Man();
    if (!man) {
        return false;
    }
    int layout = 0;
    // The present layout succeeds at once, without touching cameras or full screen.
    if (man->GetVideoLayoutMan()->GetLayout(layout) && layout == count) {
        return true;
    }
    if (!man->GetVideoLayoutMan()->IsValidLayout(count)) {
        return false;
    }
    // The order matters: Compact works with the old panes, SetLayout changes their number, and
    // Relayout places the sessions that stay.
    Compact(count);
    man->GetVideoLayoutMan()->SetLayout(count);
    Relayout();
    // Relayout skipped a camera shown alone. Leaving that state now puts it into its pane of the
    // new layout.
    RestoreFullScreen();
    return true;
}

bool CDlgVideo::SetLayoutEx(int columns, int rows) {
    IPlovixMan* man = Man();
    if (!man) {
        return false;
    }
    int oldColumns = 0;
    int oldRows = 0;
    // Both numbers must match: 3 x 2 and 2 x 3 have six panes each but are different layouts.
    if (man->GetVideoLayoutMan()->GetLayoutEx(oldColumns, oldRows) && oldColumns == columns &&
        oldRows == rows) {
        return true;
    }
    if (!man->GetVideoLayoutMan()->IsValidLayoutEx(columns, rows)) {
        return false;
    }
    // The grid has columns * rows panes, so 3 x 2 keeps at most six cameras.
    Compact(columns * rows);
    man->GetVideoLayoutMan()->SetLayoutEx(columns, rows);
    Relayout();
    RestoreFullScreen();
    return true;
}

// Chooses the source when the caller names none. Play mode 2 asks for it camera by camera, and a 0
// from there makes PlayCamera refuse. Callers must have checked Man().
uint32_t CDlgVideo::DefaultSource(uint32_t camera) {
    switch (Man()->GetVideoPlayModeMan()->GetPlayMode()) {
        case 1:
            return kLiveSource;
        case 2:
            return QueryPlaySource(*Man()->GetServerKernelMan(), camera,
                                   Man()->GetVideoPlayModeMan()->IsPlaySourceQueryOpen());
        default:
            return kOtherSource;
    }
}

bool CDlgVideo::Play(uint32_t camera) {
    IPlovixMan* man = Man();
    if (!man || !man->GetServerKernelMan()->GetCameraManage()->HasCamera(camera)) {
        return false;
    }
    // Pane -1 leaves the place to PlayCamera: the camera's own pane if it has one, otherwise the
    // active pane.
    return PlayCamera(camera, DefaultSource(camera), false, -1);
}

bool CDlgVideo::PlayIndex(uint32_t camera, int pane) {
    IPlovixMan* man = Man();
    if (!man || !man->GetServerKernelMan()->GetCameraManage()->HasCamera(camera) || pane < 0 ||
        pane >= PaneCount()) {
        return false;
    }
    return PlayCamera(camera, DefaultSource(camera), false, pane);
}

bool CDlgVideo::AppendPlay(uint32_t camera) {
    IPlovixMan* man = Man();
    if (!man || !man->GetServerKernelMan()->GetCameraManage()->HasCamera(camera)) {
        return false;
    }
    // The true asks for a free pane rather than the active one, so no other camera is stopped to
    // make room; the layout grows if it has to.
    return PlayCamera(camera, DefaultSource(camera), true, -1);
}

bool CDlgVideo::PlayEx(uint32_t camera, uint32_t source) {
    return PlayIndexEx(camera, -1, source);
}

bool CDlgVideo::PlayIndexEx(uint32_t camera, int pane, uint32_t source) {
    IPlovixMan* man = Man();
    // A source named by the caller needs play mode 2 and a value that IsPlaybackSource accepts.
    // Pane -1 means no particular pane; other numbers must lie within the layout.
    if (!man || !man->GetServerKernelMan()->GetCameraManage()->HasCamera(camera) ||
        man->GetVideoPlayModeMan()->GetPlayMode() != 2 || !IsPlaybackSource(source) ||
        (pane != -1 && (pane < 0 || pane >= PaneCount()))) {
        return false;
    }
    return PlayCamera(camera, source, false, pane);
}

bool CDlgVideo::AppendPlayEx(uint32_t camera, uint32_t source) {
    IPlovixMan* man = Man();
    if (!man || !man->GetServerKernelMan()->GetCameraManage()->HasCamera(camera) ||
        man->GetVideoPlayModeMan()->GetPlayMode() != 2 || !IsPlaybackSource(source)) {
        return false;
    }
    return PlayCamera(camera, source, true, -1);
}

// Sends the media manager the audio setting that CameraAudioRequest works out for this camera. A
// newly started stream needs it again, so PlayCamera, Resume and Seek call it after their start.
void CDlgVideo::SetCameraAudio(uint32_t camera) {
    Man()->GetServerKernelMan()->GetMediaManage()->SetCameraAudio(
        camera, CameraAudioRequest(*control_, *Man()->GetAudioVolumeMan(), camera));
}

bool CDlgVideo::SwitchAudio(bool open) {
    IPlovixMan* man = Man();
    if (!man) {
        return false;
    }
    if (open) {
        man->GetAudioVolumeMan()->OpenAudio();
    } else {
        man->GetAudioVolumeMan()->CloseAudio();
    }
    IVideoCameraMan* cameras = man->GetVideoCameraMan();
    // The camera manager keeps the position of this walk, since GetNextCamera takes no argument,
    // so the body must not begin a second one. The other walks over cameras in panes work alike.
    for (uint32_t camera = cameras->GetFirstCamera(); camera != 0; camera = cameras->GetNextCamera()) {
        SetCameraAudio(camera);
    }
    return true;
}

bool CDlgVideo::SwitchMicAudio(int mode) {
    IPlovixMan* man = Man();
    if (!man || man->GetVideoPlayModeMan()->GetPlayMode() != 1) {
        return false;
    }
    man->GetMicVolumeMan()->SetTalkMode(mode);
    IVideoCameraMan* cameras = man->GetVideoCameraMan();
    // Cameras that the new mode leaves out have to be switched off as well, so the walk covers the
    // ones that do not talk too.
    for (uint32_t camera = cameras->GetFirstCamera(); camera != 0; camera = cameras->GetNextCamera()) {
        UpdateTalkAudio(camera);
    }
    return true;
}

void CDlgVideo::UpdateTalkAudio(uint32_t camera) {
    IPlovixMan* man = Man();
    if (!man) {
        return;
    }
    // A camera talks when the mode includes it and the user may talk to it.
    const int mode = man->GetMicVolumeMan()->GetTalkMode();
    // Mode 2 covers each camera and mode 1 only the active one; other modes switch talk off. In
    // mode 1 with camera 7 active, 7 gets 1 if CanTalk allows it and the others get 0.
    const bool talk = (mode == 2 || (mode == 1 && camera == man->GetVideoActiveMan()->GetActiveCamera())) &&
                      control_->CanTalk(camera);
    man->GetServerKernelMan()->GetMediaManage()->SetCameraTalk(camera, talk ? 1 : 0);
}

void CDlgVideo::OnActiveCameraChange(uint32_t) {
    IPlovixMan* man = Man();
    if (man) {
        // A movement of the previous camera stops before the new one may move.
        man->GetKeyboardPTZMan()->Update();
    }
    // Only talk mode 1 depends on which camera is active, so in the other modes there is nothing
    // to update.
    if (!man || man->GetVideoPlayModeMan()->GetPlayMode() != 1 ||
        man->GetMicVolumeMan()->GetTalkMode() != 1) {
        return;
    }
    IVideoCameraMan* cameras = man->GetVideoCameraMan();
    // The walk is needed because two cameras change: the one that was active stops talking and the
    // new one may start.
    for (uint32_t camera = cameras->GetFirstCamera(); camera != 0; camera = cameras->GetNextCamera()) {
        UpdateTalkAudio(camera);
    }
}

// Passes a block of microphone data to the cameras the talk mode names: those in panes for mode 2,
// the active one for mode 1. Empty blocks and play modes other than 1 are dropped.
void CDlgVideo::OnMicData(const uint8_t* data, uint32_t length) {
    IPlovixMan* man = Man();
    if (!man || man->GetVideoPlayModeMan()->GetPlayMode() != 1 || !data || length == 0) {
        return;
    }
    ServerMan::IMediaManageEx* media = man->GetServerKernelMan()->GetMediaManage();
    const int mode = man->GetMicVolumeMan()->GetTalkMode();
    if (mode == 2) {
        IVideoCameraMan* cameras = man->GetVideoCameraMan();
        for (uint32_t camera = cameras->GetFirstCamera(); camera != 0; camera = cameras->GetNextCamera()) {
            media->SendTalkData(camera, data, length);
        }
    } else if (mode == 1) {
        if (const uint32_t active = man->GetVideoActiveMan()->GetActiveCamera()) {
            media->SendTalkData(active, data, length);
        }
    }
}

bool CDlgVideo::SwitchAVIRecord(bool start) {
    IPlovixMan* man = Man();
    if (!man) {
        return false;
    }
    if (start) {
        man->GetAVIRecordMan()->StartRecording();
    } else {
        man->GetAVIRecordMan()->StopRecording();
    }
    // The answer compares the state reached with the one asked for, so a start that did not take
    // effect gives false.
    return man->GetAVIRecordMan()->IsRecording() == start;
}

// Adds the camera to the media manager and starts its stream in the way the play mode and buffer
// type call for. In a play mode other than 1 and 2 the camera is added but nothing is started.
void CDlgVideo::StartStream(uint32_t camera, uint32_t source) {
    IPlovixMan* man = Man();
    ServerMan::IMediaManageEx* media = man->GetServerKernelMan()->GetMediaManage();
    media->AddMediaCamera(camera, source);
    const int mode = man->GetVideoPlayModeMan()->GetPlayMode();
    if (mode == 1) {
        if (man->GetPlayerBufferMan()->GetBufferType() == 1) {
            media->GetRealTime()->StartRealTimeEx(camera, man->GetPlayerBufferMan()->GetRTType());
        } else {
            media->GetRealTime()->StartRealTime(camera);
        }
    } else if (mode == 2) {
        // Day 0 leaves the start and position at the request's defaults, and the end is open.
        RequestPlayback(camera, PlaybackAt(0, 0, 0, 0, false));
    }
    if (mode == 1 || mode == 2) {
        media->SetCameraBufferSize(camera, man->GetPlayerBufferMan()->GetCameraBufferSize(camera));
    }
}

// Moves a playback that is already running to a new range. False means that nothing is running and
// the caller has to start one, as Seek does.
bool MovePlayback(ServerMan::IMediaPlaybackEx& playback, uint32_t camera,
                  const ServerMan::PlaybackRequest& request, bool paused) {
    if (!playback.IsPlaybackPlaying(camera)) {
        return false;
    }
    playback.SetPlaybackRange(camera, &request.begin, &request.end, &request.position);
    // A paused playback changes its range but is not resumed, so a seek does not end the user's
    // pause.
    if (!paused) {
        playback.ResumePlayback(camera);
    }
    return true;
}

// Builds a playback request with the current play type and speed. A day above 0 sets both the
// start and the position to that time; wholeDay then ends the range at 23:59:59 of that day, and
// without it the end is open.
ServerMan::PlaybackRequest CDlgVideo::PlaybackAt(int32_t day, int hour, int minute, int second,
                                                 bool wholeDay) {
    IPlovixMan* man = Man();
    ServerMan::PlaybackRequest request;
    request.playMode = static_cast<uint32_t>(man->GetVideoPlayModeMan()->GetPlayTypeCode());
    request.playSpeed = static_cast<uint32_t>(man->GetVideoPlayModeMan()->GetPlaySpeed());
    if (day > 0) {
        MakeTimeValue(request.begin, day, hour, minute, second);
        request.position = request.begin;
    }
    if (day > 0 && wholeDay) {
        MakeTimeValue(request.end, day, 23, 59, 59);
    } else {
        ServerMan::SecondsToTimeValue(request.end, kOpenEnd);
    }
    return request;
}

void CDlgVideo::RequestPlayback(uint32_t camera, const ServerMan::PlaybackRequest& request) {
    IPlovixMan* man = Man();
    ServerMan::IMediaPlaybackEx* playback = man->GetServerKernelMan()->GetMediaManage()->GetPlayback();
    // The extended request plays straight to the panes; the plain one feeds the frame buffer.
    if (man->GetPlayerBufferMan()->GetBufferType() == 1) {
        playback->StartPlaybackEx(camera, &request);
    } else {
        playback->StartPlayback(camera, &request, 0);
    }
}

// Starts a camera, or restarts it where it already is. A new camera takes the given pane, or a
// free one with `append`, or else the active one, whose camera is stopped. False comes back for
// source 0 or when appending finds no room.
bool CDlgVideo::PlayCamera(uint32_t camera, uint32_t source, bool append, int pane) {
    IPlovixMan* man = Man();
    if (!man || source == 0) {
        return false;
    }
    IVideoCameraMan* cameras = man->GetVideoCameraMan();
    // A pane number here means the camera is already shown. It then keeps its session, the search
    // for a place is skipped, and the managers are reset rather than given the camera a second
    // time.
    const int current = cameras->GetPane(camera);
    int target = current;
    if (current < 0) {
        if (pane >= 0) {
            target = pane;
        } else if (append) {
            auto firstFree = [&] {
                for (int p = 0; p < PaneCount(); ++p) {
                    if (cameras->GetCamera(p) == 0) {
                        return p;
                    }
                }
                return -1;
            };
            target = firstFree();
            // With no free pane the layout grows one step and is searched again. A next count of 0
            // means there is no larger layout.
            if (target < 0) {
                const int next = NextLayoutCount(PaneCount());
                if (next == 0 || !SetLayout(next) || (target = firstFree()) < 0) {
                    return false;
                }
            }
        } else {
            target = man->GetVideoActiveMan()->GetActivePane();
        }
        // The pane has to be empty first, since the managers are about to take in the new camera
        // for it.
        if (const uint32_t previous = cameras->GetCamera(target)) {
            StopCamera(previous);
        }
    }
    StartStream(camera, source);
    SetCameraAudio(camera);
    if (man->GetVideoPlayModeMan()->GetPlayMode() == 2) {
        // A new camera is added to the calendar and state managers; a restarted one only loses its
        // old calendar and is marked as playing.
        if (current < 0) {
            man->GetRecordTimeMan()->AddCamera(camera);
            man->GetVideoCameraStateMan()->AddCamera(camera);
        } else {
            man->GetRecordTimeMan()->ClearCalendar(camera);
            man->GetVideoCameraStateMan()->MarkPlaying(camera);
        }
    }
    if (current < 0) {
        RECT rect{};
        man->GetVideoRectMan()->GetPaneRect(target, rect);
        ViewerMan::IVideoSession* session =
            man->GetVideoSessionMan()->CreateSession(m_hWnd, rect.left, rect.top, rect.right, rect.bottom);
        // A camera whose session could not be created still gets its pane, and OnPaint then shows
        // its caption there.
        if (session) {
            // Video starts hidden, so the pane shows the caption text until the session's video is
            // shown.
            session->ShowVideo(false);
            const IVideoBCHSMan::BCHS bchs = man->GetVideoBCHSMan()->GetBCHS(camera);
            session->SetBCHS(bchs.brightness, bchs.contrast, bchs.hue, bchs.saturation);
        }
        const uint32_t id = man->GetServerKernelMan()->GetCameraManage()->GetCameraID(camera);
        man->GetMediaStatMan()->AddCamera(camera, id);
        man->GetBufferSizeMan()->AddCamera(camera, id);
        man->GetPlayerBufferMan()->AddCamera(camera, id);
        if (session) {
            man->GetVideoSessionMan()->AddSession(camera, session);
            man->GetVideoPTZPosMan()->AddCamera(camera);
        }
        cameras->SetCamera(target, camera);
        man->GetTimeLimitMan()->SetCameraLimitTime2(camera, control_->GetCameraTimeLimit(camera));
        man->GetVideoTextMan()->AddCamera(camera);
        man->GetAVIRecordMan()->AddCamera(camera, id, control_->CanRecord(camera));
        // SetActiveCamera returns early when the pane is active already, so in that case the new
        // camera has to be reported here. In any other pane the call below moves the active mark.
        if (target == man->GetVideoActiveMan()->GetActivePane()) {
            man->GetVideoActiveMan()->SetActive(target, camera);
        }
        SetActiveCamera(camera);
        if (man->GetVideoPlayModeMan()->GetPlayMode() == 1) {
            // This follows the change of the active camera, because in talk mode 1 the answer
            // depends on it.
            UpdateTalkAudio(camera);
        }
    } else {
        man->GetMediaStatMan()->ResetCamera(camera);
        man->GetBufferSizeMan()->ResetCamera(camera);
        man->GetPlayerBufferMan()->ResetCamera(camera);
        // The camera goes back to its pane before its session is reset.
        if (camera == GetFullScreenCamera()) {
            RestoreFullScreen();
        }
        man->GetVideoSessionMan()->ResetSession(camera);
        man->GetVideoPTZPosMan()->ClearCamera(camera);
        man->GetVideoTextMan()->UpdateCamera(camera);
        man->GetAVIRecordMan()->SetCameraRecord(camera, control_->CanRecord(camera));
        SetActiveCamera(camera);
        if (man->GetVideoPlayModeMan()->GetPlayMode() == 1) {
            UpdateTalkAudio(camera);
        }
        // A camera already shown moves to the requested pane by a swap: with camera 7 in pane 0
        // and pane 2 asked for, the occupant of 2 goes to 0 and keeps running.
        if (pane >= 0 && pane != current) {
            SwapPanes(pane, current);
        }
        man->GetTimeLimitMan()->SetCameraLimitTime2(camera, control_->GetCameraTimeLimit(camera));
    }
    return true;
}

// Ends the camera's stream and takes it out of the managers PlayCamera entered it in. False means
// that the camera is 0 or in no pane, and nothing was changed.
bool CDlgVideo::StopCamera(uint32_t camera) {
    IPlovixMan* man = Man();
    if (!man || camera == 0) {
        return false;
    }
    IVideoCameraMan* cameras = man->GetVideoCameraMan();
    const int pane = cameras->GetPane(camera);
    if (pane < 0) {
        return false;
    }
    ServerMan::IMediaManageEx* media = man->GetServerKernelMan()->GetMediaManage();
    media->StopCameraMedia(camera);
    media->RemoveMediaCamera(camera);
    if (man->GetVideoPlayModeMan()->GetPlayMode() == 2) {
        man->GetVideoCameraStateMan()->RemoveCamera(camera);
        man->GetRecordTimeMan()->RemoveCamera(camera);
    }
    man->GetPlayerBufferMan()->RemoveCamera(camera);
    man->GetBufferSizeMan()->RemoveCamera(camera);
    man->GetMediaStatMan()->RemoveCamera(camera);
    if (ViewerMan::IVideoSession* session = man->GetVideoSessionMan()->GetSession(camera)) {
        // Full screen has to end while the session and the pane assignment still exist, because
        // ExitCameraFullScreen uses both.
        if (camera == GetFullScreenCamera()) {
            RestoreFullScreen();
        }
        man->GetVideoPTZPosMan()->RemoveCamera(camera);
        man->GetVideoSessionMan()->DestroySession(session);
        man->GetVideoSessionMan()->RemoveSession(camera);
    }
    man->GetVideoTextMan()->RemoveCamera(camera);
    // The pane is freed only now, after the steps that look it up by camera.
    cameras->RemovePane(pane);
    man->GetAVIRecordMan()->RemoveCamera(camera);
    man->GetTimeLimitMan()->SetCameraLimitTime(camera, 0);
    man->GetTimeLimitMan()->SetCameraLimitTime2(camera, 0);
    // The pane stays active without a camera, so the managers do not keep naming the stopped one
    // as active.
    if (pane == man->GetVideoActiveMan()->GetActivePane()) {
        man->GetVideoActiveMan()->SetActive(pane, 0);
    }
    InvalidatePane(pane);
    return true;
}

void CDlgVideo::StopAllCameras() {
    IPlovixMan* man = Man();
    if (!man) {
        return;
    }
    // One stop per camera; a camera that does not leave its pane ends the loop.
    for (int i = 0; i < kMaxPanes; ++i) {
        // The walk starts afresh each time, because stopping a camera changes the list it goes
        // over.
        const uint32_t camera = man->GetVideoCameraMan()->GetFirstCamera();
        if (camera == 0 || !StopCamera(camera) || man->GetVideoCameraMan()->GetPane(camera) >= 0) {
            return;
        }
    }
}

// The common gate of Pause, Resume, Seek and StepMinute: the camera must be in a pane in play mode
// 2. A true answer also proves that Man() is not null, which they rely on.
bool CDlgVideo::IsPlaybackCamera(uint32_t camera) {
    IPlovixMan* man = Man();
    return man && camera != 0 && man->GetVideoPlayModeMan()->GetPlayMode() == 2 &&
           man->GetVideoCameraMan()->GetPane(camera) >= 0;
}

bool CDlgVideo::Pause(uint32_t camera) {
    if (!IsPlaybackCamera(camera)) {
        return false;
    }
    ServerMan::IMediaPlaybackEx* playback = Man()->GetServerKernelMan()->GetMediaManage()->GetPlayback();
    const bool buffered = Man()->GetPlayerBufferMan()->GetBufferType() != 1;
    BufferMan::IBufferManage* buffers = Man()->GetPlayerBufferMan()->GetBufferManage();
    // Without buffering the server must be playing; with it, frames may still be in the buffer.
    if (!playback->IsPlaybackPlaying(camera) &&
        (!buffered || buffers->IsCameraEmpty(static_cast<int>(camera)))) {
        return false;
    }
    // The pause is recorded as well as carried out, and Seek reads the record later to keep a
    // paused camera paused.
    Man()->GetVideoCameraStateMan()->SetPaused(camera);
    if (buffered) {
        buffers->StopCamera(static_cast<int>(camera));
    }
    playback->PausePlayback(camera);
    return true;
}

bool CDlgVideo::Resume(uint32_t camera) {
    if (!IsPlaybackCamera(camera)) {
        return false;
    }
    ServerMan::IMediaPlaybackEx* playback = Man()->GetServerKernelMan()->GetMediaManage()->GetPlayback();
    if (playback->IsPlaybackPlaying(camera)) {
        Man()->GetVideoCameraStateMan()->ClearPaused(camera);
        playback->ResumePlayback(camera);
        return true;
    }
    const bool buffered = Man()->GetPlayerBufferMan()->GetBufferType() != 1;
    BufferMan::IBufferManage* buffers = Man()->GetPlayerBufferMan()->GetBufferManage();
    // The server has finished but frames are left in the buffer, so playing on needs no new
    // request.
    if (buffered && !buffers->IsCameraEmpty(static_cast<int>(camera))) {
        Man()->GetVideoCameraStateMan()->ClearPaused(camera);
        buffers->StartCamera(static_cast<int>(camera));
        return true;
    }
    // The playback had ended: it starts again where the calendar last stood.
    Man()->GetVideoCameraStateMan()->MarkPlaying(camera);
    uint32_t date = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    Man()->GetRecordTimeMan()->GetPlayPosition(camera, date, hour, minute, second);
    // Negative parts of the time count as 0, and a date of 0 gives a request without a start time.
    RequestPlayback(camera, PlaybackAt(static_cast<int32_t>(date), std::max(hour, 0), std::max(minute, 0),
                                       std::max(second, 0), false));
    // A fresh request begins with nothing set up, so audio and buffer size are sent again, just as
    // after the first start.
    SetCameraAudio(camera);
    Man()->GetRecordTimeMan()->ClearCalendar(camera);
    Man()->GetServerKernelMan()->GetMediaManage()->SetCameraBufferSize(
        camera, Man()->GetPlayerBufferMan()->GetCameraBufferSize(camera));
    return true;
}

bool CDlgVideo::Seek(uint32_t camera, int32_t day, int hour, int minute, int second, bool wholeDay) {
    // The range check comes before anything is touched, so a refused time such as 24:00 leaves the
    // playback as it was.
    if (!IsPlaybackCamera(camera) || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59) {
        return false;
    }
    TimeValue check;
    // Catches a day in range that still cannot be turned into a time value; the result itself is
    // not used, as PlaybackAt builds its own.
    if (!MakeTimeValue(check, day, hour, minute, second)) {
        return false;
    }
    ServerMan::IMediaPlaybackEx* playback = Man()->GetServerKernelMan()->GetMediaManage()->GetPlayback();
    // Buffered frames belong to the old position and would otherwise still be shown after the
    // jump.
    if (Man()->GetPlayerBufferMan()->GetBufferType() != 1) {
        BufferMan::IBufferManage* buffers = Man()->GetPlayerBufferMan()->GetBufferManage();
        buffers->ClearCamera(static_cast<int>(camera));
        buffers->StopCamera(static_cast<int>(camera));
    }
    const ServerMan::PlaybackRequest request = PlaybackAt(day, hour, minute, second, wholeDay);
    // Read before the move, since both ways of reaching the new time have to keep a pause.
    const bool paused = Man()->GetVideoCameraStateMan()->IsPaused(camera);
    if (!MovePlayback(*playback, camera, request, paused)) {
        RequestPlayback(camera, request);
        SetCameraAudio(camera);
        Man()->GetServerKernelMan()->GetMediaManage()->SetCameraBufferSize(
            camera, Man()->GetPlayerBufferMan()->GetCameraBufferSize(camera));
        // A new request would start playing, so a camera that was paused is paused again.
        if (paused) {
            playback->PausePlayback(camera);
        }
    }
    // The calendar gets the new time at once, without waiting for the playback to report a
    // position.
    Man()->GetRecordTimeMan()->OnPlayPosition(camera, static_cast<uint32_t>(day), hour, minute, second, true,
                                              wholeDay);
    Man()->GetBufferSizeMan()->ResetCamera(camera);
    control_->ResetCameraVideo(camera);
    return true;
}

// Jumps to the start of the next or the previous minute. At 14:30:40, forward goes to 14:31:00 and
// back to 14:29:00, because the seconds are dropped after the step. It needs a running playback,
// which is where the position comes from.
bool CDlgVideo::StepMinute(uint32_t camera, bool forward) {
    if (!IsPlaybackCamera(camera)) {
        return false;
    }
    ServerMan::IMediaPlaybackEx* playback = Man()->GetServerKernelMan()->GetMediaManage()->GetPlayback();
    if (!playback->IsPlaybackPlaying(camera)) {
        return false;
    }
    const uint32_t now = playback->GetPlayPosition(camera).seconds;
    // Position 0 is refused both ways. Forward must not pass kOpenEnd, and back must leave a time
    // above 0: from 61 it reaches 1, while 60 is refused.
    if (forward ? (now == 0 || now > kOpenEnd - 60) : (now <= 60 || now > kOpenEnd)) {
        return false;
    }
    ServerMan::CalendarRecord calendar{};
    // The sum is made in 64 bits because the position is unsigned and the step may be negative.
    if (!ServerMan::SecondsToCalendar(int64_t{now} + (forward ? 60 : -60), calendar)) {
        return false;
    }
    return Seek(camera, calendar.tm_year * 10000 + calendar.tm_mon * 100 + calendar.tm_mday, calendar.tm_hour,
                calendar.tm_min, 0, false);
}

bool CDlgVideo::SetPlayMode(int mode) {
    IPlovixMan* man = Man();
    if (!man || !man->GetVideoPlayModeMan()->IsValidPlayMode(mode)) {
        return false;
    }
    if (mode == man->GetVideoPlayModeMan()->GetPlayMode()) {
        return true;
    }
    SetFullScreen(false);
    // The cameras stop under the old mode, because StopCamera clears the playback managers only
    // while the mode is 2.
    StopAllCameras();
    return man->GetVideoPlayModeMan()->SetPlayMode(mode);
}

bool CDlgVideo::SetPlayType(int type) {
    IPlovixMan* man = Man();
    if (!man || !man->GetVideoPlayModeMan()->SetPlayType(type)) {
        return false;
    }
    if (man->GetVideoPlayModeMan()->GetPlayMode() == 2) {
        IVideoCameraMan* cameras = man->GetVideoCameraMan();
        for (uint32_t camera = cameras->GetFirstCamera(); camera != 0; camera = cameras->GetNextCamera()) {
            // Running playbacks receive the manager's type code, not the `type` argument; later
            // ones take the same code through PlaybackAt.
            man->GetServerKernelMan()->GetMediaManage()->GetPlayback()->SetPlayMode(
                camera, static_cast<uint32_t>(man->GetVideoPlayModeMan()->GetPlayTypeCode()));
        }
    }
    return true;
}

bool CDlgVideo::SetPlaySpeed(int code) {
    IPlovixMan* man = Man();
    if (!man || !man->GetVideoPlayModeMan()->SetPlaySpeed(code)) {
        return false;
    }
    if (man->GetVideoPlayModeMan()->GetPlayMode() == 2) {
        IVideoCameraMan* cameras = man->GetVideoCameraMan();
        for (uint32_t camera = cameras->GetFirstCamera(); camera != 0; camera = cameras->GetNextCamera()) {
            man->GetServerKernelMan()->GetMediaManage()->GetPlayback()->SetPlaySpeed(
                camera, static_cast<uint32_t>(code));
        }
    }
    // The player buffer hears of the new speed in any play mode, not just in playback.
    man->GetPlayerBufferMan()->OnPlaySpeedChange();
    return true;
}

bool CDlgVideo::SetConnType(int type) {
    IPlovixMan* man = Man();
    if (!man || !man->GetVideoPlayModeMan()->SetConnType(type)) {
        return false;
    }
    man->GetServerKernelMan()->GetMediaManage()->SetConnType(static_cast<uint32_t>(type));
    return true;
}

bool CDlgVideo::SetConnCount(int count) {
    IPlovixMan* man = Man();
    return man && man->GetVideoPlayModeMan()->SetConnCount(count);
}

void CDlgVideo::ResetSessions() {
    IPlovixMan* man = Man();
    if (!man) {
        return;
    }
    // A camera shown alone returns to its pane first, so its session is recreated as part of the
    // grid.
    RestoreFullScreen();
    IVideoCameraMan* cameras = man->GetVideoCameraMan();
    for (uint32_t camera = cameras->GetFirstCamera(); camera != 0; camera = cameras->GetNextCamera()) {
        man->GetVideoSessionMan()->RecreateSession(camera);
    }
}

// Switches the whole grid in or out of full screen. `keepWish` leaves fullScreenWanted_ as it is,
// so a temporary exit can be undone later by RestoreFullScreen.
void CDlgVideo::SetFullScreen(bool on, bool keepWish) {
    if (on == fullScreen_ || !parent_) {
        return;
    }
    fullScreen_ = on;
    if (!keepWish) {
        fullScreenWanted_ = on;
    }
    // The two forms of full screen exclude each other, so a camera shown alone goes back to its
    // pane first. fullScreen_ is already set by then, and ExitCameraFullScreen reads it when it
    // places the focus.
    ExitCameraFullScreen();
    SwitchWindowFullScreen(*this, *parent_, on);
    SetFocus();
    if (control_) {
        control_->UpdateFullScreen();
    }
}

// Answers the camera shown alone, or 0. It is more than a getter: when the session is gone or has
// left full screen, it clears cameraAlone_, so use it instead of reading the member.
uint32_t CDlgVideo::GetFullScreenCamera() {
    if (cameraAlone_ != 0) {
        ViewerMan::IVideoSession* session =
            Man() ? Man()->GetVideoSessionMan()->GetSession(cameraAlone_) : nullptr;
        if (!session || !session->IsFullScreen()) {
            cameraAlone_ = 0;
        }
    }
    return cameraAlone_;
}

// Tells the real-time interface how many windows share the screen: 1 for a camera alone, the pane
// count on return. Other play modes have no such stream to adapt.
void CDlgVideo::AdaptStream(uint32_t camera, uint32_t windows) {
    IPlovixMan* man = Man();
    if (man->GetVideoPlayModeMan()->GetPlayMode() == 1) {
        man->GetServerKernelMan()->GetMediaManage()->GetRealTime()->AdaptRealTimeStream(camera, windows);
    }
}

void CDlgVideo::OnCameraMediaConnected(uint32_t camera) {
    // A stream that connects while its camera is alone has to be told again that it fills the
    // screen.
    if (camera != 0 && camera == GetFullScreenCamera()) {
        AdaptStream(camera, 1);
    }
}

// Shows one camera on the whole monitor and hides the grid. The camera must have a session, which
// OnLButtonDblClk has checked.
void CDlgVideo::ShowCameraAlone(uint32_t camera) {
    ViewerMan::IVideoSession* session = Man()->GetVideoSessionMan()->GetSession(camera);
    if (fullScreen_) {
        // Grid full screen ends first but the wish for it is kept, so leaving this camera brings
        // it back.
        SetFullScreen(false, true);
    }
    session->ShowFullScreen(FullMonitorRect(m_hWnd));
    ShowWindow(SW_HIDE);
    // Set only after the session is in full screen, since GetFullScreenCamera would otherwise
    // clear it again.
    cameraAlone_ = camera;
    Man()->GetVideoPTZPosMan()->MoveDialogs(camera);
    ::SetFocus(session->GetVideoWindow());
    AdaptStream(camera, 1);
    control_->UpdateFullScreen();
    control_->Events().Fire_EventCameraFullScreen(static_cast<LONG>(camera));
}

// Brings the camera shown alone back into its pane, and does nothing if there is none. It does not
// restore grid full screen; RestoreFullScreen adds that.
void CDlgVideo::ExitCameraFullScreen() {
    const uint32_t camera = GetFullScreenCamera();
    if (camera == 0) {
        return;
    }
    IPlovixMan* man = Man();
    ViewerMan::IVideoSession* session = man->GetVideoSessionMan()->GetSession(camera);
    ShowWindow(SW_SHOW);
    session->ToggleFullScreen();
    cameraAlone_ = 0;
    RECT rect{};
    // The pane is looked up now rather than remembered, because the layout may have changed while
    // the camera was alone.
    man->GetVideoRectMan()->GetPaneRect(man->GetVideoCameraMan()->GetPane(camera), rect);
    session->SetRect(rect.left, rect.top, rect.right, rect.bottom);
    man->GetVideoPTZPosMan()->MoveDialogs(camera);
    if (!fullScreen_ && parent_) {
        parent_->SetFocus();
    }
    SetFocus();
    // At least 4 windows are reported, so a single pane counts as 4, while nine panes count as 9.
    AdaptStream(camera, static_cast<uint32_t>(std::max(PaneCount(), 4)));
    control_->UpdateFullScreen();
    control_->Events().Fire_EventCameraFullScreen(0);
}

// Ends a camera's full screen and returns to the grid's if that was wanted. The result tells
// whether a camera was alone at all.
bool CDlgVideo::RestoreFullScreen() {
    if (GetFullScreenCamera() == 0) {
        return false;
    }
    ExitCameraFullScreen();
    if (!fullScreen_ && fullScreenWanted_) {
        SetFullScreen(true);
    }
    return true;
}

// Goes back one level at a time. When the grid was in full screen before a camera was shown alone,
// the first call returns to that grid and the second leaves full screen.
void CDlgVideo::LeaveFullScreen() {
    if (!RestoreFullScreen()) {
        SetFullScreen(false);
    }
}

void CDlgVideo::OnLButtonDblClk(UINT, CPoint point) {
    ::ReleaseCapture();
    IPlovixMan* man = Man();
    if (!man) {
        return;
    }
    CPoint screen = point;
    ClientToScreen(&screen);
    // The page may handle the double-click itself by setting the flag.
    LONG handled = 0;
    // A double-click switches the view over: a camera already alone goes back to the grid, and one
    // in the grid is shown alone. The event comes first, so the page can prevent either.
    if (const uint32_t alone = GetFullScreenCamera()) {
        control_->Events().Fire_EventVideoLButtonDblClk(static_cast<LONG>(alone), screen.x, screen.y,
                                                        &handled);
        if (handled == 0) {
            RestoreFullScreen();
        }
        return;
    }
    const uint32_t camera =
        man->GetVideoCameraMan()->GetCamera(man->GetVideoRectMan()->HitTest(point.x, point.y));
    ViewerMan::IVideoSession* session = camera != 0 ? man->GetVideoSessionMan()->GetSession(camera) : nullptr;
    // Only a camera with visible video can be shown alone; on an empty or waiting pane no event is
    // fired.
    if (!session || !session->IsVideoShown()) {
        return;
    }
    control_->Events().Fire_EventVideoLButtonDblClk(static_cast<LONG>(camera), screen.x, screen.y, &handled);
    if (handled == 0) {
        ShowCameraAlone(camera);
    }
}

void CDlgVideo::OnKeyDown(UINT vk, UINT repeat, UINT flags) {
    // Escape and Return leave full screen first; keyboard PTZ then sees every key, these too.
    if (vk == VK_ESCAPE || vk == VK_RETURN) {
        LeaveFullScreen();
    }
    if (Man()) {
        // Puts the message's parameter together again from its repeat and flag halves, the form
        // OnKeyDown of the PTZ manager takes.
        Man()->GetKeyboardPTZMan()->OnKeyDown(MAKELPARAM(repeat, flags), vk);
    }
}

BOOL CDlgVideo::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    // IDCANCEL acts like Escape, and IDOK is taken without effect, so neither reaches the base
    // class.
    if (id == IDCANCEL) {
        LeaveFullScreen();
        return TRUE;
    }
    if (id == IDOK) {
        return TRUE;
    }
    if (id >= kFirstChannelCommand && id <= kLastChannelCommand) {
        // The distance from the first command is the channel index, so 32802 selects channel 2 and
        // 32800 all of them.
        OnChannelChoice(id - kFirstChannelCommand);
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

}  // namespace plovix
