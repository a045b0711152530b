#include "media/viewer/component/PicturePaint.h"

#include <algorithm>

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>

#include "platform/ui/gdi.h"
#include "platform/ui/wnd.h"

namespace {

QRect ToQRect(const RECT& rect) {
    return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

// Opaque pictures are copied, not blended; smoothly when the sizes differ. Drawn in bands of lines,
// which the paint engine keeps on this thread: a larger area, copied or scaled, it hands in pieces
// to its worker threads, whose wake-ups with every picture cost more than the drawing. It counts
// the runs of pixels it fills, and a clip region of two rectangles side by side (around a child
// window) makes two of every line.
void DrawPart(QPainter& painter, const QRect& to, const QImage& image, const QRect& from) {
    constexpr int kBandLines = 32;
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, to.size() != from.size());
    if (to.height() <= kBandLines) {
        painter.drawImage(to, image, from);
        return;
    }
    for (int top = to.top(); top <= to.bottom(); top += kBandLines) {
        const QRect band(to.left(), top, to.width(), std::min(kBandLines, to.bottom() + 1 - top));
        if (to.size() == from.size()) {
            painter.drawImage(band, image, band.translated(from.topLeft() - to.topLeft()));
            continue;
        }
        painter.save();
        painter.setClipRect(band, Qt::IntersectClip);
        painter.drawImage(to, image, from);
        painter.restore();
    }
}

// A window painted around its shown child windows is clipped to a region of several rectangles,
// within which the paint engine blends a picture pixel by pixel even where it could copy it; drawn
// rectangle by rectangle, each part is a copy of lines. The window's painter is clipped to what
// its paint covers: that is all that is drawn.
void DrawPartAround(QPainter& painter, const QRect& to, const QImage& image, const QRect& from) {
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxTranslate) {
        DrawPart(painter, to, image, from);
        return;
    }
    QRegion visible(to);
    if (painter.hasClipping())
        visible &= painter.clipRegion();
    const QPaintEngine* engine = painter.paintEngine();
    const QRegion around = engine != nullptr ? engine->systemClip() : QRegion();
    if (!around.isEmpty())
        visible &= around.translated(-QPoint(qRound(device.dx()), qRound(device.dy())));
    // A stretch is drawn whole, clipped to what shows: piece by piece, each piece would scale its
    // lines' sources again.
    if (to.size() != from.size()) {
        painter.save();
        painter.setClipRegion(visible);
        DrawPart(painter, to, image, from);
        painter.restore();
        return;
    }
    for (const QRect& piece : visible)
        DrawPart(painter, piece, image, piece.translated(from.topLeft() - to.topLeft()));
}

// Decoded pictures are opaque: seen in a format without alpha, an unscaled draw of one copies its
// lines, where a picture with alpha is blended pixel by pixel (and in pieces on the paint engine's
// worker threads). The view shares the pixels and keeps them alive.
QImage OpaqueView(const QImage& image) {
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_ARGB32)
        return image;
    auto* held = new QImage(image);
    return QImage(
        held->constBits(), held->width(), held->height(), held->bytesPerLine(), QImage::Format_RGB32,
        [](void* pixels) { delete static_cast<QImage*>(pixels); }, held);
}

}  // namespace

bool DrawBitmapPart(HDC dc, const RECT& destination, HBITMAP bitmap, const RECT& source) {
    const QImage* image = zui::BitmapImage(bitmap);
    return image != nullptr && DrawImagePart(dc, destination, *image, source);
}

bool DrawImagePart(HDC dc, const RECT& destination, const QImage& image, const RECT& source) {
    CDC* target = CDC::FromHandle(dc);
    QPainter* painter = target != nullptr ? target->GetPainter() : nullptr;
    if (painter == nullptr || image.isNull())
        return false;
    painter->save();
    DrawPartAround(*painter, ToQRect(destination), image, ToQRect(source));
    painter->restore();
    return true;
}

QImage ScaledPart(const QImage& image, const RECT& source, int width, int height) {
    const QRect from = ToQRect(source);
    if (image.isNull() || width <= 0 || height <= 0)
        return image;
    const QImage opaque = OpaqueView(image);
    if (from == image.rect() && from.size() == QSize(width, height))
        return opaque;
    QImage part(width, height, QImage::Format_RGB32);
    QPainter painter(&part);
    DrawPart(painter, part.rect(), opaque, from);
    return part;
}

void CAroundChildren::Invalidate(HWND window) {
    CWnd* wnd = window != nullptr ? CWnd::FromHandle(window) : nullptr;
    QWidget* widget = wnd != nullptr ? wnd->GetWidget() : nullptr;
    if (widget == nullptr)
        return;
    m_now.clear();
    m_now.push_back(widget->rect());
    for (QObject* child : widget->children()) {
        const auto* shown = qobject_cast<const QWidget*>(child);
        if (shown != nullptr && shown->isVisible())
            m_now.push_back(shown->geometry());
    }
    if (m_now.size() == 1) {
        widget->update();
        return;
    }
    if (m_now != m_built) {
        m_region = QRegion(m_now.front());
        for (size_t i = 1; i < m_now.size(); ++i)
            m_region -= m_now[i];
        m_built.swap(m_now);
    }
    widget->update(m_region);
}

void PaintsWholeWindow(HWND window) {
    CWnd* wnd = window != nullptr ? CWnd::FromHandle(window) : nullptr;
    if (wnd != nullptr && wnd->GetWidget() != nullptr)
        wnd->GetWidget()->setAttribute(Qt::WA_OpaquePaintEvent);
}
