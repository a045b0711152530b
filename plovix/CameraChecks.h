#pragma once
// Camera type classes by type code, the serial's model code, and the PTZ direction a command in
// picture terms becomes for a flipped or mirrored picture.
#include <cstdint>
#include <string>

namespace plovix {

// The type code without its family bits (0x0FF00000).
constexpr uint32_t MaskedCameraType(uint32_t type) {
    return type & 0xF00FFFFFu;
}

bool IsFullPTZType8(uint32_t type);
bool IsFullPTZType4(uint32_t type);
bool IsFullPTZCameraType(uint32_t type);
bool IsPTZCameraType(uint32_t type);
bool IsZoomCameraType(uint32_t type);
// Whether a PTZ command suits a camera of the type and capability bits, its PTZ ability aside:
// moves 1..8, the zoom pair 9 and 10, stop 11 and the pairs 12/13 and 14/15; nothing else.
bool IsPTZCommandAllowed(uint32_t type, uint32_t capability, int32_t command);

// What the PTZ and quality rules read of a camera and its server.
struct CameraFacts {
    int32_t serverType = 0;  // 2 media server, 4 directory server
    bool topLevelServer = true;
    uint32_t state = 0;  // 1 online
    // The user class its server gave the camera's command connection (its kind there) and that
    // connection's mode (its sub-kind behind a directory server).
    uint32_t kind = 0;
    uint32_t subKind = 0;
    uint32_t exInfo = 0;    // from the directory server
    uint32_t msExInfo = 0;  // from the media server
    uint32_t capability = 0;
    std::string serial;  // narrow
};

// The camera reports PTZ ability (the user's right aside).
bool IsPTZCapableCamera(const CameraFacts& camera);
// The camera's quality may be changed from here (the user's right aside).
bool IsQualityChangeableCamera(const CameraFacts& camera);

// 0-9 for '0'-'9', 10-35 for letters of either case, 255 for anything else.
uint8_t HexDigitValue(char ch);

// The serial rule: the digit at position 5, shifted, names the family; the digit at position 3,
// shifted, the model. The shifts, the family and the models whose quality is locked are fixed here.
constexpr uint8_t kSerialFamilyShift = 7;
constexpr uint8_t kSerialModelShift = 11;
constexpr uint8_t kSerialFamilyCode = 22;
constexpr uint8_t kLockedQualityModels[3] = {4, 9, 17};

// 0 with the model code; 1 for a missing serial, 2 for one too short or without a digit at
// position 5, 5 for another family.
int SerialModelCode(const char* serial, uint8_t& code);
bool IsLockedQualityModel(const char* serial);

// A PTZ command 1..8 (up-left, up, up-right, left, right, down-left, down, down-right) for a
// picture drawn flipped (turned by half a turn) and/or mirrored; other commands are unchanged.
int RemapPTZDirection(int command, bool flip, bool mirror);

}  // namespace plovix
