/*
 * Decides from type codes, capability bits, server facts and serials what a camera may be asked to
 * do, and turns PTZ moves to suit a flipped or mirrored picture. The type tests build on one
 * another: two family tests feed the full-PTZ test, which joins the plain PTZ and zoom tests in
 * the command check. The quality rule ends in the serial rule, which decodes two base-36 digits.
 * No state is kept between calls, so their order is free.
 */
#include "plovix/CameraChecks.h"

#include <algorithm>
#include <cstring>

namespace plovix {

namespace {

// The full-PTZ rule over one family: the listed masked types, and `twelve` unless the whole type is
// one of the exceptions.
bool FullPTZFamily(uint32_t type, const uint32_t (&masked)[4], uint32_t twelve,
                   const uint32_t (&exceptions)[8]) {
    const uint32_t m = MaskedCameraType(type);
    if (std::find(std::begin(masked), std::end(masked), m) != std::end(masked)) {
        return true;
    }
    // The mask drops the family bits, so exceptions must be compared with the whole type:
    // 0x81000012 and 0x84000012 both mask to 0x80000012, but the second is listed and fails.
    return m == twelve &&
           std::find(std::begin(exceptions), std::end(exceptions), type) == std::end(exceptions);
}

bool InRange(uint32_t value, uint32_t low, uint32_t high) {
    return value >= low && value <= high;
}

// Server types.
constexpr int32_t kMediaServer = 2;
constexpr int32_t kDirectoryServer = 4;
constexpr uint32_t kCameraOnline = 1;
// Extra-information bits.
constexpr uint32_t kExInfoOnline = 1;
constexpr uint32_t kExInfoPTZ = 2;
constexpr uint32_t kExInfoRelayed = 4 | 8;
// Thermal cameras: only some models let their quality change.
constexpr uint32_t kCapabilityThermal = 0x200000;

// Capability bits of the PTZ command groups.
constexpr uint32_t kCapabilityPan = 0x100;
constexpr uint32_t kCapabilityTilt = 0x200;
constexpr uint32_t kCapabilityZoom = 0x400;
constexpr uint32_t kCapabilityIris = 0x80000;
constexpr uint32_t kCapabilityFocus = 0x100000;

}  // namespace

bool IsFullPTZType8(uint32_t type) {
    static const uint32_t masked[4] = {0x80000011, 0x80000013, 0x8000001A, 0x8000001B};
    static const uint32_t exceptions[8] = {0x84000012, 0x84100012, 0x84200012, 0x84500012,
                                           0x85000012, 0x85300012, 0x86100012, 0x87000012};
    return FullPTZFamily(type, masked, 0x80000012, exceptions);
}

bool IsFullPTZType4(uint32_t type) {
    static const uint32_t masked[4] = {0x40000011, 0x40000013, 0x4000001A, 0x4000001B};
    static const uint32_t exceptions[8] = {0x44000012, 0x44100012, 0x44200012, 0x44500012,
                                           0x45000012, 0x45300012, 0x46100012, 0x47000012};
    return FullPTZFamily(type, masked, 0x40000012, exceptions);
}

bool IsFullPTZCameraType(uint32_t type) {
    const uint32_t m = MaskedCameraType(type);
    return type == 129 || IsFullPTZType8(type) || IsFullPTZType4(type) || m == 0x8000001C ||
           m == 0x4000001C || m == 0x40000002 || m == 0x40000003;
}

// Whole codes are compared, without the mask, so a type carrying family bits never matches here.
bool IsPTZCameraType(uint32_t type) {
    return type == 16 || type == 18 || type == 19 || InRange(type, 131, 134) || type == 160 ||
           InRange(type, 162, 168) || type == 176 || type == 178 || InRange(type, 225, 228);
}

bool IsZoomCameraType(uint32_t type) {
    return type == 18 || type == 19 || InRange(type, 131, 134) || InRange(type, 162, 167) ||
           InRange(type, 225, 228);
}

bool IsPTZCommandAllowed(uint32_t type, uint32_t capability, int32_t command) {
    const bool full = IsFullPTZCameraType(type);
    // These three types take moves, but zoom only by capability bit, and the pairs 12/13 and 14/15
    // not even with the bit set.
    const bool special = type == 168 || type == 176 || type == 178;
    if (command >= 1 && command <= 8) {
        return full || special || IsPTZCameraType(type) ||
               (capability & (kCapabilityPan | kCapabilityTilt)) != 0;
    }
    switch (command) {
        case 9:
        case 10:
            return full || IsZoomCameraType(type) || (capability & kCapabilityZoom) != 0;
        case 11:
            return true;
        case 12:
        case 13:
            // Unlike 14/15 below, a plain PTZ type is not enough here; it needs the capability
            // bit.
            return !special && (full || (capability & kCapabilityFocus) != 0);
        case 14:
        case 15:
            return !special && (full || IsPTZCameraType(type) || (capability & kCapabilityIris) != 0);
        default:
            return false;
    }
}

bool IsPTZCapableCamera(const CameraFacts& camera) {
    switch (camera.serverType) {
        case kDirectoryServer:
            return (camera.exInfo & kExInfoPTZ) != 0;
        case kMediaServer:
            // Kind 0 passes without the PTZ bit, kinds 2 to 5 need it, and kind 1 or anything
            // above 5 is refused.
            return camera.kind == 0 ||
                   (camera.kind >= 2 && camera.kind <= 5 && (camera.msExInfo & kExInfoPTZ) != 0);
        default:
            return false;
    }
}

bool IsQualityChangeableCamera(const CameraFacts& camera) {
    switch (camera.serverType) {
        case kMediaServer:
            // A media server listed below a directory server does not qualify.
            if (camera.state != kCameraOnline || !camera.topLevelServer ||
                (camera.kind != 0 && camera.kind != 2 && camera.kind != 3)) {
                return false;
            }
            break;
        case kDirectoryServer: {
            // Sub-kind 1 needs the online bit and fails only when both relayed bits are set:
            // exInfo 5 (1 + 4) passes, 13 (1 + 4 + 8) does not. Sub-kind 2 skips this test.
            const bool direct = camera.subKind == 1 && (camera.exInfo & kExInfoOnline) != 0 &&
                                (camera.exInfo & kExInfoRelayed) != kExInfoRelayed;
            if (camera.state != kCameraOnline || camera.kind == 4 || camera.kind == 5 ||
                (camera.subKind != 2 && !direct)) {
                return false;
            }
            break;
        }
        // Other server types have no conditions of their own; the thermal check below decides
        // alone.
        default:
            break;
    }
    // The serial matters only when the thermal bit is set. A serial that cannot be decoded counts
    // as not locked.
    return (camera.capability & kCapabilityThermal) == 0 || !IsLockedQualityModel(camera.serial.c_str());
}

uint8_t HexDigitValue(char ch) {
    if (ch >= '0' && ch <= '9') {
        return static_cast<uint8_t>(ch - '0');
    }
    if (ch >= 'A' && ch <= 'Z') {
        return static_cast<uint8_t>(ch - 'A' + 10);
    }
    if (ch >= 'a' && ch <= 'z') {
        return static_cast<uint8_t>(ch - 'a' + 10);
    }
    return 255;
}

// Writes code only when returning 0, so callers must test the result first. A position 3 that
// holds no digit or letter also gives 2.
int SerialModelCode(const char* serial, uint8_t& code) {
    if (!serial) {
        return 1;
    }
    // The length test comes first so that positions 3 and 5 are known to exist before they are
    // read.
    if (std::strlen(serial) < 20 || HexDigitValue(serial[5]) == 255) {
        return 2;
    }
    // With shift 7 and family 22 only digit 15 fits, that is 'F' or 'f': 15 + 7 = 22.
    if ((HexDigitValue(serial[5]) + kSerialFamilyShift) % 36 != kSerialFamilyCode) {
        return 5;
    }
    const uint8_t model = HexDigitValue(serial[3]);
    if (model == 255) {
        return 2;
    }
    // The sum wraps at 36: 'T' is 29, 29 + 11 = 40, giving model 4, which is one of the locked
    // ones.
    code = static_cast<uint8_t>((model + kSerialModelShift) % 36);
    return 0;
}

bool IsLockedQualityModel(const char* serial) {
    uint8_t code = 0;
    return SerialModelCode(serial, code) == 0 &&
           std::find(std::begin(kLockedQualityModels), std::end(kLockedQualityModels), code) !=
               std::end(kLockedQualityModels);
}

int RemapPTZDirection(int command, bool flip, bool mirror) {
    if (command < 1 || command > 8) {
        return command;
    }
    // Rows top to bottom, columns left to right of the 3 x 3 grid without its centre.
    static const int kRow[9] = {0, 0, 0, 0, 1, 1, 2, 2, 2};
    // Entry 0 of both tables is padding, so a command indexes them directly.
    static const int kColumn[9] = {0, 0, 1, 2, 0, 2, 0, 1, 2};
    static const int kCommand[3][3] = {{1, 2, 3}, {4, 0, 5}, {6, 7, 8}};
    // Flip turns the picture by half a turn (both swaps); the mirror swaps left and right once more.
    const bool swapRows = flip;
    // Flip and mirror together cancel out for the columns. Command 1 (row 0, column 0) becomes 8
    // when flipped, 3 when mirrored and 6 with both. The centre cell maps only to itself, so its 0
    // is never returned.
    const bool swapColumns = flip != mirror;
    const int row = swapRows ? 2 - kRow[command] : kRow[command];
    const int column = swapColumns ? 2 - kColumn[command] : kColumn[command];
    return kCommand[row][column];
}

}  // namespace plovix
