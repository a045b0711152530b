/*
 * Converts between a rectangle on a preview picture and a part of a camera's video, and lets the
 * mouse change that rectangle. A timer drives Refresh, which replaces the picture by way of a
 * temporary file. While the dialog holds the mouse capture, the pending rectangle lives in
 * m_dragStart and m_dragEnd; releasing the button commits it to m_selection and sends it to the
 * session manager. DrawContent outlines the pending rectangle during a drag and the committed one
 * otherwise.
 */
#include "app/dialogs/media/DlgDigitalZoom.h"

#include <unistd.h>

#include <algorithm>

#include "app/core/InitializeMan.h"
#include "app/core/PrivateMessages.h"
#include "app/core/WindowCommands.h"
#include "app/model/live/IVideoSessionMan.h"
#include "base/PathUtil.h"

namespace {

constexpr int kDigitalZoomCloseButton = 2510;
constexpr int kWhole = 10000;
// Timer intervals in milliseconds: the longer one follows a successful refresh, the shorter one a
// failed one.
constexpr UINT kRefreshed = 1000;
constexpr UINT kRetry = 100;
constexpr int kSmallest = 3;

CRect Spanned(CPoint a, CPoint b) {
    return CRect(a.x, a.y, b.x, b.y);
}

// Truncates to ten-thousandths and caps the result at kWhole; there is no lower limit. The extra 1
// for right and bottom edges makes up for RectFromPart truncating as well: offset 100 of 300 gives
// 3333, which converts back to 99, while 3334 converts back to 100. At the far edge 10001 is
// capped to 10000.
int ToPart(int offset, int size, double extra) {
    const int value = static_cast<int>(static_cast<double>(offset) / size * kWhole + extra);
    return value > kWhole - 1 ? kWhole : value;
}

}  // namespace

bool CDlgDigitalZoom::PartFromRect(const RECT& preview, const RECT& rect, RECT& part) {
    CRect r(rect);
    // Corners may come in any order, as after a drag up or to the left. The part is left unset
    // when the function returns false.
    r.NormalizeRect();
    const int w = preview.right - preview.left;
    const int h = preview.bottom - preview.top;
    if (w <= 0 || h <= 0)
        return false;
    part.left = ToPart(r.left - preview.left, w, 0);
    part.top = ToPart(r.top - preview.top, h, 0);
    part.right = ToPart(r.right - preview.left, w, 1);
    part.bottom = ToPart(r.bottom - preview.top, h, 1);
    return true;
}

// For a preview from x = 100 to 400, a part from 2500 to 7500 gives 100 + 75 = 175 and 100 + 225 =
// 325.
RECT CDlgDigitalZoom::RectFromPart(const RECT& preview, const RECT& part) {
    RECT p = part;
    if (p.right <= p.left || p.bottom <= p.top)
        p = RECT{0, 0, kWhole, kWhole};
    const double w = preview.right - preview.left;
    const double h = preview.bottom - preview.top;
    return RECT{preview.left + static_cast<int>(w * p.left * 0.0001),
                preview.top + static_cast<int>(h * p.top * 0.0001),
                preview.left + static_cast<int>(w * p.right * 0.0001),
                preview.top + static_cast<int>(h * p.bottom * 0.0001)};
}

CDlgDigitalZoom::CDlgDigitalZoom(uint32_t camera, int anchorX, int anchorY, int /*mode*/, CWnd* parent)
    : CDialogPopup(kTemplate, parent), m_camera(camera), m_anchorX(anchorX), m_anchorY(anchorY) {}

void CDlgDigitalZoom::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kPreview, m_preview);
    DDX_Control(dx, kReset, m_reset);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kDigitalZoomCloseButton, m_close);
}

BOOL CDlgDigitalZoom::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    CRect window;
    GetWindowRect(&window);
    // The window extends leftwards from the anchor, then is kept inside the parent's left and
    // bottom edges. An anchor at 500 and a width of 300 give 200, or 250 if the parent starts
    // there.
    int left = m_anchorX - window.Width();
    int top = m_anchorY;
    if (CWnd* parent = GetParent()) {
        CRect bounds;
        parent->GetWindowRect(&bounds);
        left = std::max(left, static_cast<int>(bounds.left));
        if (top + window.Height() > bounds.bottom)
            top = bounds.bottom - window.Height();
    }
    SetWindowPos(static_cast<const CWnd*>(nullptr), left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // The preview static only marks the area the dialog paints itself.
    SkinAndHideControl(kPreview);
    for (CZkButtonST* button : {&m_reset, &m_ok, &m_cancel, &m_close})
        SkinButton(button, 4, 1);
    m_previewRect = GetControlRect(&m_preview);
    m_selection = RectFromPart(m_previewRect, GetVideoSessionMan()->GetVideoPart(m_camera));
    // Kept apart from m_selection because drags are applied at once and Cancel needs the opening
    // state to go back to.
    m_initialSelection = m_selection;
    m_initialSelection.NormalizeRect();
    Refresh();
    // The first tick uses the short interval whatever the first Refresh returned; from then on
    // OnTimer picks the interval.
    SetTimer(kRefreshTimer, kRetry, nullptr);
    return TRUE;
}

// Returns true only when a new picture was loaded. After a failure the previous picture stays in
// m_picture and is still drawn.
bool CDlgDigitalZoom::Refresh() {
    // The copy goes to the run's private folder and never outlives this call.
    const std::wstring path = MakePrivateSnapshotFile(L"digitalzoom");
    if (path.empty())
        return false;
    bool loaded = false;
    if (GetVideoSessionMan()->SaveSnapshot(m_camera, path, m_preview.GetSafeHwnd())) {
        CSkinPicture picture;
        loaded = picture.LoadFile(path) != 0;
        if (loaded) {
            // The bitmap is detached from the local picture so that it outlives this block in the
            // member.
            m_picture.AttachBitmap(picture.DetachBitmap());
            m_hasPicture = true;
        }
    }
    // Runs after a failed snapshot or load too, so no file is left behind on those paths.
    unlink(NativePathW(path).c_str());
    return loaded;
}

void CDlgDigitalZoom::OnTimer(UINT_PTR id) {
    if (id != kRefreshTimer) {
        CDialogPopup::OnTimer(id);
        return;
    }
    // Setting a timer with the same id replaces the running one, so this only changes its
    // interval.
    SetTimer(kRefreshTimer, Refresh() ? kRefreshed : kRetry, nullptr);
    RepaintPreview();
}

void CDlgDigitalZoom::RepaintPreview() {
    CRect area = m_previewRect;
    // One extra pixel to the right and below, matching the area DrawContent fills.
    area.InflateRect(0, 0, 1, 1);
    InvalidateRect(&area, FALSE);
}

void CDlgDigitalZoom::Apply(const RECT& rect) {
    RECT part;
    if (PartFromRect(m_previewRect, rect, part))
        GetVideoSessionMan()->SetVideoPart(m_camera, part);
}

bool CDlgDigitalZoom::HasCapture() const {
    // Without the handle check, a dialog with no window would seem to hold the capture whenever
    // GetCapture returns null.
    return m_hWnd != nullptr && ::GetCapture() == m_hWnd;
}

// The right and bottom edges are allowed here, though PtInRect excludes them, so a drag can reach
// the full width and height.
CPoint CDlgDigitalZoom::Clamp(CPoint point) const {
    return CPoint(std::clamp(point.x, m_previewRect.left, m_previewRect.right),
                  std::clamp(point.y, m_previewRect.top, m_previewRect.bottom));
}

void CDlgDigitalZoom::OnLButtonDown(UINT flags, CPoint point) {
    // A drag still open at this point is dropped without being applied.
    if (HasCapture()) {
        ::ReleaseCapture();
        RepaintPreview();
    }
    if (!m_previewRect.PtInRect(point)) {
        CDialogPopup::OnLButtonDown(flags, point);
        return;
    }
    SetCapture();
    // A selection covering the whole preview has no room to move, so pressing inside it starts a
    // new rectangle instead.
    if (m_selection != m_previewRect && m_selection.PtInRect(point)) {
        m_moving = true;
        m_dragStart = Clamp(m_selection.TopLeft());
        m_dragEnd = Clamp(m_selection.BottomRight());
        // Remembers where the rectangle was gripped, so it does not jump to the pointer on the
        // first move.
        m_dragOffset = point - m_selection.TopLeft();
    } else {
        m_moving = false;
        m_dragStart = m_dragEnd = Clamp(point);
    }
    RepaintPreview();
}

void CDlgDigitalZoom::OnMouseMove(UINT flags, CPoint point) {
    if (!HasCapture()) {
        CDialogPopup::OnMouseMove(flags, point);
        return;
    }
    if (m_moving) {
        const CRect before = Spanned(m_dragStart, m_dragEnd);
        const CPoint size(before.Width(), before.Height());
        CPoint topLeft = Clamp(point - m_dragOffset);
        // Clamping the far corner and working back from it keeps the size unchanged at the edges.
        // In a preview from 0 to 300, a rectangle 100 wide asked to start at 250 would end at 350;
        // that becomes 300, and the start becomes 200.
        const CPoint bottomRight = Clamp(topLeft + size);
        topLeft = bottomRight - size;
        m_dragStart = topLeft;
        m_dragEnd = bottomRight;
        // Takes a new grip once an edge has held the rectangle back, so it follows at once when
        // the pointer turns round.
        if (before.PtInRect(point))
            m_dragOffset = point - topLeft;
    } else {
        m_dragEnd = Clamp(point);
    }
    RepaintPreview();
}

void CDlgDigitalZoom::OnLButtonUp(UINT flags, CPoint point) {
    if (!HasCapture()) {
        CDialogPopup::OnLButtonUp(flags, point);
        return;
    }
    ::ReleaseCapture();
    CRect dragged = Spanned(m_dragStart, m_dragEnd);
    dragged.NormalizeRect();
    // A plain click or a tiny drag changes nothing: both sides must be at least 4 pixels,
    // otherwise the old selection and video part stay.
    if (dragged.Width() > kSmallest && dragged.Height() > kSmallest) {
        Apply(dragged);
        m_selection = dragged;
    }
    RepaintPreview();
}

void CDlgDigitalZoom::DrawContent(CDC* dc) {
    CRect area = m_previewRect;
    area.InflateRect(0, 0, 1, 1);
    if (!m_hasPicture || !m_picture.StretchDraw(dc, area, POINT{0, 0}))
        dc->FillSolidRect(&area, RGB(255, 255, 255));
    // A drag may have its corners swapped, so the outline is put in order before drawing.
    CRect outline = HasCapture() ? Spanned(m_dragStart, m_dragEnd) : m_selection;
    outline.NormalizeRect();
    CPen pen(PS_SOLID, 1, kOutline);
    CPen* oldPen = dc->SelectObject(&pen);
    // The hollow brush keeps Rectangle from painting over the picture inside the outline.
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    dc->Rectangle(&outline);
    // The local pen must be out of the device context before it is destroyed at the end of this
    // function.
    dc->SelectObject(oldPen);
    if (oldBrush)
        dc->SelectObject(oldBrush->m_hObject);
}

void CDlgDigitalZoom::EndDialogReleasingCapture(int result) {
    if (HasCapture())
        ::ReleaseCapture();
    EndDialog(result);
}

void CDlgDigitalZoom::OnOK() {
    EndDialogReleasingCapture(IDOK);
}

void CDlgDigitalZoom::OnCancel() {
    Apply(m_initialSelection);
    m_selection = m_initialSelection;
    EndDialogReleasingCapture(IDCANCEL);
}

void CDlgDigitalZoom::OnDestroy() {
    KillTimer(kRefreshTimer);
    CDialogPopup::OnDestroy();
}

LRESULT CDlgDigitalZoom::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP_END_POPUP) {
        EndDialogReleasingCapture(static_cast<int>(wParam));
        return 0;
    }
    return CDialogPopup::WindowProc(message, wParam, lParam);
}

BOOL CDlgDigitalZoom::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
        case kDigitalZoomCloseButton:
            OnCancel();
            return TRUE;
        case kReset:
            // The whole preview converts to 0 to 10000 both ways. This takes effect at once, but
            // Cancel still returns to the part shown at opening.
            m_selection = m_previewRect;
            Apply(m_selection);
            RepaintPreview();
            return TRUE;
        default:
            return CDialogPopup::OnCommand(wParam, lParam);
    }
}
