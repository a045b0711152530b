/*
 * Paints a track bar in one pass, first the background and then the thumb over it, with a plain
 * colour in place of a missing picture.
 */
#include "plovix/AtlBitmapSlider.h"

#include "platform/ui/gdi.h"

namespace plovix {

void CAtlBitmapSlider::SetBackground(HBITMAP background) {
    background_.ShareBitmap(background);
    Invalidate();
}

void CAtlBitmapSlider::SetThumb(HBITMAP thumb) {
    thumb_.AttachBitmap(thumb);
    Invalidate();
}

void CAtlBitmapSlider::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (background_.GetHandle()) {
        // The slider shows what its parent's background has under it, pixel for pixel.
        CRect under = client;
        // Turns client coordinates into the parent's: a slider at 40, 10 copies the background
        // from 40, 10 onwards.
        MapWindowPoints(GetParent(), &under);
        background_.DrawRect(&dc, client, under.TopLeft());
    } else {
        dc.FillSolidRect(&client, RGB(0, 255, 255));
    }
    CRect thumb;
    GetThumbRect(&thumb);
    if (thumb_.GetHandle()) {
        dc.SetStretchBltMode(HALFTONE);
        thumb_.StretchDraw(&dc, thumb, POINT{0, 0});
    } else {
        dc.FillSolidRect(&thumb, RGB(255, 255, 0));
    }
}

}  // namespace plovix
