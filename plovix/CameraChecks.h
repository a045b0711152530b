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
