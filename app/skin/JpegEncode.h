#pragma once
// The JPEG encoder behind WriteJpegRgb, for the skin's own code and its tests.
#include <cstdint>

struct jpeg_progress_mgr;

namespace zelkczktype {

// Encodes packed RGB rows (or, with `grey`, one byte a pixel) into a buffer that libjpeg allocates.
// *out is the buffer in use whatever happens, also when libjpeg gives up part way; the caller frees
// it with free(). A progress monitor, when given, is called before each row. 1 on success.
int EncodeJpeg(const uint8_t* rows, const uint8_t* grey, uint32_t width, uint32_t stride, uint32_t height,
               int quality, unsigned char** out, unsigned long* outSize,
               jpeg_progress_mgr* progress = nullptr);

}  // namespace zelkczktype
