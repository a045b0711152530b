#pragma once
// Drawing a bitmap into a window as it paints, for the windows that show a picture every frame.
#include <QRegion>
#include <vector>

#include "platform/ui/uitypes.h"

class QImage;

// Copies the part `source` of the bitmap over `destination` of a painting DC (smoothly when the
// sizes differ), straight from the bitmap's pixels. A memory DC would open a painter on the bitmap,
// which copies a picture the decoder still shares, on every frame. False when either handle is not
// one.
bool DrawBitmapPart(HDC dc, const RECT& destination, HBITMAP bitmap, const RECT& source);
// The same with the picture itself.
bool DrawImagePart(HDC dc, const RECT& destination, const QImage& image, const RECT& source);
// The part `source` of an opaque picture at `width` x `height`, drawn as DrawImagePart draws it, in
// a format without alpha so that DrawImagePart copies it: the picture's own pixels when nothing
// changes.
QImage ScaledPart(const QImage& image, const RECT& source, int width, int height);

// Repaints a window but for its shown child windows (overlay buttons), which cover their part of it
// and need not be painted again with every picture under them. The region around them is built
// again only when they or the window changed, not with every picture.
class CAroundChildren {
public:
    void Invalidate(HWND window);

private:
    // The window's rectangle, then its shown children's, as the region was built for them.
    std::vector<QRect> m_built;
    std::vector<QRect> m_now;
    QRegion m_region;
};

// For a window that paints every pixel of itself each time: what lies under it is then not painted
// first, which for a video window would repaint its video area with every frame.
void PaintsWholeWindow(HWND window);
