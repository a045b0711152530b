#pragma once
// Which preset numbers of a camera type are actions (the camera does something rather than go to a
// place), scans and reserved, with the texts the control shows for actions and scans.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace plovix {

bool IsPresetAction(uint32_t type, uint32_t number);
bool IsPresetScan(uint32_t type, uint32_t number);
bool IsPresetReserved(uint32_t type, uint32_t number);
// The text of an action or scan preset in the control's language; false when it is none.
bool GetPresetActionText(uint32_t type, uint32_t number, std::wstring& text);
bool GetPresetScanText(uint32_t type, uint32_t number, std::wstring& text);

// The preset list a page receives for an answer: (-1, "") first, then the action presets up to the
// preset count and the reported scan presets with their texts, then every other reported preset
// that is not reserved, with its name, in ascending number.
std::vector<std::pair<int32_t, std::wstring>> PresetList(uint32_t type, uint32_t presetCount,
                                                         const std::map<uint32_t, std::wstring>& reported);

}  // namespace plovix
