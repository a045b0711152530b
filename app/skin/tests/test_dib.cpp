/*
 * Checks the bitmap and JPEG helpers on tiny pictures whose bytes can be worked out by hand. Most
 * tests build a DIB block or RGB rows in memory, write them into a scratch folder and compare the
 * file or the decoded pixels. DIB rows are stored bottom first in blue-green-red order, whereas
 * the JPEG calls take RGB rows from the top, so expected positions differ between the two groups.
 * The failure tests also check what is left on disk.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <jpeglib.h>
#include <vector>

#include "SkinTestFiles.h"
#include "app/skin/Dib.h"
#include "app/skin/JpegEncode.h"

using namespace zelkczktype;

namespace {

// A 24-bit DIB block of the size, every pixel the given blue-green-red.
std::vector<uint8_t> Block(int width, int height, uint8_t b, uint8_t g, uint8_t r, uint16_t depth = 24) {
    BITMAPINFOHEADER h{40, width, height, 1, depth, BI_RGB, 0, 0, 0, 0, 0};
    // The 40-byte header is followed directly by the pixels, with no colour table between them.
    std::vector<uint8_t> block(40 + DibImageSize(h), 0);
    std::memcpy(block.data(), &h, 40);
    for (int y = 0; y < height; ++y) {
        // At a depth other than 24 the pixels stay zero, which is enough for a block that is meant
        // to be refused.
        for (int x = 0; x < width && depth == 24; ++x) {
            SetDibPixel(block.data(), x, y, uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16);
        }
    }
    return block;
}

TEST(Dib, OnePixelBmpIsByteExact) {
    SkinTempDir dir;
    const auto block = Block(1, 1, 1, 2, 3);
    ASSERT_TRUE(WriteBmpFile(block.data(), block.size(), dir.Wide("one.bmp")));
    const std::string file = dir.Read("one.bmp");
    // The file size is 0x3A = 58: 14 bytes of file header, 40 of info header and one 3-byte pixel
    // padded to 4. The pixels start at 0x36 = 54.
    const std::string want = std::string("BM\x3A\0\0\0\0\0\0\0\x36\0\0\0", 14) +
                             std::string("\x28\0\0\0\1\0\0\0\1\0\0\0\1\0\x18\0", 16) + std::string(24, '\0') +
                             std::string("\1\2\3\0", 4);
    EXPECT_EQ(file, want);
}

TEST(Dib, RotateMirrorFlip) {
    CDib dib;
    auto block = Block(5, 1, 0, 0, 0);
    for (int x = 0; x < 5; ++x) {
        SetDibPixel(block.data(), x, 0, uint32_t(x + 1));
    }
    // Five pixels take 15 bytes, and a DIB row is padded to a multiple of 4, so 16.
    EXPECT_EQ(DibImageSize(*reinterpret_cast<const BITMAPINFOHEADER*>(block.data())), 16u);
    dib.Attach(block);
    ASSERT_TRUE(dib.RotateRight());
    EXPECT_EQ(dib.Header()->biWidth, 1);
    EXPECT_EQ(dib.Header()->biHeight, 5);
    // After the turn there are five rows of one pixel, each 3 bytes padded to 4, so 20.
    EXPECT_EQ(dib.Header()->biSizeImage, 20u);
    // Clockwise: the left end of the row ends up on top (the DIB's last row).
    EXPECT_EQ(GetDibPixel(dib.Block(), 0, 4), 1u);
    EXPECT_EQ(GetDibPixel(dib.Block(), 0, 0), 5u);
    // Flip reverses the row order, which brings the pixel 1 from row 4 to row 0.
    ASSERT_TRUE(dib.Flip());
    EXPECT_EQ(GetDibPixel(dib.Block(), 0, 0), 1u);
    CDib empty;
    EXPECT_FALSE(empty.Mirror());
    EXPECT_FALSE(empty.SaveBmp(L"/tmp/never.bmp"));
}

TEST(Dib, BufferHelpers) {
    uint8_t rows[9] = {1, 1, 1, 2, 2, 2, 3, 3, 3};
    // Three rows of 3 bytes: the outer two change places and the middle one stays.
    ASSERT_EQ(FlipRows(rows, 3, 3), 1);
    EXPECT_EQ(rows[0], 3);
    EXPECT_EQ(rows[3], 2);
    EXPECT_EQ(rows[6], 1);
    EXPECT_EQ(FlipRows(nullptr, 3, 3), 0);
    const uint8_t blue[3] = {0, 0, 255};
    const uint8_t red[3] = {255, 0, 0};
    const uint8_t mid[3] = {128, 128, 128};
    // The bytes are in red-green-blue order. Blue gives 0.114 x 255 = 29.07 and red 0.299 x 255 =
    // 76.2, both cut to whole numbers; an even 128 comes out one lower, at 127.
    EXPECT_EQ(GreyValue(blue), 29);
    EXPECT_EQ(GreyValue(red), 76);
    EXPECT_EQ(GreyValue(mid), 127);
    const uint8_t packed[6] = {1, 2, 3, 4, 5, 6};
    uint32_t stride = 0;
    // Two rows of one pixel: 3 bytes grow to a stride of 4, so byte 3 is padding and the second
    // row starts at byte 4.
    auto padded = PadRgbRows(packed, 1, 2, &stride);
    ASSERT_TRUE(padded);
    EXPECT_EQ(stride, 4u);
    EXPECT_EQ(padded[3], 0);
    EXPECT_EQ(padded[4], 4);
    // Packing drops the padding again and must return the original six bytes.
    auto repacked = PackRgbRows(padded.get(), 1, 4, 2);
    EXPECT_EQ(std::memcmp(repacked.get(), packed, 6), 0);
    uint8_t swap[3] = {1, 2, 3};
    SwapRedBlue(swap, 1, 3, 1);
    EXPECT_EQ(swap[0], 3);
}

// The bytes of every DQT table and whether a baseline SOF0 frame is present.
void JpegMarkers(const std::string& file, std::vector<int>* quant, bool* sof0) {
    *sof0 = false;
    // Starts behind the two-byte start marker. A segment is 0xFF, the marker and a big-endian
    // length that counts its own two bytes, so the next segment lies at i + 2 + length.
    for (size_t i = 2; i + 4 <= file.size();) {
        if (uint8_t(file[i]) != 0xFF) {
            break;
        }
        const uint8_t marker = uint8_t(file[i + 1]);
        const size_t length = uint8_t(file[i + 2]) << 8 | uint8_t(file[i + 3]);
        if (marker == 0xC0) {
            *sof0 = true;
        }
        if (marker == 0xDB) {
            // One segment may carry several tables. With 8-bit values a table is an id byte and 64
            // steps, hence the stride of 65 and k starting at 1.
            for (size_t at = i + 4; at + 65 <= i + 2 + length; at += 65) {
                for (size_t k = 1; k <= 64; ++k) {
                    quant->push_back(uint8_t(file[at + k]));
                }
            }
        }
        // Compressed data follows the start of scan and has no segment lengths to walk by.
        if (marker == 0xDA) {
            break;
        }
        i += 2 + length;
    }
}

TEST(Dib, JpegQuadrantsDecodeByFfmpeg) {
    SkinTempDir dir;
    // Quadrants: red, green on top; blue, white below (RGB rows, top first).
    const uint32_t w = 32;
    const uint32_t h = 32;
    std::vector<uint8_t> rgb(w * h * 3);
    const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            // The index is 2 for the lower half plus 1 for the right half, so the lower right
            // quadrant takes colour 3, white.
            std::memcpy(&rgb[(y * w + x) * 3], colours[(y >= h / 2) * 2 + (x >= w / 2)], 3);
        }
    }
    // A row of 32 pixels is 96 bytes, already a multiple of 4, so there is nothing to pad and the
    // result is null.
    auto padded = PadRgbRows(rgb.data(), w, h, nullptr);
    EXPECT_FALSE(padded);
    ASSERT_EQ(WriteJpegRgb(dir.Wide("q.jpg"), rgb.data(), w, w * 3, h, 1, 100), 1);
    std::vector<int> quant;
    bool sof0 = false;
    JpegMarkers(dir.Read("q.jpg"), &quant, &sof0);
    EXPECT_TRUE(sof0);
    ASSERT_FALSE(quant.empty());
    // Quality 100 brings the quantiser steps down to 1, the finest a table can hold.
    for (int q : quant) {
        ASSERT_EQ(q, 1);
    }
    // A second decoder checks the file independently of the project's own reader. It has to be on
    // the path: without it the pipe delivers no bytes and the size check below fails.
    const std::string command =
        "ffmpeg -v error -i '" + dir.Native("q.jpg") + "' -f rawvideo -pix_fmt rgb24 - 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<uint8_t> decoded(w * h * 3);
    const size_t got = fread(decoded.data(), 1, decoded.size(), pipe);
    pclose(pipe);
    ASSERT_EQ(got, decoded.size());
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        // Samples the middle of the quadrant, away from edges where neighbouring colours blend.
        // Quadrant 3 gives x = 16 + 8 = 24 and y = 24.
        const uint32_t x = (quadrant % 2) * w / 2 + w / 4;
        const uint32_t y = (quadrant / 2) * h / 2 + h / 4;
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(decoded[(y * w + x) * 3 + c], colours[quadrant][c], 8) << quadrant;
        }
    }
    uint32_t rw = 0;
    uint32_t rh = 0;
    EXPECT_EQ(ReadJpegSize(dir.Wide("q.jpg"), &rw, &rh), 1);
    EXPECT_EQ(rw, w);
    auto back = ReadJpegRgb(dir.Wide("q.jpg"), &rw, &rh);
    ASSERT_TRUE(back);
    EXPECT_NEAR(back[0], 255, 8);
}

TEST(Dib, GreyJpegAndFailures) {
    SkinTempDir dir;
    const uint8_t blue[12] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255};
    // The 0 before the quality asks for a grey picture. Pure blue then comes back with equal
    // channels near 29, the value GreyValue gives for it.
    ASSERT_EQ(WriteJpegRgb(dir.Wide("g.jpg"), blue, 2, 6, 2, 0, 100), 1);
    uint32_t w = 0;
    uint32_t h = 0;
    auto grey = ReadJpegRgb(dir.Wide("g.jpg"), &w, &h);
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey[0], grey[1]);
    EXPECT_NEAR(grey[0], 29, 1);

    // A width of 0 must be refused without leaving an empty file behind.
    EXPECT_EQ(WriteJpegRgb(dir.Wide("zero.jpg"), blue, 0, 6, 2, 1, 100), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.Native("zero.jpg")));
    const auto deep = Block(2, 2, 0, 0, 0, 16);
    EXPECT_FALSE(WriteDibJpeg(deep.data(), deep.size(), dir.Wide("deep.jpg")));
    EXPECT_FALSE(std::filesystem::exists(dir.Native("deep.jpg")));
    const auto block = Block(2, 2, 1, 2, 3);
    EXPECT_FALSE(WriteBmpFile(block.data(), block.size(), dir.Wide("no/such/x.bmp")));
    EXPECT_FALSE(WriteDibJpeg(block.data(), block.size(), dir.Wide("no/such/x.jpg")));
    // Both sizes were set by the grey picture above, so the zeros show that a failed read clears
    // them.
    EXPECT_FALSE(ReadJpegRgb(dir.Wide("missing.jpg"), &w, &h));
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(h, 0u);

    // A failed save leaves the old file whole.
    dir.Write("keep.bmp", "old");
    // 30 bytes do not even cover the 40-byte header, so the block is refused.
    EXPECT_FALSE(WriteBmpFile(block.data(), 30, dir.Wide("keep.bmp")));
    EXPECT_EQ(dir.Read("keep.bmp"), "old");
    // A valid start and an application marker, after which the letters are taken as a length that
    // runs far past the end of the file.
    dir.Write("bad.jpg", "\xFF\xD8\xFF\xE0junk");
    EXPECT_FALSE(ReadJpegRgb(dir.Wide("bad.jpg"), &w, &h));
    EXPECT_EQ(ReadJpegSize(dir.Wide("bad.jpg"), &w, &h), 0);
}

// libjpeg does not convert CMYK to RGB, so reading the pixels has to fail, while the size comes
// from the header and can still be read.
TEST(Dib, CmykJpegIsRefused) {
    SkinTempDir dir;
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = 2;
    info.image_height = 2;
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    // One row of two pixels with four components; the same zero row is written for both lines.
    uint8_t row[8] = {};
    JSAMPROW rowPointer = row;
    while (info.next_scanline < info.image_height) {
        jpeg_write_scanlines(&info, &rowPointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    dir.Write("cmyk.jpg", std::string(reinterpret_cast<char*>(out), size));
    // jpeg_mem_dest allocated the buffer with malloc and jpeg_destroy_compress does not release
    // it.
    free(out);
    uint32_t w = 0;
    uint32_t h = 0;
    EXPECT_FALSE(ReadJpegRgb(dir.Wide("cmyk.jpg"), &w, &h));
    EXPECT_EQ(ReadJpegSize(dir.Wide("cmyk.jpg"), &w, &h), 1);
}

// libjpeg gives up in the middle of a picture whose output has already outgrown its first buffer:
// the encoder hands back the buffer in use, which the caller frees once.
TEST(Dib, AnEncoderThatGivesUpLeavesTheCallerTheBufferInUse) {
    constexpr uint32_t kSide = 256;
    std::vector<uint8_t> noise(size_t(kSide) * kSide * 3);
    // Noise hardly compresses, which makes the output outgrow its buffer, and the fixed seed
    // repeats the same picture on each run. The top byte is used because the low bits of such a
    // generator repeat quickly.
    uint32_t state = 12345;
    for (uint8_t& byte : noise) {
        state = state * 1103515245u + 12345u;
        byte = uint8_t(state >> 24);
    }
    struct GiveUp : jpeg_progress_mgr {
        static void Monitor(j_common_ptr info) {
            // libjpeg reports the rows written so far in pass_counter, so the encoder is stopped
            // after about 200 of the 256 rows, through its own error handler.
            if (info->progress->pass_counter >= 200)
                (*info->err->error_exit)(info);
        }
    } giveUp;
    giveUp.progress_monitor = &GiveUp::Monitor;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(EncodeJpeg(noise.data(), nullptr, kSide, kSide * 3, kSide, 95, &out, &size, &giveUp), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_GT(size, 4096u);  // it grew
    free(out);
}

}  // namespace
