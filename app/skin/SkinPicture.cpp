/*
 * Wraps one bitmap handle, owned or shared, and loads, copies, turns, saves and draws it. Loading
 * and turning build a new bitmap first and swap it in only on success, so a failure keeps the old
 * picture. Drawing selects the bitmap into a temporary memory DC. The cell methods treat the
 * picture as a grid of equal images: Cell finds the rectangle, and DrawRect or StretchRect paints
 * from it. Most results are 1 for success and 0 for failure.
 */
#include "app/skin/SkinPicture.h"

#include <QFile>
#include <algorithm>

#include "app/skin/Dib.h"
#include "app/skin/SkinText.h"
#include "platform/ui/dibits.h"
#include "platform/ui/resource.h"

// The flag decides who deletes the bitmap: a shared one belongs to someone else and is only
// forgotten here.
struct CSkinPicture::Impl {
    HBITMAP bitmap = nullptr;
    bool shared = false;

    // The owned bitmap is deleted before the new one is stored, so next must be a different handle
    // from the one owned here.
    void Replace(HBITMAP next, bool nextShared) {
        if (bitmap && !shared) {
            DeleteObject(bitmap);
        }
        bitmap = next;
        shared = nextShared;
    }
};

namespace {

// Same size and pixels, through the bitmap's bits.
HBITMAP CopyOf(HBITMAP bitmap) {
    zelkczktype::CDib dib;
    return bitmap && dib.CreateFromBitmap(bitmap) ? dib.ToBitmap() : nullptr;
}

// Holds the bitmap selected into a memory DC for the duration of one call.
class MemoryDC {
public:
    // previous_ stays null when the DC cannot be made or the bitmap cannot be selected. Get then
    // returns null, and the drawing methods report 0.
    MemoryDC(CDC* like, HBITMAP bitmap) {
        if (dc_.CreateCompatibleDC(like)) {
            previous_ = dc_.SelectObject(bitmap);
        }
    }
    // The old object goes back first, so that the bitmap is no longer selected when the DC is
    // deleted.
    ~MemoryDC() {
        if (previous_) {
            dc_.SelectObject(previous_);
        }
        dc_.DeleteDC();
    }
    CDC* Get() { return previous_ ? &dc_ : nullptr; }

private:
    CDC dc_;
    HGDIOBJ previous_ = nullptr;
};

bool HasTarget(CDC* dc) {
    return dc && dc->GetSafeHdc();
}

}  // namespace

CSkinPicture::CSkinPicture() : impl_(std::make_unique<Impl>()) {}

// Replacing with null deletes an owned bitmap and leaves a shared one.
CSkinPicture::~CSkinPicture() {
    impl_->Replace(nullptr, false);
}

HBITMAP CSkinPicture::GetHandle() const {
    return impl_->bitmap;
}

// Takes ownership: the picture deletes this bitmap when it is replaced or destroyed.
void CSkinPicture::AttachBitmap(HBITMAP bitmap) {
    impl_->Replace(bitmap, false);
}

// The owner must keep the bitmap alive as long as this picture uses it.
int CSkinPicture::ShareBitmap(HBITMAP bitmap) {
    impl_->Replace(bitmap, true);
    return 1;
}

// The caller must delete the result. A shared bitmap gives null, since it was not this picture's
// to hand over, but the picture is empty afterwards in both cases.
HBITMAP CSkinPicture::DetachBitmap() {
    HBITMAP owned = impl_->shared ? nullptr : impl_->bitmap;
    impl_->bitmap = nullptr;
    impl_->shared = false;
    return owned;
}

HBITMAP CSkinPicture::CopyBitmap() const {
    return CopyOf(impl_->bitmap);
}

int CSkinPicture::CopyToBitmapObject(CBitmap* bitmap) const {
    HBITMAP copy = bitmap ? CopyOf(impl_->bitmap) : nullptr;
    if (!copy) {
        return 0;
    }
    // Once attached, the copy belongs to the CBitmap; if attaching fails, nobody else holds it, so
    // it is deleted here.
    if (!bitmap->Attach(copy)) {
        DeleteObject(copy);
        return 0;
    }
    return 1;
}

// Works on a copy, so the CBitmap and this picture each delete their own handle.
int CSkinPicture::CopyFromBitmapObject(CBitmap* bitmap) {
    HBITMAP copy = bitmap ? CopyOf(static_cast<HBITMAP>(bitmap->GetSafeHandle())) : nullptr;
    if (!copy) {
        return 0;
    }
    AttachBitmap(copy);
    return 1;
}

int CSkinPicture::LoadBytes(const void* data, size_t size) {
    HBITMAP bitmap = zui::LoadBitmapBytes(data, size);
    if (!bitmap) {
        return 0;
    }
    AttachBitmap(bitmap);
    return 1;
}

int CSkinPicture::LoadBitmapResource(unsigned id) {
    // Only the low 16 bits of the id count, as a numeric resource name is a 16-bit value.
    HBITMAP bitmap = LoadBitmapW(nullptr, MAKEINTRESOURCEW(id & 0xFFFF));
    if (!bitmap) {
        return 0;
    }
    AttachBitmap(bitmap);
    return 1;
}

// Each step runs only if the one before it succeeded, so a missing or empty resource ends in 0
// without reaching LoadBytes.
int CSkinPicture::LoadResourceData(unsigned id, const std::wstring& type) {
    HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(id & 0xFFFF), type.c_str());
    const DWORD size = resource ? SizeofResource(nullptr, resource) : 0;
    HGLOBAL loaded = size ? LoadResource(nullptr, resource) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    return data ? LoadBytes(data, size) : 0;
}

int CSkinPicture::LoadFile(const std::wstring& path) {
    QFile file(QString::fromStdString(zelk::SkinNativePath(path)));
    if (path.empty() || !file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray bytes = file.readAll();
    return LoadBytes(bytes.constData(), size_t(bytes.size()));
}

// Format 0 writes a BMP and 1 a JPEG; other values are refused before the pixels are copied.
int CSkinPicture::SaveFile(const std::wstring& path, int format) const {
    if (!impl_->bitmap || (format != 0 && format != 1)) {
        return 0;
    }
    zelkczktype::CDib dib;
    if (!dib.CreateFromBitmap(impl_->bitmap)) {
        return 0;
    }
    return (format == 0 ? dib.SaveBmp(path) : dib.SaveJpeg(path)) ? 1 : 0;
}

// Applies the letters from left to right: M mirrors, F flips, and any other letter turns right.
// The steps work on a copy of the pixels, so a failing step leaves the picture as it was. The
// result is owned, even if the bitmap before it was shared, and the shared one is not changed.
int CSkinPicture::Transform(const char* steps) {
    zelkczktype::CDib dib;
    if (!impl_->bitmap || !dib.CreateFromBitmap(impl_->bitmap)) {
        return 0;
    }
    for (const char* step = steps; *step; ++step) {
        const bool ok = *step == 'M' ? dib.Mirror() : *step == 'F' ? dib.Flip() : dib.RotateRight();
        if (!ok) {
            return 0;
        }
    }
    HBITMAP result = dib.ToBitmap();
    if (!result) {
        return 0;
    }
    AttachBitmap(result);
    return 1;
}

int CSkinPicture::Mirror() {
    return Transform("M");
}
int CSkinPicture::Flip() {
    return Transform("F");
}
int CSkinPicture::RotateRight() {
    return Transform("R");
}
// Reversing both axes equals a half turn, so no separate rotation is needed.
int CSkinPicture::Rotate180() {
    return Transform("FM");
}
// A half turn followed by a quarter turn right is 270 degrees right, which is a quarter turn left.
int CSkinPicture::RotateLeft() {
    return Transform("FMR");
}

// On failure *size is left untouched, so callers that ignore the result should start with a zeroed
// SIZE.
int CSkinPicture::GetSize(SIZE* size) const {
    BITMAP info{};
    if (!size || !impl_->bitmap || GetObjectW(impl_->bitmap, sizeof(info), &info) == 0) {
        return 0;
    }
    size->cx = info.bmWidth;
    size->cy = info.bmHeight;
    return 1;
}

int CSkinPicture::GetPixel(int x, int y, COLORREF* colour) const {
    if (!impl_->bitmap || !colour) {
        return 0;
    }
    MemoryDC memory(nullptr, impl_->bitmap);
    if (!memory.Get()) {
        return 0;
    }
    *colour = memory.Get()->GetPixel(x, y);
    return 1;
}

// Columns and rows count from 0 and are taken as given, not checked against the grid.
bool CSkinPicture::Cell(int cols, int col, int rows, int row, RECT* cell) const {
    SIZE size{};
    if (cols == 0 || rows == 0 || !GetSize(&size)) {
        return false;
    }
    // Division drops the remainder: a picture 100 wide in 3 columns has cells of 33, column 2
    // spans 66 to 99, and the last pixel column belongs to no cell.
    const int cw = size.cx / cols;
    const int ch = size.cy / rows;
    *cell = RECT{col * cw, row * ch, col * cw + cw, row * ch + ch};
    return true;
}

// x and y count from the cell's corner and are not limited to the cell.
int CSkinPicture::GetCellPixel(int x, int y, COLORREF* colour, int cols, int col, int rows, int row) const {
    RECT cell;
    return Cell(cols, col, rows, row, &cell) ? GetPixel(x + cell.left, y + cell.top, colour) : 0;
}

// Copies without scaling: the destination gives the size, and source is only the top left corner
// in the picture.
int CSkinPicture::DrawRect(CDC* dc, const RECT& dest, POINT source) const {
    const int width = dest.right - dest.left;
    const int height = dest.bottom - dest.top;
    if (!impl_->bitmap || !HasTarget(dc) || width <= 0 || height <= 0) {
        return 0;
    }
    MemoryDC memory(dc, impl_->bitmap);
    return memory.Get()
               ? dc->BitBlt(dest.left, dest.top, width, height, memory.Get(), source.x, source.y, SRCCOPY)
               : 0;
}

// Draws everything right of and below source: a 100 x 40 picture with source 30, 10 covers 70 x 30
// at dest.
int CSkinPicture::Draw(CDC* dc, POINT dest, POINT source) const {
    SIZE size{};
    if (!GetSize(&size) || size.cx - source.x <= 0 || size.cy - source.y <= 0) {
        return 0;
    }
    return DrawRect(dc, RECT{dest.x, dest.y, dest.x + size.cx - source.x, dest.y + size.cy - source.y},
                    source);
}

// The stretch mode is the one set on the target DC, so a caller that wants halftone sets it first,
// as DrawNineFrame does.
int CSkinPicture::StretchRect(CDC* dc, const RECT& dest, const RECT& source) const {
    const int width = dest.right - dest.left;
    const int height = dest.bottom - dest.top;
    const int sourceWidth = source.right - source.left;
    if (!impl_->bitmap || !HasTarget(dc) || width <= 0 || height <= 0 || sourceWidth <= 0) {
        return 0;
    }
    MemoryDC memory(dc, impl_->bitmap);
    return memory.Get() ? dc->StretchBlt(dest.left, dest.top, width, height, memory.Get(), source.left,
                                         source.top, sourceWidth, source.bottom - source.top, SRCCOPY)
                        : 0;
}

// The source area runs from the given point to the picture's bottom right corner.
int CSkinPicture::StretchDraw(CDC* dc, const RECT& dest, POINT source) const {
    SIZE size{};
    if (!GetSize(&size) || size.cx - source.x < 1 || size.cy - source.y < 1) {
        return 0;
    }
    return StretchRect(dc, dest, RECT{source.x, source.y, size.cx, size.cy});
}

int CSkinPicture::DrawCell(CDC* dc, POINT dest, int cols, int col, int rows, int row) const {
    RECT cell;
    if (!Cell(cols, col, rows, row, &cell)) {
        return 0;
    }
    return DrawRect(dc,
                    RECT{dest.x, dest.y, dest.x + cell.right - cell.left, dest.y + cell.bottom - cell.top},
                    POINT{cell.left, cell.top});
}

// With a zero offset the clipped part drawing starts at the cell's own corner.
int CSkinPicture::DrawCellClipped(CDC* dc, const RECT& dest, int cols, int col, int rows, int row) const {
    return DrawCellPartClipped(dc, dest, POINT{0, 0}, cols, col, rows, row);
}

int CSkinPicture::StretchCell(CDC* dc, const RECT& dest, int cols, int col, int rows, int row) const {
    RECT cell;
    return Cell(cols, col, rows, row, &cell) ? StretchRect(dc, dest, cell) : 0;
}

// The offset cuts the cell's left and top: a cell 32 wide with offset 4 draws 28 pixels, starting
// at dest. An offset that leaves nothing returns 0.
int CSkinPicture::DrawCellPart(CDC* dc, POINT dest, POINT offset, int cols, int col, int rows,
                               int row) const {
    RECT cell;
    if (!Cell(cols, col, rows, row, &cell)) {
        return 0;
    }
    const int width = cell.right - cell.left - offset.x;
    const int height = cell.bottom - cell.top - offset.y;
    if (width <= 0 || height <= 0) {
        return 0;
    }
    return DrawRect(dc, RECT{dest.x, dest.y, dest.x + width, dest.y + height},
                    POINT{cell.left + offset.x, cell.top + offset.y});
}

int CSkinPicture::DrawCellPartClipped(CDC* dc, const RECT& dest, POINT offset, int cols, int col, int rows,
                                      int row) const {
    RECT cell;
    if (!Cell(cols, col, rows, row, &cell)) {
        return 0;
    }
    // The smaller of the two sizes wins: 28 pixels left in the cell and a target of 20 draw 20,
    // while a target of 50 gets 28 and the rest of it is not painted.
    const int width = std::min<int>(cell.right - cell.left - offset.x, dest.right - dest.left);
    const int height = std::min<int>(cell.bottom - cell.top - offset.y, dest.bottom - dest.top);
    if (width <= 0 || height <= 0) {
        return 0;
    }
    return DrawRect(dc, RECT{dest.left, dest.top, dest.left + width, dest.top + height},
                    POINT{cell.left + offset.x, cell.top + offset.y});
}

// source is relative to the cell. What remains after clipping still fills the whole destination,
// so clipping raises the scale.
int CSkinPicture::StretchCellRect(CDC* dc, const RECT& dest, const RECT& source, int cols, int col, int rows,
                                  int row) const {
    RECT cell;
    if (!Cell(cols, col, rows, row, &cell)) {
        return 0;
    }
    const int cw = cell.right - cell.left;
    const int ch = cell.bottom - cell.top;
    // Keeps neighbouring cells out at the right edge: in a cell 32 wide, a source from 20 to 40 is
    // cut to 12.
    const int width = std::min<int>(cw - source.left, source.right - source.left);
    const int height = std::min<int>(ch - source.top, source.bottom - source.top);
    if (width <= 0 || height <= 0) {
        return 0;
    }
    const int left = cell.left + source.left;
    const int top = cell.top + source.top;
    return StretchRect(dc, dest, RECT{left, top, left + width, top + height});
}

// Stretches the rest of the cell, from the offset to its far corner, over dest: a cell 32 wide
// with offset 8 supplies 24 columns.
int CSkinPicture::StretchCellPart(CDC* dc, const RECT& dest, POINT offset, int cols, int col, int rows,
                                  int row) const {
    RECT cell;
    if (!Cell(cols, col, rows, row, &cell) || cell.right - cell.left <= 0 || cell.bottom - cell.top <= 0) {
        return 0;
    }
    return StretchRect(dc, dest, RECT{cell.left + offset.x, cell.top + offset.y, cell.right, cell.bottom});
}
