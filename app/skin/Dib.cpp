/*
 * Keeps a bitmap as one memory block, a BITMAPINFOHEADER followed by rows padded to four bytes,
 * and converts it to and from GDI bitmaps, BMP files and JPEG files. CDib owns such a block and
 * relies on the free functions for the work; its turning and mirroring methods all go through
 * Remap, which builds a second block pixel by pixel. A new block is attached only once it is
 * complete, so a failed operation leaves the old picture in place. The raw RGB helpers work on
 * plain buffers without a header.
 */
#include "app/skin/Dib.h"

#include <cstring>
#include <limits>

#include "app/skin/SkinText.h"
#include "platform/byteorder.h"
#include "platform/internal/replacefile.h"
#include "platform/ui/gdi.h"

namespace zelkczktype {
namespace {

constexpr size_t kHeaderSize = sizeof(BITMAPINFOHEADER);
// The file header is written field by field in little-endian order, so neither struct padding nor
// the host's byte order can alter its 14 bytes.
constexpr size_t kFileHeaderSize = 14;

// Copying the header out means that the block need not be aligned for the struct.
BITMAPINFOHEADER ReadHeader(const uint8_t* dib) {
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib, kHeaderSize);
    return header;
}

void WriteHeader(uint8_t* dib, const BITMAPINFOHEADER& header) {
    std::memcpy(dib, &header, kHeaderSize);
}

// A zeroed block for a 24-bit DIB of the size, with its header; empty when too large.
std::vector<uint8_t> NewBlock(const BITMAPINFOHEADER& header) {
    const uint32_t image = DibImageSize(header);
    // A size of 0 has two meanings: with a zero width or height the picture is empty and gets a
    // block holding just the header, otherwise it is too large.
    if (image == 0 && header.biWidth != 0 && header.biHeight != 0) {
        return {};
    }
    std::vector<uint8_t> block(kHeaderSize + image, 0);
    WriteHeader(block.data(), header);
    return block;
}

void PutLE16(std::string& out, uint16_t v) {
    uint8_t bytes[2];
    zplat::StoreLE16(bytes, v);
    out.append(reinterpret_cast<const char*>(bytes), 2);
}
void PutLE32(std::string& out, uint32_t v) {
    uint8_t bytes[4];
    zplat::StoreLE32(bytes, v);
    out.append(reinterpret_cast<const char*>(bytes), 4);
}

}  // namespace

uint32_t DibRowStride(uint32_t bitsPerPixel, uint32_t width) {
    // Rounds up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // units, so 16 bytes for 15 of data. The sum is made in 32 bits, so bitsPerPixel * width + 31
    // must fit.
    return ((bitsPerPixel * width + 31) / 32) * 4;
}

uint32_t DibImageSize(const BITMAPINFOHEADER& header) {
    // A negative height marks rows stored top first and counts by its amount. Widening before the
    // negation keeps the smallest 32-bit value from overflowing.
    const uint64_t height = header.biHeight < 0 ? -int64_t(header.biHeight) : header.biHeight;
    const uint64_t width = header.biWidth < 0 ? 0 : uint64_t(header.biWidth);
    const uint64_t stride = ((uint64_t(header.biBitCount) * width + 31) / 32) * 4;
    const uint64_t size = stride * height;
    // Leaves room for the 54 header bytes, so that WriteBmpFile can state the whole file size in
    // 32 bits. Callers must read 0 as too large unless a dimension is 0.
    return size > std::numeric_limits<uint32_t>::max() - kFileHeaderSize - kHeaderSize ? 0 : uint32_t(size);
}

uint32_t GetDibPixel(const uint8_t* dib, int x, int y) {
    const BITMAPINFOHEADER h = ReadHeader(dib);
    if (h.biBitCount < 8) {
        return 0;
    }
    const uint32_t bytes = h.biBitCount / 8u;
    // y counts rows as stored, so 0 is the bottom row of a bottom-up picture, and x and y must lie
    // inside it. With 24 bits and width 5, pixel (2, 1) starts 16 + 6 = 22 bytes after the header.
    const uint8_t* p = dib + h.biSize + size_t(y) * DibRowStride(h.biBitCount, h.biWidth) + size_t(x) * bytes;
    uint32_t value = 0;
    for (uint32_t i = 0; i < bytes && i < 4; ++i) {
        // The first byte becomes the lowest: blue 0x10, green 0x20 and red 0x30 give 0x302010.
        value |= uint32_t(p[i]) << (8 * i);
    }
    return value;
}

// The inverse of GetDibPixel: a value read there and written here at the same depth restores the
// same bytes, up to four per pixel.
void SetDibPixel(uint8_t* dib, int x, int y, uint32_t value) {
    const BITMAPINFOHEADER h = ReadHeader(dib);
    if (h.biBitCount < 8) {
        return;
    }
    const uint32_t bytes = h.biBitCount / 8u;
    uint8_t* p = dib + h.biSize + size_t(y) * DibRowStride(h.biBitCount, h.biWidth) + size_t(x) * bytes;
    for (uint32_t i = 0; i < bytes && i < 4; ++i) {
        p[i] = uint8_t(value >> (8 * i));
    }
}

// Asks for 24 bits whatever the bitmap's own depth is, which leaves the colour conversion to GDI
// in ReadDibBits.
bool FillDibHeader(HBITMAP bitmap, BITMAPINFOHEADER* header) {
    BITMAP info{};
    if (!header || GetObjectW(bitmap, sizeof(info), &info) == 0) {
        return false;
    }
    *header =
        BITMAPINFOHEADER{uint32_t(kHeaderSize), info.bmWidth, info.bmHeight, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    return true;
}

// The block must already hold a header as made by FillDibHeader and have room for its rows. Fewer
// rows copied than asked for counts as failure.
bool ReadDibBits(HBITMAP bitmap, uint8_t* dib) {
    BITMAPINFO info{};
    info.bmiHeader = ReadHeader(dib);
    const int rows = info.bmiHeader.biHeight;
    const bool ok =
        GetDIBits(nullptr, bitmap, 0, UINT(rows), dib + kHeaderSize, &info, DIB_RGB_COLORS) == rows;
    if (ok) {
        WriteHeader(dib, info.bmiHeader);  // the copy fills in the image size
    }
    return ok;
}

// The caller owns the returned bitmap and has to delete it.
HBITMAP DibToBitmap(const uint8_t* dib) {
    BITMAPINFO info{};
    info.bmiHeader = ReadHeader(dib);
    return CreateDIBitmap(nullptr, &info.bmiHeader, CBM_INIT, dib + info.bmiHeader.biSize, &info,
                          DIB_RGB_COLORS);
}

bool WriteBmpFile(const uint8_t* dib, size_t size, const std::wstring& path) {
    if (!dib || size < kHeaderSize) {
        return false;
    }
    const BITMAPINFOHEADER h = ReadHeader(dib);
    const uint32_t image = DibImageSize(h);
    // Refuses a block shorter than its header claims, and a picture whose size was reported as too
    // large.
    if (kHeaderSize + size_t(image) > size || (image == 0 && h.biHeight != 0 && h.biWidth != 0)) {
        return false;
    }
    std::string file;
    file.reserve(kFileHeaderSize + kHeaderSize + image);
    file += "BM";
    // For 5 x 2 pixels of 24 bits the rows take 2 * 16 = 32 bytes, so the file size is 54 + 32 =
    // 86.
    PutLE32(file, uint32_t(kFileHeaderSize + kHeaderSize) + image);
    PutLE16(file, 0);
    PutLE16(file, 0);
    PutLE32(file, uint32_t(kFileHeaderSize + kHeaderSize));
    PutLE32(file, h.biSize);
    PutLE32(file, uint32_t(h.biWidth));
    PutLE32(file, uint32_t(h.biHeight));
    PutLE16(file, h.biPlanes);
    PutLE16(file, h.biBitCount);
    PutLE32(file, h.biCompression);
    PutLE32(file, h.biSizeImage);
    PutLE32(file, uint32_t(h.biXPelsPerMeter));
    PutLE32(file, uint32_t(h.biYPelsPerMeter));
    PutLE32(file, h.biClrUsed);
    PutLE32(file, h.biClrImportant);
    file.append(reinterpret_cast<const char*>(dib) + kHeaderSize, image);
    const std::string target = zelk::SkinNativePath(path);
    return !target.empty() && zplat::ReplaceFileContent(target, file, 0644);
}

bool WriteDibJpeg(const uint8_t* dib, size_t size, const std::wstring& path) {
    if (!dib || size < kHeaderSize) {
        return false;
    }
    const BITMAPINFOHEADER h = ReadHeader(dib);
    const uint32_t image = DibImageSize(h);
    // Only bottom-up pictures pass, because the row flip below assumes that order.
    if (h.biBitCount != 24 || h.biWidth <= 0 || h.biHeight <= 0 || kHeaderSize + size_t(image) > size) {
        return false;
    }
    // A copy, so the caller's DIB stays as it is.
    std::vector<uint8_t> rows(dib + kHeaderSize, dib + kHeaderSize + image);
    const uint32_t stride = DibRowStride(24, uint32_t(h.biWidth));
    // DIB rows hold blue first and start at the bottom, while the JPEG writer gets red first and
    // the top row first. Both steps keep the padding, so the same stride is handed on.
    SwapRedBlue(rows.data(), uint32_t(h.biWidth), stride, uint32_t(h.biHeight));
    FlipRows(rows.data(), stride, uint32_t(h.biHeight));
    return WriteJpegRgb(path, rows.data(), uint32_t(h.biWidth), stride, uint32_t(h.biHeight), 1, 100) == 1;
}

int SwapRedBlue(uint8_t* data, uint32_t width, uint32_t stride, uint32_t rows) {
    if (!data) {
        return 0;
    }
    for (uint32_t r = 0; r < rows; ++r) {
        // Stepping by the stride leaves the padding at the row ends untouched.
        uint8_t* row = data + size_t(r) * stride;
        for (uint32_t x = 0; x < width; ++x) {
            std::swap(row[3 * size_t(x)], row[3 * size_t(x) + 2]);
        }
    }
    return 1;
}

int FlipRows(uint8_t* data, uint32_t rowBytes, uint32_t rows) {
    if (!data) {
        return 0;
    }
    // Half the rows are enough, since each step places two: of 5 rows, 0 and 4 then 1 and 3 change
    // places, and row 2 stays.
    for (uint32_t i = 0; i < rows / 2; ++i) {
        std::swap_ranges(data + size_t(i) * rowBytes, data + size_t(i + 1) * rowBytes,
                         data + size_t(rows - 1 - i) * rowBytes);
    }
    return 1;
}

// Drops the row padding, so width 5 goes from 16 to 15 bytes a row. The source stride must be at
// least three times the width. Null means no data or no memory.
std::unique_ptr<uint8_t[]> PackRgbRows(const uint8_t* data, uint32_t width, uint32_t stride, uint32_t rows) {
    if (!data) {
        return nullptr;
    }
    const size_t rowBytes = size_t(width) * 3;
    std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[rowBytes * rows]);
    if (!out) {
        return nullptr;
    }
    for (uint32_t r = 0; r < rows; ++r) {
        std::memcpy(out.get() + r * rowBytes, data + size_t(r) * stride, rowBytes);
    }
    return out;
}

// Takes tightly packed rows and pads them again, the reverse of PackRgbRows. *stride is set even
// when the allocation then fails.
std::unique_ptr<uint8_t[]> PadRgbRows(const uint8_t* data, uint32_t width, uint32_t rows, uint32_t* stride) {
    if (!data || !stride) {
        return nullptr;
    }
    *stride = DibRowStride(24, width);
    const size_t rowBytes = size_t(width) * 3;
    // The trailing parentheses zero the buffer, so the padding bytes have a defined value.
    std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[size_t(*stride) * rows]());
    if (!out) {
        return nullptr;
    }
    for (uint32_t r = 0; r < rows; ++r) {
        std::memcpy(out.get() + size_t(r) * *stride, data + r * rowBytes, rowBytes);
    }
    return out;
}

uint8_t GreyValue(const uint8_t* p) {
    // Expects red first. The weights add up to 1, so the result stays within a byte, and the
    // fraction is cut: 200, 100, 50 give 59.8 + 58.7 + 5.7 = 124.2, stored as 124.
    return uint8_t(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]);
}

int GreyRgbInPlace(uint8_t* data, uint32_t width, uint32_t rows) {
    if (!data) {
        return 0;
    }
    // The buffer is walked as one run of pixels, so its rows must have no padding between them.
    const size_t pixels = size_t(width) * rows;
    for (size_t i = 0; i < pixels; ++i) {
        uint8_t* p = data + 3 * i;
        p[0] = p[1] = p[2] = GreyValue(p);
    }
    return 1;
}

// The pointer leads into the block and must not be kept once another block is attached.
const BITMAPINFOHEADER* CDib::Header() const {
    return block_.empty() ? nullptr : reinterpret_cast<const BITMAPINFOHEADER*>(block_.data());
}

bool CDib::CreateFromBitmap(HBITMAP bitmap) {
    BITMAPINFOHEADER header;
    if (!bitmap || !FillDibHeader(bitmap, &header)) {
        return false;
    }
    std::vector<uint8_t> block = NewBlock(header);
    if (block.empty() || !ReadDibBits(bitmap, block.data())) {
        return false;
    }
    Attach(std::move(block));
    return true;
}

HBITMAP CDib::ToBitmap() const {
    // Depths below 8 bits are refused here, as the pixel functions also do not handle them.
    if (block_.empty() || ReadHeader(block_.data()).biBitCount < 8) {
        return nullptr;
    }
    return DibToBitmap(block_.data());
}

bool CDib::SaveBmp(const std::wstring& path) const {
    return !block_.empty() && WriteBmpFile(block_.data(), block_.size(), path);
}

bool CDib::SaveJpeg(const std::wstring& path) const {
    return !block_.empty() && WriteDibJpeg(block_.data(), block_.size(), path);
}

namespace {

// Replaces the DIB by a new one of the target header whose pixel (x, y) is the source pixel that
// `from(x, y)` names.
template <class From>
bool Remap(CDib& dib, BITMAPINFOHEADER target, From from) {
    if (dib.IsEmpty()) {
        return false;
    }
    // Turning a picture changes its padding: 5 x 2 takes 2 * 16 = 32 bytes, but 2 x 5 takes 5 * 8
    // = 40.
    target.biSizeImage = DibImageSize(target);
    std::vector<uint8_t> block = NewBlock(target);
    if (block.empty()) {
        return false;
    }
    for (int y = 0; y < target.biHeight; ++y) {
        for (int x = 0; x < target.biWidth; ++x) {
            const POINT source = from(x, y);
            SetDibPixel(block.data(), x, y, GetDibPixel(dib.Block(), source.x, source.y));
        }
    }
    // The old block is read up to the last pixel, so it can be replaced only after the loops.
    dib.Attach(std::move(block));
    return true;
}

}  // namespace

bool CDib::Mirror() {
    if (IsEmpty()) {
        return false;
    }
    const BITMAPINFOHEADER h = ReadHeader(block_.data());
    // With width 5, column 0 takes its pixels from column 4.
    return Remap(*this, h, [&h](int x, int y) { return POINT{h.biWidth - 1 - x, y}; });
}

bool CDib::Flip() {
    if (IsEmpty()) {
        return false;
    }
    const BITMAPINFOHEADER h = ReadHeader(block_.data());
    return Remap(*this, h, [&h](int x, int y) { return POINT{x, h.biHeight - 1 - y}; });
}

bool CDib::RotateRight() {
    if (IsEmpty()) {
        return false;
    }
    const BITMAPINFOHEADER h = ReadHeader(block_.data());
    BITMAPINFOHEADER turned = h;
    turned.biWidth = h.biHeight;
    turned.biHeight = h.biWidth;
    // Rows count from the bottom, so the source's right column becomes the new bottom row, a
    // clockwise turn. For a 5 x 2 source the new pixel (0, 0) comes from (4, 0).
    return Remap(*this, turned, [&h](int x, int y) { return POINT{h.biWidth - 1 - y, x}; });
}

}  // namespace zelkczktype
