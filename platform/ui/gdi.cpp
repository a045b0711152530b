/*
 * Keeps GDI-style objects (bitmaps, fonts, pens, brushes, regions) as heap objects holding Qt
 * values, and hands out their addresses as handles. A create call builds the object and
 * RegisterGdi enters it in a live table; later calls look the handle up there before touching the
 * object, so an unknown handle fails instead of being dereferenced. Deletion runs the other way,
 * from a wrapper's DeleteObject through the global one, which spares stock objects and selected
 * bitmaps, to ForgetGdi. The wrapper classes own the one handle they hold, while those from
 * FromHandle belong to a second table and go with their object. System colours, shared stock
 * objects and screen metrics are answered here too.
 */
#include "platform/ui/gdi.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QScreen>
#include <QString>
#include <QTextLayout>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/ui/gdiobjects.h"
#include "platform/ui/paintstate.h"
#include "platform/ui/wnd.h"

namespace zui::detail {
namespace {

// Process-wide tables that outlive every static destructor: stock objects stay valid to the end.
std::unordered_set<GdiObject*>& Live() {
    static auto* live = new std::unordered_set<GdiObject*>;
    return *live;
}
// GdiWrappers handed out by FromHandle, kept until their object is deleted (MFC's temporary map).
std::unordered_map<HGDIOBJ, std::unique_ptr<CGdiObject>>& GdiWrappers() {
    static auto* wrappers = new std::unordered_map<HGDIOBJ, std::unique_ptr<CGdiObject>>;
    return *wrappers;
}

}  // namespace

// The handle is only compared as an address until the table confirms it, so null or an already
// deleted handle yields null without a read through it.
GdiObject* LookupGdi(HGDIOBJ handle) {
    auto* o = reinterpret_cast<GdiObject*>(handle);
    return o && Live().count(o) ? o : nullptr;
}

// From here on the table accounts for the object: it must come from new, and it is freed by
// ForgetGdi rather than by its creator.
HGDIOBJ RegisterGdi(GdiObject* object) {
    Live().insert(object);
    return reinterpret_cast<HGDIOBJ>(object);
}

// Marked as stock so that DeleteObject leaves it in place; the handle is cached in a static and
// has to stay valid for all later callers.
HBITMAP DefaultBitmap() {
    static HBITMAP bitmap = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        HBITMAP b = zui::CreateBitmapFromImage(image);
        LookupGdi(b)->stock = true;
        return b;
    }();
    return bitmap;
}

// Made once: every paint of a window without a font of its own selects it, and a copy shares it.
// Never destroyed, so that no font is left to the exit's destructors after the application.
QFont DefaultGuiFont() {
    static const QFont* const font = [] {
        auto* made = new QFont(QStringLiteral("Sans Serif"));
        made->setPixelSize(11);
        return made;
    }();
    return *font;
}

// Frees the object and its table wrapper, and ignores a pointer that is not live. It checks
// neither the stock flag nor whether a bitmap is selected; DeleteObject does that before calling.
void ForgetGdi(void* pointer) {
    auto handle = static_cast<HGDIOBJ>(pointer);
    auto* o = reinterpret_cast<GdiObject*>(handle);
    // Leaving the live table comes first: if anything destroyed below asks to delete the same
    // handle again, the lookup fails and the object is not freed twice.
    if (Live().erase(o)) {
        auto it = GdiWrappers().find(handle);
        if (it != GdiWrappers().end()) {
            // The wrapper's destructor calls DeleteObject on whatever it still holds, so it is
            // emptied before the erase destroys it.
            it->second->m_hObject = nullptr;
            GdiWrappers().erase(it);
        }
        delete o;
    }
}

// Finds or makes the table's wrapper for a live handle, so repeated FromHandle calls give the same
// pointer. The table owns it: callers must not delete it, nor keep it after the object is deleted.
template <class W>
W* WrapperFor(HGDIOBJ handle) {
    if (!LookupGdi(handle)) {
        return nullptr;
    }
    auto& slot = GdiWrappers()[handle];
    if (!slot) {
        auto w = std::make_unique<W>();
        w->m_hObject = handle;
        slot = std::move(w);
    }
    // The first request fixes the wrapper's class. Asking later for the same handle as another
    // class gives null here rather than a wrongly typed pointer.
    return dynamic_cast<W*>(slot.get());
}

}  // namespace zui::detail

using namespace zui::detail;

namespace zui {

// The result is always opaque, as only the three colour bytes are read; FromQColor likewise drops
// alpha on the way back.
QColor ToQColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
COLORREF FromQColor(const QColor& c) {
    return RGB(c.red(), c.green(), c.blue());
}
// Points into the live object, so writing through it changes the bitmap itself, and the pointer
// dies with the handle. FontOf and RegionOf lend their values in the same way, but read-only.
QImage* BitmapImage(HBITMAP bitmap) {
    auto* b = LookupAs<BitmapObject>(bitmap, GdiObject::Bitmap);
    return b ? &b->image : nullptr;
}
const QFont* FontOf(HFONT font) {
    auto* f = LookupAs<FontObject>(font, GdiObject::Font);
    return f ? &f->font : nullptr;
}
const QRegion* RegionOf(HRGN region) {
    auto* r = LookupAs<RegionObject>(region, GdiObject::Region);
    return r ? &r->region : nullptr;
}
HBITMAP CreateBitmapFromImage(const QImage& image) {
    if (image.isNull()) {
        return nullptr;
    }
    auto* b = new BitmapObject;
    // One pixel format for all bitmaps made here is what lets GetObjectW report 32 bits per pixel
    // without looking.
    b->image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return RegisterGdi(b);
}
HBITMAP LoadBitmapFile(const std::wstring& path) {
    QString file = QString::fromStdWString(path);
    // Qt expects forward slashes, so "skin\a.bmp" becomes "skin/a.bmp". A file that can't be read
    // gives a null QImage, which comes out as a null handle.
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return CreateBitmapFromImage(QImage(file));
}

}  // namespace zui

// --- GDI objects --------------------------------------------------------------------------------

CGdiObject::~CGdiObject() {
    DeleteObject();
}
// Refuses to replace a handle already held, since the old object would otherwise lose its owner.
BOOL CGdiObject::Attach(HGDIOBJ object) {
    if (m_hObject || !object) {
        return FALSE;
    }
    m_hObject = object;
    return TRUE;
}
HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
}
BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) {
        return FALSE;
    }
    // The handle moves to a local first. If this wrapper came from FromHandle, the call below
    // destroys it through ForgetGdi, so no member may be touched afterwards.
    HGDIOBJ h = Detach();
    return ::DeleteObject(h);
}

CBitmap* CBitmap::FromHandle(HBITMAP bitmap) {
    return WrapperFor<CBitmap>(bitmap);
}
// The DC plays no part: the bitmap gets the same 32-bit format whatever device it is meant for.
BOOL CBitmap::CreateCompatibleBitmap(CDC*, int width, int height) {
    return CreateBitmap(width, height);
}
BOOL CBitmap::CreateBitmap(int width, int height) {
    if (m_hObject || width <= 0 || height <= 0) {
        return FALSE;
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels; the fill gives the bitmap a defined, opaque black
    // start.
    image.fill(Qt::black);
    m_hObject = zui::CreateBitmapFromImage(image);
    return m_hObject != nullptr;
}
int CBitmap::GetBitmap(BITMAP* info) const {
    return GetObjectW(m_hObject, sizeof(BITMAP), info);
}
CSize CBitmap::GetSize() const {
    QImage* image = zui::BitmapImage(m_hObject);
    return image ? CSize(image->width(), image->height()) : CSize();
}

CFont* CFont::FromHandle(HFONT font) {
    return WrapperFor<CFont>(font);
}
BOOL CFont::CreatePointFont(int pointTenths, LPCWSTR face, CDC*) {
    // Adding 360, half of 720, rounds to the nearest pixel: 80 tenths give (7680 + 360) / 720 =
    // 11, so lfHeight is -11. The minus sign makes CreateFontIndirectW take it as a character
    // height.
    LOGFONTW lf{};
    // Tenths of a point at 96 dots per inch, as a character height.
    lf.lfHeight = -((pointTenths * 96 + 360) / 720);
    lf.lfWeight = FW_NORMAL;
    if (face) {
        // Copies at most LF_FACESIZE - 1 characters into a zeroed structure, so a longer name is
        // cut but still ends in a null.
        wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    }
    return CreateFontIndirect(&lf);
}
BOOL CFont::CreateFontIndirect(const LOGFONTW* font) {
    if (m_hObject || !font) {
        return FALSE;
    }
    m_hObject = CreateFontIndirectW(font);
    return m_hObject != nullptr;
}
BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, LPCWSTR face) {
    // Filled by position, so the order here has to follow the fields of LOGFONTW exactly; the last
    // braces zero the face name.
    LOGFONTW lf{height,    width,   escapement,   orientation,   weight,  italic,         underline,
                strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily, {}};
    if (face) {
        wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    }
    return CreateFontIndirect(&lf);
}
int CFont::GetLogFont(LOGFONTW* font) const {
    return GetObjectW(m_hObject, sizeof(LOGFONTW), font);
}

CPen* CPen::FromHandle(HPEN pen) {
    return WrapperFor<CPen>(pen);
}
BOOL CPen::CreatePen(int style, int width, COLORREF colour) {
    if (m_hObject) {
        return FALSE;
    }
    m_hObject = ::CreatePen(style, width, colour);
    return m_hObject != nullptr;
}

CBrush* CBrush::FromHandle(HBRUSH brush) {
    return WrapperFor<CBrush>(brush);
}
BOOL CBrush::CreateSolidBrush(COLORREF colour) {
    if (m_hObject) {
        return FALSE;
    }
    m_hObject = ::CreateSolidBrush(colour);
    return TRUE;
}
BOOL CBrush::CreatePatternBrush(CBitmap* bitmap) {
    QImage* image = bitmap ? zui::BitmapImage(*bitmap) : nullptr;
    if (m_hObject || !image) {
        return FALSE;
    }
    auto* b = new BrushObject;
    // The brush takes its own QImage value, so drawing into the bitmap or deleting it later does
    // not alter the pattern.
    b->brush = QBrush(*image);
    m_hObject = RegisterGdi(b);
    return TRUE;
}

CRgn* CRgn::FromHandle(HRGN region) {
    return WrapperFor<CRgn>(region);
}
BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom) {
    if (m_hObject) {
        return FALSE;
    }
    m_hObject = ::CreateRectRgn(left, top, right, bottom);
    return TRUE;
}
// The rectangle is read without a check, so it must not be null.
BOOL CRgn::CreateRectRgnIndirect(const RECT* rect) {
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}
BOOL CRgn::CreateRoundRectRgn(int left, int top, int right, int bottom, int ew, int eh) {
    if (m_hObject) {
        return FALSE;
    }
    m_hObject = ::CreateRoundRectRgn(left, top, right, bottom, ew, eh);
    return TRUE;
}
BOOL CRgn::CreateEllipticRgn(int left, int top, int right, int bottom) {
    if (m_hObject) {
        return FALSE;
    }
    auto* r = new RegionObject;
    // QRegion wants a width and height, not the far edges: left 10 and right 30 become a width of
    // 20.
    r->region = QRegion(left, top, right - left, bottom - top, QRegion::Ellipse);
    m_hObject = RegisterGdi(r);
    return TRUE;
}
BOOL CRgn::CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    if (m_hObject) {
        return FALSE;
    }
    m_hObject = ::CreatePolygonRgn(points, count, fillMode);
    return m_hObject != nullptr;
}
// The result goes into the region this wrapper already holds, so one must have been created first,
// even an empty one. A null wrapper is passed on as a null handle, which is fine for b with
// RGN_COPY.
int CRgn::CombineRgn(CRgn* a, CRgn* b, int mode) {
    return ::CombineRgn(m_hObject, a ? a->m_hObject : nullptr, b ? b->m_hObject : nullptr, mode);
}
BOOL CRgn::PtInRegion(int x, int y) const {
    return ::PtInRegion(m_hObject, x, y);
}
int CRgn::GetRgnBox(RECT* rect) const {
    const QRegion* r = zui::RegionOf(m_hObject);
    if (!r) {
        return RGN_ERROR;
    }
    // The far edges are worked out as left plus width because QRect::right() is one less: a region
    // from 10 to 30 has right() 29, but the RECT must say 30.
    const QRect b = r->boundingRect();
    *rect = RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    return r->isEmpty() ? NULLREGION : (r->rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION);
}

// --- Win32 object calls -------------------------------------------------------------------------

BOOL DeleteObject(HGDIOBJ object) {
    GdiObject* o = LookupGdi(object);
    if (!o) {
        return FALSE;
    }
    if (o->stock) {
        return TRUE;
    }
    // As GDI: a bitmap selected into a DC stays until it is selected out.
    if (o->kind == GdiObject::Bitmap && static_cast<BitmapObject*>(o)->selected > 0) {
        return FALSE;
    }
    ForgetGdi(object);
    return TRUE;
}

// Makes each stock object on first request and returns the same handle from then on. An index
// outside the switch gives null and is not remembered.
HGDIOBJ GetStockObject(int index) {
    static auto& stock = *new std::map<int, HGDIOBJ>;
    auto it = stock.find(index);
    if (it != stock.end()) {
        return it->second;
    }
    GdiObject* o = nullptr;
    switch (index) {
        case WHITE_BRUSH:
        case BLACK_BRUSH:
        case NULL_BRUSH: {
            auto* b = new BrushObject;
            b->brush = index == NULL_BRUSH ? QBrush(Qt::NoBrush)
                                           : QBrush(index == WHITE_BRUSH ? Qt::white : Qt::black);
            o = b;
            break;
        }
        case WHITE_PEN:
        case BLACK_PEN:
        case NULL_PEN: {
            auto* p = new PenObject;
            p->pen = index == NULL_PEN ? QPen(Qt::NoPen) : QPen(index == WHITE_PEN ? Qt::white : Qt::black);
            o = p;
            break;
        }
        case DEFAULT_GUI_FONT: {
            auto* f = new FontObject;
            f->font = DefaultGuiFont();
            // GetObjectW reports this record, not the QFont, so the height has to match the 11
            // pixels set in DefaultGuiFont.
            f->log.lfHeight = -11;
            f->log.lfWeight = FW_NORMAL;
            o = f;
            break;
        }
        default:
            return nullptr;
    }
    o->stock = true;
    return stock[index] = RegisterGdi(o);
}

// Answers the number of bytes written, or 0 when the handle is unknown, the buffer is null or too
// small, or the object is neither a bitmap nor a font. The pixel pointer of a BITMAP is left null;
// pixels are reached through BitmapImage.
int GetObjectW(HGDIOBJ object, int size, LPVOID buffer) {
    GdiObject* o = LookupGdi(object);
    if (!o || !buffer) {
        return 0;
    }
    if (o->kind == GdiObject::Bitmap && size >= static_cast<int>(sizeof(BITMAP))) {
        const QImage& image = static_cast<BitmapObject*>(o)->image;
        auto* bm = static_cast<BITMAP*>(buffer);
        *bm =
            BITMAP{0, image.width(), image.height(), static_cast<LONG>(image.bytesPerLine()), 1, 32, nullptr};
        return sizeof(BITMAP);
    }
    if (o->kind == GdiObject::Font && size >= static_cast<int>(sizeof(LOGFONTW))) {
        *static_cast<LOGFONTW*>(buffer) = static_cast<FontObject*>(o)->log;
        return sizeof(LOGFONTW);
    }
    return 0;
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return zui::CreateBitmapFromImage(image);
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    auto* b = new BrushObject;
    b->brush = QBrush(zui::ToQColor(colour));
    return RegisterGdi(b);
}

HPEN CreatePen(int style, int width, COLORREF colour) {
    auto* p = new PenObject;
    // A null pen is still a registered object, so it can be selected and deleted like others; it
    // just draws no line.
    if (style == PS_NULL) {
        p->pen = QPen(Qt::NoPen);
    } else {
        // Widths below 1 are raised to 1. Styles other than dot and dash come out solid.
        p->pen = QPen(zui::ToQColor(colour), std::max(width, 1));
        p->pen.setStyle(style == PS_DOT ? Qt::DotLine : style == PS_DASH ? Qt::DashLine : Qt::SolidLine);
    }
    return RegisterGdi(p);
}

HFONT CreateFontIndirectW(const LOGFONTW* lf) {
    if (!lf) {
        return nullptr;
    }
    auto* f = new FontObject;
    // The request is stored as given, so GetLogFont returns it unchanged, including fields such as
    // width and escapement that are not applied to the QFont.
    f->log = *lf;
    // Starting from the default font means that an empty face name or a height of 0 keeps its
    // family or its 11 pixels.
    QFont font = DefaultGuiFont();
    if (lf->lfFaceName[0]) {
        font.setFamily(QString::fromWCharArray(lf->lfFaceName));
    }
    // Negative heights are character heights, positive ones cell heights (ascent plus descent).
    if (lf->lfHeight < 0) {
        font.setPixelSize(-lf->lfHeight);
    } else if (lf->lfHeight > 0) {
        // Takes four fifths of the cell height as the character height: 20 gives 16. The lower
        // bound matters for 1, where the integer division gives 0.
        font.setPixelSize(std::max(1, lf->lfHeight * 4 / 5));
    }
    // Weight has just two steps here: anything under FW_BOLD, semi-bold included, is drawn as
    // normal.
    font.setWeight(lf->lfWeight >= FW_BOLD ? QFont::Bold : QFont::Normal);
    font.setItalic(lf->lfItalic != 0);
    font.setUnderline(lf->lfUnderline != 0);
    font.setStrikeOut(lf->lfStrikeOut != 0);
    f->font = font;
    return RegisterGdi(f);
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    auto* r = new RegionObject;
    // Swapped edges are put in order first: (30, 5, 10, 25) becomes left 10, right 30. A rectangle
    // without area still yields a valid handle to an empty region, usable as a destination for
    // CombineRgn.
    const CRect rc(std::min(left, right), std::min(top, bottom), std::max(left, right),
                   std::max(top, bottom));
    if (!rc.IsRectEmpty()) {
        r->region = QRegion(rc.left, rc.top, rc.Width(), rc.Height());
    }
    return RegisterGdi(r);
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int ew, int eh) {
    // As on Windows, the right and bottom edges lie outside the region.
    QPainterPath path;
    // ew and eh are full corner diameters while Qt takes radii, hence the halves: 10 gives a
    // radius of 5.
    path.addRoundedRect(QRectF(left, top, right - left - 1, bottom - top - 1), ew / 2.0, eh / 2.0);
    auto* r = new RegionObject;
    r->region = QRegion(path.toFillPolygon().toPolygon());
    return RegisterGdi(r);
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    if (!points || count < 3) {
        return nullptr;
    }
    QPolygon polygon;
    for (int i = 0; i < count; ++i) {
        polygon << QPoint(points[i].x, points[i].y);
    }
    auto* r = new RegionObject;
    // Only fillMode 2 fills by winding; other values use the odd-even rule, which leaves doubly
    // enclosed parts of a self-crossing outline out.
    r->region = QRegion(polygon, fillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    return RegisterGdi(r);
}

// The destination may also be a source, because Qt builds the combined region before it is
// assigned. On RGN_ERROR the destination is left as it was. The second source is needed for all
// modes but RGN_COPY.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
    auto* d = LookupAs<RegionObject>(dest, GdiObject::Region);
    auto* ra = LookupAs<RegionObject>(a, GdiObject::Region);
    auto* rb = LookupAs<RegionObject>(b, GdiObject::Region);
    if (!d || !ra || (mode != RGN_COPY && !rb)) {
        return RGN_ERROR;
    }
    switch (mode) {
        case RGN_AND:
            d->region = ra->region.intersected(rb->region);
            break;
        case RGN_OR:
            d->region = ra->region.united(rb->region);
            break;
        case RGN_XOR:
            d->region = ra->region.xored(rb->region);
            break;
        case RGN_DIFF:
            d->region = ra->region.subtracted(rb->region);
            break;
        case RGN_COPY:
            d->region = ra->region;
            break;
        default:
            return RGN_ERROR;
    }
    // The answer tells the shape by its rectangle count: a square with a smaller square cut from
    // its middle splits into four, so it is COMPLEXREGION.
    return d->region.isEmpty() ? NULLREGION : (d->region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION);
}

// Far edges are outside: in a rectangle region from 10 to 30, x = 29 is a hit and x = 30 is not.
// An unknown handle answers FALSE.
BOOL PtInRegion(HRGN region, int x, int y) {
    const QRegion* r = zui::RegionOf(region);
    return r && r->contains(QPoint(x, y)) ? TRUE : FALSE;
}

// An index not listed answers 0, which is also the value for black, so the result can't tell the
// two apart.
DWORD GetSysColor(int index) {
    // The classic Windows scheme.
    switch (index) {
        case COLOR_SCROLLBAR:
            return RGB(200, 200, 200);
        case COLOR_BACKGROUND:
            return RGB(0, 0, 0);
        case COLOR_ACTIVECAPTION:
            return RGB(153, 180, 209);
        case COLOR_MENU:
            return RGB(240, 240, 240);
        case COLOR_WINDOW:
            return RGB(255, 255, 255);
        case COLOR_WINDOWFRAME:
            return RGB(100, 100, 100);
        case COLOR_MENUTEXT:
            return RGB(0, 0, 0);
        case COLOR_WINDOWTEXT:
            return RGB(0, 0, 0);
        case COLOR_CAPTIONTEXT:
            return RGB(0, 0, 0);
        case COLOR_HIGHLIGHT:
            return RGB(0, 120, 215);
        case COLOR_HIGHLIGHTTEXT:
            return RGB(255, 255, 255);
        case COLOR_BTNFACE:
            return RGB(240, 240, 240);
        case COLOR_BTNSHADOW:
            return RGB(160, 160, 160);
        case COLOR_GRAYTEXT:
            return RGB(109, 109, 109);
        case COLOR_BTNTEXT:
            return RGB(0, 0, 0);
        case COLOR_BTNHIGHLIGHT:
            return RGB(255, 255, 255);
        case COLOR_3DDKSHADOW:
            return RGB(105, 105, 105);
        case COLOR_3DLIGHT:
            return RGB(227, 227, 227);
        case COLOR_INFOTEXT:
            return RGB(0, 0, 0);
        case COLOR_INFOBK:
            return RGB(255, 255, 225);
        default:
            return 0;
    }
}

// One brush per index, shared by its callers and marked as stock so that a DeleteObject from one
// of them can't take it from the others. An unlisted index gets a black brush, following
// GetSysColor.
HBRUSH GetSysColorBrush(int index) {
    static auto& brushes = *new std::map<int, HBRUSH>;
    auto& b = brushes[index];
    if (!b) {
        b = CreateSolidBrush(GetSysColor(index));
        LookupGdi(b)->stock = true;
    }
    return b;
}

int GetSystemMetrics(int index) {
    QScreen* primary = QGuiApplication::primaryScreen();
    // Without a screen, fixed dimensions of 1024 x 768 stand in, and the monitor count below is 1.
    const QRect screen = primary ? primary->geometry() : QRect(0, 0, 1024, 768);
    QRect virt = screen;
    if (primary) {
        // Starts empty and grows to enclose all screens. With a 1920-wide primary at 0 and an
        // equal one to its left, the virtual left edge is -1920 and the width 3840.
        virt = QRect();
        for (QScreen* s : QGuiApplication::screens()) {
            virt = virt.united(s->geometry());
        }
    }
    switch (index) {
        case SM_CXSCREEN:
            return screen.width();
        case SM_CYSCREEN:
            return screen.height();
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
            return 17;
        case SM_CXHTHUMB:
            return 17;
        case SM_CYCAPTION:
            return 23;
        case SM_CXBORDER:
        case SM_CYBORDER:
            return 1;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME:
            return 3;
        case SM_CXEDGE:
        case SM_CYEDGE:
            return 2;
        case SM_CXICON:
        case SM_CYICON:
        case SM_CXCURSOR:
        case SM_CYCURSOR:
            return 32;
        case SM_CXSMICON:
        case SM_CYSMICON:
            return 16;
        case SM_CYMENU:
            return 20;
        case SM_CXFULLSCREEN:
            return screen.width();
        case SM_CYFULLSCREEN:
            // The 23 is the caption height answered for SM_CYCAPTION; a 1080-high screen gives
            // 1057. Change both together.
            return screen.height() - 23;
        case SM_XVIRTUALSCREEN:
            return virt.left();
        case SM_YVIRTUALSCREEN:
            return virt.top();
        case SM_CXVIRTUALSCREEN:
            return virt.width();
        case SM_CYVIRTUALSCREEN:
            return virt.height();
        case SM_CMONITORS:
            return primary ? static_cast<int>(QGuiApplication::screens().size()) : 1;
        default:
            return 0;
    }
}

HANDLE LoadImageW(HINSTANCE, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
    // Only bitmaps from files are served. An integer resource id packed into the pointer must be
    // turned away here, since the name is read as a string next.
    if (type != IMAGE_BITMAP || !(flags & LR_LOADFROMFILE) || !name || IS_INTRESOURCE(name)) {
        return nullptr;
    }
    HBITMAP bitmap = zui::LoadBitmapFile(name);
    QImage* image = zui::BitmapImage(bitmap);
    // Scales only when both sizes are positive and differ from the file's; with either at 0 the
    // image keeps its own size. The image is replaced inside the registered object, so the handle
    // stays the same.
    if (image && cx > 0 && cy > 0 && (image->width() != cx || image->height() != cy)) {
        *image = image->scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return bitmap;
}
