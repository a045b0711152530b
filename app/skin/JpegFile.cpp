// JPEG files through libjpeg. Its fatal errors jump back with longjmp, so the functions that set the
// jump point hold only plain C data; C++ objects live in their callers.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "app/skin/Dib.h"
#include "app/skin/JpegEncode.h"
#include "app/skin/SkinText.h"
#include "platform/internal/replacefile.h"

namespace zelkczktype {
namespace {

constexpr uint64_t kMostPixels = uint64_t(1) << 28;

struct JumpError {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

[[noreturn]] void JumpBack(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JumpError*>(info->err)->jump, 1);
}

// Reads the header, and with `pixels` the picture as packed RGB rows (allocated with new[], freed by
// the caller). 1 on success.
int DecodeJpeg(FILE* file, bool pixels, uint32_t* width, uint32_t* height, uint8_t** out) {
    jpeg_decompress_struct info;
    JumpError error;
    uint8_t* volatile buffer = nullptr;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = &JumpBack;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        delete[] buffer;
        return 0;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    if (!pixels) {
        *width = info.image_width;
        *height = info.image_height;
        jpeg_destroy_decompress(&info);
        return 1;
    }
    jpeg_start_decompress(&info);
    const uint64_t count = uint64_t(info.output_width) * info.output_height;
    const int components = info.output_components;
    // Rows of other component counts (CMYK) would stay unfilled: refuse them.
    if ((components != 1 && components != 3) || count == 0 || count > kMostPixels) {
        jpeg_destroy_decompress(&info);
        return 0;
    }
    buffer = new (std::nothrow) uint8_t[size_t(count) * 3];
    if (!buffer) {
        jpeg_destroy_decompress(&info);
        return 0;
    }
    JSAMPARRAY line = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                info.output_width * JDIMENSION(components), 1);
    const size_t rowBytes = size_t(info.output_width) * 3;
    while (info.output_scanline < info.output_height) {
        jpeg_read_scanlines(&info, line, 1);
        uint8_t* row = buffer + size_t(info.output_scanline - 1) * rowBytes;
        for (JDIMENSION x = 0; x < info.output_width; ++x) {
            if (components == 3) {
                row[3 * x] = line[0][3 * x];
                row[3 * x + 1] = line[0][3 * x + 1];
                row[3 * x + 2] = line[0][3 * x + 2];
            } else {
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = line[0][x];
            }
        }
    }
    *width = info.output_width;
    *height = info.output_height;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    *out = buffer;
    return 1;
}

std::unique_ptr<FILE, int (*)(FILE*)> OpenRead(const std::wstring& path) {
    return {std::fopen(zelk::SkinNativePath(path).c_str(), "rb"), &std::fclose};
}

}  // namespace

int EncodeJpeg(const uint8_t* rows, const uint8_t* grey, uint32_t width, uint32_t stride, uint32_t height,
               int quality, unsigned char** out, unsigned long* outSize, jpeg_progress_mgr* progress) {
    jpeg_compress_struct info;
    JumpError error;
    volatile bool destination = false;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = &JumpBack;
    if (setjmp(error.jump)) {
        // A grown memory destination has freed the buffer *out names and tells its new one only at
        // its end: ending it hands the buffer in use to the caller, who frees it.
        if (destination)
            info.dest->term_destination(&info);
        jpeg_destroy_compress(&info);
        return 0;
    }
    jpeg_create_compress(&info);
    info.progress = progress;
    jpeg_mem_dest(&info, out, outSize);
    destination = true;
    info.image_width = width;
    info.image_height = height;
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(grey ? grey + size_t(info.next_scanline) * width
                                                 : rows + size_t(info.next_scanline) * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return 1;
}

int WriteJpegRgb(const std::wstring& path, const uint8_t* data, uint32_t width, uint32_t stride,
                 uint32_t height, int colour, int quality) {
    if (!data || width == 0 || height == 0 || uint64_t(width) * height > kMostPixels) {
        return 0;
    }
    std::unique_ptr<uint8_t[]> grey;
    if (colour == 0) {
        grey.reset(new (std::nothrow) uint8_t[size_t(width) * height]);
        if (!grey) {
            return 0;
        }
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                grey[size_t(y) * width + x] = GreyValue(data + size_t(y) * stride + 3 * size_t(x));
            }
        }
    }
    unsigned char* encoded = nullptr;
    unsigned long size = 0;
    const int ok = EncodeJpeg(data, grey.get(), width, stride, height, quality, &encoded, &size);
    std::unique_ptr<unsigned char, void (*)(void*)> owned(encoded, &std::free);
    if (!ok) {
        return 0;
    }
    // Written whole beside the target and renamed over it: no partial file, an old one kept on failure.
    const std::string target = zelk::SkinNativePath(path);
    return !target.empty() &&
           zplat::ReplaceFileContent(target, std::string(reinterpret_cast<const char*>(encoded), size), 0644);
}

std::unique_ptr<uint8_t[]> ReadJpegRgb(const std::wstring& path, uint32_t* width, uint32_t* height) {
    uint32_t w = 0;
    uint32_t h = 0;
    if (width) {
        *width = 0;
    }
    if (height) {
        *height = 0;
    }
    auto file = OpenRead(path);
    uint8_t* buffer = nullptr;
    if (!file || !DecodeJpeg(file.get(), true, &w, &h, &buffer)) {
        return nullptr;
    }
    if (width) {
        *width = w;
    }
    if (height) {
        *height = h;
    }
    return std::unique_ptr<uint8_t[]>(buffer);
}

int ReadJpegSize(const std::wstring& path, uint32_t* width, uint32_t* height) {
    auto file = OpenRead(path);
    uint32_t w = 0;
    uint32_t h = 0;
    if (!file || !DecodeJpeg(file.get(), false, &w, &h, nullptr)) {
        return 0;
    }
    if (width) {
        *width = w;
    }
    if (height) {
        *height = h;
    }
    return 1;
}

}  // namespace zelkczktype
