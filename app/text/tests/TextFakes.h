#pragma once
// What the text functions ask of the application core and the models, set by each test.
#include <map>
#include <string>

#include "app/config/SettingRecords.h"

namespace textfake {
extern int langID;
extern int deviceClass;
extern std::map<unsigned, std::wstring> typeNames;
extern std::map<unsigned, unsigned> resolutionKinds;
struct HotKey {
    HotKeyInfo info;
    bool registered;
};
extern std::map<int, HotKey> hotKeys;
}  // namespace textfake
