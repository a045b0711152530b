#pragma once
// Turns a rectangle dragged on a PTZ camera's live picture, plus the camera's current absolute
// position, into the absolute position that centres the rectangle and (for most models) zooms it
// to fill the picture. Each family of models has its own geometry and units.
#include <cstdint>

namespace ServerMan {

// Change bits of AreaZoomPosition::changes.
constexpr int32_t kAreaZoomPan = 1;
constexpr int32_t kAreaZoomTilt = 2;
constexpr int32_t kAreaZoomZoom = 4;

// In: the current pan, tilt and zoom in the camera's units. Out (only when something changed):
// the new position and the change bits. A field whose bit is clear keeps its input value.
struct AreaZoomPosition {
    int32_t pan = 0;
    int32_t tilt = 0;
    int32_t zoom = 0;
    int32_t changes = 0;
};

// The picture size and the rectangle, in picture pixels.
struct AreaZoomRect {
    int32_t width = 0;
    int32_t height = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

bool IsAreaZoomType(uint32_t type);

// Returns the change bits; 0 leaves the record untouched (unsupported type, negative input or
// output, or a computation that cannot be done, such as a zero picture size or zoom).
int32_t CalcAreaZoomPosition(uint32_t type, uint32_t subType, uint32_t zoomLimit, uint32_t qualityCode,
                             const AreaZoomRect& rect, AreaZoomPosition* position);

}  // namespace ServerMan
