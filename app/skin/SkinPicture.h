#pragma once
// One screen bitmap with where it came from: loaded from a file or a resource, owned or shared,
// drawn whole, in part, stretched or as a cell of a grid, and saved as BMP or JPEG.
#include <memory>
#include <string>

#include "platform/ui/gdi.h"

class CSkinPicture {
public:
    CSkinPicture();
    ~CSkinPicture();
    CSkinPicture(const CSkinPicture&) = delete;
    CSkinPicture& operator=(const CSkinPicture&) = delete;

    HBITMAP GetHandle() const;
    void AttachBitmap(HBITMAP bitmap);
    int ShareBitmap(HBITMAP bitmap);
    // The bitmap when owned, null when shared or empty; the holder is empty afterwards.
    HBITMAP DetachBitmap();
    HBITMAP CopyBitmap() const;
    int CopyToBitmapObject(CBitmap* bitmap) const;
    int CopyFromBitmapObject(CBitmap* bitmap);

    int LoadBitmapResource(unsigned id);
    int LoadResourceData(unsigned id, const std::wstring& type);
    int LoadFile(const std::wstring& path);

    // Format 0 BMP, 1 JPEG (quality 100).
    int SaveFile(const std::wstring& path, int format) const;
    int Mirror();
    int Flip();
    int RotateRight();
    int Rotate180();
    int RotateLeft();

    int GetSize(SIZE* size) const;
    int GetPixel(int x, int y, COLORREF* colour) const;
    int GetCellPixel(int x, int y, COLORREF* colour, int cols, int col, int rows, int row) const;

    int DrawRect(CDC* dc, const RECT& dest, POINT source) const;
    int Draw(CDC* dc, POINT dest, POINT source) const;
    int StretchRect(CDC* dc, const RECT& dest, const RECT& source) const;
    int StretchDraw(CDC* dc, const RECT& dest, POINT source) const;
    int DrawCell(CDC* dc, POINT dest, int cols, int col, int rows, int row) const;
    int DrawCellClipped(CDC* dc, const RECT& dest, int cols, int col, int rows, int row) const;
    int StretchCell(CDC* dc, const RECT& dest, int cols, int col, int rows, int row) const;
    int DrawCellPart(CDC* dc, POINT dest, POINT offset, int cols, int col, int rows, int row) const;
    int DrawCellPartClipped(CDC* dc, const RECT& dest, POINT offset, int cols, int col, int rows,
                            int row) const;
    int StretchCellRect(CDC* dc, const RECT& dest, const RECT& source, int cols, int col, int rows,
                        int row) const;
    int StretchCellPart(CDC* dc, const RECT& dest, POINT offset, int cols, int col, int rows, int row) const;

private:
    struct Impl;
    int LoadBytes(const void* data, size_t size);
    // Applies the DIB steps in order: 'M' mirror, 'F' flip, 'R' quarter turn clockwise.
    int Transform(const char* steps);
    bool Cell(int cols, int col, int rows, int row, RECT* cell) const;
    std::unique_ptr<Impl> impl_;
};
