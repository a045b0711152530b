/*
 * Gives skinned dialogs their geometry helpers, control skinning, background and painting. The
 * template id doubles as the key under which a dialog's layout entries are found, and the skinning
 * helpers pass it with the control to the shared control-setting dispatcher. Child and pop-up
 * dialogs load their background and size while initialising, then paint background before content;
 * a pop-up also has a title, a strip to drag it by and rounded upper corners. The background must
 * be loaded before controls are skinned, since they are handed the bitmap held at that moment.
 */
#include "app/skin/ui/DialogBase.h"

#include "app/skin/SkinPicture.h"
#include "app/skin/ui/ControlSetting.h"
#include "app/text/SkinLookup.h"

namespace {

zelk::IControlSetting& Setting() {
    return *zelk::GetControlSetting();
}

bool HasWindow(const CWnd* wnd) {
    return wnd && wnd->GetSafeHwnd();
}

}  // namespace

CDialogBase::CDialogBase(UINT templateId, CWnd* parent)
    : CDialog(templateId, parent), dialogID_(templateId) {}

// The background bitmap is only borrowed, so it is forgotten and not deleted. The tooltip window
// belongs to the dialog and is destroyed here if one was made.
CDialogBase::~CDialogBase() {
    background_ = nullptr;
    if (tooltip_.GetSafeHwnd()) {
        tooltip_.DestroyWindow();
    }
}

CRect CDialogBase::GetControlRect(CWnd* child) const {
    CRect r;
    if (HasWindow(child) && m_hWnd) {
        child->GetWindowRect(&r);
        ScreenToClient(&r);
    }
    return r;
}

CRect CDialogBase::GetScreenRectOf(CWnd* wnd) const {
    CRect r;
    if (HasWindow(wnd)) {
        wnd->GetWindowRect(&r);
    }
    return r;
}

CRect CDialogBase::GetClientArea() const {
    CRect r;
    if (m_hWnd) {
        GetClientRect(&r);
    }
    return r;
}

CRect CDialogBase::GetClientAreaOnScreen() const {
    CRect r = GetClientArea();
    if (m_hWnd) {
        ClientToScreen(&r);
    }
    return r;
}

// Left and top are zero or negative here: if the client area starts 3 right of and 25 below the
// window's corner, they are -3 and -25.
CRect CDialogBase::GetWindowRectInClient() const {
    CRect r;
    if (m_hWnd) {
        GetWindowRect(&r);
        ScreenToClient(&r);
    }
    return r;
}

CRect CDialogBase::GetWindowScreenRect() const {
    CRect r;
    if (m_hWnd) {
        GetWindowRect(&r);
    }
    return r;
}

// The bitmap's size becomes that of the whole window, frame included. SWP_NOMOVE makes the two
// zeros for the position count for nothing.
bool CDialogBase::SizeToBitmap(HBITMAP bitmap) {
    BITMAP info{};
    if (!bitmap || !m_hWnd || !CBitmap::FromHandle(bitmap)->GetBitmap(&info)) {
        return false;
    }
    SetWindowPos(static_cast<HWND>(nullptr), 0, 0, info.bmWidth, info.bmHeight, SWP_NOZORDER | SWP_NOMOVE);
    return true;
}

// Keeps the handle without owning it, so the bitmap must outlive its use here. Null removes the
// background and leaves the size alone.
void CDialogBase::SetBackgroundBitmap(HBITMAP bitmap, bool resize) {
    background_ = bitmap;
    if (bitmap && resize) {
        SizeToBitmap(bitmap);
    }
}

// Positive amounts push each edge outwards and negative ones pull it in: 10,10,50,30 with 2 on
// each side becomes 8,8,52,32.
void CDialogBase::InflateControl(CWnd* child, int left, int top, int right, int bottom) {
    if (!HasWindow(child)) {
        return;
    }
    CRect r = GetControlRect(child);
    r.left -= left;
    r.top -= top;
    r.right += right;
    r.bottom += bottom;
    child->MoveWindow(r, TRUE);
}

void CDialogBase::OffsetControl(UINT id, int dx, int dy) {
    OffsetControl(GetDlgItem(static_cast<int>(id)), dx, dy);
}

void CDialogBase::OffsetControl(CWnd* child, int dx, int dy) {
    if (!HasWindow(child)) {
        return;
    }
    CRect r = GetControlRect(child);
    r.OffsetRect(dx, dy);
    child->MoveWindow(r, TRUE);
}

void CDialogBase::LoadControlRect(CWnd* control) {
    Setting().LoadRect(control, dialogID_);
}

void CDialogBase::SetControlRect(CWnd* control, const RECT& rect) {
    Setting().SetRect(control, rect);
}

void CDialogBase::LoadControlText(CWnd* control, UINT format) {
    Setting().LoadText(control, dialogID_, format);
}

void CDialogBase::SetControlText(CWnd* control, const std::wstring& text, UINT format) {
    Setting().SetText(control, text, format);
}

void CDialogBase::LoadControlFont(CWnd* control, zelk::FontRole role) {
    Setting().LoadFont(control, role);
}

void CDialogBase::SetControlFont(CWnd* control, CFont* font) {
    Setting().SetFont(control, font);
}

void CDialogBase::LoadControlPicture(CWnd* control, int columns, int rows) {
    Setting().LoadPicture(control, dialogID_, columns, rows);
}

void CDialogBase::SetControlPicture(CWnd* control, HBITMAP bitmap, int columns, int rows) {
    Setting().SetPicture(control, bitmap, columns, rows);
}

void CDialogBase::LoadControlSecondPicture(CWnd* control) {
    Setting().LoadSecondPicture(control, dialogID_);
}

void CDialogBase::SetControlSecondPicture(CWnd* control, HBITMAP bitmap) {
    Setting().SetSecondPicture(control, bitmap);
}

// Hands the control the dialog's own bitmap. The kinds that use a background ignore null, and a
// later SetBackgroundBitmap does not reach controls already skinned.
void CDialogBase::SetControlBackground(CWnd* control) {
    Setting().SetBackground(control, background_);
}

void CDialogBase::SetControlBackground(CWnd* control, HBITMAP bitmap) {
    Setting().SetBackground(control, bitmap);
}

void CDialogBase::SetControlBorderColor(CWnd* control, COLORREF colour) {
    Setting().SetBorderColor(control, colour);
}

// The tooltip window is created on first use, so a dialog without tips has none.
void CDialogBase::AddToolTip(CWnd* control, const std::wstring& text) {
    if (!tooltip_.GetSafeHwnd()) {
        tooltip_.Create(this, 0);
    }
    tooltip_.AddTool(control, text);
}

void CDialogBase::LoadControlTips(CWnd* control) {
    const uint32_t id = control ? static_cast<uint32_t>(control->GetDlgCtrlID()) : 0;
    SetControlTips(control, GetControlTipText(dialogID_, id));
}

// The font comes last because setting the text of a CZkButtonST applies Normal_Button, which would
// otherwise replace the requested role.
void CDialogBase::SkinButton(CWnd* control, int columns, int rows, zelk::FontRole role) {
    LoadControlPicture(control, columns, rows);
    LoadControlRect(control);
    LoadControlText(control, DT_NOPREFIX);
    LoadControlTips(control);
    LoadControlFont(control, role);
}

void CDialogBase::SkinButton(CWnd* control, int columns, int rows) {
    SkinButton(control, columns, rows, zelk::role::Normal_Button);
}

void CDialogBase::SkinBox(CWnd* control, int columns, int rows, zelk::FontRole role) {
    LoadControlPicture(control, columns, rows);
    LoadControlRect(control);
    SetControlBackground(control);
    LoadControlText(control, DT_NOPREFIX);
    LoadControlFont(control, role);
}

void CDialogBase::SkinCheckBox(CWnd* control, int columns, int rows) {
    SkinBox(control, columns, rows, zelk::role::Checkbox);
}

void CDialogBase::SkinRadio(CWnd* control, int columns, int rows) {
    SkinBox(control, columns, rows, zelk::role::Radio);
}

void CDialogBase::SkinEdit(CWnd* control, COLORREF border) {
    LoadControlRect(control);
    SetControlBorderColor(control, border);
    LoadControlFont(control, zelk::role::Edit);
}

void CDialogBase::SkinStatic(CWnd* control, UINT format) {
    LoadControlRect(control);
    SetControlBackground(control);
    LoadControlText(control, format);
    LoadControlTips(control);
    LoadControlFont(control, zelk::role::Normal_Text);
}

void CDialogBase::SkinComboBox(CWnd* control, int columns, int rows, COLORREF border) {
    LoadControlRect(control);
    LoadControlPicture(control, columns, rows);
    SetControlBorderColor(control, border);
    LoadControlFont(control, zelk::role::Combobox);
}

void CDialogBase::SkinSlider(CWnd* control) {
    LoadControlRect(control);
    SetControlBackground(control);
    LoadControlSecondPicture(control);
}

// The font must follow the rectangle, as placing an edit or combo box applies that kind's own
// role.
void CDialogBase::SkinControl(CWnd* control) {
    LoadControlRect(control);
    LoadControlFont(control, zelk::role::Control);
}

void CDialogBase::SkinAndHideControl(UINT id) {
    CWnd* control = GetDlgItem(static_cast<int>(id));
    SkinControl(control);
    if (control) {
        control->ShowWindow(SW_HIDE);
    }
}

// False means that there is no bitmap and nothing was drawn, so the caller has to fill the
// background itself.
bool CDialogBase::StretchBackground(CDC* dc) const {
    if (!background_) {
        return false;
    }
    CSkinPicture picture;
    picture.ShareBitmap(background_);
    picture.StretchDraw(dc, GetClientArea(), CPoint(0, 0));
    return true;
}

BOOL CDialogChild::OnInitDialog() {
    CDialog::OnInitDialog();
    LoadLayout();
    return TRUE;
}

// The dialog's own entry uses its id as both dialog and control id. Sizing to the bitmap comes
// first, so an empty layout rectangle keeps that size and supplies only the position: 40,60,40,60
// moves the dialog to 40,60. A filled rectangle overrides the bitmap's size. The leading :: is
// needed because the member GetControlRect hides the global lookup.
void CDialogChild::LoadLayout() {
    const uint32_t id = GetDialogID();
    SetBackgroundBitmap(GetControlBitmap(id, id), true);
    const CRect r = ::GetControlRect(id, id);
    if (r.IsRectEmpty()) {
        const CRect now = GetClientArea();
        MoveWindow(r.left, r.top, now.Width(), now.Height(), TRUE);
    } else {
        MoveWindow(r, TRUE);
    }
}

void CDialogChild::DrawBackground(CDC* dc) {
    if (!StretchBackground(dc)) {
        const CRect r = GetClientArea();
        dc->FillSolidRect(&r, 0xFFFFFF);
    }
}

void CDialogChild::OnPaint() {
    CPaintDC dc(this);
    DrawBackground(&dc);
    DrawContent(&dc);
}

CDialogPopup::CDialogPopup(UINT templateId, CWnd* parent)
    : CDialogBase(templateId, parent), titleFont_(GetSkinFont(zelk::role::System_Button)) {}

// With the title loaded first, its rectangle is already set when sizing to the background brings
// OnSize to recompute the drag area.
BOOL CDialogPopup::OnInitDialog() {
    CDialog::OnInitDialog();
    LoadTitle();
    LoadBackground();
    return TRUE;
}

// The strip spans the full client width down to the title's bottom, so it depends on both: a
// client 400 wide and a title at 10,5,200,30 give 0,0,400,30.
void CDialogPopup::UpdateDragArea() {
    const CRect client = GetClientArea();
    dragArea_ = CRect(client.left, 0, client.right, titleRect_.bottom);
}

void CDialogPopup::SetTitleRect(const RECT& rect) {
    InvalidateRect(&titleRect_, TRUE);
    titleRect_ = rect;
    UpdateDragArea();
    InvalidateRect(&titleRect_, TRUE);
}

void CDialogPopup::SetTitle(const std::wstring& text) {
    title_ = text;
    if (m_hWnd) {
        InvalidateRect(&titleRect_, TRUE);
    }
}

bool CDialogPopup::IsInDragArea(CPoint point) {
    return dragArea_.PtInRect(point) != 0;
}

void CDialogPopup::LoadTitle() {
    const uint32_t id = GetDialogID();
    const CRect r = ::GetControlRect(id, kTitleID);
    if (!r.IsRectEmpty()) {
        SetTitleRect(r);
    }
    SetTitle(GetControlText(id, kTitleID));
}

// A layout size, where given, overrides the bitmap's. The region is built last because it is cut
// from the final client size.
void CDialogPopup::LoadBackground() {
    const uint32_t id = GetDialogID();
    SetBackgroundBitmap(GetControlBitmap(id, id), true);
    const CRect r = ::GetControlRect(id, id);
    if (!r.IsRectEmpty()) {
        SetWindowPos(static_cast<HWND>(nullptr), 0, 0, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOMOVE);
    }
    SetRoundRegion();
}

// Rounds only the upper corners: joining the lower half as a plain rectangle fills the lower ones
// in again. CombineRgn needs an existing target, hence the empty third region. Windows owns the
// region after SetWindowRgn, so Detach keeps the CRgn destructor from deleting it.
void CDialogPopup::SetRoundRegion() {
    const CRect c = GetClientArea();
    CRgn round;
    CRgn lower;
    CRgn both;
    if (!round.CreateRoundRectRgn(c.left, c.top, c.right + 1, c.bottom + 1, 5, 5) ||
        !lower.CreateRectRgn(c.left, c.bottom / 2, c.right, c.bottom) || !both.CreateRectRgn(0, 0, 0, 0) ||
        both.CombineRgn(&round, &lower, RGN_OR) == RGN_ERROR) {
        return;
    }
    SetWindowRgn(static_cast<HRGN>(both.Detach()), TRUE);
}

void CDialogPopup::DrawBackground(CDC* dc) {
    if (StretchBackground(dc)) {
        return;
    }
    const CRect client = GetClientArea();
    // A COLORREF holds red in its low byte, so without a bitmap the dialog is white, the drag
    // strip red and the title box black.
    dc->FillSolidRect(&client, 0xFFFFFF);
    if (!dragArea_.IsRectEmpty()) {
        dc->FillSolidRect(&dragArea_, 0x0000FF);
    }
    if (!titleRect_.IsRectEmpty()) {
        dc->FillSolidRect(&titleRect_, 0x000000);
    }
}

// Restores the text colour, mode and font because DrawContent receives the same device context
// next. DT_VCENTER works only together with DT_SINGLELINE.
void CDialogPopup::DrawTitle(CDC* dc) {
    if (titleRect_.IsRectEmpty() || title_.empty()) {
        return;
    }
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(0xFFFFFF);
    CFont* oldFont = titleFont_ ? dc->SelectObject(titleFont_) : nullptr;
    CRect r = titleRect_;
    dc->DrawText(title_, &r, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    if (oldFont) {
        dc->SelectObject(oldFont);
    }
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
}

void CDialogPopup::OnPaint() {
    CPaintDC dc(this);
    DrawBackground(&dc);
    DrawTitle(&dc);
    DrawContent(&dc);
}

// Reporting HTCAPTION for the strip lets Windows move the dialog as if by a real title bar. Only
// HTCLIENT is replaced, so frame hits keep their meaning. The point arrives in screen coordinates
// and the strip is in client ones.
LRESULT CDialogPopup::OnNcHitTest(CPoint screenPoint) {
    const LRESULT hit = CDialogBase::OnNcHitTest(screenPoint);
    if (hit != HTCLIENT) {
        return hit;
    }
    POINT p = screenPoint;
    ScreenToClient(&p);
    return IsInDragArea(p) ? HTCAPTION : hit;
}

void CDialogPopup::OnSize(UINT type, int cx, int cy) {
    CDialogBase::OnSize(type, cx, cy);
    UpdateDragArea();
}
