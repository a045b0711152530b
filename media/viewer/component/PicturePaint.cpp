#include "media/viewer/component/PicturePaint.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "platform/ui/gdi.h"
#include "platform/ui/wnd.h"

bool DrawBitmapPart(HDC dc, const RECT& destination, HBITMAP bitmap, const RECT& source) {
    CDC* target = CDC::FromHandle(dc);
    QPainter* painter = target != nullptr ? target->GetPainter() : nullptr;
    const QImage* image = zui::BitmapImage(bitmap);
    if (painter == nullptr || image == nullptr || image->isNull())
        return false;
    const QRect to(destination.left, destination.top, destination.right - destination.left,
                   destination.bottom - destination.top);
    const QRect from(source.left, source.top, source.right - source.left, source.bottom - source.top);
    painter->save();
    // The pictures are opaque: copied, not blended.
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, to.size() != from.size());
    painter->drawImage(to, *image, from);
    painter->restore();
    return true;
}

void PaintsWholeWindow(HWND window) {
    CWnd* wnd = window != nullptr ? CWnd::FromHandle(window) : nullptr;
    if (wnd != nullptr && wnd->GetWidget() != nullptr)
        wnd->GetWidget()->setAttribute(Qt::WA_OpaquePaintEvent);
}
