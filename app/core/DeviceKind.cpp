/*
 * Reads a device's kind from two characters of its identifier and derives update, quality and
 * class answers from it. Separately, it maps a camera's type value to a preset group and looks up
 * which preset numbers that group reserves for functions or scans. The last part converts PTZ
 * directions and rectangles for mirrored, flipped or rotated pictures, where rotation is a flip
 * followed by a mirror. Apart from the camera serial and the language texts, the results depend on
 * the arguments and the constant tables alone.
 */
#include "app/core/DeviceKind.h"

#include <array>
#include <cstring>

#include "app/core/InitializeMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/text/LangText.h"
#include "base/TextConv.h"

namespace {

// A base-36 digit; -1 for any other character.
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
    return -1;
}

// The kind of a wide identifier; -1 for any nonzero status.
int KindOf(const std::wstring& id) {
    // The status is dropped, so a malformed identifier and an unreadable kind digit both end as
    // -1, which is in none of the kind lists.
    const std::string narrow = WideToAnsi(id);
    int kind = 0;
    return GetDeviceKindFromID(narrow.c_str(), &kind) == 0 ? kind : -1;
}

enum PresetGroup { kGroupNone, kGroupA, kGroupB, kGroupC, kGroupD, kGroupE, kGroupF };

// The whole 32-bit value must match; there is no matching by family or bit range. A type that is
// not listed gets kGroupNone and therefore has no reserved presets.
PresetGroup GroupOf(uint32_t type) {
    struct Member {
        uint32_t type;
        PresetGroup group;
    };
    static constexpr Member kMembers[] = {
        {0x44000012, kGroupA}, {0x44100012, kGroupA}, {0x44200012, kGroupA}, {0x44500012, kGroupA},
        {0x46100012, kGroupA}, {0x47000012, kGroupA}, {0x84000012, kGroupA}, {0x84100012, kGroupA},
        {0x84200012, kGroupA}, {0x84500012, kGroupA}, {0x86100012, kGroupA}, {0x87000012, kGroupA},
        {0x45100000, kGroupB}, {0x45200000, kGroupB}, {0x85100000, kGroupB}, {0x85200000, kGroupB},
        {0x45400000, kGroupC}, {0x45500000, kGroupC}, {0x85400000, kGroupC}, {0x85500000, kGroupC},
        {0x46000003, kGroupD}, {0x46100003, kGroupD}, {0x46200003, kGroupD}, {0x47000002, kGroupD},
        {0x47100002, kGroupD}, {0x47200002, kGroupD}, {0x44600000, kGroupE}, {0x84600000, kGroupE},
        {0x11, kGroupF},       {0x91, kGroupF},
    };
    for (const Member& m : kMembers) {
        if (m.type == type) {
            return m.group;
        }
    }
    return kGroupNone;
}

struct PresetText {
    PresetGroup group;
    int preset;
    const wchar_t* key;
};

// A preset number has a meaning only together with its group: 96 closes the menu for group C but
// is a scan entry for group A. No pair of group and preset may stand in both tables, or one preset
// would be a function and a scan at once.
constexpr PresetText kActionPresets[] = {
    {kGroupA, 81, L"IDS_PRESET_RESET"},      {kGroupB, 97, L"IDS_PRESET_360ROTATED"},
    {kGroupF, 97, L"IDS_PRESET_360ROTATED"}, {kGroupC, 95, L"IDS_PRESET_OPENMENU"},
    {kGroupC, 96, L"IDS_PRESET_CLOSEMENU"},  {kGroupD, 95, L"IDS_PRESET_OPENMENU"},
};

constexpr PresetText kScanPresets[] = {
    {kGroupB, 90, L"IDS_PRESET_AUTOSCAN"},         {kGroupB, 92, L"IDS_PRESET_REGIONSCAN_LEFT"},
    {kGroupB, 93, L"IDS_PRESET_REGIONSCAN_RIGHT"}, {kGroupB, 94, L"IDS_PRESET_180ROTATED"},
    {kGroupB, 98, L"IDS_PRESET_REGIONSCAN"},       {kGroupB, 99, L"IDS_PRESET_ALWAYSSCAN"},
    {kGroupA, 96, L"IDS_PRESET_ORIGION"},          {kGroupA, 99, L"IDS_PRESET_360ROTATED"},
};

template <size_t N>
const wchar_t* FindPresetKey(const PresetText (&table)[N], uint32_t type, int preset) {
    // kGroupNone must not appear in a table, since every unlisted camera type would then match
    // that entry.
    const PresetGroup group = GroupOf(type);
    for (const PresetText& entry : table) {
        if (entry.group == group && entry.preset == preset) {
            return entry.key;
        }
    }
    return nullptr;
}

// Swaps the codes of each pair; other codes pass.
int SwapDirection(int direction, const std::array<std::pair<int, int>, 3>& pairs) {
    // Each code may occur in one pair only, because the first hit returns. Applying the same pairs
    // twice then restores the original code.
    for (const auto& [a, b] : pairs) {
        if (direction == a) {
            return b;
        }
        if (direction == b) {
            return a;
        }
    }
    return direction;
}

}  // namespace

int GetDeviceKindFromID(const char* id, int* kind) {
    if (id == nullptr) {
        return 1;
    }
    // The length test comes before the reads at positions 3 and 5, so these stay inside the text.
    if (std::strlen(id) < 20) {
        return 2;
    }
    const int marker = Base36Digit(id[5]);
    if (marker < 0) {
        return 2;
    }
    // Tested after the marker, so a text with an unreadable marker gives status 2 even when kind
    // is null. The kind is written only together with status 0.
    if (kind == nullptr) {
        return 3;
    }
    // Only the letter O, in either case, passes: its digit 24 gives 39, and 39 % 36 is 3. The kind
    // digit below is shifted in the same way by 16, so K (20) is kind 0 and N (23) is kind 3.
    if ((marker + 15) % 36 != 3) {
        return 5;
    }
    // A character that is no digit gives a kind outside every list.
    const int digit = Base36Digit(id[3]);
    *kind = digit < 0 ? -1 : (digit + 16) % 36;
    return 0;
}

bool IsDeviceIDKindNoUpdate(const std::wstring& id) {
    const int kind = KindOf(id);
    return kind == 3 || kind == 5 || kind == 6 || kind == 7 || kind == 9 || kind == 10;
}

// These kinds are all in the no-update list too, so a device with fixed quality is also one
// without updates.
bool IsDeviceIDKindFixedQuality(const std::wstring& id) {
    const int kind = KindOf(id);
    return kind == 3 || kind == 7 || kind == 10;
}

// The camera's serial; empty for a camera the kernel does not know.
static std::wstring SerialOf(uint32_t camera) {
    // The camera kernel must exist before this is called.
    ICameraKernelMan* cameras = GetCameraKernelMan();
    std::wstring serial;
    if (cameras->HasCamera(camera))
        cameras->GetCameraSerial(serial, camera);
    return serial;
}

bool IsCameraKindNoUpdate(uint32_t camera) {
    const std::wstring serial = SerialOf(camera);
    return !serial.empty() && IsDeviceIDKindNoUpdate(serial);
}

bool IsCameraKindFixedQuality(uint32_t camera) {
    const std::wstring serial = SerialOf(camera);
    return !serial.empty() && IsDeviceIDKindFixedQuality(serial);
}

int GetDeviceIDKindClass(const std::wstring& id) {
    const int kind = KindOf(id);
    if (kind == 2 || kind == 3) {
        return 2;
    }
    if (kind >= 4 && kind <= 7) {
        return 4;
    }
    if (kind >= 8 && kind <= 10) {
        return 3;
    }
    // Reached for -1, 0, 1 and anything above 10.
    return 1;
}

bool IsPresetOutOfRange(uint32_t cameraType, int preset) {
    const PresetGroup group = GroupOf(cameraType);
    // Relies on the enum order: a group added between A and E gets the limit too, while kGroupNone
    // and kGroupF stay outside it. Preset 64 is in range and 65 is not. Reserved presets are not
    // exempt, so 81 for group A is both an action and out of range.
    return group >= kGroupA && group <= kGroupE && preset > 64;
}

bool IsPresetAction(uint32_t cameraType, int preset) {
    return FindPresetKey(kActionPresets, cameraType, preset) != nullptr;
}

// The text keeps its old value when the result is false.
bool GetPresetActionText(uint32_t cameraType, int preset, std::wstring& text) {
    const wchar_t* key = FindPresetKey(kActionPresets, cameraType, preset);
    if (key != nullptr) {
        text = GetLangText(key);
    }
    return key != nullptr;
}

bool IsPresetScan(uint32_t cameraType, int preset) {
    return FindPresetKey(kScanPresets, cameraType, preset) != nullptr;
}

bool GetPresetScanText(uint32_t cameraType, int preset, std::wstring& text) {
    const wchar_t* key = FindPresetKey(kScanPresets, cameraType, preset);
    if (key != nullptr) {
        text = GetLangText(key);
    }
    return key != nullptr;
}

bool IsPresetOrdinary(uint32_t cameraType, int preset) {
    return !IsPresetAction(cameraType, preset) && !IsPresetScan(cameraType, preset) &&
           !IsPresetOutOfRange(cameraType, preset);
}

// Swaps the left and right columns of the grid; 2 and 7 lie in the middle column and stay.
int MirrorPTZDirection(int direction) {
    return SwapDirection(direction, {{{1, 3}, {4, 5}, {6, 8}}});
}

// Swaps the top and bottom rows; 4 and 5 lie in the middle row and stay.
int FlipPTZDirection(int direction) {
    return SwapDirection(direction, {{{1, 6}, {2, 7}, {3, 8}}});
}

// A half turn: 1 flips to 6 and mirrors to 8, while 4 is unchanged by the flip and mirrors to 5.
int RotatePTZDirection(int direction) {
    return MirrorPTZDirection(FlipPTZDirection(direction));
}

// The old right edge yields the new left one, which keeps left below right: in a width of 100, the
// span 10 to 30 becomes 70 to 90.
PictureRect MirrorRect(int width, int /*height*/, const PictureRect& rect) {
    return {width - rect.right, rect.top, width - rect.left, rect.bottom};
}

PictureRect FlipRect(int /*width*/, int height, const PictureRect& rect) {
    return {rect.left, height - rect.bottom, rect.right, height - rect.top};
}

// In a 100 by 50 picture, (10, 5, 30, 20) flips to (10, 30, 30, 45) and then mirrors to (70, 30,
// 90, 45).
PictureRect RotateRect(int width, int height, const PictureRect& rect) {
    return MirrorRect(width, height, FlipRect(width, height, rect));
}
