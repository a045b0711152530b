/*
 * Paints a dialog from a background picture with a title and labels. SetUpPicture must run before
 * the first paint, because it supplies the picture, fonts and title rectangle that OnPaint and
 * OnNcHitTest use.
 */
#include "plovix/PictureDialog.h"

#include "plovix/ControlPicture.h"
#include "plovix/WindowUtil.h"

namespace plovix {

void CPictureDialog::SetUpPicture(UINT picture, const std::wstring& title, const CRect& area) {
    background_.AttachBitmap(LoadPictureResource(picture));
    background_.GetSize(&size_);
    // An area from 100 to 900 and a picture 300 wide give a left edge of 100 + (800 - 300) / 2 =
    // 350.
    MoveWindow(area.left + (area.Width() - size_.cx) / 2, area.top + (area.Height() - size_.cy) / 2, size_.cx,
               size_.cy, FALSE);
    titleRect_ = CRect(10, 6, size_.cx - 10, 32);
    CreateLanguageFont(titleFont_, FW_BOLD, 14);
    CreateLanguageFont(labelFont_, FW_NORMAL, 11);
    title_ = title;
}

LRESULT CPictureDialog::OnNcHitTest(CPoint screenPoint) {
    CPoint point = screenPoint;
    ScreenToClient(&point);
    return titleRect_.PtInRect(point) ? HTCAPTION : CDialog::OnNcHitTest(screenPoint);
}

BOOL CPictureDialog::OnEraseBkgnd(CDC*) {
    // OnPaint draws the picture over the background, so erasing first would only flicker.
    return TRUE;
}

void CPictureDialog::OnPaint() {
    CPaintDC dc(this);
    background_.Draw(&dc, POINT{0, 0}, POINT{0, 0});
    dc.SetBkMode(TRANSPARENT);
    CFont* oldFont = dc.SelectObject(&titleFont_);
    dc.SetTextColor(RGB(255, 255, 255));
    CRect title(titleRect_);
    dc.DrawText(title_, &title, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    dc.SelectObject(&labelFont_);
    dc.SetTextColor(RGB(0, 0, 0));
    PaintLabels(dc);
    dc.SelectObject(oldFont);
}

}  // namespace plovix
