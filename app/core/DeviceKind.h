#pragma once
// Device kinds read from a device's identifier text, the presets that PTZ models reserve for
// functions and scans, and PTZ directions and rectangles of a mirrored or flipped picture.
#include <cstdint>
#include <string>

// Status 0 and the kind; 1 for a null text, 2 for a text too short or without a base-36 marker
// digit, 3 for a null out location, 5 when the marker is not the device marker.
int GetDeviceKindFromID(const char* id, int* kind);
// Kinds 3, 5, 6, 7, 9 and 10 take no firmware-image updates.
bool IsDeviceIDKindNoUpdate(const std::wstring& id);
// Kinds 3, 7 and 10 keep their quality.
bool IsDeviceIDKindFixedQuality(const std::wstring& id);
// The device class of the identifier: 2 for kinds 2 and 3, 4 for kinds 4 to 7, 3 for kinds 8 to 10,
// 1 for any other kind and for an identifier without a readable kind.
int GetDeviceIDKindClass(const std::wstring& id);

// The same tests on a camera's serial; false for a camera the kernel does not know.
bool IsCameraKindNoUpdate(uint32_t camera);
bool IsCameraKindFixedQuality(uint32_t camera);

// Presets by the camera's 32-bit type value.
bool IsPresetOutOfRange(uint32_t cameraType, int preset);
bool IsPresetAction(uint32_t cameraType, int preset);
bool GetPresetActionText(uint32_t cameraType, int preset, std::wstring& text);
bool IsPresetScan(uint32_t cameraType, int preset);
bool GetPresetScanText(uint32_t cameraType, int preset, std::wstring& text);
// A preset the operator may name and place: neither a function, nor a scan, nor out of range.
bool IsPresetOrdinary(uint32_t cameraType, int preset);

// Directions 1 to 8 are the cells of a 3-by-3 grid without its centre, row by row; other codes
// pass unchanged.
int MirrorPTZDirection(int direction);
int FlipPTZDirection(int direction);
int RotatePTZDirection(int direction);

struct PictureRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const PictureRect&) const = default;
};
PictureRect MirrorRect(int width, int height, const PictureRect& rect);
PictureRect FlipRect(int width, int height, const PictureRect& rect);
PictureRect RotateRect(int width, int height, const PictureRect& rect);
