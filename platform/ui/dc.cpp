/*
 * Implements GDI device contexts on top of QPainter, first as the CDC class and then as the Win32
 * functions that take an HDC. A DC either borrows the painter of a window being painted or, as a
 * memory DC, owns one on the image of its selected bitmap. Pens, brushes, colours and modes are
 * kept in the DC and handed to the painter at each drawing call, while fonts, clips and the origin
 * go to it at once. Without a painter the drawing calls do nothing, yet text can still be
 * measured. The Win32 functions find the CDC through a handle table and forward to it.
 */
#include <QFontMetrics>
#include <QPainter>
#include <QTransform>
#include <vector>

#include "platform/ui/gdi.h"
#include "platform/ui/gdiobjects.h"
#include "platform/ui/paintstate.h"
#include "platform/ui/wnd.h"

using namespace zui::detail;

// One entry per SaveDC call, holding what the DC itself remembers. The clip and the transform are
// not listed because the painter's own save and restore carry them, so both stacks have to move in
// step.
struct SavedStack {
    struct State {
        HFONT font;
        HPEN pen;
        HBRUSH brush;
        COLORREF text, bk;
        int bkMode, stretch;
        CPoint org;
    };
    std::vector<State> states;
};

namespace {

// Maps each live handle to its object. A CDC enters itself on construction and leaves on
// destruction, so a handle from a destroyed DC is no longer found and FromHandle gives null for
// it.
std::unordered_map<HDC, CDC*>& DcTable() {
    static std::unordered_map<HDC, CDC*> table;
    return table;
}

// A negative count reads up to the terminating null; otherwise exactly count characters are taken,
// so the text then needs no terminator.
QString PlainText(LPCWSTR text, int count) {
    return count < 0 ? QString::fromWCharArray(text) : QString::fromWCharArray(text, count);
}

}  // namespace

CDC::CDC() : saved_(std::make_unique<SavedStack>()) {
    // The handle is the object's own address, which is unique among live DCs. The object must
    // therefore stay where it is for as long as the handle is in use.
    m_hDC = reinterpret_cast<HDC>(this);
    DcTable()[m_hDC] = this;
}

CDC::~CDC() {
    DeleteDC();
    DcTable().erase(m_hDC);
}

CDC* CDC::FromHandle(HDC dc) {
    auto it = DcTable().find(dc);
    return it == DcTable().end() ? nullptr : it->second;
}

QPainter* CDC::GetPainter() const {
    // A memory DC starts its painter on first use, as its drawing calls do.
    const_cast<CDC*>(this)->Begin();
    return painter_;
}

// Binds the DC to a painter that belongs to someone else. The painter must stay alive until End,
// which still calls restore on it. With a null painter the DC keeps only the window, whose font
// then serves for measuring text.
void CDC::AttachPainter(QPainter* painter, CWnd* wnd) {
    End();
    wnd_ = wnd;
    if (painter) {
        painter_ = painter;
        ownsPainter_ = false;
        // Pairs with the restore in End, so clips, fonts and origin shifts made through this DC do
        // not leak into what the painter's owner draws next.
        painter_->save();
        ApplyFont();
    }
}

// Lets go of the painter and the window only; selected objects, colours and modes stay as they
// are.
void CDC::ResetState() {
    End();
    wnd_ = nullptr;
}

BOOL CDC::CreateCompatibleDC(CDC*) {
    End();
    // Must be set before the bitmap is selected, because SelectObject refuses bitmaps for a DC
    // that is not a memory DC. The DC passed in is not looked at, so null is as good as another.
    memory_ = true;
    wnd_ = nullptr;
    SelectObject(DefaultBitmap());
    return TRUE;
}

BOOL CDC::DeleteDC() {
    // The painter has to finish before the bitmap is given up, since it draws into that bitmap's
    // image. The bitmap's count of DCs that hold it then drops by one.
    End();
    if (auto* b = LookupAs<BitmapObject>(bitmap_, GdiObject::Bitmap)) {
        --b->selected;
    }
    memory_ = false;
    bitmap_ = nullptr;
    return TRUE;
}

// Gives null for a window DC, which is why such a DC cannot be the source of a blit or be read by
// GetPixel.
QImage* CDC::TargetImage() const {
    return memory_ ? zui::BitmapImage(bitmap_) : nullptr;
}

// Starts the painter of a memory DC; it does nothing if a painter is already there or the DC
// belongs to a window. It runs when a bitmap is selected and when GetPainter is called.
void CDC::Begin() {
    if (painter_ || !memory_) {
        return;
    }
    QImage* image = TargetImage();
    // A bitmap another DC draws into (the shared 1 x 1 start bitmap of every new memory DC, say)
    // is only read from here: one painter per image.
    if (!image || image->isNull() || image->paintingActive()) {
        return;
    }
    painter_ = new QPainter(image);
    ownsPainter_ = true;
    // A new painter starts at the image's corner, so an origin set earlier, perhaps while another
    // bitmap was selected, has to be applied again.
    painter_->setTransform(QTransform::fromTranslate(viewportOrg_.x, viewportOrg_.y));
    ApplyFont();
}

void CDC::End() {
    if (!painter_) {
        return;
    }
    // An owned painter is ended and deleted, which frees the image for another painter. A borrowed
    // one is only put back to the state saved in AttachPainter. That is a single restore, so each
    // SaveDC should be matched by RestoreDC before this point.
    if (ownsPainter_) {
        painter_->end();
        delete painter_;
    } else {
        painter_->restore();
    }
    painter_ = nullptr;
    ownsPainter_ = false;
}

void CDC::ApplyFont() {
    if (!painter_) {
        return;
    }
    // The font is chosen in a fixed order: the one selected into the DC, then the window's, then
    // the default GUI font. GetCurrentFont follows the same order.
    if (const QFont* f = zui::FontOf(font_)) {
        painter_->setFont(*f);
    } else if (wnd_ && zui::FontOf(wnd_->GetFont())) {
        painter_->setFont(*zui::FontOf(wnd_->GetFont()));
    } else {
        painter_->setFont(DefaultGuiFont());
    }
}

HGDIOBJ CDC::SelectObject(HGDIOBJ object) {
    GdiObject* o = LookupGdi(object);
    if (!o) {
        return nullptr;
    }
    HGDIOBJ previous = nullptr;
    switch (o->kind) {
        case GdiObject::Bitmap:
            if (!memory_) {
                return nullptr;
            }
            // The old painter must end before bitmap_ changes, and Begin then opens a new one on
            // the new image. The counts are moved between the two, so a bitmap's count tells how
            // many DCs hold it.
            End();
            previous = bitmap_;
            if (auto* b = LookupAs<BitmapObject>(previous, GdiObject::Bitmap)) {
                --b->selected;
            }
            bitmap_ = object;
            ++static_cast<BitmapObject*>(o)->selected;
            Begin();
            break;
        case GdiObject::Font:
            previous = font_;
            font_ = object;
            ApplyFont();
            break;
        case GdiObject::Pen:
            // A DC that had no pen selected reports the stock black pen, and below the stock white
            // brush, so the usual pattern of selecting the old object back has a real handle to
            // use. PenOf and BrushOf fall back to the same two looks.
            previous = pen_ ? pen_ : GetStockObject(BLACK_PEN);
            pen_ = object;
            break;
        case GdiObject::Brush:
            previous = brush_ ? brush_ : GetStockObject(WHITE_BRUSH);
            brush_ = object;
            break;
        case GdiObject::Region:
            // For a region the result is the clip's complexity code cast to a handle, not the
            // previous object, so it must not be selected back or dereferenced.
            return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(CRgn::FromHandle(object))));
    }
    return previous;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    return bitmap ? CBitmap::FromHandle(SelectObject(bitmap->m_hObject)) : nullptr;
}
CFont* CDC::SelectObject(CFont* font) {
    return font ? CFont::FromHandle(SelectObject(font->m_hObject)) : nullptr;
}
CPen* CDC::SelectObject(CPen* pen) {
    return pen ? CPen::FromHandle(SelectObject(pen->m_hObject)) : nullptr;
}
CBrush* CDC::SelectObject(CBrush* brush) {
    return brush ? CBrush::FromHandle(SelectObject(brush->m_hObject)) : nullptr;
}
CGdiObject* CDC::SelectStockObject(int index) {
    HGDIOBJ previous = SelectObject(GetStockObject(index));
    GdiObject* o = LookupGdi(previous);
    if (!o) {
        return nullptr;
    }
    // The wrapper class has to match the kind of the object that was replaced, so the kind is read
    // from the object itself and not from the index.
    switch (o->kind) {
        case GdiObject::Font:
            return CFont::FromHandle(previous);
        case GdiObject::Pen:
            return CPen::FromHandle(previous);
        case GdiObject::Brush:
            return CBrush::FromHandle(previous);
        default:
            return nullptr;
    }
}
CFont* CDC::GetCurrentFont() const {
    return CFont::FromHandle(
        font_ ? font_ : (wnd_ && wnd_->GetFont() ? wnd_->GetFont() : GetStockObject(DEFAULT_GUI_FONT)));
}
CBitmap* CDC::GetCurrentBitmap() const {
    return CBitmap::FromHandle(bitmap_);
}

int CDC::SaveDC() {
    saved_->states.push_back(
        {font_, pen_, brush_, textColour_, bkColour_, bkMode_, stretchMode_, viewportOrg_});
    if (painter_) {
        painter_->save();
    }
    // The result is the new depth, counted from 1: the first save gives 1, the second 2. RestoreDC
    // takes this number back.
    return static_cast<int>(saved_->states.size());
}

BOOL CDC::RestoreDC(int saved) {
    auto& states = saved_->states;
    const int count = static_cast<int>(states.size());
    // A negative number counts back from the newest save. With three saves, -1 becomes 3 + -1 + 1
    // = 3 and undoes one level, while -3 becomes 1 and undoes them all. Zero maps to 0 and is
    // refused below, as is a number above the depth.
    const int target = saved < 0 ? count + saved + 1 : saved;
    if (target < 1 || target > count) {
        return FALSE;
    }
    // Levels are undone one by one, not by jumping to the target, because the painter needs one
    // restore for each save. The values left at the end are those of the target level, which is
    // itself removed.
    while (static_cast<int>(states.size()) >= target) {
        const auto s = states.back();
        states.pop_back();
        font_ = s.font;
        pen_ = s.pen;
        brush_ = s.brush;
        textColour_ = s.text;
        bkColour_ = s.bk;
        bkMode_ = s.bkMode;
        stretchMode_ = s.stretch;
        viewportOrg_ = s.org;
        if (painter_) {
            painter_->restore();
        }
    }
    ApplyFont();
    return TRUE;
}

COLORREF CDC::SetTextColor(COLORREF colour) {
    // After the swap the parameter holds the old value, which is what gets returned. The
    // background colour, background mode and stretch mode setters work the same way.
    std::swap(textColour_, colour);
    return colour;
}
COLORREF CDC::SetBkColor(COLORREF colour) {
    std::swap(bkColour_, colour);
    return colour;
}
int CDC::SetBkMode(int mode) {
    std::swap(bkMode_, mode);
    return mode;
}
int CDC::SetStretchBltMode(int mode) {
    std::swap(stretchMode_, mode);
    return mode;
}
CPoint CDC::SetViewportOrg(int x, int y) {
    const CPoint old = viewportOrg_;
    viewportOrg_ = CPoint(x, y);
    if (painter_) {
        // The painter already carries the old origin, so only the difference is added: going from
        // x = 10 to x = 4 translates by -6. Passing the new origin itself would add the two
        // together.
        painter_->translate(x - old.x, y - old.y);
    }
    return old;
}
CPoint CDC::OffsetViewportOrg(int dx, int dy) {
    return SetViewportOrg(viewportOrg_.x + dx, viewportOrg_.y + dy);
}

void CDC::FillSolidRect(const RECT* rect, COLORREF colour) {
    if (painter_ && rect) {
        const CRect r(*rect);
        painter_->fillRect(r.left, r.top, r.Width(), r.Height(), zui::ToQColor(colour));
    }
    bkColour_ = colour;  // as GDI: FillSolidRect leaves the fill colour as background colour
}
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF colour) {
    const CRect r(x, y, x + cx, y + cy);
    FillSolidRect(&r, colour);
}
void CDC::FillRect(const RECT* rect, CBrush* brush) {
    // A null brush, or a handle that is not a brush, paints nothing here, unlike BrushOf, which
    // falls back to white.
    auto* b = brush ? LookupAs<BrushObject>(brush->m_hObject, GdiObject::Brush) : nullptr;
    if (painter_ && rect && b) {
        const CRect r(*rect);
        painter_->fillRect(QRect(r.left, r.top, r.Width(), r.Height()), b->brush);
    }
}
void CDC::FrameRect(const RECT* rect, CBrush* brush) {
    if (!rect) {
        return;
    }
    const CRect r(*rect);
    // The frame is four strips one pixel thick that lie inside the rectangle. They are filled with
    // the brush, so the selected pen plays no part.
    const CRect edges[] = {{r.left, r.top, r.right, r.top + 1},
                           {r.left, r.bottom - 1, r.right, r.bottom},
                           {r.left, r.top, r.left + 1, r.bottom},
                           {r.right - 1, r.top, r.right, r.bottom}};
    for (const CRect& e : edges) {
        FillRect(&e, brush);
    }
}
void CDC::Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight) {
    if (!painter_ || !rect) {
        return;
    }
    const CRect r(*rect);
    const QColor tl = zui::ToQColor(topLeft), br = zui::ToQColor(bottomRight);
    // The top and left lines stop one pixel short, which leaves the top right and bottom left
    // corners to the other colour. For a 10 x 10 rectangle at 0,0 the top line covers x 0 to 8 and
    // the right line owns x = 9 over its full height.
    painter_->fillRect(r.left, r.top, r.Width() - 1, 1, tl);
    painter_->fillRect(r.left, r.top, 1, r.Height() - 1, tl);
    painter_->fillRect(r.right - 1, r.top, 1, r.Height(), br);
    painter_->fillRect(r.left, r.bottom - 1, r.Width(), 1, br);
}
BOOL CDC::DrawEdge(RECT* rect, UINT edge, UINT flags) {
    if (!painter_ || !rect) {
        return FALSE;
    }
    const CRect r(*rect);
    // One sunken bit, outer or inner, is enough to put the shadow colour on the top and left. The
    // edge is a single pixel wide whatever bits are combined, and the caller's rectangle is left
    // unchanged.
    const bool sunken = edge & (BDR_SUNKENOUTER | BDR_SUNKENINNER);
    const QColor tl = zui::ToQColor(GetSysColor(sunken ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT));
    const QColor br = zui::ToQColor(GetSysColor(sunken ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW));
    if (flags & BF_LEFT)
        painter_->fillRect(r.left, r.top, 1, r.Height(), tl);
    if (flags & BF_TOP)
        painter_->fillRect(r.left, r.top, r.Width(), 1, tl);
    if (flags & BF_RIGHT)
        painter_->fillRect(r.right - 1, r.top, 1, r.Height(), br);
    if (flags & BF_BOTTOM)
        painter_->fillRect(r.left, r.bottom - 1, r.Width(), 1, br);
    return TRUE;
}
void CDC::DrawFocusRect(const RECT* rect) {
    if (!painter_ || !rect) {
        return;
    }
    const CRect r(*rect);
    painter_->save();
    painter_->setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter_->setBrush(Qt::NoBrush);
    // Qt's outline with a one pixel pen covers one pixel more than the given width and height, so
    // both are reduced by one to stay inside the rectangle.
    painter_->drawRect(r.left, r.top, r.Width() - 1, r.Height() - 1);
    painter_->restore();
}

namespace {
QPen PenOf(HPEN pen) {
    auto* p = LookupAs<PenObject>(pen, GdiObject::Pen);
    return p ? p->pen : QPen(Qt::black);
}
QBrush BrushOf(HBRUSH brush) {
    auto* b = LookupAs<BrushObject>(brush, GdiObject::Brush);
    return b ? b->brush : QBrush(Qt::white);
}
}  // namespace

BOOL CDC::Rectangle(int left, int top, int right, int bottom) {
    if (!painter_) {
        return FALSE;
    }
    // GDI's rectangle covers right - left pixels including its outline.
    painter_->save();
    // The fill goes first, without a pen, over the full area, so that it reaches the right and
    // bottom edge even with a null pen. The outline follows with sizes one smaller: for 0,0,10,10
    // the fill is 10 x 10 and the 9 x 9 outline covers pixels 0 to 9.
    painter_->setPen(Qt::NoPen);
    painter_->setBrush(BrushOf(brush_));
    painter_->drawRect(left, top, right - left, bottom - top);
    const QPen pen = PenOf(pen_);
    if (pen.style() != Qt::NoPen) {
        painter_->setPen(pen);
        painter_->setBrush(Qt::NoBrush);
        painter_->drawRect(left, top, right - left - 1, bottom - top - 1);
    }
    painter_->restore();
    return TRUE;
}
BOOL CDC::Rectangle(const RECT* rect) {
    return rect ? Rectangle(rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}
BOOL CDC::RoundRect(int left, int top, int right, int bottom, int ew, int eh) {
    if (!painter_) {
        return FALSE;
    }
    painter_->save();
    painter_->setPen(PenOf(pen_));
    painter_->setBrush(BrushOf(brush_));
    // The corner arguments are the full width and height of the corner ellipse, while Qt wants
    // radii, hence the halving: 10 becomes 5.
    painter_->drawRoundedRect(QRectF(left, top, right - left - 1, bottom - top - 1), ew / 2.0, eh / 2.0);
    painter_->restore();
    return TRUE;
}
BOOL CDC::Ellipse(int left, int top, int right, int bottom) {
    if (!painter_) {
        return FALSE;
    }
    painter_->save();
    painter_->setPen(PenOf(pen_));
    painter_->setBrush(BrushOf(brush_));
    painter_->drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
    painter_->restore();
    return TRUE;
}
BOOL CDC::Polygon(const POINT* points, int count) {
    if (!painter_ || !points || count < 2) {
        return FALSE;
    }
    QPolygon polygon;
    for (int i = 0; i < count; ++i) {
        polygon << QPoint(points[i].x, points[i].y);
    }
    painter_->save();
    painter_->setPen(PenOf(pen_));
    painter_->setBrush(BrushOf(brush_));
    painter_->drawPolygon(polygon);
    painter_->restore();
    return TRUE;
}
BOOL CDC::Polyline(const POINT* points, int count) {
    if (!painter_ || !points || count < 2) {
        return FALSE;
    }
    // Drawn as separate segments through MoveTo and LineTo, so the current position ends up on the
    // last point.
    for (int i = 0; i + 1 < count; ++i) {
        MoveTo(points[i].x, points[i].y);
        LineTo(points[i + 1].x, points[i + 1].y);
    }
    return TRUE;
}
CPoint CDC::MoveTo(int x, int y) {
    const CPoint old = pos_;
    pos_ = CPoint(x, y);
    return old;
}
BOOL CDC::LineTo(int x, int y) {
    if (painter_) {
        painter_->save();
        painter_->setPen(PenOf(pen_));
        painter_->drawLine(pos_.x, pos_.y, x, y);
        painter_->restore();
    }
    // The position moves on even without a painter, so a chain of LineTo calls keeps its geometry;
    // only the return value tells that nothing was drawn.
    pos_ = CPoint(x, y);
    return painter_ != nullptr;
}
BOOL CDC::FillRgn(CRgn* region, CBrush* brush) {
    const QRegion* r = region ? zui::RegionOf(region->m_hObject) : nullptr;
    if (!painter_ || !r || !brush) {
        return FALSE;
    }
    for (const QRect& rect : *r) {
        painter_->fillRect(rect, BrushOf(brush->m_hObject));
    }
    return TRUE;
}

BOOL CDC::FrameRgn(CRgn* region, CBrush* brush, int width, int height) {
    const QRegion* r = region ? zui::RegionOf(region->m_hObject) : nullptr;
    if (!painter_ || !r || !brush || width < 0 || height < 0) {
        return FALSE;
    }
    // The edge is what the region loses when shifted by the frame's width or height either way.
    const QRegion inner = *r & r->translated(width, 0) & r->translated(-width, 0) & r->translated(0, height) &
                          r->translated(0, -height);
    for (const QRect& rect : *r - inner) {
        painter_->fillRect(rect, BrushOf(brush->m_hObject));
    }
    return TRUE;
}

int CDC::DrawText(const std::wstring& text, RECT* rect, UINT format) {
    return DrawText(text.c_str(), static_cast<int>(text.size()), rect, format);
}

int CDC::DrawText(LPCWSTR text, int count, RECT* rect, UINT format) {
    if (!text || !rect) {
        return 0;
    }
    // The painter's font is preferred since it is what will be drawn with; without a painter the
    // DC's current font serves, so measuring works before painting starts.
    QFont font = DefaultGuiFont();
    if (painter_) {
        font = painter_->font();
    } else if (const QFont* f = zui::FontOf(GetCurrentFont()->m_hObject)) {
        font = *f;
    }
    const QFontMetrics fm(font);
    QString s = PlainText(text, count);
    const bool single = format & DT_SINGLELINE;
    if (single) {
        // Line breaks become spaces, the pair first, so that it yields one space and not a
        // carriage return followed by a space.
        s.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    // Unless DT_NOPREFIX is given, an ampersand marks a mnemonic: it is not shown and the next
    // letter is underlined. The same flag goes to the eliding below, so that measuring and drawing
    // agree on the text.
    int flags = (format & DT_NOPREFIX) ? 0 : Qt::TextShowMnemonic;
    if (format & DT_EXPANDTABS) {
        flags |= Qt::TextExpandTabs;
    }
    if (format & DT_NOCLIP) {
        flags |= Qt::TextDontClip;
    }
    flags |= (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    if (single) {
        flags |= (format & DT_VCENTER)  ? Qt::AlignVCenter
                 : (format & DT_BOTTOM) ? Qt::AlignBottom
                                        : Qt::AlignTop;
        flags |= Qt::TextSingleLine;
    } else {
        flags |= Qt::AlignTop;
        if (format & DT_WORDBREAK) {
            flags |= Qt::TextWordWrap;
        }
    }
    CRect r(*rect);
    if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) {
        // Ellipsis applies to each line that does not fit; only one line is shown when single.
        const Qt::TextElideMode mode = (format & DT_PATH_ELLIPSIS) ? Qt::ElideMiddle : Qt::ElideRight;
        // Text that wraps is left whole. Otherwise each line is shortened by itself, and the lower
        // bound of 0 covers a rectangle whose right lies left of its left edge.
        if (single || !(format & DT_WORDBREAK)) {
            QStringList lines = s.split(QLatin1Char('\n'));
            for (QString& line : lines) {
                line = fm.elidedText(line, mode, std::max(0, r.Width()), flags & Qt::TextShowMnemonic);
            }
            s = lines.join(QLatin1Char('\n'));
        }
    }
    // Only measures: right and bottom are moved to fit the text, left and top stay, and nothing is
    // drawn. Wrapped text is measured within the caller's width; other text gets a practically
    // unlimited area and loses its alignment, since only its size counts.
    if (format & DT_CALCRECT) {
        QRect bound;
        if (single || !(format & DT_WORDBREAK)) {
            bound = fm.boundingRect(
                QRect(r.left, r.top, 0x7FFFFF, 0x7FFFFF),
                flags & ~(Qt::AlignHCenter | Qt::AlignRight | Qt::AlignVCenter | Qt::AlignBottom), s);
        } else {
            bound = fm.boundingRect(QRect(r.left, r.top, std::max(1, r.Width()), 0x7FFFFF),
                                    flags & ~(Qt::AlignVCenter | Qt::AlignBottom), s);
        }
        const int width = s.isEmpty() ? 0 : bound.width();
        // The height is at least one line, so empty text gives a width of 0 but still a line's
        // height.
        const int height = single ? fm.height() : std::max(fm.height(), bound.height());
        rect->right = r.left + width;
        rect->bottom = r.top + height;
        return height;
    }
    const QRect area(r.left, r.top, r.Width(), r.Height());
    const QRect bound = fm.boundingRect(area, flags, s);
    if (!painter_) {
        return bound.height();
    }
    painter_->save();
    if (!(format & DT_NOCLIP)) {
        // Intersecting keeps a clip set earlier by the caller or by the painter's owner in force;
        // replacing it would let text spill outside it.
        painter_->setClipRect(area, Qt::IntersectClip);
    }
    if (bkMode_ == OPAQUE) {
        // Only the box around the text gets the background colour, not the whole rectangle.
        painter_->fillRect(bound, zui::ToQColor(bkColour_));
    }
    painter_->setPen(zui::ToQColor(textColour_));
    painter_->drawText(area, flags, s);
    painter_->restore();
    // For vertically centred or bottom-aligned single lines the result is the distance from the
    // rectangle's top to the text's lower edge. With top 10, height 20 and a 12 pixel line
    // centred, the text spans 14 to 25, so the result is 25 + 1 - 10 = 16.
    return single && (format & (DT_VCENTER | DT_BOTTOM)) ? bound.bottom() + 1 - r.top : bound.height();
}

BOOL CDC::TextOut(int x, int y, const std::wstring& text) {
    if (!painter_) {
        return FALSE;
    }
    const QString s = QString::fromStdWString(text);
    const QFontMetrics fm(painter_->font());
    if (bkMode_ == OPAQUE) {
        painter_->fillRect(x, y, fm.horizontalAdvance(s), fm.height(), zui::ToQColor(bkColour_));
    }
    painter_->save();
    painter_->setPen(zui::ToQColor(textColour_));
    // The caller's y is the top of the text, while Qt places text by its baseline, so the ascent
    // is added: y = 20 with an ascent of 12 draws at 32.
    painter_->drawText(x, y + fm.ascent(), s);
    painter_->restore();
    return TRUE;
}

CSize CDC::GetTextExtent(const std::wstring& text) const {
    const QFont* f = painter_ ? &painter_->font() : zui::FontOf(GetCurrentFont()->m_hObject);
    const QFontMetrics fm(f ? *f : DefaultGuiFont());
    return CSize(fm.horizontalAdvance(QString::fromStdWString(text)), fm.height());
}

BOOL CDC::GetTextMetrics(TEXTMETRICW* metrics) const {
    if (!metrics) {
        return FALSE;
    }
    const QFont* f = painter_ ? &painter_->font() : zui::FontOf(GetCurrentFont()->m_hObject);
    const QFontMetrics fm(f ? *f : DefaultGuiFont());
    *metrics = TEXTMETRICW{fm.height(),  fm.ascent(),           fm.descent(), fm.height() - f->pixelSize(),
                           fm.leading(), fm.averageCharWidth(), fm.maxWidth()};
    return TRUE;
}

namespace {
// Raster operations other than the two listed are carried out as a plain copy. BitBlt deals with
// the ones that need no source before it gets here.
QPainter::CompositionMode ModeOf(DWORD rop) {
    switch (rop) {
        case SRCAND:
            return QPainter::RasterOp_SourceAndDestination;
        case SRCPAINT:
            return QPainter::RasterOp_SourceOrDestination;
        default:
            return QPainter::CompositionMode_Source;
    }
}
}  // namespace

namespace {

// The part of a destination the painter's clip lets through. A paint covering a small part of a
// window (a blinking tree item) then costs that part: Qt blends and rescales large pictures on
// worker threads however little of them the clip shows.
QRect ShownByClip(const QPainter& painter, const QRect& dest) {
    return painter.hasClipping() ? dest & painter.clipBoundingRect().toAlignedRect() : dest;
}

}  // namespace

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int sx, int sy, DWORD rop) {
    if (!painter_) {
        return FALSE;
    }
    // These three fill the destination without reading a source, so they are handled before the
    // source is checked and work with a null one.
    if (rop == BLACKNESS || rop == WHITENESS || rop == PATCOPY) {
        const QBrush brush =
            rop == PATCOPY ? BrushOf(brush_) : QBrush(rop == BLACKNESS ? Qt::black : Qt::white);
        painter_->fillRect(QRect(x, y, width, height), brush);
        return TRUE;
    }
    QImage* image = source ? source->TargetImage() : nullptr;
    if (!image) {
        return FALSE;
    }
    const QRect shown = ShownByClip(*painter_, QRect(x, y, width, height));
    if (shown.isEmpty()) {
        return TRUE;
    }
    painter_->save();
    painter_->setCompositionMode(ModeOf(rop));
    // Only the visible part is copied, so the source start moves by the same amount as the
    // destination: with x = 100 and a clip beginning at 120, reading starts 20 pixels further
    // right. The source's origin is added because the image is addressed in raw pixels, without
    // its painter's transform.
    painter_->drawImage(shown.topLeft(), *image,
                        QRect(sx + source->viewportOrg_.x + shown.x() - x,
                              sy + source->viewportOrg_.y + shown.y() - y, shown.width(), shown.height()));
    painter_->restore();
    return TRUE;
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int sx, int sy, int sw, int sh,
                     DWORD rop) {
    QImage* image = source ? source->TargetImage() : nullptr;
    if (!painter_ || !image) {
        return FALSE;
    }
    // Skipped only when wholly hidden: a stretch of part of the source would filter differently.
    if (ShownByClip(*painter_, QRect(x, y, width, height).normalized()).isEmpty()) {
        return TRUE;
    }
    painter_->save();
    painter_->setCompositionMode(ModeOf(rop));
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, stretchMode_ == HALFTONE);
    painter_->drawImage(QRect(x, y, width, height), *image, QRect(sx, sy, sw, sh));
    painter_->restore();
    return TRUE;
}

COLORREF CDC::GetPixel(int x, int y) const {
    QImage* image = TargetImage();
    // The image is read directly, past the painter, so the origin must be added by hand. SetPixel
    // draws through the painter, which applies it itself.
    x += viewportOrg_.x;
    y += viewportOrg_.y;
    if (!image || !image->valid(x, y)) {
        return CLR_INVALID;
    }
    return zui::FromQColor(image->pixelColor(x, y));
}

COLORREF CDC::SetPixel(int x, int y, COLORREF colour) {
    if (!painter_) {
        return CLR_INVALID;
    }
    painter_->fillRect(x, y, 1, 1, zui::ToQColor(colour));
    return colour;
}

int CDC::GetDeviceCaps(int index) const {
    switch (index) {
        case LOGPIXELSX:
        case LOGPIXELSY:
            // The resolution is fixed at 96 dots per inch, so the usual conversion of a 12 point
            // font gives 12 * 96 / 72 = 16 pixels.
            return 96;
        case BITSPIXEL:
            return 32;
        case HORZRES:
            return ::GetSystemMetrics(SM_CXSCREEN);
        case VERTRES:
            return ::GetSystemMetrics(SM_CYSCREEN);
        default:
            return 0;
    }
}

int CDC::IntersectClipRect(int left, int top, int right, int bottom) {
    if (!painter_) {
        return RGN_ERROR;
    }
    painter_->setClipRect(QRect(left, top, right - left, bottom - top), Qt::IntersectClip);
    return SIMPLEREGION;
}
int CDC::IntersectClipRect(const RECT* rect) {
    return rect ? IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom) : RGN_ERROR;
}
int CDC::ExcludeClipRect(int left, int top, int right, int bottom) {
    if (!painter_) {
        return RGN_ERROR;
    }
    // Without a clip there is nothing to subtract from, so the painter's whole window serves as
    // the starting region.
    QRegion clip = painter_->hasClipping() ? painter_->clipRegion() : QRegion(painter_->window());
    painter_->setClipRegion(clip.subtracted(QRegion(left, top, right - left, bottom - top)));
    return COMPLEXREGION;
}
int CDC::SelectClipRgn(CRgn* region) {
    if (!painter_) {
        return RGN_ERROR;
    }
    const QRegion* r = region ? zui::RegionOf(region->m_hObject) : nullptr;
    if (!r) {
        // A null region lifts the clip altogether, and a given one replaces the current clip
        // instead of narrowing it as IntersectClipRect does.
        painter_->setClipping(false);
        return SIMPLEREGION;
    }
    painter_->setClipRegion(*r);
    return r->rectCount() > 1 ? COMPLEXREGION : SIMPLEREGION;
}

CPaintDC::CPaintDC(CWnd* wnd) {
    AttachPainter(zui::detail::ActivePainter(wnd), wnd);
    m_ps.hdc = m_hDC;
    m_ps.fErase = FALSE;
    if (wnd) {
        // The paint rectangle is the whole client area, not just the part that needs repainting,
        // so code that goes by rcPaint redraws everything.
        wnd->GetClientRect(&m_ps.rcPaint);
    }
}
CPaintDC::~CPaintDC() {
    ResetState();
}

CClientDC::CClientDC(CWnd* wnd) {
    AttachPainter(zui::detail::ActivePainter(wnd), wnd);
}

// --- Win32 DC calls ------------------------------------------------------------------------------

namespace {
// Owns the DCs handed out as bare handles, which have no C++ owner. Removing the entry destroys
// the DC, and that releases its painter and bitmap.
struct OwnedDcs {
    std::unordered_map<HDC, std::unique_ptr<CDC>> dcs;
};
OwnedDcs& Owned() {
    static OwnedDcs owned;
    return owned;
}
}  // namespace

namespace zui {
HDC AdoptDC(std::unique_ptr<CDC> dc) {
    // The handle is read first because the pointer is empty once it has been moved into the table.
    HDC h = dc->m_hDC;
    Owned().dcs[h] = std::move(dc);
    return h;
}
}  // namespace zui

HDC CreateCompatibleDC(HDC dc) {
    auto memory = std::make_unique<CDC>();
    memory->CreateCompatibleDC(CDC::FromHandle(dc));
    return zui::AdoptDC(std::move(memory));
}
BOOL DeleteDC(HDC dc) {
    // Only DCs adopted here can be deleted by handle. The handle of a CDC that lives elsewhere,
    // such as on the stack, is not in the table, so the call returns FALSE and leaves that object
    // alone.
    return Owned().dcs.erase(dc) ? TRUE : FALSE;
}
HDC GetDC(HWND hwnd) {
    return zui::AdoptDC(std::unique_ptr<CDC>(new CClientDC(CWnd::FromHandle(hwnd))));
}
int ReleaseDC(HWND, HDC dc) {
    return DeleteDC(dc);
}
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    auto dc = std::unique_ptr<CPaintDC>(new CPaintDC(CWnd::FromHandle(hwnd)));
    if (paint) {
        *paint = dc->m_ps;
    }
    return zui::AdoptDC(std::move(dc));
}
BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
    // The handle stored in the PAINTSTRUCT is the only link back to the DC, so the caller must
    // pass the structure that BeginPaint filled, with hdc unchanged.
    return paint ? DeleteDC(paint->hdc) : FALSE;
}
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    CDC* d = CDC::FromHandle(dc);
    return d ? d->SelectObject(object) : nullptr;
}
int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    CDC* d = CDC::FromHandle(dc);
    if (!d) {
        return 0;
    }
    // The result reports only that the DC was found; whether pixels change depends on the painter,
    // rectangle and brush checks in CDC::FillRect.
    d->FillRect(rect, CBrush::FromHandle(brush));
    return 1;
}
int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format) {
    CDC* d = CDC::FromHandle(dc);
    return d ? d->DrawText(text, count, rect, format) : 0;
}
COLORREF SetTextColor(HDC dc, COLORREF colour) {
    CDC* d = CDC::FromHandle(dc);
    // An unknown handle gives CLR_INVALID, since 0 would be a valid colour, namely black. The mode
    // setters below return 0 in that case.
    return d ? d->SetTextColor(colour) : CLR_INVALID;
}
COLORREF SetBkColor(HDC dc, COLORREF colour) {
    CDC* d = CDC::FromHandle(dc);
    return d ? d->SetBkColor(colour) : CLR_INVALID;
}
int SetBkMode(HDC dc, int mode) {
    CDC* d = CDC::FromHandle(dc);
    return d ? d->SetBkMode(mode) : 0;
}
int SetStretchBltMode(HDC dc, int mode) {
    CDC* d = CDC::FromHandle(dc);
    return d ? d->SetStretchBltMode(mode) : 0;
}
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
    CDC* d = CDC::FromHandle(dest);
    return d ? d->BitBlt(x, y, width, height, CDC::FromHandle(source), sx, sy, rop) : FALSE;
}
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh,
                DWORD rop) {
    CDC* d = CDC::FromHandle(dest);
    return d ? d->StretchBlt(x, y, width, height, CDC::FromHandle(source), sx, sy, sw, sh, rop) : FALSE;
}
COLORREF GetPixel(HDC dc, int x, int y) {
    CDC* d = CDC::FromHandle(dc);
    return d ? d->GetPixel(x, y) : CLR_INVALID;
}
int GetDeviceCaps(HDC dc, int index) {
    CDC* d = CDC::FromHandle(dc);
    return d ? d->GetDeviceCaps(index) : 0;
}
