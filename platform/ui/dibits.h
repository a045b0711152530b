#pragma once
// Device-independent bitmaps: the pixels of a bitmap as 24-bit rows and bitmaps made from such rows,
// and bitmaps decoded from picture bytes held in memory.
#include <cstddef>

#include "platform/ui/uiexport.h"
#include "platform/ui/uitypes.h"

#define BI_RGB 0u
#define DIB_RGB_COLORS 0u
#define CBM_INIT 0x04u

// The 40-byte header of a DIB; a positive height stores the bottom row first.
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "a DIB header is 40 bytes");
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

// Copies `lines` rows from row `start` (counted from the bottom) of the bitmap as 24-bit BI_RGB rows,
// blue-green-red, each padded to 4 bytes, bottom row first (a negative height asks top row first).
// With null `bits` only the header's biSizeImage is filled. Answers the rows copied, 0 on failure
// (other depths or compressions are refused).
ZUI_API int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info,
                      UINT usage);
// A bitmap of the header's size; with CBM_INIT its pixels come from 24- or 32-bit BI_RGB rows.
ZUI_API HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                               const BITMAPINFO* info, UINT usage);

namespace zui {
// A bitmap from BMP, JPEG, PNG or GIF bytes; null when they do not decode.
ZUI_API HBITMAP LoadBitmapBytes(const void* data, size_t size);
}  // namespace zui
