#pragma once
// What the text functions ask of the model managers, set by each test; the managers are installed
// for the whole run through the application's locator.
#include <map>
#include <string>

#include "app/config/SettingRecords.h"

namespace textfake {
extern std::map<unsigned, std::wstring> typeNames;
extern std::map<unsigned, unsigned> resolutionKinds;
struct HotKey {
    HotKeyInfo info;
    bool registered;
};
extern std::map<int, HotKey> hotKeys;
// The program's current language.
void SetLangID(int id);
}  // namespace textfake
