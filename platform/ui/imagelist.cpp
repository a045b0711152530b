/*
 * Keeps a set of equal-sized bitmaps that it creates and deletes itself. Create fixes the size and
 * must come before Add, which cuts a strip into copies, so the caller's bitmap is left unchanged.
 * Draw paints an image by index and then, if the style names one, an overlay, which is another
 * image of the same list.
 */
#include "platform/ui/imagelist.h"

#include <QImage>
#include <QPainter>

CImageList::~CImageList() {
    DeleteImageList();
}

BOOL CImageList::Create(int cx, int cy, UINT, int, int) {
    if (created_ || cx <= 0 || cy <= 0) {
        return FALSE;
    }
    created_ = true;
    cx_ = cx;
    cy_ = cy;
    return TRUE;
}

// Frees the bitmaps and allows Create to be called again, perhaps with another size. The
// destructor uses it too, where FALSE for a list never created does no harm.
BOOL CImageList::DeleteImageList() {
    if (!created_) {
        return FALSE;
    }
    for (HBITMAP image : images_) {
        ::DeleteObject(image);
    }
    images_.clear();
    created_ = false;
    return TRUE;
}

int CImageList::Add(CBitmap* bitmap, COLORREF mask) {
    return bitmap ? Add(static_cast<HBITMAP>(bitmap->m_hObject), mask) : -1;
}

int CImageList::Add(HBITMAP bitmap, COLORREF mask) {
    const QImage* strip = zui::BitmapImage(bitmap);
    if (!created_ || !strip || strip->width() < cx_) {
        return -1;
    }
    const int first = GetImageCount();
    // Whole images are cut while they fit: a strip 50 wide with cx_ 16 gives images at 0, 16 and
    // 32, and the last 2 pixels are dropped.
    for (int x = 0; x + cx_ <= strip->width(); x += cx_) {
        // The 32-bit format with alpha is needed below, where the lines are read as QRgb values
        // and pixels are made transparent.
        QImage image = strip->copy(x, 0, cx_, cy_).convertToFormat(QImage::Format_ARGB32);
        if (mask != CLR_NONE) {
            const QRgb key = zui::ToQColor(mask).rgb();
            for (int y = 0; y < image.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int i = 0; i < image.width(); ++i) {
                    // Alpha is forced to opaque on both sides so that just the colours are
                    // compared; the 0 stored is a fully transparent pixel.
                    if ((line[i] | 0xFF000000u) == (key | 0xFF000000u)) {
                        line[i] = 0;
                    }
                }
            }
        }
        images_.push_back(zui::CreateBitmapFromImage(image));
    }
    return first;
}

BOOL CImageList::GetIconSize(int* cx, int* cy) const {
    if (!created_) {
        return FALSE;
    }
    if (cx)
        *cx = cx_;
    if (cy)
        *cy = cy_;
    return TRUE;
}

BOOL CImageList::SetOverlayImage(int image, int overlay) {
    // Overlay 0 is refused because a style without overlay bits reads slot 0 in Draw, which must
    // stay -1.
    if (overlay < 1 || overlay >= static_cast<int>(overlays_.size()) || image < 0 ||
        image >= GetImageCount()) {
        return FALSE;
    }
    overlays_[overlay] = image;
    return TRUE;
}

BOOL CImageList::Draw(CDC* dc, int index, POINT point, UINT style) {
    if (!dc || index < 0 || index >= GetImageCount() || !dc->GetPainter()) {
        return FALSE;
    }
    dc->GetPainter()->drawImage(QPoint(point.x, point.y), *zui::BitmapImage(images_[index]));
    // The mask leaves four bits, so the slot is 0 to 15 and fits the array: INDEXTOOVERLAYMASK(2)
    // is 0x200 and gives slot 2.
    const int overlay = overlays_[(style & ILD_OVERLAYMASK) >> 8];
    if (overlay >= 0 && overlay < GetImageCount()) {
        dc->GetPainter()->drawImage(QPoint(point.x, point.y), *zui::BitmapImage(images_[overlay]));
    }
    return TRUE;
}

BOOL CImageList::Remove(int index) {
    if (index < 0 || index >= GetImageCount()) {
        return FALSE;
    }
    ::DeleteObject(images_[index]);
    images_.erase(images_.begin() + index);
    // Later images move down by one, so stored overlay indexes could name the wrong image. All are
    // dropped, and the caller has to set them again.
    overlays_ = MakeNoOverlays();
    return TRUE;
}
