/*
 * Turns requested resolution codes and frame rates into values that suit a camera's type word,
 * serial and video mode, and derives bit-rate bounds from them. The predicates at the top sort the
 * type into families that steer the later choices. A resolution code is stepped to one the family
 * has, then written in the family's numbering; a frame rate is snapped to a ladder topped by 30 or
 * 25. For the bounds, the resolution's name selects a table row and the rate a column.
 */
#include "serverman/camera/CameraRules.h"

#include <algorithm>
#include <bit>
#include <initializer_list>

namespace ServerMan {
namespace {

bool In(uint32_t value, std::initializer_list<uint32_t> set) {
    return std::find(set.begin(), set.end(), value) != set.end();
}

bool MaskedIn(uint32_t type, std::initializer_list<uint32_t> set) {
    return In(MaskedType(type), set);
}

bool IsSevenEight(uint32_t t) {
    // The second list compares whole words because bits 20 to 27 matter there: 0x45100000 here and
    // 0x45200000 in IsNine would both mask to 0x40000000.
    return MaskedIn(t, {0x80000008, 0x8000000A, 0x8000000D, 0x40000008, 0x4000000A, 0x4000000D, 0x8000000C,
                        0x8000000E, 0x8000000F, 0x80000018}) ||
           In(t, {0x80000017, 0x40000017, 0x85100000, 0x85400000, 0x45100000, 0x45400000, 0x47000002,
                  0x46000003, 0x85200000, 0x85500000, 0x84600000});
}

bool IsNine(uint32_t t) {
    return MaskedIn(t,
                    {0x40000005, 0x40000009, 0x4000000C, 0x4000000E, 0x4000000F, 0x40000018, 0x40000019}) ||
           In(t, {0x45200000, 0x45500000, 0x47200002, 0x46200003, 0x44600000});
}

bool IsSerialMasked(uint32_t t) {
    return MaskedIn(t, {0x40000002, 0x40000003});
}
bool IsSerialFamily(uint32_t t) {
    return In(t, {0x47100002, 0x46100003}) || IsSerialMasked(t);
}
bool IsSensor(uint32_t t) {
    return MaskedIn(t, {0x4000001C, 0x8000001C});
}
bool IsOldTypes(uint32_t t) {
    return In(t, {1, 2, 128, 135, 138, 141, 146, 153, 168, 196});
}

bool IsResolutionListed(uint32_t t) {
    return IsFixedStandardFamily(t) || IsSevenEight(t) || IsNine(t) || IsSerialFamily(t) || IsSensor(t);
}

bool IsFrameRateFamily(uint32_t t) {
    return IsOldTypes(t) || IsResolutionListed(t) || In(t, {0x80000016, 0x40000016}) ||
           MaskedIn(t, {0x80000001, 0x40000001});
}

// Kinds 2 to 10 come from a fourth serial character R to Z: R is digit 27, and 27 + 11 = 38 leaves
// 2 modulo 36.
bool HasSerialSubKind(const CameraModel& m) {
    uint32_t kind = SerialSubKind(m.serial);
    return kind >= 2 && kind <= 10;
}

// SensorCount counts the low four bits; 0x10, 0x20 and 0x40 permit codes 10, 11 and 12. Type
// 0x4530001C gives 0x53: two low bits, plus codes 10 and 12.
uint32_t SensorOptions(uint32_t t) {
    return (t >> 20) & 0xFF;
}
int SensorCount(uint32_t t) {
    return std::popcount(SensorOptions(t) & 0xFu);
}

bool SensorAllows(uint32_t t, uint32_t code) {
    uint32_t options = SensorOptions(t);
    return (code == 10 && (options & 0x10)) || (code == 11 && (options & 0x20)) ||
           (code == 12 && (options & 0x40));
}

uint32_t SensorFirstAllowed(uint32_t t, std::initializer_list<uint32_t> order) {
    for (uint32_t code : order)
        if (SensorAllows(t, code))
            return code;
    return 0;
}

// Code 9 needs two low option bits. Codes 10 to 12 try themselves first, then the others in the
// listed order, so with options 0x60 code 10 becomes 11. Failing that, any low bit gives 8, and
// without one the lowest permitted high code is used.
uint32_t SensorResolution(uint32_t t, uint32_t code) {
    if (code == 9 && SensorCount(t) >= 2)
        return 9;
    uint32_t found = 0;
    if (code == 10)
        found = SensorFirstAllowed(t, {10, 11, 12});
    else if (code == 11)
        found = SensorFirstAllowed(t, {11, 12, 10});
    else if (code == 12)
        found = SensorFirstAllowed(t, {12, 11, 10});
    if (found != 0)
        return found;
    if (SensorCount(t) >= 1)
        return 8;
    found = SensorFirstAllowed(t, {10, 11, 12});
    return found != 0 ? found : 8;
}

// Works in the 2, 4, 7 numbering whatever the model's own; NormaliseResolution translates the
// result and has already limited the code to 1 to 12.
uint32_t FamilyStep(const CameraModel& m, uint32_t code) {
    uint32_t t = m.type;
    if (!IsResolutionListed(t)) {
        if (code <= 2 || code == 6)
            return 2;
        if (code <= 4)
            return 4;
        if (code == 5 || code == 7)
            return 7;
        return t == 0 ? 8 : 7;
    }
    if (code <= 4 || code == 6)
        return 4;
    if (code == 5 || code == 7)
        return 7;
    if (code == 8)
        return 8;
    if (code == 9) {
        // IsNine goes before the serial test because 0x47200002 satisfies both, and this order
        // gives it 9 whatever its serial says.
        if (IsNine(t))
            return 9;
        if (IsSerialMasked(t))
            return HasSerialSubKind(m) ? 8 : 9;
        if (IsSensor(t))
            return SensorResolution(t, code);
        return 8;
    }
    return IsSensor(t) ? SensorResolution(t, code) : 8;
}

// The four excluded words belong to IsSevenEight or IsNine but keep the new numbering, as does a
// type that matches nothing here, including 0.
bool UsesOldCodeSpace(uint32_t t) {
    return IsOldTypes(t) || MaskedIn(t, {0x80000001, 0x40000001}) || In(t, {0x80000016, 0x40000016}) ||
           IsFixedStandardFamily(t) || (IsSevenEight(t) && !In(t, {0x47000002, 0x46000003})) ||
           (IsNine(t) && !In(t, {0x47200002, 0x46200003}));
}

// The small sizes counted as 1, 3 and 5 (old) or as 2, 4 and 7 (new); 6 is a small size in both.
uint32_t ToOldCodeSpace(uint32_t code) {
    if (code == 2 || code == 6)
        return 1;
    if (code == 4)
        return 3;
    return code == 7 ? 5 : code;
}

uint32_t ToNewCodeSpace(uint32_t code) {
    if (code == 1 || code == 6)
        return 2;
    if (code == 3)
        return 4;
    return code == 5 ? 7 : code;
}

// Rates 1 to 7 stay as they are and higher ones fall into bands: 8 to 11 become 10, 12 to 19
// become 15, the rest 30. Zero is raised to 1.
uint32_t Ladder30(uint32_t rate) {
    if (rate == 0)
        return 1;
    if (rate <= 7)
        return rate;
    if (rate <= 11)
        return 10;
    if (rate <= 19)
        return 15;
    return 30;
}

uint32_t Ladder25(uint32_t rate) {
    if (rate == 0)
        return 1;
    if (rate <= 7)
        return rate;
    if (rate <= 11)
        return 8;
    if (rate <= 19)
        return 12;
    return 25;
}

// Code 8 and code 9 walk the low option bits in opposite orders, so with two bits set their names
// differ: bits 0x3 give 11 for code 8 and 9 for code 9. A single bit gives both the same name.
uint32_t SensorName(uint32_t t, uint32_t code) {
    uint32_t o = SensorOptions(t);
    if (code == 8)
        return (o & 0x1) ? 11 : (o & 0x4) ? 10 : (o & 0x2) ? 9 : (o & 0x8) ? 8 : 7;
    return (o & 0x8) ? 8 : (o & 0x2) ? 9 : (o & 0x4) ? 10 : (o & 0x1) ? 11 : 7;
}

// The groups overlap, so the order of tests matters: 0x46000003 and 0x46100003 also pass
// IsSerialMasked, and 0x8000000D also passes IsSevenEight. The narrower tests have to come first.
uint32_t HighResolutionName(const CameraModel& m, uint32_t code) {
    uint32_t t = m.type;
    if (IsFixedStandardFamily(t))
        return 10;
    if (MaskedIn(t, {0x4000000D, 0x8000000D}))
        return 9;
    if (MaskedIn(t, {0x80000008, 0x8000000A, 0x40000008, 0x4000000A}) ||
        In(t,
           {0x80000017, 0x40000017, 0x45100000, 0x45400000, 0x46000003, 0x47000002, 0x85100000, 0x85400000}))
        return 8;
    if (In(t, {0x46100003, 0x47100002}))
        return 7;
    if (IsSerialMasked(t))
        return HasSerialSubKind(m) ? 7 : (code == 8 ? 11 : 8);
    if (IsSensor(t))
        return SensorName(t, code);
    if (IsNine(t))
        return code == 8 ? 11 : 8;
    if (IsSevenEight(t))
        return 11;
    return 7;
}

// Columns stand for 30, 25, 15, 12, 10, 8 and then 7 down to 1 frames per second. Rows 0 to 8 rise
// in bit rate, while row 9 falls between rows 4 and 5.
constexpr uint32_t kUpper[10][13] = {
    {100, 100, 60, 50, 40, 35, 30, 25, 20, 16, 12, 10, 6},
    {320, 320, 200, 200, 160, 150, 120, 100, 85, 75, 60, 40, 20},
    {1000, 1000, 600, 600, 400, 400, 300, 250, 200, 180, 150, 100, 60},
    {2700, 2700, 1600, 1600, 1000, 1000, 800, 650, 500, 480, 400, 250, 160},
    {3000, 3000, 1800, 1800, 1200, 1200, 900, 750, 600, 540, 450, 300, 180},
    {4000, 4000, 2400, 2400, 1600, 1600, 1200, 1000, 800, 720, 600, 400, 240},
    {4500, 4500, 2800, 2800, 1800, 1800, 1350, 1125, 900, 810, 675, 450, 280},
    {5000, 5000, 3000, 3000, 2000, 2000, 1500, 1250, 1000, 900, 750, 500, 300},
    {6000, 6000, 3600, 3600, 2400, 2400, 1800, 1500, 1200, 1080, 900, 600, 360},
    {3200, 3200, 1920, 1920, 1280, 1280, 960, 800, 640, 576, 480, 320, 192},
};

// Shares its row and column indexes with kUpper, so the two tables have to change shape together.
constexpr uint32_t kLower[10][13] = {
    {15, 15, 7, 7, 5, 5, 4, 3, 2, 1, 1, 1, 1},
    {60, 60, 30, 30, 20, 20, 15, 12, 10, 7, 5, 4, 2},
    {250, 250, 125, 125, 80, 80, 60, 50, 40, 32, 25, 16, 8},
    {660, 660, 330, 330, 210, 210, 160, 130, 100, 85, 65, 42, 20},
    {750, 750, 375, 375, 240, 240, 180, 150, 120, 96, 75, 48, 24},
    {1000, 1000, 500, 500, 320, 320, 240, 200, 160, 130, 100, 64, 32},
    {1200, 1200, 600, 600, 400, 400, 300, 250, 200, 160, 120, 80, 40},
    {1500, 1500, 750, 750, 480, 480, 360, 300, 240, 200, 150, 100, 50},
    {2000, 2000, 1000, 1000, 640, 640, 480, 400, 320, 260, 200, 130, 100},
    {800, 800, 400, 400, 250, 250, 200, 160, 125, 100, 80, 50, 25},
};

// Names 1 to 6 share rows in pairs, so a small size gets the same bounds in either numbering:
// codes 3 and 4 both end in row 1. Name 0 has no row.
int BitrateRow(uint32_t name) {
    static constexpr int kRows[15] = {-1, 0, 0, 1, 1, 2, 2, 9, 3, 4, 4, 5, 6, 7, 8};
    return name < 15 ? kRows[name] : -1;
}

int BitrateColumn(uint32_t rate) {
    switch (rate) {
        case 30:
            return 0;
        case 25:
            return 1;
        case 15:
            return 2;
        case 12:
            return 3;
        case 10:
            return 4;
        case 8:
            return 5;
        default:
            return rate >= 1 && rate <= 7 ? static_cast<int>(13 - rate) : -1;
    }
}

// Normalises both inputs itself, so raw values are accepted. For the upper bound, type 0x40000008
// with code 8 at rate 30 gets name 8 and row 3; 2700 is scaled to 1687 and rounded up to 1690.
uint32_t Bitrate(const CameraModel& m, uint32_t resolution, uint32_t frameRate, bool upper) {
    uint32_t res = NormaliseResolution(m, resolution);
    // The second pass through Ladder30 folds 25, 12 and 8 into 30, 15 and 10, so both ladders read
    // the same columns.
    uint32_t rate = Ladder30(NormaliseFrameRate(m, frameRate, res, true));
    int row = BitrateRow(ResolutionName(m, res));
    int column = BitrateColumn(rate);
    if (row < 0 || column < 0)
        return 0;
    uint32_t value = upper ? kUpper[row][column] : kLower[row][column];
    if (upper && (m.type & 0x40000000u))
        value = value * 5 / 8;
    // Values from 100 up are rounded up to a multiple of 5. Smaller ones stay exact, except that
    // the clamp lifts 1 to 4 to 5.
    if (value >= 100)
        value = (value + 4) / 5 * 5;
    return std::clamp<uint32_t>(value, 5, 6000);
}

}  // namespace

bool IsFixedStandardFamily(uint32_t type) {
    return In(type, {133, 136, 139, 143, 147, 197, 229}) || MaskedIn(type, {0x80000006, 0x40000006});
}

// Fixed positions and offsets: the serial's sixth character must decode to the marker, its fourth
// then gives the sub-kind.
uint32_t SerialSubKind(const std::string& serial) {
    constexpr uint32_t kMarkerOffset = 7;
    constexpr uint32_t kKindOffset = 11;
    constexpr uint32_t kMarker = 23;
    // Also keeps the fixed indexes 5 and 3 within the string.
    if (serial.size() < 20)
        return 0;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'Z')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 10;
        return -1;
    };
    // Characters count as base-36 digits in either case. The marker test passes for G, which is
    // digit 16, as 16 + 7 = 23.
    int marker = digit(serial[5]);
    int kind = digit(serial[3]);
    if (marker < 0 || kind < 0 || (static_cast<uint32_t>(marker) + kMarkerOffset) % 36 != kMarker)
        return 0;
    return (static_cast<uint32_t>(kind) + kKindOffset) % 36;
}

// Type 0x80000008 with code 2 steps to 4, which the old numbering writes as 3. Codes outside 1 to
// 12 give 0.
uint32_t NormaliseResolution(const CameraModel& model, uint32_t code) {
    if (code < 1 || code > 12)
        return 0;
    uint32_t r = FamilyStep(model, code);
    return UsesOldCodeSpace(model.type) ? ToOldCodeSpace(r) : ToNewCodeSpace(r);
}

uint32_t ConvertResolution(const CameraModel& model, uint32_t code) {
    code &= 0xFF;
    if (!UsesOldCodeSpace(model.type))
        return code;
    // A code that the first mapping changes was in the new numbering; one it leaves alone is tried
    // the other way. So 4 becomes 3, 3 becomes 4, and 8 stays 8.
    uint32_t old = ToOldCodeSpace(code);
    return old != code ? old : ToNewCodeSpace(code);
}

uint32_t NormaliseFrameRate(const CameraModel& model, uint32_t frameRate, uint32_t resolution,
                            bool finalRule) {
    // FrameRateList tests the opposite of this condition. The two must agree, or the list would
    // offer rates that this function changes.
    bool ladder25 = !IsFrameRateFamily(model.type) && (model.type & 0x40000000u) == 0 && model.videoMode == 1;
    uint32_t rate = ladder25 ? Ladder25(frameRate) : Ladder30(frameRate);
    if (finalRule && rate == 30 && resolution == 8 &&
        MaskedIn(model.type, {0x8000000C, 0x8000000E, 0x8000000F}))
        rate = 25;
    return rate;
}

CameraQuality NormaliseQuality(const CameraModel& model, CameraQuality quality) {
    // Resolution goes first because the frame-rate step reads the normalised code. The bit rate
    // passes through unchanged.
    quality.resolution = static_cast<uint8_t>(NormaliseResolution(model, quality.resolution));
    quality.frameRate =
        static_cast<uint8_t>(NormaliseFrameRate(model, quality.frameRate, quality.resolution, true));
    return quality;
}

// Entries use the 2, 4, 7 numbering even for models of the old one: type 0x80000008 lists 4 where
// NormaliseResolution returns 3.
std::vector<uint32_t> ResolutionList(const CameraModel& model) {
    uint32_t t = model.type;
    if (IsFixedStandardFamily(t))
        return {8, 7, 4};
    if (MaskedIn(t, {0x80000008, 0x8000000A, 0x8000000D, 0x40000008, 0x4000000A, 0x4000000D, 0x8000000C,
                     0x8000000E, 0x8000000F, 0x80000018}) ||
        In(t, {0x80000017, 0x40000017, 0x45100000, 0x45400000, 0x46000003, 0x47000002, 0x85100000, 0x85400000,
               0x85200000, 0x85500000, 0x84600000, 0x46100003, 0x47100002}))
        return {8, 7, 4};
    if (IsNine(t))
        return {8, 9, 7, 4};
    if (IsSerialMasked(t))
        return HasSerialSubKind(model) ? std::vector<uint32_t>{8, 7, 4} : std::vector<uint32_t>{8, 9, 7, 4};
    if (IsSensor(t)) {
        std::vector<uint32_t> list;
        uint32_t options = SensorOptions(t);
        if (options & 0x40)
            list.push_back(12);
        if (options & 0x20)
            list.push_back(11);
        if (options & 0x10)
            list.push_back(10);
        if (SensorCount(t) >= 1)
            list.push_back(8);
        if (SensorCount(t) >= 2)
            list.push_back(9);
        if (list.empty())
            list.push_back(8);
        list.insert(list.end(), {7, 4, 2});
        return list;
    }
    if (t != 0)
        return {7, 4, 2};
    return {8, 7, 4, 2};
}

uint32_t ResolutionName(const CameraModel& model, uint32_t code) {
    switch (code) {
        case 1:
            return 1;
        case 2:
        case 6:
            return 2;
        case 3:
            return 3;
        case 4:
            return 4;
        case 5:
            return 5;
        case 7:
            return 6;
        case 8:
        case 9:
            return HighResolutionName(model, code);
        case 10:
            return 12;
        case 11:
            return 13;
        case 12:
            return 14;
        default:
            return 0;
    }
}

std::vector<uint32_t> FrameRateList(const CameraModel& model) {
    if (IsFrameRateFamily(model.type) || (model.type & 0x40000000u) || model.videoMode != 1)
        return {30, 15, 10, 7, 6, 5, 4, 3, 2, 1};
    return {25, 12, 8, 7, 6, 5, 4, 3, 2, 1};
}

uint32_t BitrateUpper(const CameraModel& model, uint32_t resolution, uint32_t frameRate) {
    return Bitrate(model, resolution, frameRate, true);
}

uint32_t BitrateLower(const CameraModel& model, uint32_t resolution, uint32_t frameRate) {
    return Bitrate(model, resolution, frameRate, false);
}

}  // namespace ServerMan
