/*
 * Shows a small modal popup on which an operator sets a camera's zoom. OnInitDialog builds the
 * window and then takes one of two paths: a zoom handed in is applied at once, while a zoom of 0
 * sends a query, registers the dialog for online answers and starts a timer. The answer, the last
 * timer tick, Close and OnDestroy all go through StopWaiting, which ends the registration and the
 * timer together. The slider feeds chosen_, which outlives the window, so the caller can read it
 * once the dialog has ended.
 */
#include "plovix/DlgZoom.h"

#include <algorithm>

#include "plovix/ControlPicture.h"
#include "plovix/LanguageMan.h"
#include "plovix/ServerKernelMan.h"
#include "plovix/WindowUtil.h"
#include "serverman/camera/CameraManage.h"
#include "serverman/onlinecmd/OnlineCmdManage.h"

namespace plovix {

namespace {

constexpr UINT kZoomPictureBackground = 212;
constexpr uint16_t kPictureButtons = 213;
constexpr uint16_t kPictureThumb = 214;
constexpr int kZoomButtonFrames = 3;
constexpr UINT kQueryMs = 2000;
// The query goes out this many times before the dialog gives up (10 s).
constexpr int kQueries = 5;
constexpr uint32_t kQuery = 1;
constexpr uint32_t kZoomBit = 4;
constexpr int kMinimum = 100;
constexpr int kZoomButtonTop = 75;
constexpr int kZoomButtonGap = 15;
constexpr RECT kSliderRect{7, 31, 7 + 156, 31 + 21};

}  // namespace

// The product is formed in 64 bits so that a large factor cannot wrap. A factor of 20 gives 2000
// and 36 gives 3600; 0, or a factor whose product passes INT32_MAX, such as 21474837, falls back
// to 2000.
int ZoomRangeMaximum(uint32_t maxZoom) {
    const uint64_t most = static_cast<uint64_t>(maxZoom) * 100;
    return most > 99 && most <= INT32_MAX ? static_cast<int>(most) : 2000;
}

// Integer division does the cutting: 1234 gives 12 before the point and 123 % 10 = 3 after it, so
// "12.3" and the unit.
std::wstring ZoomValueText(int position, const std::wstring& unit) {
    return std::to_wstring(position / 100) + L"." + std::to_wstring((position / 10) % 10) + L" " + unit;
}

CDlgZoom::CDlgZoom(uint32_t camera, int x, int y, IServerKernelMan& kernel, int slider, int cameraZoom,
                   CWnd* parent)
    : CDialog(kTemplateId, parent),
      camera_(camera),
      x_(x),
      y_(y),
      kernel_(kernel),
      givenSlider_(slider),
      cameraZoom_(cameraZoom) {
    SetTemplateModule(L"plovix");
}

CDlgZoom::~CDlgZoom() {
    StopWaiting();
    if (background_) {
        DeleteObject(background_);
    }
}

BOOL CDlgZoom::OnInitDialog() {
    CDialog::OnInitDialog();
    const RECT work = WorkMonitorRect(m_hWnd);
    background_ = LoadPictureResource(kZoomPictureBackground);
    const SIZE size = GetBitmapSize(background_);
    CRect window;
    GetWindowRect(&window);
    // Without a picture size the window keeps the size it already has.
    const int width = size.cx > 0 ? size.cx : window.Width();
    const int height = size.cy > 0 ? size.cy : window.Height();
    // Kept inside the monitor's work area; the left and top edges win.
    const int x = std::max<int>(std::min<int>(x_, work.right - width), work.left);
    const int y = std::max<int>(std::min<int>(y_, work.bottom - height), work.top);
    MoveWindow(x, y, width, height, FALSE);
    CreateLanguageFont(font_, FW_NORMAL, 11);
    ILanguageMan* texts = GetLanguageMan();
    title_ = texts->GetText(IDS_PTZPOS_ZOOM);
    unit_ = texts->GetText(IDS_TIMES);
    const struct {
        CAtlBitmapButton& button;
        int id;
        uint32_t text;
    } buttons[] = {{ok_, IDOK, IDS_OK}, {cancel_, IDCANCEL, IDS_CANCEL}};
    for (const auto& b : buttons) {
        b.button.SubclassDlgItem(static_cast<UINT>(b.id), this);
        b.button.SetWindowText(texts->GetText(b.text));
        b.button.SetBitmap(LoadPictureResource(kPictureButtons), kZoomButtonFrames);
    }
    // Either side of the middle, 15 pixels off it.
    ok_.MoveTo(width / 2 - ok_.Width() - kZoomButtonGap, kZoomButtonTop);
    cancel_.MoveTo(width / 2 + kZoomButtonGap, kZoomButtonTop);
    slider_.SubclassDlgItem(kIdSlider, this);
    slider_.SetBackground(background_);
    slider_.SetThumb(LoadPictureResource(kPictureThumb));
    slider_.MoveWindow(kSliderRect.left, kSliderRect.top, kSliderRect.right - kSliderRect.left,
                       kSliderRect.bottom - kSliderRect.top);
    slider_.SetRange(kMinimum, ZoomRangeMaximum(kernel_.GetCameraManage()->GetCameraTypeParam(camera_)));
    slider_.SetPos(kMinimum);
    chosen_ = kMinimum;
    // Both stay off until a zoom is known; ApplyKnownZoom turns them on, either just below or when
    // the answer arrives.
    ok_.EnableButton(FALSE);
    slider_.EnableWindow(FALSE);
    if (cameraZoom_ != 0) {
        ApplyKnownZoom(cameraZoom_);
    } else {
        Query();
        kernel_.GetOnlineCmdManage()->Register(this);
        // OnOnlineGetPTZOPos drops answers while this is false, and StopWaiting unregisters only
        // when it is true, so it has to be set along with Register.
        waiting_ = true;
        SetTimer(kQueryTimer, kQueryMs, nullptr);
    }
    // Runs after ApplyKnownZoom so that the position handed in wins over the camera's zoom: with a
    // camera at 300 and a slider at 450, the dialog opens at 450. The clamp uses the slider's
    // current range, which a high camera zoom may just have widened.
    if (givenSlider_ != 0) {
        chosen_ = std::clamp(givenSlider_, slider_.GetRangeMin(), slider_.GetRangeMax());
        slider_.SetPos(chosen_);
        ShowValue();
    }
    return TRUE;
}

// The mask limits the request to the zoom. cameraZoom_ is still 0 here, since queries go out only
// while the zoom is unknown.
void CDlgZoom::Query() {
    ServerMan::PTZPosition query;
    query.mask = kZoomBit;
    query.zoom = static_cast<uint32_t>(cameraZoom_);
    kernel_.GetOnlineCmdManage()->PTZPosControl(camera_, kQuery, &query);
}

// May be called repeatedly: the flag lets only the first call unregister, and the window check
// covers the destructor, which can run when no window exists.
void CDlgZoom::StopWaiting() {
    if (waiting_) {
        waiting_ = false;
        kernel_.GetOnlineCmdManage()->Unregister(this);
    }
    if (m_hWnd) {
        KillTimer(kQueryTimer);
    }
}

void CDlgZoom::Close() {
    if (m_hWnd) {
        StopWaiting();
        EndDialog(IDCANCEL);
    }
}

void CDlgZoom::ApplyKnownZoom(int zoom) {
    cameraZoom_ = zoom;
    ok_.EnableButton(TRUE);
    slider_.EnableWindow(TRUE);
    // The range only grows: a camera at 2500 on a slider ending at 2000 moves the end to 2500, so
    // the position set next lies inside it.
    if (slider_.GetRangeMax() < zoom) {
        slider_.SetRangeMax(zoom);
    }
    slider_.SetPos(zoom);
    chosen_ = zoom;
    ShowValue();
}

// Answers for other cameras arrive here too, and so may late ones; anything not awaited is
// ignored. An answer without the zoom bit holds no zoom to show and ends the dialog as cancelled.
void CDlgZoom::OnOnlineGetPTZOPos(uint32_t camera, const ServerMan::PTZPosition* position) {
    if (camera != camera_ || !position || !m_hWnd || !waiting_) {
        return;
    }
    StopWaiting();
    if ((position->mask & kZoomBit) == 0) {
        EndDialog(IDCANCEL);
    } else if (position->zoom != 0) {
        // A zero zoom leaves the dialog for the operator to cancel.
        ApplyKnownZoom(static_cast<int>(std::min<uint32_t>(position->zoom, INT32_MAX)));
    }
}

void CDlgZoom::OnTimer(UINT_PTR id) {
    if (id != kQueryTimer) {
        // OnInitDialog sent the first query, so ticks one to four send queries two to five, and
        // the fifth tick, 10 s after the start, gives up.
        CDialog::OnTimer(id);
    } else if (++retries_ < kQueries) {
        Query();
    } else {
        StopWaiting();
        EndDialog(IDCANCEL);
    }
}

BOOL CDlgZoom::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    if (id == IDOK) {
        // Only a known zoom may be chosen.
        if (ok_.IsWindowEnabled()) {
            EndDialog(IDOK);
        }
        return TRUE;
    }
    if (id == IDCANCEL) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

// The arguments are not needed: whatever kind of scroll it was, the slider already knows its new
// position.
void CDlgZoom::OnHScroll(UINT, UINT, CScrollBar*) {
    chosen_ = slider_.GetPos();
    ShowValue();
}

void CDlgZoom::ShowValue() {
    CRect client;
    GetClientRect(&client);
    // Must stay the same rectangle as the value's in OnPaint, or part of the old text would remain
    // on screen.
    const RECT value{165, 33, client.right - 5, 49};
    InvalidateRect(&value, FALSE);
}

// Reporting the caption everywhere lets the operator drag the popup by any spot that no child
// control covers.
LRESULT CDlgZoom::OnNcHitTest(CPoint) {
    return HTCAPTION;
}

// OnPaint copies the background picture itself, so erasing first would only add flicker.
BOOL CDlgZoom::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CDlgZoom::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (background_) {
        CDC memory;
        memory.CreateCompatibleDC(&dc);
        HGDIOBJ old = memory.SelectObject(background_);
        dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
        // The bitmap has to leave the memory DC, as GDI does not delete a bitmap that is still
        // selected into one, and the destructor deletes it later.
        memory.SelectObject(old);
    }
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    CFont* oldFont = dc.SelectObject(&font_);
    RECT title{10, 6, client.right - 15, 21};
    RECT value{165, 33, client.right - 5, 49};
    const UINT format = DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER;
    dc.DrawText(title_.c_str(), -1, &title, format);
    const std::wstring text = ZoomValueText(slider_.m_hWnd ? slider_.GetPos() : chosen_, unit_);
    dc.DrawText(text.c_str(), -1, &value, format);
    dc.SelectObject(oldFont);
}

void CDlgZoom::OnDestroy() {
    // Comes before the base call, while the window handle is still there for KillTimer.
    StopWaiting();
    CDialog::OnDestroy();
}

}  // namespace plovix
