#pragma once
// The control's pictures: its own resources (":/plovix/PICTURE/<id>.png"), loaded into bitmaps.
#include <cstdint>

#include "platform/ui/uitypes.h"

namespace plovix {

// Null when the resource is missing or is no picture; the caller owns the bitmap.
HBITMAP LoadPictureResource(uint16_t id);
// (0, 0) for a null handle or one that is not a bitmap.
SIZE GetBitmapSize(HGDIOBJ bitmap);

}  // namespace plovix
