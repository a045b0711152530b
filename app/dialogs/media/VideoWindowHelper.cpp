/*
 * Draws the grid of video windows, keeps the render sessions on their rectangles and turns mouse
 * input into activation, swaps, PTZ drags and drops. Attach supplies the window and picture;
 * Relayout then hands the area to the rectangle manager, which painting, hit testing and session
 * moves all read. The sink methods mostly invalidate a window or just its frame, and the drawing
 * follows in PaintWindows. Mouse handling depends on two states kept elsewhere: the camera shown
 * full screen, if there is one, and whether the video area holds the mouse capture.
 */
#include "app/dialogs/media/VideoWindowHelper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/core/CameraLists.h"
#include "app/core/CameraRights.h"
#include "app/core/ActiveWindow.h"
#include "app/core/InitializeMan.h"
#include "app/core/VideoRoads.h"
#include "app/core/WindowCommands.h"
#include "app/model/live/IRTMediaKernelMan.h"
#include "app/model/live/ITelvaneMan.h"
#include "app/model/live/IVideoPTZPosMan.h"
#include "app/model/live/IVideoRectMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "app/skin/SkinPicture.h"
#include "app/skin/ui/ContextMenu.h"
#include "app/skin/ui/Screen.h"
#include "app/text/SkinLookup.h"
#include "base/PathUtil.h"
#include "platform/thread.h"
#include "platform/dynlib.h"
#include "platform/ui/wnd.h"

namespace {

// Both messages go to the window under the mouse when a camera is dragged outside the grid: the
// first asks whether it would take the camera, the second drops it.
constexpr UINT kQueryDropOnPanel = WM_APP + 1002;
constexpr UINT kDropOnPanel = WM_APP + 1003;
constexpr int kDragCursor = 303;

// The values index m_pens, so their order has to match the colour table in the constructor.
enum FrameKind { kIdle, kActive, kMotion, kActiveMotion };

bool IsLive() {
    return GetPlayModeMan()->GetPlayMode() == 1;
}

RECT Grown(const RECT& r, int by) {
    return RECT{r.left - by, r.top - by, r.right + by, r.bottom + by};
}

bool IsEmptyRect(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// Does nothing for a camera that has no window, since GetIndex is then negative.
void MoveSessionToWindow(uint32_t camera) {
    const int index = GetVideoCameraMan()->GetIndex(camera);
    if (index >= 0) {
        GetVideoSessionMan()->MoveSession(camera, GetVideoRectMan()->GetRect(index));
    }
}

}  // namespace

HCURSOR CameraDragCursor() {
    // Loaded on the first call and kept; if the resource can't be loaded, each call falls back to
    // the system hand.
    static HCURSOR cursor = LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kDragCursor));
    return cursor ? cursor : LoadCursorW(nullptr, IDC_HAND);
}

CVideoWindowHelper::CVideoWindowHelper() {
    static const int kPointTenths[4] = {120, 105, 95, 75};
    static const COLORREF kColours[4] = {kFrameIdle, kFrameActive, kFrameMotion, kFrameActiveMotion};
    // One index serves two unrelated tables: fonts go from wide windows to narrow ones as
    // CaptionFont picks them, pens follow FrameKind.
    for (int i = 0; i < 4; ++i) {
        m_fonts[i] = CreateLangPointFont(kPointTenths[i]);
        m_pens[i] = CreatePen(PS_SOLID, 1, kColours[i]);
    }
    // Every registration here needs its counterpart in the destructor, or a manager would go on
    // calling a destroyed object.
    zelk::RegisterSink<IPlayLayoutSink>(GetLayoutMan(), this);
    zelk::RegisterSink<IVideoIndexSink>(GetVideoCameraMan(), this);
    zelk::RegisterSink<IVideoTextSink>(GetVideoTextMan(), this);
    zelk::RegisterSink<IActiveIndexSink>(GetActiveCameraMan(), this);
    zelk::RegisterSink<ISessionMediaSizeSink>(GetVideoSessionMan(), this);
    zelk::RegisterSink<ISessionMotionSink>(GetVideoSessionMan(), this);
    zelk::RegisterSink<ISessionMoveSink>(GetVideoSessionMan(), this);
    zelk::RegisterSink<ICameraMediaConnSink>(GetCameraKernelMan(), this);
    zelk::RegisterSink<ICameraMotionSink>(GetCameraExInfoMan(), this);
}

CVideoWindowHelper::~CVideoWindowHelper() {
    zelk::UnregisterSink<IPlayLayoutSink>(GetLayoutMan(), this);
    zelk::UnregisterSink<IVideoIndexSink>(GetVideoCameraMan(), this);
    zelk::UnregisterSink<IVideoTextSink>(GetVideoTextMan(), this);
    zelk::UnregisterSink<IActiveIndexSink>(GetActiveCameraMan(), this);
    zelk::UnregisterSink<ISessionMediaSizeSink>(GetVideoSessionMan(), this);
    zelk::UnregisterSink<ISessionMotionSink>(GetVideoSessionMan(), this);
    zelk::UnregisterSink<ISessionMoveSink>(GetVideoSessionMan(), this);
    zelk::UnregisterSink<ICameraMediaConnSink>(GetCameraKernelMan(), this);
    zelk::UnregisterSink<ICameraMotionSink>(GetCameraExInfoMan(), this);
    // The sinks are gone by now, so no notification can ask for a repaint or rebuild while the
    // bitmaps, fonts and pens are freed.
    ClearBackgrounds();
    for (int i = 0; i < 4; ++i) {
        DeleteObject(m_fonts[i]);
        DeleteObject(m_pens[i]);
    }
}

void CVideoWindowHelper::Attach(HWND videoArea, HBITMAP background) {
    GetTelvaneMan()->SetVideoWnd(videoArea);
    BITMAP info{};
    // Without a usable picture m_pictureDC stays null; BuildBackgrounds then does nothing and
    // empty windows show the product name.
    if (background && GetObjectW(background, sizeof(info), &info) && info.bmWidth > 0 && info.bmHeight > 0) {
        CClientDC windowDC(CWnd::FromHandle(videoArea));
        m_pictureDC = std::make_unique<CDC>();
        m_pictureDC->CreateCompatibleDC(&windowDC);
        // Only the handle is kept and it is never deleted here, yet every Relayout scales from it,
        // so the caller has to keep the bitmap alive until Detach.
        m_background = background;
        m_pictureWidth = info.bmWidth;
        m_pictureHeight = info.bmHeight;
    }
    m_videoArea = videoArea;
    SetWindowTextW(videoArea, GetTelvaneMan()->GetTitle().c_str());
}

void CVideoWindowHelper::Detach() {
    ClearBackgrounds();
    m_pictureDC.reset();
    m_background = nullptr;
    m_pictureWidth = m_pictureHeight = 0;
    GetTelvaneMan()->SetVideoWnd(nullptr);
    m_videoArea = nullptr;
}

void CVideoWindowHelper::Relayout() {
    if (!m_videoArea) {
        return;
    }
    m_area = GetWindowRectRelative(m_videoArea, m_videoArea);
    // The new area has to be set first: the backgrounds and the session moves below both read
    // their rectangles from this manager.
    GetVideoRectMan()->SetArea(m_area.left, m_area.top, m_area.right, m_area.bottom, WindowCount());
    ClearBackgrounds();
    BuildBackgrounds();
    ForEachWindowCamera(MoveSessionToWindow);
    InvalidateRect(m_videoArea, nullptr, TRUE);
}

void CVideoWindowHelper::OnSize() {
    if (!m_videoArea) {
        return;
    }
    const RECT now = GetWindowRectRelative(m_videoArea, m_videoArea);
    // An empty rectangle is skipped, so shrinking to nothing keeps the last layout, and coming
    // back to the same size costs no rebuild. As m_area starts empty, the first layout has to come
    // from Relayout itself.
    if (!IsEmptyRect(now) && !IsEmptyRect(m_area) &&
        (now.left != m_area.left || now.top != m_area.top || now.right != m_area.right ||
         now.bottom != m_area.bottom)) {
        Relayout();
    }
}

void CVideoWindowHelper::ClearBackgrounds() {
    // m_scaledBitmaps owns the bitmaps and holds each handle once as its key. m_windowBackgrounds
    // only refers to them, possibly several times, so deleting through that map would free a
    // shared bitmap twice.
    for (const auto& [bitmap, rect] : m_scaledBitmaps) {
        DeleteObject(bitmap);
    }
    m_scaledBitmaps.clear();
    m_windowBackgrounds.clear();
}

// Scales the picture once per distinct window size instead of once per window. The source DC holds
// the original while m_pictureDC takes each new bitmap as its target; windows of nearly equal size
// then share the result.
void CVideoWindowHelper::BuildBackgrounds() {
    if (!m_pictureDC || !m_videoArea) {
        return;
    }
    CClientDC windowDC(CWnd::FromHandle(m_videoArea));
    CDC source;
    source.CreateCompatibleDC(&windowDC);
    CBitmap* previousSource = source.SelectObject(CBitmap::FromHandle(m_background));
    const int count = WindowCount();
    for (int index = 0; index < count; ++index) {
        const RECT rect = GetVideoRectMan()->GetRect(index);
        const int w = rect.right - rect.left;
        const int h = rect.bottom - rect.top;
        if (w <= 0 || h <= 0) {
            continue;
        }
        bool shared = false;
        for (const auto& [bitmap, scaled] : m_scaledBitmaps) {
            // Up to 5 pixels of difference in each direction counts as the same size: a 637x358
            // window reuses a 640x360 bitmap, a 634x360 one gets its own. PaintEmptyWindow
            // stretches away the difference.
            if (std::abs((scaled.right - scaled.left) - w) <= 5 &&
                std::abs((scaled.bottom - scaled.top) - h) <= 5) {
                m_windowBackgrounds[index] = bitmap;
                shared = true;
                break;
            }
        }
        if (shared) {
            continue;
        }
        HBITMAP bitmap = CreateCompatibleBitmap(windowDC.m_hDC, w, h);
        if (!bitmap) {
            continue;
        }
        CBitmap* previous = m_pictureDC->SelectObject(CBitmap::FromHandle(bitmap));
        m_pictureDC->SetStretchBltMode(HALFTONE);
        const BOOL stretched =
            m_pictureDC->StretchBlt(0, 0, w, h, &source, 0, 0, m_pictureWidth, m_pictureHeight, SRCCOPY);
        // The bitmap has to leave the DC before it is deleted below or selected again for
        // painting, because GDI doesn't delete a bitmap that is still selected.
        m_pictureDC->SelectObject(previous);
        if (stretched) {
            m_windowBackgrounds[index] = bitmap;
            // The rectangle is stored for its width and height, which are the bitmap's size; its
            // position is not used.
            m_scaledBitmaps[bitmap] = rect;
        } else {
            DeleteObject(bitmap);  // the window shows the product name instead
        }
    }
    source.SelectObject(previousSource);
}

void CVideoWindowHelper::EraseBackground(CDC* dc) {
    RECT client{};
    GetClientRect(m_videoArea, &client);
    dc->FillSolidRect(&client, kVideoOutside);
}

HFONT CVideoWindowHelper::CaptionFont(const RECT& rect) const {
    const int w = rect.right - rect.left;
    // Picks by width alone: a window 352 wide gets font 1, one of exactly 400 gets font 0, and
    // anything under 100 gets font 3.
    return m_fonts[w >= 400 ? 0 : w >= 200 ? 1 : w >= 100 ? 2 : 3];
}

bool CVideoWindowHelper::PaintWindows(CDC* dc, bool forSnapshot) {
    const int oldStretch = dc->SetStretchBltMode(HALFTONE);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldBk = dc->SetBkColor(kVideoInterior);
    const COLORREF oldText = dc->SetTextColor(RGB(255, 255, 255));
    bool any = false;
    const int count = WindowCount();
    for (int index = 0; index < count; ++index) {
        // PaintWindow stands on the left of the || so that it runs for every window; the other way
        // round, painting would stop after the first one that returns true.
        any = PaintWindow(dc, index, forSnapshot) || any;
    }
    dc->SetStretchBltMode(oldStretch);
    dc->SetBkMode(oldMode);
    dc->SetBkColor(oldBk);
    dc->SetTextColor(oldText);
    return any;
}

void CVideoWindowHelper::PaintCaption(CDC* dc, const RECT& rect, const std::wstring& text, UINT format) {
    HGDIOBJ oldFont = dc->SelectObject(CaptionFont(rect));
    RECT area = rect;
    dc->DrawText(text, &area, format);
    dc->SelectObject(oldFont);
}

void CVideoWindowHelper::PaintEmptyWindow(CDC* dc, int index, const RECT& rect) {
    const auto it = m_windowBackgrounds.find(index);
    if (it != m_windowBackgrounds.end() && m_pictureDC) {
        // The size comes from the bitmap's own entry, not from the window, because a shared bitmap
        // may be a few pixels larger or smaller than this rectangle.
        const RECT& scaled = m_scaledBitmaps[it->second];
        CBitmap* previous = m_pictureDC->SelectObject(CBitmap::FromHandle(it->second));
        dc->StretchBlt(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, m_pictureDC.get(),
                       0, 0, scaled.right - scaled.left, scaled.bottom - scaled.top, SRCCOPY);
        m_pictureDC->SelectObject(previous);
        return;
    }
    PaintCaption(dc, rect, GetTelvaneMan()->GetProductName(),
                 DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// Gets the camera's picture by way of a temporary file: the session saves it, CSkinPicture loads
// it and stretches it over the window. False means nothing was drawn, whether for a missing right,
// no file name, or a failed save or load, and the caller then paints the empty window.
bool CVideoWindowHelper::PaintSnapshot(CDC* dc, uint32_t camera, const RECT& rect) {
    if (!HasSnapshotRight(camera)) {
        return false;
    }
    const std::wstring path = MakePrivateSnapshotFile(L"multisanpshot");
    if (path.empty()) {
        return false;
    }
    IVideoSessionMan* sessions = GetVideoSessionMan();
    bool drawn = false;
    if (sessions->SaveSnapshot(camera, path, sessions->GetSessionWnd(camera))) {
        CSkinPicture picture;
        drawn = picture.LoadFile(path) && picture.StretchDraw(dc, rect, POINT{0, 0});
    }
    // Removed after a failed save or load too, so that no picture stays behind on disk; an error
    // while removing doesn't change the result.
    std::error_code ignored;
    std::filesystem::remove(NativePathW(path), ignored);
    return drawn;
}

// Paints the frame, the interior and then what belongs inside: background, caption or, for a
// snapshot, the camera's picture. On screen it always returns true; for a snapshot it returns true
// only if a picture was drawn, which lets PaintWindows report a composite without any.
bool CVideoWindowHelper::PaintWindow(CDC* dc, int index, bool forSnapshot) {
    const uint32_t camera = GetVideoCameraMan()->GetCamera(index);
    const RECT rect = GetVideoRectMan()->GetRect(index);
    const RECT frame = Grown(rect, 1);
    const bool active = GetActiveCameraMan()->GetActiveIndex() == index;
    FrameKind kind = active ? kActive : kIdle;
    // A composite gets plain frames, without marks for activation or motion.
    if (forSnapshot) {
        kind = kIdle;
    } else if (camera && IsLive()) {
        // Either source is enough: motion found by the session or motion reported for the camera.
        const bool motion =
            GetVideoSessionMan()->GetMotion(camera) || GetCameraExInfoMan()->GetMotion(camera);
        kind = active ? (motion ? kActiveMotion : kActive) : (motion ? kMotion : kIdle);
    }
    HGDIOBJ oldPen = dc->SelectObject(m_pens[kind]);
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    // The frame lies just outside the window. Rectangle leaves out the right and bottom edge, so
    // for a window from 10 to 110 the grown 9 to 111 puts lines at 9 and 110, and the fill below
    // doesn't touch them.
    dc->Rectangle(&frame);
    dc->SelectObject(oldPen);
    if (oldBrush) {
        dc->SelectObject(oldBrush->m_hObject);
    }
    dc->FillSolidRect(&rect, kVideoInterior);

    if (!camera) {
        PaintEmptyWindow(dc, index, rect);
        return !forSnapshot;
    }
    IVideoSessionMan* sessions = GetVideoSessionMan();
    if (!sessions->IsSessionShown(camera)) {
        const std::wstring text = GetVideoTextMan()->GetText(camera);
        HGDIOBJ oldFont = dc->SelectObject(CaptionFont(rect));
        RECT measured = rect;
        // This call only measures. DT_VCENTER works for single lines alone, so wrapped text is
        // centred by hand: 40 pixels of text in a window 200 high start 80 below its top.
        dc->DrawText(text, &measured, DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
        RECT area = rect;
        area.top += ((rect.bottom - rect.top) - (measured.bottom - measured.top)) / 2;
        dc->DrawText(text, &area, DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
        dc->SelectObject(oldFont);
        return !forSnapshot;
    }
    if (!forSnapshot) {
        // On screen a shown session needs nothing more here than the frame and interior.
        return true;
    }
    if (PaintSnapshot(dc, camera, rect)) {
        return true;
    }
    PaintEmptyWindow(dc, index, rect);
    return false;
}

void CVideoWindowHelper::InvalidateWindow(int index) {
    const RECT rect = GetVideoRectMan()->GetRect(index);
    if (!IsEmptyRect(rect) && m_videoArea) {
        // Grown by one pixel to take in the frame, which is drawn outside the window's rectangle.
        const RECT grown = Grown(rect, 1);
        InvalidateRect(m_videoArea, &grown, TRUE);
    }
}

void CVideoWindowHelper::InvalidateWindowFrame(int index) {
    const RECT rect = GetVideoRectMan()->GetRect(index);
    if (IsEmptyRect(rect) || !m_videoArea) {
        return;
    }
    const RECT grown = Grown(rect, 1);
    CRgn outer;
    CRgn inner;
    outer.CreateRectRgnIndirect(&grown);
    inner.CreateRectRgnIndirect(&rect);
    // Leaves a ring one pixel wide, so a change of activation or motion colour doesn't invalidate
    // the picture inside and make it flicker.
    outer.CombineRgn(&outer, &inner, RGN_DIFF);
    InvalidateRgn(m_videoArea, outer, TRUE);
}

// --- mouse ---

uint32_t CVideoWindowHelper::TargetCamera(CPoint point) {
    // IsSessionFull gives the camera's id, or 0 for none. While one fills the area it is the
    // target at every point, whatever grid window lies beneath.
    if (const uint32_t full = GetTelvaneMan()->IsSessionFull()) {
        return full;
    }
    const int index = GetVideoRectMan()->HitTest(point.x, point.y);
    return index >= 0 ? GetVideoCameraMan()->GetCamera(index) : 0;
}

bool CVideoWindowHelper::IsDragging() const {
    // No drag flag is kept: the video area holding the mouse capture is what counts as dragging a
    // camera. GetCapture sees only windows of the calling thread, so this belongs on the window's
    // own thread.
    return m_videoArea && GetCapture() == m_videoArea;
}

void CVideoWindowHelper::OnButtonDown(CPoint point) {
    if (GetTelvaneMan()->IsSessionFull()) {
        return;
    }
    const int index = GetVideoRectMan()->HitTest(point.x, point.y);
    if (index >= 0) {
        // Empty windows are activated too, as only the index matters here.
        ActivateVideoWindow(index);
    }
}

static POINT ToScreen(HWND window, CPoint point) {
    POINT screen{point.x, point.y};
    ClientToScreen(window, &screen);
    return screen;
}

bool CVideoWindowHelper::OnLButtonDown(CPoint point) {
    const uint32_t camera = TargetCamera(point);
    IVideoPTZPosMan* ptz = GetVideoPTZPosMan();
    return camera && ptz && ptz->BeginDrag(camera, ToScreen(m_videoArea, point));
}

bool CVideoWindowHelper::OnMouseMove(CPoint point) {
    // A camera being dragged to another window must not steer its PTZ at the same time.
    if (IsDragging()) {
        return false;
    }
    const uint32_t camera = TargetCamera(point);
    IVideoPTZPosMan* ptz = GetVideoPTZPosMan();
    return camera && ptz && ptz->TrackDrag(camera, ToScreen(m_videoArea, point));
}

// Asks the window under the point and, if that answers 0, its parent, so that a panel can answer
// for its child controls. The process id goes along as wParam and the active camera as lParam.
// SendMessageW waits for the answer, so a slow receiver holds up the mouse handling.
LRESULT CVideoWindowHelper::SendToPanel(UINT message, CPoint point) {
    const POINT screen = ToScreen(m_videoArea, point);
    HWND target = WindowFromPoint(screen);
    // The video area itself is no drop target; this also ends the query when the point is on a gap
    // between windows.
    if (!target || target == m_videoArea) {
        return 0;
    }
    const WPARAM process = GetCurrentProcessId();
    const LPARAM camera = GetActiveCameraMan()->GetActiveCamera();
    LRESULT answer = SendMessageW(target, message, process, camera);
    if (answer == 0) {
        HWND parent = GetParent(target);
        if (parent && parent != m_videoArea) {
            answer = SendMessageW(parent, message, process, camera);
        }
    }
    return answer;
}

// Ends one of two gestures: without capture a PTZ drag, whose result is returned; with capture a
// camera drag, which swaps the target window with the active one or offers the camera to a panel.
bool CVideoWindowHelper::OnLButtonUp(CPoint point) {
    if (!IsDragging()) {
        const uint32_t camera = TargetCamera(point);
        IVideoPTZPosMan* ptz = GetVideoPTZPosMan();
        return camera && ptz && ptz->FinishDrag(camera, ToScreen(m_videoArea, point));
    }
    if (GetTelvaneMan()->IsSessionFull()) {
        return false;
    }
    const int target = GetVideoRectMan()->HitTest(point.x, point.y);
    if (target >= 0) {
        // The dragged camera is taken to be the active one, so the activation must not change
        // between the start of the drag and the drop.
        SwapVideoWindows(target, GetActiveCameraMan()->GetActiveIndex(), false);
    } else {
        SendToPanel(kDropOnPanel, point);
    }
    return false;
}

void CVideoWindowHelper::OnLButtonDblClk(CPoint point) {
    if (GetTelvaneMan()->IsSessionFull()) {
        ExitVideoFullScreen();
        // Asked after leaving the camera's full screen, because the answer may depend on it.
        if (!GetTelvaneMan()->IsFullScreen() && GetTelvaneMan()->GetFullScreenRestore()) {
            LockMainWindow();
        }
        return;
    }
    const int index = GetVideoRectMan()->HitTest(point.x, point.y);
    if (index < 0) {
        return;
    }
    if (const uint32_t camera = GetVideoCameraMan()->GetCamera(index)) {
        ShowCameraFullScreen(camera);
    }
}

void CVideoWindowHelper::OnRButtonDown(CPoint point) {
    const uint32_t camera = TargetCamera(point);
    if (!camera) {
        return;
    }
    const POINT screen = ToScreen(m_videoArea, point);
    ShowVideoPaneMenu(screen.x, screen.y, CWnd::FromHandle(m_videoArea), camera);
}

void CVideoWindowHelper::UpdateCursor(CPoint point) {
    const bool full = GetTelvaneMan()->IsSessionFull() != 0;
    const int index = GetVideoRectMan()->HitTest(point.x, point.y);
    HCURSOR cursor = nullptr;
    if (IsDragging()) {
        if (full) {
            cursor = LoadCursorW(nullptr, IDC_HAND);
        } else if (index >= 0) {
            // The active window is where the dragged camera already is, so dropping there is shown
            // as not possible.
            cursor = index != GetActiveCameraMan()->GetActiveIndex() ? CameraDragCursor()
                                                                     : LoadCursorW(nullptr, IDC_NO);
        } else {
            // Asked anew on each cursor update, so the cursor follows whichever panel is under the
            // mouse.
            cursor =
                SendToPanel(kQueryDropOnPanel, point) ? CameraDragCursor() : LoadCursorW(nullptr, IDC_NO);
        }
    } else {
        cursor = LoadCursorW(nullptr, (full || index >= 0) ? IDC_HAND : IDC_ARROW);
    }
    SetCursor(cursor);
}

// --- events ---

void CVideoWindowHelper::OnPlayLayout() {
    Relayout();
    if (!IsLive()) {
        return;
    }
    IVideoCameraMan* videos = GetVideoCameraMan();
    const uint32_t full = GetTelvaneMan()->IsSessionFull();
    const int count = WindowCount();
    int steps = 0;
    // Walks the cameras from the oldest on, each FindCamera call giving the next until 0. The
    // limit of 64 steps ends the walk even if the chain should loop.
    for (uint32_t camera = videos->GetOldestCamera(); camera && steps < 64;
         camera = videos->FindCamera(camera), ++steps) {
        // The full-screen camera is left out because its stream is fitted to a single window, as
        // in OnCameraMediaConn, and not to the grid.
        if (camera != full) {
            GetRTMediaKernelMan()->AdaptStream(camera, count);
        }
    }
}

void CVideoWindowHelper::OnVideoIndex(int index) {
    InvalidateWindow(index);
}

void CVideoWindowHelper::OnVideoText(uint32_t camera) {
    const int index = GetVideoCameraMan()->GetIndex(camera);
    if (index >= 0) {
        InvalidateWindow(index);
    }
}

void CVideoWindowHelper::OnActiveIndex(int oldIndex) {
    const int count = WindowCount();
    // The unsigned comparison also rejects negative values: -1 becomes 4294967295. An old index
    // beyond a layout that has since shrunk is dropped as well.
    if (static_cast<unsigned>(oldIndex) < static_cast<unsigned>(count)) {
        InvalidateWindowFrame(oldIndex);
    }
    const int now = GetActiveCameraMan()->GetActiveIndex();
    if (now >= 0 && now < count) {
        InvalidateWindowFrame(now);
    }
}

void CVideoWindowHelper::OnSessionMediaSize(uint32_t camera) {
    MoveSessionToWindow(camera);
    // With no camera full screen IsSessionFull is 0, so a real camera id doesn't match and only
    // the move above applies.
    if (camera == GetTelvaneMan()->IsSessionFull() && GetVideoSessionMan()->UpdateSessionFull(camera)) {
        GetTelvaneMan()->SetSessionFull(camera, true);
    }
    const int mode = GetPlayModeMan()->GetPlayMode();
    if (mode == 1) {
        // A new picture size may mean a different quality, so it is requested again: the live one
        // in mode 1, the recorded one in mode 2.
        GetCameraKernelMan()->RequestQuality(camera);
    } else if (mode == 2) {
        GetCameraKernelMan()->RequestRecordQuality(camera);
    }
}

void CVideoWindowHelper::OnSessionMotion(uint32_t camera) {
    if (!IsLive()) {
        return;
    }
    // Motion changes only the frame colour, and PaintWindow shows it only in live mode, so the
    // frame alone is invalidated.
    const int index = GetVideoCameraMan()->GetIndex(camera);
    if (index >= 0) {
        InvalidateWindowFrame(index);
    }
}

void CVideoWindowHelper::OnCameraMotion(uint32_t camera) {
    OnSessionMotion(camera);
}

void CVideoWindowHelper::OnSessionMove(uint32_t camera) {
    const int index = GetVideoCameraMan()->GetIndex(camera);
    if (index >= 0) {
        InvalidateWindow(index);
    }
}

void CVideoWindowHelper::OnCameraMediaConn(uint32_t camera) {
    // The sink may report a lost connection as well as a new one, so the state is checked; a
    // camera without a window has no size to adapt to.
    if (!IsLive() || GetVideoCameraMan()->GetIndex(camera) < 0 ||
        !GetCameraKernelMan()->HasMediaConn(camera)) {
        return;
    }
    const bool full = camera == GetTelvaneMan()->IsSessionFull();
    // The count stands for how many windows share the area: a full-screen camera gets 1, one in a
    // grid of nine gets 9.
    GetRTMediaKernelMan()->AdaptStream(camera, full ? 1 : WindowCount());
}
