#pragma once
// 24-bit device-independent bitmaps held in memory, with mirror, flip and quarter turn, and the BMP
// and JPEG files written from them; JPEG reading and the pixel-buffer helpers the JPEG code uses.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/dibits.h"

namespace zelkczktype {

// One DIB block: a BITMAPINFOHEADER followed by the rows, bottom row first, blue-green-red.
class CDib {
public:
    CDib() = default;
    virtual ~CDib() { Free(); }
    CDib(const CDib&) = delete;
    CDib& operator=(const CDib&) = delete;

    void Free() { block_.clear(); }
    // Holds the given block (a header followed by its rows) instead of the current one.
    void Attach(std::vector<uint8_t> block) { block_ = std::move(block); }
    bool IsEmpty() const { return block_.empty(); }
    const BITMAPINFOHEADER* Header() const;
    const uint8_t* Block() const { return block_.data(); }
    size_t BlockSize() const { return block_.size(); }

    bool CreateFromBitmap(HBITMAP bitmap);
    // A new bitmap owned by the caller; null when empty or below 8 bits per pixel.
    HBITMAP ToBitmap() const;
    bool SaveBmp(const std::wstring& path) const;
    bool SaveJpeg(const std::wstring& path) const;
    bool Mirror();
    bool Flip();
    bool RotateRight();

private:
    std::vector<uint8_t> block_;
};

uint32_t DibRowStride(uint32_t bitsPerPixel, uint32_t width);
// Height times row stride; 0 when it does not fit 32 bits.
uint32_t DibImageSize(const BITMAPINFOHEADER& header);
uint32_t GetDibPixel(const uint8_t* dib, int x, int y);
void SetDibPixel(uint8_t* dib, int x, int y, uint32_t value);

bool FillDibHeader(HBITMAP bitmap, BITMAPINFOHEADER* header);
bool ReadDibBits(HBITMAP bitmap, uint8_t* dib);
HBITMAP DibToBitmap(const uint8_t* dib);
// `dib` holds `size` bytes: the header and its rows. Written whole or not at all.
bool WriteBmpFile(const uint8_t* dib, size_t size, const std::wstring& path);
bool WriteDibJpeg(const uint8_t* dib, size_t size, const std::wstring& path);

// RGB rows (3 bytes a pixel, red first, top row first, `stride` bytes apart); colour 0 writes a
// greyscale file. 1 on success; a failure leaves any old file as it was.
int WriteJpegRgb(const std::wstring& path, const uint8_t* data, uint32_t width, uint32_t stride,
                 uint32_t height, int colour, int quality);
// Packed RGB rows of the picture; null for files that do not decode as 1- or 3-component pictures
// or that hold more than 2^28 pixels.
std::unique_ptr<uint8_t[]> ReadJpegRgb(const std::wstring& path, uint32_t* width, uint32_t* height);
int ReadJpegSize(const std::wstring& path, uint32_t* width, uint32_t* height);

int SwapRedBlue(uint8_t* data, uint32_t width, uint32_t stride, uint32_t rows);
int FlipRows(uint8_t* data, uint32_t rowBytes, uint32_t rows);
std::unique_ptr<uint8_t[]> PackRgbRows(const uint8_t* data, uint32_t width, uint32_t stride, uint32_t rows);
// Rows padded to a multiple of 4 bytes; the padding is zero.
std::unique_ptr<uint8_t[]> PadRgbRows(const uint8_t* data, uint32_t width, uint32_t rows, uint32_t* stride);
int GreyRgbInPlace(uint8_t* data, uint32_t width, uint32_t rows);
uint8_t GreyValue(const uint8_t* pixel);

}  // namespace zelkczktype
