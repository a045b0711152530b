#pragma once
// The objects behind GDI handles (internal to the layer).
#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QRegion>

#include "platform/ui/uitypes.h"

namespace zui::detail {

struct GdiObject {
    enum Kind { Bitmap, Font, Pen, Brush, Region };
    explicit GdiObject(Kind k) : kind(k) {}
    virtual ~GdiObject() = default;
    Kind kind;
    bool stock = false;
};
struct BitmapObject : GdiObject {
    BitmapObject() : GdiObject(Bitmap) {}
    QImage image;
    int selected = 0;  // DCs drawing into it: it cannot be deleted meanwhile
};
struct FontObject : GdiObject {
    FontObject() : GdiObject(Font) {}
    QFont font;
    LOGFONTW log{};
};
struct PenObject : GdiObject {
    PenObject() : GdiObject(Pen) {}
    QPen pen;
};
struct BrushObject : GdiObject {
    BrushObject() : GdiObject(Brush) {}
    QBrush brush;
};
struct RegionObject : GdiObject {
    RegionObject() : GdiObject(Region) {}
    QRegion region;
};

// Null for handles that are not live objects of the asked kind.
GdiObject* LookupGdi(HGDIOBJ handle);
template <class T>
T* LookupAs(HGDIOBJ handle, GdiObject::Kind kind) {
    GdiObject* o = LookupGdi(handle);
    return o && o->kind == kind ? static_cast<T*>(o) : nullptr;
}
HGDIOBJ RegisterGdi(GdiObject* object);
QFont DefaultGuiFont();
// The 1 x 1 bitmap a new memory DC starts with.
HBITMAP DefaultBitmap();

}  // namespace zui::detail
