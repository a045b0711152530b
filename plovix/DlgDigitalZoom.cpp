/*
 * Lets the user pick the zoom of a camera's live video on a still picture that a timer keeps
 * renewing. Mouse input goes through selection_, which works in the client pixels of kArea; a
 * finished drag goes through Apply, which turns it into zoom units and sends it to the render
 * session at once. OK therefore has nothing left to send, while Cancel sends back the rectangle
 * read in OnInitDialog. The session is looked up again for each use, and its absence just skips
 * that step.
 */
#include "plovix/DlgDigitalZoom.h"

#include "media/viewer/IVideoManage.h"
#include "platform/fileapi.h"
#include "plovix/ControlPicture.h"
#include "plovix/LanguageMan.h"
#include "plovix/Plovix.h"
#include "plovix/PlovixMan.h"
#include "plovix/RegisterMan.h"
#include "plovix/WindowUtil.h"

namespace plovix {

namespace {

constexpr UINT kTemplateId = 310;
constexpr UINT kPictureBackground = 315;
constexpr UINT kPictureButton = 202;
constexpr UINT kPictureClose = 203;
// Normal, hover and pressed side by side.
constexpr int kButtonFrames = 3;
// Where the still picture is shown, in client coordinates.
constexpr RECT kArea{8, 39, 8 + 321, 39 + 238};
// The caption band: the title is drawn there and the dialog is dragged by it.
constexpr int kTitleHeight = 35;
constexpr int kButtonTop = 292;
// Stills are taken every second once one succeeded, else every 100 ms.
constexpr UINT_PTR kStillTimer = 101;
constexpr UINT kStillRetryMs = 100;
constexpr UINT kStillIntervalMs = 1000;

}  // namespace

CDlgDigitalZoom::CDlgDigitalZoom(CPlovix& control, uint32_t camera, POINT anchor, CWnd* parent)
    : CDialog(kTemplateId, parent),
      control_(control),
      camera_(camera),
      anchor_(anchor),
      selection_(kArea, kArea) {
    SetTemplateModule(L"plovix");
}

ViewerMan::IVideoSession* CDlgDigitalZoom::Session() const {
    return control_.Man() ? control_.Man()->GetVideoSessionMan()->GetSession(camera_) : nullptr;
}

// The control is subclassed first, because SetWindowText needs its window. A text id of 0 leaves
// the template's caption alone, as for the close button, which is only a picture.
void CDlgDigitalZoom::Attach(CAtlBitmapButton& button, int id, UINT picture, uint32_t text) {
    button.SubclassDlgItem(static_cast<UINT>(id), this);
    if (text != 0) {
        button.SetWindowText(GetLanguageMan()->GetText(text));
    }
    button.SetBitmap(LoadPictureResource(picture), kButtonFrames);
}

BOOL CDlgDigitalZoom::OnInitDialog() {
    CDialog::OnInitDialog();
    background_.Attach(LoadPictureResource(kPictureBackground));
    SIZE size = GetBitmapSize(background_.GetSafeHandle());
    // Without a usable background picture the dialog keeps the size its template gave it.
    if (size.cx <= 0 || size.cy <= 0) {
        CRect window;
        GetWindowRect(&window);
        size = SIZE{window.Width(), window.Height()};
    }
    RECT parent{};
    if (CWnd* owner = GetParent()) {
        owner->GetWindowRect(&parent);
    }
    const POINT origin = ZoomDialogOrigin(size, anchor_, parent);
    MoveWindow(origin.x, origin.y, size.cx, size.cy, FALSE);

    selectionPen_.CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
    CreateLanguageFont(titleFont_, FW_BOLD, 14);
    title_ = GetLanguageMan()->GetText(IDS_DIGITALZOOM);
    // The hidden static marks the picture area; stills are taken at its size.
    if (CWnd* area = GetDlgItem(kIdArea)) {
        area->MoveWindow(kArea);
        area->ShowWindow(SW_HIDE);
    }
    Attach(ok_, IDOK, kPictureButton, IDS_OK);
    Attach(cancel_, IDCANCEL, kPictureButton, IDS_CANCEL);
    Attach(reset_, kIdReset, kPictureButton, IDS_DIGITALZOOM_RESET);
    Attach(close_, kIdClose, kPictureClose, 0);
    const int width = static_cast<int>(size.cx);
    // Each button is one frame of its picture wide.
    const int button = ok_.Width();
    close_.MoveTo(width - close_.Width() - 3, 7);
    reset_.MoveTo(kArea.left, kButtonTop);
    // The two buttons are placed from the right edge: with a dialog 340 wide and buttons 70 wide,
    // OK starts at 190 and Cancel at 262, which leaves 2 pixels between them and 8 at the edge.
    ok_.MoveTo(width - 2 * button - 10, kButtonTop);
    cancel_.MoveTo(width - button - 8, kButtonTop);

    // Read before the user can change anything, as this is what Cancel restores. Without a session
    // opening_ stays all zero and the check below makes it the whole picture.
    if (ViewerMan::IVideoSession* session = Session()) {
        opening_ = session->GetZoomRect();
    }
    // No zoom yet is the whole picture.
    if (opening_.right <= opening_.left || opening_.bottom <= opening_.top) {
        opening_ = RECT{0, 0, kZoomUnits, kZoomUnits};
    }
    selection_.SetSelection(ZoomToArea(opening_, kArea));
    TakeStill();
    // The first tick comes after the short interval whatever TakeStill answered; OnTimer then sets
    // the pace.
    SetTimer(kStillTimer, kStillRetryMs);
    return TRUE;
}

// The picture travels through a temporary file: the session saves it, it is loaded as a bitmap and
// the file is deleted. still_ is replaced only after the new bitmap has loaded, so a failed
// attempt leaves the last picture on screen.
bool CDlgDigitalZoom::TakeStill() {
    ViewerMan::IVideoSession* session = Session();
    const std::wstring path = GetRegisterMan()->GetTempFolder() + L"\\digitalzoom";
    CWnd* area = GetDlgItem(kIdArea);
    if (!session || !session->SaveSnapshot(path.c_str(), area ? area->GetSafeHwnd() : nullptr)) {
        return false;
    }
    HBITMAP still = zui::LoadBitmapFile(path);
    DeleteFileW(path.c_str());
    if (!still) {
        return false;
    }
    // The old bitmap has to go before the new handle is attached, or its handle would be lost.
    still_.DeleteObject();
    still_.Attach(still);
    return true;
}

void CDlgDigitalZoom::OnTimer(UINT_PTR id) {
    if (id != kStillTimer) {
        CDialog::OnTimer(id);
        return;
    }
    // Setting a timer with the same id replaces the running one, so each tick chooses the wait for
    // the next.
    SetTimer(kStillTimer, TakeStill() ? kStillIntervalMs : kStillRetryMs);
    InvalidateRect(&kArea, FALSE);
}

// Takes client pixels, whereas SetZoom takes 1/10000 of the picture. One pixel of the 321 wide
// area is about 31 units, so a zoom that passes through here is only that exact.
void CDlgDigitalZoom::Apply(const RECT& selection) {
    SetZoom(AreaToZoom(selection, kArea));
}

void CDlgDigitalZoom::SetZoom(const RECT& zoom) {
    if (ViewerMan::IVideoSession* session = Session()) {
        session->SetZoomRect(zoom.left, zoom.top, zoom.right, zoom.bottom);
    }
}

// Drops a drag in progress. The capture is released only when this window holds it, so another
// window's capture is left alone.
void CDlgDigitalZoom::Release() {
    if (::GetCapture() == m_hWnd) {
        ::ReleaseCapture();
    }
    selection_.Cancel();
}

BOOL CDlgDigitalZoom::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
        // OK, Cancel and Close() end the dialog with the same result, so a caller cannot tell them
        // apart by it; they differ in whether opening_ is sent back.
        case IDOK:
            // The zoom stays as applied.
            EndDialog(IDCANCEL);
            return TRUE;
        case kIdClose:
            OnCancel();
            return TRUE;
        case kIdReset:
            // The full area is applied as the selection and the dialog stays open, so Cancel can
            // still restore opening_.
            Apply(kArea);
            selection_.SetSelection(kArea);
            InvalidateRect(&kArea, FALSE);
            return TRUE;
        default:
            return CDialog::OnCommand(wParam, lParam);
    }
}

void CDlgDigitalZoom::OnCancel() {
    // The camera's own zoom as it was, not its round trip through the picture area's pixels.
    SetZoom(opening_);
    EndDialog(IDCANCEL);
}

// Unlike OnCancel this does not send opening_ back: the zoom last applied stays.
void CDlgDigitalZoom::Close() {
    Release();
    EndDialog(IDCANCEL);
}

void CDlgDigitalZoom::OnDestroy() {
    KillTimer(kStillTimer);
    CDialog::OnDestroy();
}

LRESULT CDlgDigitalZoom::OnNcHitTest(CPoint screenPoint) {
    CPoint point = screenPoint;
    ScreenToClient(&point);
    // Answering HTCAPTION makes Windows move the dialog when the band is dragged. The close button
    // in the band is a window of its own and still gets its clicks.
    return point.y < kTitleHeight ? HTCAPTION : CDialog::OnNcHitTest(screenPoint);
}

BOOL CDlgDigitalZoom::OnEraseBkgnd(CDC*) {
    // OnPaint covers the client area itself; erasing first would only make the regular repaints
    // flicker.
    return TRUE;
}

void CDlgDigitalZoom::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The window has the background's size: it is drawn as it is.
    StretchBitmap(dc, background_, client);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 255));
    CFont* oldFont = dc.SelectObject(&titleFont_);
    RECT title{10, 0, client.right, kTitleHeight};
    dc.DrawText(title_, &title, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    dc.SelectObject(oldFont);
    if (still_.GetSafeHandle()) {
        StretchBitmap(dc, still_, kArea);
    } else {
        dc.FillSolidRect(&kArea, RGB(255, 255, 255));
    }
    CPen* oldPen = dc.SelectObject(&selectionPen_);
    // Rectangle fills its inside with the current brush; the null brush keeps the still visible
    // within the frame.
    HGDIOBJ oldBrush = dc.SelectObject(::GetStockObject(NULL_BRUSH));
    const RECT shown = selection_.Shown();
    dc.Rectangle(&shown);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}

void CDlgDigitalZoom::OnLButtonDown(UINT, CPoint point) {
    // A press while the capture is still held means the last drag never saw its button-up, so it
    // is dropped before a new one begins.
    if (::GetCapture() == m_hWnd) {
        Release();
        InvalidateRect(&kArea, FALSE);
    }
    // When Begin refuses the point no capture is taken, and the move and button-up handlers then
    // ignore the mouse.
    if (selection_.Begin(point)) {
        SetCapture();
    }
}

void CDlgDigitalZoom::OnMouseMove(UINT, CPoint point) {
    if (::GetCapture() != m_hWnd || !selection_.IsDragging()) {
        return;
    }
    selection_.Move(point);
    InvalidateRect(&kArea, FALSE);
}

void CDlgDigitalZoom::OnLButtonUp(UINT, CPoint) {
    if (::GetCapture() != m_hWnd) {
        return;
    }
    ::ReleaseCapture();
    // The zoom is sent once, at the end of a drag; moves only redraw the frame.
    if (selection_.End()) {
        Apply(selection_.Selection());
    }
    InvalidateRect(&kArea, FALSE);
}

}  // namespace plovix
