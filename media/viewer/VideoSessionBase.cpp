/*
 * Carries the state and the steps common to the render variants. Setters store a value and pass it
 * on if the matching control exists, so settings made before a start are kept and handed over by
 * ApplyPictureSettings and ApplyViewSettings. OpenDecoder stops what is running, calls the
 * variant's Start and stops again if that fails; InputData then feeds the pieces in order to the
 * source control. Stop releases the controls but keeps the session window, hidden, for the next
 * start. Input messages of that window go to the parent as WM_NOTIFY.
 */
#include "media/viewer/VideoSessionBase.h"

#include <QString>
#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "platform/codepage.h"
#include "platform/trace.h"
#include "platform/ui/gdi.h"
#include "platform/ui/monitor.h"
#include "platform/ui/wnd.h"
#include "platform/winmsg.h"

namespace {

// Whether the lines, one after another with a line break between each two, make `text`.
bool JoinsTo(const std::wstring& text, const wchar_t* const* lines, int count) {
    // Position in text up to which everything has matched. It cannot pass the end, because a line
    // compares equal only if it fits completely, so the compare below stays in range.
    size_t at = 0;
    for (int i = 0; lines != nullptr && i < count; ++i) {
        if (i > 0 && (at >= text.size() || text[at++] != L'\n'))
            return false;
        // A null line counts as an empty one, just as when SetOverlayTextEx joins the lines.
        const std::wstring_view line = lines[i] != nullptr ? lines[i] : L"";
        if (text.compare(at, line.size(), line) != 0)
            return false;
        at += line.size();
    }
    // Text left over means a difference: for "a\nb" and the single line "a" the position stops at
    // 1 while the size is 3. A null array or a count of 0 matches only an empty text.
    return at == text.size();
}

}  // namespace

// Works in three steps: fill in open sizes, cut at the picture's edge, then widen the shorter
// side. For x 1000, y 1000, width 2000 and height 4000, x moves back by 1000 to 0 and the width
// becomes 4000, so the horizontal centre stays at 2000.
ZoomArea SquareZoom(int x, int y, int width, int height) {
    // The value -1 stands for "up to the edge". It comes from the fields' start values, since
    // SetZoomRect refuses sizes below 1.
    int w = width == -1 ? 10000 - x : width;
    int h = height == -1 ? 10000 - y : height;
    w = std::min(w, 10000 - x);
    h = std::min(h, 10000 - y);
    if (std::abs(w - h) > 1) {
        if (w < h) {
            // Near an edge the clamp wins over the centre: with x 0, width 2000 and height 4000
            // the result would be -1000, so x stays 0 and the area grows to the right only.
            x = std::clamp(x - (h - w) / 2, 0, 10000 - h);
            w = h;
        } else {
            y = std::clamp(y - (w - h) / 2, 0, 10000 - w);
            h = w;
        }
    }
    return ZoomArea{x, y, w, h};
}

CVideoSessionBase::CVideoSessionBase(WNDPROC proc, const wchar_t* tag)
    : m_class(proc, tag), m_proc(proc), m_buttons(std::make_unique<CVideoButtonHelper>(this)) {}

CVideoSessionBase::~CVideoSessionBase() {
    // The variant's destructor has stopped the session already; what is left is the window.
    if (m_window != nullptr && IsWindow(m_window)) {
        // Detaches the object first, so that the messages sent by DestroyWindow go to
        // DefWindowProcW and not into an object that is being destroyed.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
    m_buttons.reset();
    m_overlays.clear();
}

void CVideoSessionBase::SetTitle(const std::wstring& title) {
    if (title == m_title)
        return;
    m_title = title;
    if (m_window != nullptr && IsWindow(m_window))
        SetWindowTextW(m_window, m_title.c_str());
}

void CVideoSessionBase::SetOverlayText(const wchar_t* text) {
    // A single text is passed as an array of one line; a null text thereby becomes an empty
    // overlay.
    SetOverlayTextEx(&text, 1, 3);
}

void CVideoSessionBase::SetOverlayTextEx(const wchar_t* const* lines, int count, int position) {
    if (position < 0 || position > 8)
        return;
    // The texts come again with every frame: an unchanged one is recognised without joining it.
    static const std::wstring kNone;
    // A position never set is treated as empty, so clearing it again does nothing.
    const auto found = m_overlays.find(position);
    if (JoinsTo(found == m_overlays.end() ? kNone : found->second, lines, count))
        return;
    std::wstring text;
    for (int i = 0; lines != nullptr && i < count; ++i) {
        if (i > 0)
            text += L'\n';
        if (lines[i] != nullptr)
            text += lines[i];
    }
    // An emptied overlay stays in the map as an empty string, and is stored even without a picture
    // control; ApplyPictureSettings sends it at the next start.
    m_overlays[position] = text;
    if (m_picture != nullptr)
        m_picture->SetOverlayText(text, position);
}

HWND CVideoSessionBase::GetRenderWindow() {
    return m_render != nullptr && IsWindow(m_render) ? m_render : nullptr;
}

HWND CVideoSessionBase::GetWindow() {
    return m_window != nullptr && IsWindow(m_window) ? m_window : nullptr;
}

void CVideoSessionBase::SetParentWindow(HWND parent) {
    m_parent = parent;
    if (GetWindow() != nullptr && !m_fullScreen) {
        ::SetParent(m_window, parent);
        Layout(m_rect);
    }
}

// In full screen the rectangle is only remembered; LeaveFullScreen lays the window out with it.
void CVideoSessionBase::SetRect(const RECT& rect) {
    m_rect = rect;
    if (!m_fullScreen)
        Layout(rect);
}

void CVideoSessionBase::Show(bool show) {
    m_shown = show;
    if (GetWindow() != nullptr)
        ShowWindow(m_window, show ? SW_SHOW : SW_HIDE);
}

// Uses the monitor nearest to the session window, and the primary screen's size if no usable
// monitor rectangle can be read.
RECT CVideoSessionBase::MonitorRect() const {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    HMONITOR monitor = MonitorFromWindow(m_window, MONITOR_DEFAULTTONEAREST);
    if (monitor != nullptr && GetMonitorInfoW(monitor, &info) && info.rcMonitor.right > info.rcMonitor.left &&
        info.rcMonitor.bottom > info.rcMonitor.top)
        return info.rcMonitor;
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// The rectangle is in client coordinates of the parent, or in screen coordinates once the window
// is detached for full screen. Callers therefore change the parent before they call this.
void CVideoSessionBase::Layout(const RECT& rect) {
    if (GetWindow() == nullptr)
        return;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // Moves without repainting; the render window is invalidated at the end, when the renderer and
    // the buttons have their new places as well.
    MoveWindow(m_window, rect.left, rect.top, width, height, FALSE);
    if (m_view != nullptr) {
        const RECT monitor = MonitorRect();
        m_view->SetWindowSize(width, height);
        m_view->SetScreenSize(monitor.right - monitor.left, monitor.bottom - monitor.top);
    }
    LayoutRenderer(width, height);
    m_buttons->Layout(width, height);
    if (GetRenderWindow() != nullptr)
        InvalidateRect(m_render, nullptr, FALSE);
}

void CVideoSessionBase::EnterFullScreen(const RECT& rect) {
    m_fullScreen = true;
    m_savedParent = ::GetParent(m_window);
    ::SetParent(m_window, nullptr);
    Layout(rect);
    // A window without a parent must not keep the child style, so the style changes after the
    // detachment. LeaveFullScreen goes the opposite way and restores WS_CHILD before it sets the
    // parent.
    if (CWnd* wnd = CWnd::FromHandle(m_window))
        wnd->ModifyStyle(WS_CHILD, WS_POPUP);
    SetWindowPos(m_window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CVideoSessionBase::LeaveFullScreen() {
    m_fullScreen = false;
    if (CWnd* wnd = CWnd::FromHandle(m_window))
        wnd->ModifyStyle(WS_POPUP, WS_CHILD);
    ::SetParent(m_window, m_savedParent);
    Layout(m_rect);
    m_savedParent = nullptr;
}

bool CVideoSessionBase::ToggleFullScreen() {
    if (GetWindow() == nullptr)
        return false;
    if (m_fullScreen)
        LeaveFullScreen();
    else
        EnterFullScreen(MonitorRect());
    return true;
}

bool CVideoSessionBase::ShowFullScreen(const RECT* rect) {
    if (GetWindow() == nullptr)
        return false;
    // Returns to the parent first; otherwise EnterFullScreen would overwrite m_savedParent with
    // the parent of the already detached window.
    if (m_fullScreen)
        LeaveFullScreen();
    EnterFullScreen(rect != nullptr ? *rect : MonitorRect());
    return true;
}

bool CVideoSessionBase::SetScale(double, double) {
    return true;
}

// Each value is checked alone, so x 8000 with width 5000 is accepted; SquareZoom later cuts the
// width to 2000. A refused call leaves the earlier zoom in place.
bool CVideoSessionBase::SetZoomRect(int x, int y, int width, int height) {
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x > 10000 || y > 10000 || width > 10000 ||
        height > 10000)
        return false;
    m_zoomX = x;
    m_zoomY = y;
    m_zoomWidth = width;
    m_zoomHeight = height;
    ApplyZoom();
    return true;
}

void CVideoSessionBase::ApplyFullView(const ZoomArea& zoom) {
    // A slight zoom still counts as the full view: 9200 by 9200 does, 8900 by 8900 does not.
    if (m_view != nullptr)
        m_view->SetFullView(zoom.width >= 9000 && zoom.height >= 9000);
}

bool CVideoSessionBase::SetBCHS(int brightness, int contrast, int hue, int saturation) {
    m_brightness = brightness;
    m_contrast = contrast;
    m_hue = hue;
    m_saturation = saturation;
    // Without a picture control storing the values is enough, because the next start applies them.
    if (m_picture == nullptr)
        return true;
    return m_picture->SetBCHS(brightness, contrast, hue, saturation);
}

void CVideoSessionBase::SetMirror(int mirror) {
    if (mirror == m_mirror)
        return;
    m_mirror = mirror;
    if (m_picture != nullptr)
        m_picture->SetMirror(mirror);
}

void CVideoSessionBase::SetFlip(int flip) {
    if (flip == m_flip)
        return;
    m_flip = flip;
    if (m_picture != nullptr)
        m_picture->SetFlip(flip);
}

void CVideoSessionBase::SetDecodeFlags(int flags) {
    if (flags == m_decodeFlags)
        return;
    m_decodeFlags = flags;
    if (m_view != nullptr)
        m_view->SetDecodeFlags(flags);
}

// Tries the view control first, then the snapshot interface, and last the picture control, which
// takes an ANSI path. A window that is null or has no area leads to a snapshot in the view
// control's unsized form.
bool CVideoSessionBase::Snapshot(const std::wstring& path, HWND window) {
    if (m_picture == nullptr || path.empty())
        return false;
    if (m_view != nullptr) {
        RECT area{};
        if (window != nullptr && GetWindowRect(window, &area) && area.right > area.left &&
            area.bottom > area.top) {
            MONITORINFO info{};
            info.cbSize = sizeof info;
            GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
            return m_view->SaveSnapshotSized(path, 1, area.right - area.left, area.bottom - area.top,
                                             info.rcMonitor.right - info.rcMonitor.left,
                                             info.rcMonitor.bottom - info.rcMonitor.top) != 0;
        }
        return m_view->SaveSnapshot(path, 1) != 0;
    }
    if (m_snapshot != nullptr)
        return m_snapshot->SaveSnapshot(path) != 0;
    // With -1 as the input length the count includes the closing zero, so "abc" gives 4. The lower
    // bound of 1 below keeps the buffer non-empty if the conversion fails.
    const int length = WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<size_t>(std::max(length, 1)), '\0');
    WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, ansi.data(), length, nullptr, nullptr);
    m_picture->SaveSnapshotA(ansi.c_str());
    return true;
}

bool CVideoSessionBase::QuickSnapshot(const std::wstring& path) {
    return Snapshot(path, nullptr);
}

// Needs a live parent window from SetParentWindow. Size and codec are stored before that check and
// so survive a failed open. The second Stop clears away what a Start that broke off had already
// created.
bool CVideoSessionBase::OpenDecoder(int width, int height, int codec) {
    if (width <= 0 || height <= 0)
        return false;
    m_pictureWidth = width;
    m_pictureHeight = height;
    m_codec = codec;
    if (!IsWindow(m_parent))
        return false;
    Stop();
    const bool started = Start();
    if (!started)
        Stop();
    return started;
}

void CVideoSessionBase::CloseDecoder() {
    Stop();
}

bool CVideoSessionBase::InputData(const uint8_t* data, int length, uint16_t sequence, uint8_t piece) {
    if (GetWindow() == nullptr)
        return false;
    // Piece 0 may begin at any time; a later piece must carry the same sequence and follow
    // directly. After pieces 0 and 1 of sequence 7, piece 3 is refused, but piece 2 is still
    // accepted because a refusal leaves the stored numbers alone. The sum is an int, so nothing
    // but piece 0 can follow piece 255.
    if (piece != 0 && (sequence != m_lastSequence || piece != m_lastPiece + 1))
        return false;
    if (m_sourceEx != nullptr) {
        if (m_sourceEx->PushPiece(data, length, piece) != 0)
            return false;
    } else if (m_source != nullptr) {
        if (m_source->PushData(data, length, piece == 0 ? 1 : 0) != 0)
            return false;
    }
    m_lastSequence = sequence;
    m_lastPiece = piece;
    return true;
}

bool CVideoSessionBase::PrepareWindow(const std::wstring& firstTitle) {
    if (GetWindow() == nullptr) {
        m_window = zui::CreateProcWindow(0, m_proc, firstTitle.c_str(),
                                         WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                         m_rect.left, m_rect.top, m_rect.right - m_rect.left,
                                         m_rect.bottom - m_rect.top, m_parent, 0, this);
        if (m_window == nullptr)
            return false;
        // Until this line the window procedure finds no object and passes messages to
        // DefWindowProcW. The pointer is stored as a base pointer and read back as the variant's
        // type, so this base must lie at the start of the variant object.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        ShowWindow(m_window, m_shown ? SW_SHOW : SW_HIDE);
        SetWindowTextW(m_window, m_title.c_str());
    }
    // The window is visible during the start whatever m_shown says; the variant's Start sets the
    // wanted state at its end.
    ShowWindow(m_window, SW_SHOW);
    return true;
}

// One of the two source controls must exist; the DirectShow variant checks m_source before it
// calls this.
void CVideoSessionBase::ApplySourceFormat() {
    if (m_codec != 0) {
        if (m_sourceEx != nullptr)
            m_sourceEx->SetCodec(m_codec);
        else
            m_source->SetCodec(m_codec);
    }
    if (m_sourceEx != nullptr)
        m_sourceEx->SetPictureSize(m_pictureWidth, m_pictureHeight);
    else
        m_source->SetPictureSize(m_pictureWidth, m_pictureHeight);
}

void CVideoSessionBase::ApplyPictureSettings() {
    if (m_picture == nullptr)
        return;
    m_picture->SetBCHS(m_brightness, m_contrast, m_hue, m_saturation);
    m_picture->SetMirror(m_mirror);
    m_picture->SetFlip(m_flip);
    for (const auto& [position, text] : m_overlays)
        m_picture->SetOverlayText(text, position);
}

void CVideoSessionBase::ApplyViewSettings() {
    if (m_view == nullptr)
        return;
    RECT client{};
    GetClientRect(m_window, &client);
    const RECT monitor = MonitorRect();
    m_view->SetDecodeFlags(m_decodeFlags);
    // A client rectangle starts at 0, 0, so right and bottom are the size.
    m_view->SetWindowSize(client.right, client.bottom);
    m_view->SetScreenSize(monitor.right - monitor.left, monitor.bottom - monitor.top);
}

// Must run in the variant's destructor: by the time the base destructor runs, ReleaseComponents is
// pure virtual again.
void CVideoSessionBase::Shutdown() {
    if (m_fullScreen && GetWindow() != nullptr)
        LeaveFullScreen();
    Stop();
}

void CVideoSessionBase::Stop() {
    if (GetWindow() != nullptr)
        ShowWindow(m_window, SW_SHOW);
    // The button windows are created on the render window, so they go before the variant tears
    // that down.
    m_buttons->DestroyWindows();
    try {
        ReleaseComponents();
    } catch (...) {
        OutputDebugStringA("Sample ITERATECOUNT EndSession");
        return;
    }
    // The DirectShow variant has released these five already, so the calls rely on
    // ReleaseVideoInterface leaving a null pointer behind. That also lets Stop run twice in a row,
    // as OpenDecoder may do.
    ReleaseVideoInterface(m_source);
    ReleaseVideoInterface(m_sourceEx);
    ReleaseVideoInterface(m_picture);
    ReleaseVideoInterface(m_snapshot);
    ReleaseVideoInterface(m_view);
    if (GetWindow() != nullptr)
        ShowWindow(m_window, SW_HIDE);
    m_render = nullptr;
}

bool CVideoSessionBase::HandleCommonMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    *result = 0;
    if (!IsWindow(m_parent))
        return true;
    if (IsVideoInputMessage(message)) {
        VideoNotifyInfo info{};
        info.hdr.hwndFrom = GetRenderWindow();
        info.hdr.idFrom = reinterpret_cast<UINT_PTR>(static_cast<IVideoSession*>(this));
        info.hdr.code = message;
        // The wheel has to be tested before the mouse range, since its number is above
        // WM_MOUSEMOVE; its wParam carries the wheel movement, which the next branch would drop.
        if (message == WM_MOUSEWHEEL) {
            info.value1 = static_cast<int32_t>(wParam);
            info.value2 = static_cast<int32_t>(lParam);
        } else if (message >= WM_MOUSEMOVE) {
            // These macros keep the sign, so positions left of or above the window arrive as
            // negative numbers.
            info.value1 = GET_X_LPARAM(lParam);
            info.value2 = GET_Y_LPARAM(lParam);
        } else {
            info.value1 = static_cast<int32_t>(wParam);
        }
        // SendMessageW returns after the parent has handled the message, so info may live on the
        // stack, but the parent must not keep its address.
        SendMessageW(m_parent, WM_NOTIFY, reinterpret_cast<WPARAM>(static_cast<IVideoSession*>(this)),
                     reinterpret_cast<LPARAM>(&info));
        *result = 1;
        return true;
    }
    if (message == WM_GETDLGCODE) {
        // In full screen the question goes to DefWindowProcW; embedded in a parent, the window
        // claims arrows, characters and all other keys so that a dialog does not use them for
        // navigation.
        if (m_fullScreen)
            return false;
        *result = DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
        return true;
    }
    if (message >= WM_APP) {
        *result = SendMessageW(m_parent, message, wParam, lParam);
        return true;
    }
    return false;
}
