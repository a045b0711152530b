#include "serverconn/CameraSerial.h"

namespace ServerConn {
namespace {

// The positions of the six serial characters, most significant digit first, and the offset that
// each adds. Servers compute the same id from the same constants.
constexpr int kPositions[6] = {12, 7, 10, 6, 11, 8};
constexpr int kOffsets[6] = {7, 23, 2, 31, 14, 5};

int Base36Digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'Z') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 10;
    }
    return 0;
}

}  // namespace

uint32_t CameraSerialToID(std::string_view serial) {
    if (serial.size() < 13) {
        return 0;
    }
    uint32_t id = 0;
    for (int i = 0; i < 6; ++i) {
        id = id * 36 + static_cast<uint32_t>((Base36Digit(serial[kPositions[i]]) + kOffsets[i]) % 36);
    }
    return id;
}

uint32_t GetCameraIDFromSerial(const char* serial) {
    return serial == nullptr ? 0 : CameraSerialToID(serial);
}

}  // namespace ServerConn
