// Moves what the legacy registry key still holds into the settings store. A legacy value reaches
// the store only where the store has none; every value and list read is deleted, so a second run
// finds nothing.
#include <cstdlib>
#include <limits>
#include <map>
#include <set>

#include "app/config/LegacyRegistry.h"
#include "app/config/ProfileText.h"
#include "app/config/RegisterMan.h"
#include "app/config/SettingKeys.h"
#include "base/TextConv.h"

namespace {

// Names the legacy key itself, or a key below it when subKey is given. Each call makes a new
// object, so the small helpers further down share no handle.
zelk::CZelkRegister LegacyKey(const std::wstring& subKey = {}) {
    std::wstring path = SettingKeys::kLegacyKeyPath;
    if (!subKey.empty()) {
        path += L"\\" + subKey;
    }
    return zelk::CZelkRegister(HKEY_LOCAL_MACHINE, path);
}

// As C's wcstol in base 10: blanks, a sign, digits up to the first other character; a number out
// of range gives the nearest end of the range.
long ParseLong(const std::wstring& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || (text[i] >= L'\t' && text[i] <= L'\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) {
        negative = text[i] == L'-';
        ++i;
    }
    // The magnitude, held at most one past the largest long (the size of the smallest).
    constexpr unsigned long kCap = static_cast<unsigned long>(std::numeric_limits<long>::max()) + 1;
    unsigned long magnitude = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        const auto digit = static_cast<unsigned long>(text[i] - L'0');
        // The test is made before multiplying, so the product cannot wrap. With a 64-bit long,
        // 922337203685477580 followed by 8 gives exactly kCap, while a following 9 fails the test
        // and is set to kCap. Once there the value stays, because kCap is larger than the limit
        // for each digit.
        magnitude = magnitude > (kCap - digit) / 10 ? kCap : magnitude * 10 + digit;
    }
    if (negative) {
        // The size of the smallest long does not fit in a positive long, so it cannot be cast and
        // negated like the others.
        return magnitude == kCap ? std::numeric_limits<long>::min() : -static_cast<long>(magnitude);
    }
    return magnitude == kCap ? std::numeric_limits<long>::max() : static_cast<long>(magnitude);
}

// Entry number -> value; names that give 0 are ignored and the first of equal numbers stays.
template <typename T>
std::map<long, T> ByEntryNumber(const std::vector<std::pair<std::wstring, T>>& values) {
    std::map<long, T> map;
    for (const auto& [name, value] : values) {
        const long number = ParseLong(name);
        if (number != 0) {
            // Names such as "1" and "01" give the same number, and the second is dropped.
            map.emplace(number, value);
        }
    }
    return map;
}

using IntGet = bool (CConfigerSettingMan::*)(int&) const;
using IntSet = bool (CConfigerSettingMan::*)(int);
using TextGet = std::wstring (CConfigerSettingMan::*)() const;
using TextSet = bool (CConfigerSettingMan::*)(const std::wstring&);
using PairGet = bool (CConfigerSettingMan::*)(int&, int&) const;
using PairSet = bool (CConfigerSettingMan::*)(int, int);
using ListGet = std::vector<std::wstring> (CConfigerSettingMan::*)() const;
using ListSet = bool (CConfigerSettingMan::*)(const std::vector<std::wstring>&);

// Each method copies the legacy data into locals, deletes it from the registry and then asks the
// store whether it already has something. The deletion does not depend on that answer, so legacy
// data that loses to the store is gone as well. The member pointers let one method serve all
// settings of a kind.
class Migration {
public:
    explicit Migration(CConfigerSettingMan& store) : m_store(store) {}

    void Text(const wchar_t* key, TextGet get, TextSet set) {
        const std::wstring legacy = ReadLegacyString(key);
        DeleteLegacyValue(key);
        // Empty text counts as no value on both sides, so an empty setting in the store is filled
        // from the registry.
        if ((m_store.*get)().empty() && !legacy.empty()) {
            (m_store.*set)(legacy);
        }
    }

    void Number(const wchar_t* key, IntGet get, IntSet set) {
        int legacy = 0;
        // The flag separates a legacy 0, which is moved, from a value that could not be read.
        const bool read = ReadLegacyDword(key, legacy);
        DeleteLegacyValue(key);
        int current = 0;
        // Presence decides here, not the number, so a stored 0 is kept. A getter made by
        // ZELK_DEFINE_FIXED with a nonzero constant reports a value each time, so for such a
        // setting the legacy number is deleted without being moved.
        if (!(m_store.*get)(current) && read) {
            (m_store.*set)(legacy);
        }
    }

    void Pair(const wchar_t* first, const wchar_t* second, PairGet get, PairSet set) {
        int a = 0;
        int b = 0;
        // The two values move together or not at all: if one cannot be read, the other is deleted
        // without being moved.
        const bool read = ReadLegacyDword(first, a) && ReadLegacyDword(second, b);
        DeleteLegacyValue(first);
        DeleteLegacyValue(second);
        int currentA = 0;
        int currentB = 0;
        // A stored pair with one half missing counts as absent, and both halves are then written.
        if (!(m_store.*get)(currentA, currentB) && read) {
            (m_store.*set)(a, b);
        }
    }

    // The list is treated as a whole: one entry in the store is enough to keep all legacy entries
    // out.
    void List(const wchar_t* subKey, ListGet get, ListSet set) {
        const std::vector<std::wstring> legacy = ReadLegacyStringList(subKey);
        DeleteLegacySubKey(subKey);
        if ((m_store.*get)().empty() && !legacy.empty()) {
            (m_store.*set)(legacy);
        }
    }

    // A login is spread over five subkeys, and the entry number in the value names ties its parts
    // together.
    void Logins() {
        const auto servers = ByEntryNumber(ReadLegacyStringValues(SettingKeys::kServerConfig));
        const auto ports = ByEntryNumber(ReadLegacyDwordValues(SettingKeys::kPortConfig));
        const auto users = ByEntryNumber(ReadLegacyStringValues(SettingKeys::kUserConfig));
        const auto passes = ByEntryNumber(ReadLegacyStringValues(SettingKeys::kPassConfig));
        const auto flags = ByEntryNumber(ReadLegacyDwordValues(SettingKeys::kLoginConfig));
        std::vector<ServerLoginInfo> logins;
        for (const auto& [number, server] : servers) {
            auto port = ports.find(number);
            auto user = users.find(number);
            auto pass = passes.find(number);
            // Server, port, user and password must all be there. A server numbered 3 without a
            // port numbered 3 is left out.
            if (port == ports.end() || user == users.end() || pass == passes.end()) {
                continue;
            }
            auto flag = flags.find(number);
            // The flags are optional; without them all three options are off.
            const int bits = flag == flags.end() ? 0 : flag->second;
            // The port keeps its low 16 bits, so 65616 becomes 80. The options are separate bits:
            // 5 turns on the first and the third and leaves the second off.
            logins.push_back({server, static_cast<uint16_t>(port->second & 0xFFFF), user->second,
                              pass->second, (bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0});
        }
        // Comes after all five reads, because an entry can be joined only while its parts are in
        // memory. Parts that found no partner are deleted too.
        for (const wchar_t* subKey :
             {SettingKeys::kServerConfig, SettingKeys::kPortConfig, SettingKeys::kUserConfig,
              SettingKeys::kPassConfig, SettingKeys::kLoginConfig}) {
            DeleteLegacySubKey(subKey);
        }
        if (m_store.GetServerList().empty() && !logins.empty()) {
            m_store.SetServerList(logins);
        }
    }

    // Joined by the exact value name, not by its number as in Logins. The map sorts names as text,
    // so "10" comes before "2" in the resulting list.
    void HotKeys() {
        auto read = [](const wchar_t* name) {
            const auto values = ReadLegacyDwordValues(std::wstring(SettingKeys::kHotKey) + L"\\" + name);
            return std::map<std::wstring, int>(values.begin(), values.end());
        };
        const auto ids = read(SettingKeys::kHotKeyID);
        const auto modifiers = read(SettingKeys::kHotKeyModifiers);
        const auto keys = read(SettingKeys::kHotKeyVirtualKey);
        std::vector<HotKeyInfo> list;
        for (const auto& [name, id] : ids) {
            auto modifier = modifiers.find(name);
            auto key = keys.find(name);
            // A hot key lacking its modifier or key code is left out.
            if (modifier != modifiers.end() && key != keys.end()) {
                list.push_back({id, modifier->second, key->second});
            }
        }
        // The three subkeys lie below this one, so a single tree deletion removes them all.
        DeleteLegacySubKey(SettingKeys::kHotKey);
        if (m_store.GetHotKeyList().empty() && !list.empty()) {
            m_store.SetHotKeyList(list);
        }
    }

    void PresetLayouts() {
        std::vector<PresetLayoutInfo> layouts;
        int count = 0;
        LegacyKey(SettingKeys::kPresetLayout).GetSubKeyCount(count);
        // Layouts are looked up by running number, not by enumeration: with three subkeys the
        // names tried are 0, 1 and 2. A layout that cannot be read is skipped and the rest still
        // follow.
        for (int i = 0; i < count; ++i) {
            PresetLayoutInfo info;
            if (ReadLayout(FormatNumberW(i, 1, L'0', 10), info)) {
                layouts.push_back(info);
            }
        }
        // Must wait until the loop is done, since ReadLayout opens each layout's key below this
        // one.
        DeleteLegacySubKey(SettingKeys::kPresetLayout);
        if (m_store.GetPresetLayoutList().empty() && !layouts.empty()) {
            m_store.SetPresetLayoutList(layouts);
        }
    }

    void CameraPasswords() {
        const auto values = ReadLegacyStringValues(SettingKeys::kLocalCamera);
        DeleteLegacySubKey(SettingKeys::kLocalCamera);
        // Decided camera by camera, unlike the lists: a password in the store protects that camera
        // alone, and the others are still filled from the registry.
        for (const auto& [name, text] : values) {
            // A name that does not start with a number gives 0 and is skipped.
            const int cameraId = std::atoi(WideToUtf8(name).c_str());
            if (cameraId != 0 && !text.empty() && m_store.GetLocalCameraPass(cameraId).empty()) {
                m_store.SetLocalCameraPass(cameraId, text);
            }
        }
    }

private:
    // The positions below `count` whose window index the layout key holds, ascending: a corrupt
    // count is no loop bound.
    static std::vector<int> CameraPositions(zelk::CZelkRegister& key, int count) {
        // Goes through the values that exist instead of counting up to count. With a count of 4
        // and index values for positions 0, 3 and 9, the result is 0 and 3, and a huge count costs
        // no extra time.
        std::vector<std::pair<std::wstring, int>> numbers;
        ReadAllDwordValues(key, numbers);
        std::set<int> positions;
        const std::wstring prefix = std::wstring(SettingKeys::kIndex) + L"_";
        for (const auto& [name, value] : numbers) {
            int j = 0;
            if (ResConfigMan::NumberedName(name, prefix, j) && j < count) {
                positions.insert(j);
            }
        }
        return {positions.begin(), positions.end()};
    }

    static bool ReadLayout(const std::wstring& name, PresetLayoutInfo& info) {
        zelk::CZelkRegister key = LegacyKey(std::wstring(SettingKeys::kPresetLayout) + L"\\" + name);
        int cameraCount = 0;
        int check = 0;
        // All five header values are required. On failure info may be partly filled, so the caller
        // must drop it, as PresetLayouts does.
        if (!key.ReadDword(SettingKeys::kPresetLayoutID, info.layoutId) ||
            !key.ReadString(SettingKeys::kPresetLayoutName, info.name) ||
            !key.ReadDword(SettingKeys::kLayoutCount, info.layout) ||
            !key.ReadDword(SettingKeys::kCameraCount, cameraCount) ||
            !key.ReadDword(SettingKeys::kCheck, check)) {
            return false;
        }
        info.check = check != 0;
        for (int j : CameraPositions(key, cameraCount)) {
            // Position 3 gives the suffix _3, which the three values of one camera share.
            const std::wstring suffix = L"_" + FormatSignedNumberW(j, 1, L'0', 10);
            PresetCameraInfo camera;
            // A camera with a missing part is left out, but the layout itself is still accepted.
            if (key.ReadDword(SettingKeys::kIndex + suffix, camera.windowIndex) &&
                key.ReadDword(SettingKeys::kCameraID + suffix, camera.cameraId) &&
                key.ReadString(SettingKeys::kCameraName + suffix, camera.cameraName)) {
                info.cameras.push_back(camera);
            }
        }
        return true;
    }

    // Held by reference, so the store must outlive this object.
    CConfigerSettingMan& m_store;
};

// The values of the key that read as T, in enumeration order; false when the key cannot be opened.
template <typename T, typename EnumValue>
bool ReadAllValues(zelk::CZelkRegister& key, std::vector<std::pair<std::wstring, T>>& values,
                   EnumValue enumValue) {
    // Cleared before the key is touched, so a failure leaves an empty list and no old entries.
    values.clear();
    int count = 0;
    if (!key.GetValueCount(count)) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        std::wstring name;
        T value{};
        // A value that enumValue refuses is skipped and the loop goes on, so the list can be
        // shorter than count.
        if (enumValue(i, value, name)) {
            values.emplace_back(name, value);
        }
    }
    return true;
}

}  // namespace

bool ReadAllStringValues(zelk::CZelkRegister& key,
                         std::vector<std::pair<std::wstring, std::wstring>>& values) {
    // The lambda binds the typed enumeration call, which lets the text and number versions share
    // one loop.
    return ReadAllValues(key, values, [&key](int i, std::wstring& text, std::wstring& name) {
        return key.EnumStringValue(i, text, name);
    });
}

bool ReadAllDwordValues(zelk::CZelkRegister& key, std::vector<std::pair<std::wstring, int>>& values) {
    return ReadAllValues(key, values, [&key](int i, int& value, std::wstring& name) {
        return key.EnumDwordValue(i, value, name);
    });
}

bool ReadLegacyDword(const std::wstring& name, int& value) {
    return LegacyKey().ReadDword(name, value);
}
bool WriteLegacyDword(const std::wstring& name, int value) {
    return LegacyKey().WriteDword(name, value);
}
std::wstring ReadLegacyString(const std::wstring& name) {
    std::wstring text;
    // The result is not passed on, so a caller cannot tell a missing value from an empty one.
    // Migration::Text treats both alike.
    LegacyKey().ReadString(name, text);
    return text;
}
bool WriteLegacyString(const std::wstring& name, const std::wstring& text) {
    return LegacyKey().WriteString(name, text);
}
bool DeleteLegacyValue(const std::wstring& name) {
    return LegacyKey().DeleteValue(name);
}
bool DeleteLegacySubKey(const std::wstring& subKey) {
    return LegacyKey().DeleteSubKeyTree(subKey);
}

std::vector<std::pair<std::wstring, std::wstring>> ReadLegacyStringValues(const std::wstring& subKey) {
    std::vector<std::pair<std::wstring, std::wstring>> values;
    zelk::CZelkRegister key = LegacyKey(subKey);
    // The result can be ignored: if the key cannot be opened, the list is empty, which callers
    // take as nothing to move.
    ReadAllStringValues(key, values);
    return values;
}

std::vector<std::pair<std::wstring, int>> ReadLegacyDwordValues(const std::wstring& subKey) {
    std::vector<std::pair<std::wstring, int>> values;
    zelk::CZelkRegister key = LegacyKey(subKey);
    ReadAllDwordValues(key, values);
    return values;
}

std::vector<std::wstring> ReadLegacyStringList(const std::wstring& subKey) {
    std::vector<std::wstring> texts;
    for (const auto& [name, text] : ReadLegacyStringValues(subKey)) {
        // The value names are dropped, so the order is that of the enumeration, not of the entry
        // numbers.
        texts.push_back(text);
    }
    return texts;
}

bool WriteLegacyStringList(const std::wstring& subKey, const std::vector<std::wstring>& texts) {
    zelk::CZelkRegister key = LegacyKey(subKey);
    // Old values go first, as a shorter list would otherwise leave the tail of the longer one
    // behind.
    if (!key.DeleteAllValues()) {
        return false;
    }
    bool ok = true;
    int number = 0;
    for (const std::wstring& text : texts) {
        // The write stands before ok in the condition, so after one failure the remaining texts
        // are still written and the result stays false. Names start at 1, which fits
        // ByEntryNumber, where 0 is ignored.
        ok = key.WriteString(FormatSignedNumberW(++number, 1, L'0', 10), text) && ok;
    }
    return ok;
}

// The settings manager must exist and have been loaded before this runs. Before its Load the
// setters refuse each key, while Migration would already have deleted the registry values.
void CRegisterMan::MigrateLegacySettings() {
    Migration m(*m_settingMan);
// One name gives the registry value and both accessors, so it must match in all three places.
#define ZELK_TEXT(key) m.Text(L"" #key, &CConfigerSettingMan::Get##key, &CConfigerSettingMan::Set##key)
#define ZELK_NUMBER(key) m.Number(L"" #key, &CConfigerSettingMan::Get##key, &CConfigerSettingMan::Set##key)
    // 1 to 7: login, firmware server, connection, buffer, snapshot, DDNS and recording settings.
    ZELK_TEXT(LoginServer);
    ZELK_NUMBER(LoginPort);
    ZELK_TEXT(LoginUser);
    ZELK_TEXT(LoginPass);
    ZELK_NUMBER(LoginSavePass);
    ZELK_NUMBER(LoginReplace);
    ZELK_TEXT(ImageFTPServer);
    ZELK_NUMBER(ImageFTPPort);
    ZELK_TEXT(ImageFTPPath);
    ZELK_TEXT(ImageFTPUser);
    ZELK_TEXT(ImageFTPPass);
    ZELK_NUMBER(ImageFTPSavePass);
    ZELK_NUMBER(ImageUpdateShowCameraValid);
    ZELK_NUMBER(ConnectType);
    ZELK_NUMBER(Conn80Port);
    ZELK_NUMBER(BufferType);
    ZELK_TEXT(SnapShotPath);
    ZELK_NUMBER(SnapShotType);
    ZELK_TEXT(DDNSURL);
    ZELK_TEXT(RecordPath);
    ZELK_NUMBER(RecordReserveDay);
    ZELK_NUMBER(RecordPolicy);
    ZELK_NUMBER(RecordAudio);
    ZELK_TEXT(AutoRecordPath);
    ZELK_NUMBER(AutoRecordTime);
    // 8 to 13: folder lists, AVI, camera tree and video settings.
    m.List(SettingKeys::kPBLocalPath, &CConfigerSettingMan::GetPBLocalPathList,
           &CConfigerSettingMan::SetPBLocalPathList);
    // Lists have a subkey of their own, and its name need not match the accessors, so these calls
    // are written out.
    m.List(SettingKeys::kAVISourPath, &CConfigerSettingMan::GetAVISourPathList,
           &CConfigerSettingMan::SetAVISourPathList);
    ZELK_TEXT(AVIDestPath);
    ZELK_NUMBER(AVIStandard);
    ZELK_NUMBER(ShowOnlineCamera);
    ZELK_NUMBER(ShowValidCamera);
    ZELK_NUMBER(AutoPageTime);
    ZELK_NUMBER(DirectShow);
    ZELK_NUMBER(DirectShowMode);
    ZELK_NUMBER(VideoPTZCtl);
    ZELK_NUMBER(DigitalZoom);
    // 14: remembered logins.
    m.Logins();
    // 15 to 18: layouts, play settings and window state.
    ZELK_NUMBER(RTLayout);
    ZELK_NUMBER(PBLayout);
    ZELK_NUMBER(PBLocalLayout);
    ZELK_NUMBER(PlayMode);
    ZELK_NUMBER(PBSource);
    ZELK_NUMBER(PBPlayType);
    ZELK_NUMBER(PBLocalPlayType);
    ZELK_NUMBER(PBDownPlayType);
    ZELK_NUMBER(PBDownRecordType);
    ZELK_NUMBER(HideControl);
    ZELK_NUMBER(Maximize);
    ZELK_NUMBER(FullScreen);
    // 19 to 24: hot keys, planned power-off, preset layouts, lock, camera search and passwords,
    // the serial keyboard.
    m.HotKeys();
    // Both registry names are passed because the accessors are named after the pair and do not
    // reveal the second value.
    m.Pair(L"PlanShutDown", L"ShutDownTime", &CConfigerSettingMan::GetPlanShutDown,
           &CConfigerSettingMan::SetPlanShutDown);
    m.PresetLayouts();
    ZELK_NUMBER(Lock);
    ZELK_NUMBER(SaveCameraPass);
    m.Pair(L"AutoSearchCamera", L"ResearchTime", &CConfigerSettingMan::GetAutoSearchCamera,
           &CConfigerSettingMan::SetAutoSearchCamera);
    // Takes no accessors, since the method works on the store's camera passwords directly.
    m.CameraPasswords();
    m.Pair(L"AutoRunPelco", L"ComIndex", &CConfigerSettingMan::GetAutoRunPelco,
           &CConfigerSettingMan::SetAutoRunPelco);
#undef ZELK_TEXT
#undef ZELK_NUMBER
}
