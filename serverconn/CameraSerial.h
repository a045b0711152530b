#pragma once
// The numeric camera id that servers derive from a camera's serial text.
#include <cstdint>
#include <string_view>

namespace ServerConn {

// 0 for a serial shorter than 13 characters.
uint32_t CameraSerialToID(std::string_view serial);
// 0 for a null text.
uint32_t GetCameraIDFromSerial(const char* serial);

}  // namespace ServerConn
