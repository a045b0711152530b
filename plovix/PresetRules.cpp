/*
 * Sorts camera types into families and decides from family and preset number whether a preset is
 * an action, a scan or reserved. ActionTextId and ScanTextId are the single source for the first
 * two: the Is functions test their result against 0, and the Get functions load the text for it.
 * PresetList combines these rules with the presets a camera reported.
 */
#include "plovix/PresetRules.h"

#include <algorithm>

#include "plovix/LanguageMan.h"

namespace plovix {

namespace {

enum class Family { None, Turn360, AutoScan, Reserved, Origin };

template <size_t N>
bool OneOf(uint32_t type, const uint32_t (&types)[N]) {
    return std::find(std::begin(types), std::end(types), type) != std::end(types);
}

// The four lists share no type, so the order of the tests does not matter now; a type added to two
// of them would take the first match. An unlisted type gets None, for which no number is an
// action, scan or reserved.
Family FamilyOf(uint32_t type) {
    static const uint32_t turn[] = {0x11, 0x91};
    static const uint32_t scan[] = {0x85100000, 0x85200000, 0x45100000, 0x45200000};
    static const uint32_t reserved[] = {0x85400000, 0x85500000, 0x45400000, 0x45500000,
                                        0x47100002, 0x47000002, 0x47200002, 0x46100003,
                                        0x46000003, 0x46200003, 0x84600000, 0x44600000};
    static const uint32_t origin[] = {0x84000012, 0x84100012, 0x84200012, 0x86100012, 0x84500012, 0x87000012,
                                      0x44000012, 0x44100012, 0x44200012, 0x46100012, 0x44500012, 0x47000012};
    if (OneOf(type, turn)) {
        return Family::Turn360;
    }
    if (OneOf(type, scan)) {
        return Family::AutoScan;
    }
    if (OneOf(type, reserved)) {
        return Family::Reserved;
    }
    if (OneOf(type, origin)) {
        return Family::Origin;
    }
    return Family::None;
}

// 0 stands for "no action", so a text id used here must not be 0.
uint32_t ActionTextId(uint32_t type, uint32_t number) {
    const Family family = FamilyOf(type);
    return (family == Family::Turn360 || family == Family::AutoScan) && number == 97
               ? uint32_t{IDS_PRESET_360}
               : 0u;
}

// The same number can differ by family: 99 gives IDS_PRESET_ALWAYSSCAN for AutoScan but
// IDS_PRESET_360 for Origin. Turn360 has no scans and falls to the default.
uint32_t ScanTextId(uint32_t type, uint32_t number) {
    switch (FamilyOf(type)) {
        case Family::AutoScan:
            switch (number) {
                case 90:
                    return IDS_PRESET_AUTOSCAN;
                case 92:
                    return IDS_PRESET_REGIONSCAN_LEFT;
                case 93:
                    return IDS_PRESET_REGIONSCAN_RIGHT;
                case 94:
                    return IDS_PRESET_180;
                case 98:
                    return IDS_PRESET_REGIONSCAN;
                case 99:
                    return IDS_PRESET_ALWAYSSCAN;
                default:
                    return 0;
            }
        case Family::Origin:
            return number == 96 ? uint32_t{IDS_PRESET_ORIGION} : number == 99 ? uint32_t{IDS_PRESET_360} : 0u;
        default:
            return 0;
    }
}

}  // namespace

bool IsPresetAction(uint32_t type, uint32_t number) {
    return ActionTextId(type, number) != 0;
}

bool IsPresetScan(uint32_t type, uint32_t number) {
    return ScanTextId(type, number) != 0;
}

// This overlaps the other two tests: 97 of an AutoScan type is both action and reserved. Turn360
// is left out, so its number 100 is an ordinary preset.
bool IsPresetReserved(uint32_t type, uint32_t number) {
    const Family family = FamilyOf(type);
    return (family == Family::AutoScan || family == Family::Reserved || family == Family::Origin) &&
           number > 64;
}

// On false the caller's text keeps its old content.
bool GetPresetActionText(uint32_t type, uint32_t number, std::wstring& text) {
    const uint32_t id = ActionTextId(type, number);
    if (id != 0) {
        text = GetLanguageMan()->GetText(id);
    }
    return id != 0;
}

bool GetPresetScanText(uint32_t type, uint32_t number, std::wstring& text) {
    const uint32_t id = ScanTextId(type, number);
    if (id != 0) {
        text = GetLanguageMan()->GetText(id);
    }
    return id != 0;
}

std::vector<std::pair<int32_t, std::wstring>> PresetList(uint32_t type, uint32_t presetCount,
                                                         const std::map<uint32_t, std::wstring>& reported) {
    std::vector<std::pair<int32_t, std::wstring>> list{{-1, L""}};
    std::wstring text;
    for (uint32_t i = 1; i <= presetCount; ++i) {
        // Actions are listed even when the camera did not report them, scans only when it did. For
        // type 0x85100000 with a count of 100 and reported presets 1, 70 and 99, this loop adds 97
        // and 99; the next adds 1 and drops 70 as reserved.
        if (GetPresetActionText(type, i, text) ||
            (reported.count(i) != 0 && GetPresetScanText(type, i, text))) {
            list.emplace_back(static_cast<int32_t>(i), text);
        }
    }
    for (const auto& [number, name] : reported) {
        // The action test matters for Turn360, whose 97 is not reserved and would otherwise be
        // listed a second time.
        if (!IsPresetAction(type, number) && !IsPresetScan(type, number) && !IsPresetReserved(type, number)) {
            list.emplace_back(static_cast<int32_t>(number), name);
        }
    }
    return list;
}

}  // namespace plovix
