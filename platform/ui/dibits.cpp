/*
 * Moves pixels between QImage-backed bitmaps and the padded rows of a DIB. GetDIBits reads the
 * image behind a handle and writes 24-bit rows, usually in two calls with one header: null bits to
 * learn the size, then a buffer that large. CreateDIBitmap goes the other way, and LoadBitmapBytes
 * leaves the decoding to Qt; both hand a QImage to zui::CreateBitmapFromImage.
 */
#include "platform/ui/dibits.h"

#include <QImage>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/ui/gdi.h"

namespace {

// Rounds a row up to whole 32-bit units: width 5 is 120 bits, (120 + 31) / 32 = 4 units, so 16
// bytes, of which 15 are pixels.
size_t RowStride24(int width) {
    return ((size_t(width) * 24 + 31) / 32) * 4;
}

}  // namespace

int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT usage) {
    const QImage* image = zui::BitmapImage(bitmap);
    if (!image || !info || usage != DIB_RGB_COLORS) {
        return 0;
    }
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biBitCount != 24 || h.biCompression != BI_RGB) {
        return 0;
    }
    const int width = image->width();
    const int height = image->height();
    const size_t stride = RowStride24(width);
    // biSizeImage is a DWORD, so a larger total is refused before the cast could cut it short.
    if (stride * size_t(height) > std::numeric_limits<DWORD>::max()) {
        return 0;
    }
    h.biWidth = width;
    h.biSizeImage = DWORD(stride * size_t(height));
    if (!bits) {
        // Keeping the sign lets the second call with this header still ask for the same row order.
        h.biHeight = h.biHeight < 0 ? -height : height;
        h.biPlanes = 1;
        return height;
    }
    const bool topDown = h.biHeight < 0;
    h.biHeight = topDown ? -height : height;
    if (start >= UINT(height)) {
        return 0;
    }
    const UINT count = std::min<UINT>(lines, UINT(height) - start);
    auto* out = static_cast<uint8_t*>(bits);
    for (UINT i = 0; i < count; ++i) {
        const int fromBottom = int(start + i);
        const int y = height - 1 - fromBottom;  // the image's own rows run top down
        uint8_t* row = out + size_t(topDown ? count - 1 - i : i) * stride;
        const auto* pixels = reinterpret_cast<const QRgb*>(image->constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb p = pixels[x];
            row[3 * x] = uint8_t(qBlue(p));
            row[3 * x + 1] = uint8_t(qGreen(p));
            row[3 * x + 2] = uint8_t(qRed(p));
        }
        std::memset(row + 3 * size_t(width), 0, stride - 3 * size_t(width));
    }
    return int(count);
}

HBITMAP CreateDIBitmap(HDC, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
    // INT32_MIN is refused because it has no positive counterpart to negate to.
    if (!header || header->biWidth <= 0 || header->biHeight == 0 || header->biHeight == INT32_MIN) {
        return nullptr;
    }
    const int width = header->biWidth;
    const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return nullptr;
    }
    image.fill(Qt::black);
    if (init & CBM_INIT) {
        // The size comes from header, but depth and row order come from info when given; the rows
        // must still be laid out for header's width.
        const BITMAPINFOHEADER* format = info ? &info->bmiHeader : header;
        const int depth = format->biBitCount;
        if (!bits || usage != DIB_RGB_COLORS || format->biCompression != BI_RGB ||
            (depth != 24 && depth != 32)) {
            return nullptr;
        }
        const size_t stride = ((size_t(width) * size_t(depth) + 31) / 32) * 4;
        const bool topDown = format->biHeight < 0;
        const auto* in = static_cast<const uint8_t*>(bits);
        const size_t bytesPerPixel = size_t(depth) / 8;
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = in + size_t(topDown ? y : height - 1 - y) * stride;
            auto* pixels = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = row + size_t(x) * bytesPerPixel;
                // qRgb sets full alpha, so the fourth byte of 32-bit rows is ignored and
                // premultiplied values equal the plain ones.
                pixels[x] = qRgb(p[2], p[1], p[0]);
            }
        }
    }
    return zui::CreateBitmapFromImage(image);
}

namespace zui {

HBITMAP LoadBitmapBytes(const void* data, size_t size) {
    if (!data || size == 0 || size > size_t(std::numeric_limits<int>::max())) {
        return nullptr;
    }
    return CreateBitmapFromImage(QImage::fromData(static_cast<const uchar*>(data), int(size)));
}

}  // namespace zui
