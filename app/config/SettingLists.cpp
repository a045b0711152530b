// The record-shaped settings: folder lists, remembered logins, hot keys and camera passwords.
#include <tinyxml.h>

#include "app/config/ConfigerSettingMan.h"
#include "base/TextConv.h"

namespace {

const wchar_t kPathSuffix[] = L"_path";

}  // namespace

std::vector<std::wstring> CConfigerSettingMan::GetPBLocalPathList() const {
    return GetStringArray(SettingKeys::kPBLocalPath, kPathSuffix);
}
bool CConfigerSettingMan::SetPBLocalPathList(const std::vector<std::wstring>& folders) {
    return SetStringArray(SettingKeys::kPBLocalPath, kPathSuffix, folders);
}
std::vector<std::wstring> CConfigerSettingMan::GetAVISourPathList() const {
    return GetStringArray(SettingKeys::kAVISourPath, kPathSuffix);
}
bool CConfigerSettingMan::SetAVISourPathList(const std::vector<std::wstring>& folders) {
    return SetStringArray(SettingKeys::kAVISourPath, kPathSuffix, folders);
}

// Joins five parallel lists on their entry id. A server without a port, user or password under the
// same id is left out; missing flags only read as all false.
std::vector<ServerLoginInfo> CConfigerSettingMan::GetServerList() const {
    const auto servers = GetStringList(SettingKeys::kServerConfig, L"_server");
    const auto ports = GetIntList(SettingKeys::kPortConfig, L"_port");
    const auto users = GetStringList(SettingKeys::kUserConfig, L"_user");
    const auto passes = GetStringList(SettingKeys::kPassConfig, L"_pass");
    const auto flags = GetIntList(SettingKeys::kLoginConfig, L"_login");
    std::vector<ServerLoginInfo> logins;
    for (const auto& [id, server] : servers) {
        auto port = ports.find(id);
        auto user = users.find(id);
        auto pass = passes.find(id);
        if (port == ports.end() || user == users.end() || pass == passes.end()) {
            continue;
        }
        ServerLoginInfo info;
        info.server = server;
        // Keeps the low 16 bits: a stored 70000 becomes 4464.
        info.port = static_cast<uint16_t>(port->second & 0xFFFF);
        info.user = user->second;
        info.password = pass->second;
        auto flag = flags.find(id);
        // The flags are bits 1, 2 and 4 of one integer: 5 sets first and third. SetServerList
        // packs them with the same weights.
        const int bits = flag == flags.end() ? 0 : flag->second;
        info.first = (bits & 1) != 0;
        info.second = (bits & 2) != 0;
        info.third = (bits & 4) != 0;
        logins.push_back(info);
    }
    return logins;
}

// Splits the logins into the five lists that GetServerList joins. Ids are positions, renumbered
// from 1 on each call, so the second login has all its parts under 2.
bool CConfigerSettingMan::SetServerList(const std::vector<ServerLoginInfo>& logins) {
    std::map<int, std::wstring> servers;
    std::map<int, int> ports;
    std::map<int, std::wstring> users;
    std::map<int, std::wstring> passes;
    std::map<int, int> flags;
    int id = 0;
    for (const ServerLoginInfo& info : logins) {
        ++id;
        servers[id] = info.server;
        ports[id] = info.port;
        users[id] = info.user;
        passes[id] = info.password;
        flags[id] = (info.first ? 1 : 0) + (info.second ? 2 : 0) + (info.third ? 4 : 0);
    }
    // Stops at the first failing write, so after false the earlier lists may already hold the new
    // entries.
    return SetStringList(SettingKeys::kServerConfig, L"_server", servers) &&
           SetIntList(SettingKeys::kPortConfig, L"_port", ports) &&
           SetStringList(SettingKeys::kUserConfig, L"_user", users) &&
           SetStringList(SettingKeys::kPassConfig, L"_pass", passes) &&
           SetIntList(SettingKeys::kLoginConfig, L"_login", flags);
}

// Joins three lists on the entry number, not on the hot key's id, which is the value in the first
// list: if entry 1 holds id 40, modifier and key are looked up under 1. Incomplete entries are
// left out.
std::vector<HotKeyInfo> CConfigerSettingMan::GetHotKeyList() const {
    const auto ids = GetIntList(SettingKeys::kHotKeyID, L"_id");
    const auto modifiers = GetIntList(SettingKeys::kHotKeyModifiers, L"_modifier");
    const auto keys = GetIntList(SettingKeys::kHotKeyVirtualKey, L"_virtual");
    std::vector<HotKeyInfo> list;
    for (const auto& [entry, id] : ids) {
        auto modifier = modifiers.find(entry);
        auto key = keys.find(entry);
        if (modifier != modifiers.end() && key != keys.end()) {
            list.push_back({id, modifier->second, key->second});
        }
    }
    return list;
}

// Entries are numbered from 1 in vector order, with info.id as plain data, so two hot keys with
// equal ids keep separate entries.
bool CConfigerSettingMan::SetHotKeyList(const std::vector<HotKeyInfo>& keys) {
    std::map<int, int> ids;
    std::map<int, int> modifiers;
    std::map<int, int> virtualKeys;
    int entry = 0;
    for (const HotKeyInfo& info : keys) {
        ++entry;
        ids[entry] = info.id;
        modifiers[entry] = info.modifiers;
        virtualKeys[entry] = info.virtualKey;
    }
    return SetIntList(SettingKeys::kHotKeyID, L"_id", ids) &&
           SetIntList(SettingKeys::kHotKeyModifiers, L"_modifier", modifiers) &&
           SetIntList(SettingKeys::kHotKeyVirtualKey, L"_virtual", virtualKeys);
}

// A camera's child is named "LocalCamera_<id>": a bare number is no valid XML element name and
// would not survive a reload of the file.
TiXmlElement* CConfigerSettingMan::FindCameraChild(int cameraId) const {
    // Never creates anything: null when the list has no element as well as when the camera has no
    // child.
    auto entry = m_lists.find(SettingKeys::kLocalCamera);
    if (entry == m_lists.end() || entry->second == nullptr) {
        return nullptr;
    }
    const std::string name =
        WideToUtf8(std::wstring(SettingKeys::kLocalCamera) + L"_" + FormatNumberW(cameraId, 1, L'0', 10));
    return entry->second->FirstChildElement(name);
}

// Empty both when nothing is stored for the camera and when the stored password is empty.
std::wstring CConfigerSettingMan::GetLocalCameraPass(int cameraId) const {
    const TiXmlElement* child = FindCameraChild(cameraId);
    const char* value = child ? child->Attribute(SettingKeys::kValueAttribute) : nullptr;
    return value ? Utf8ToWide(value) : std::wstring();
}

bool CConfigerSettingMan::SetLocalCameraPass(int cameraId, const std::wstring& text) {
    bool created = false;
    TiXmlElement* element = ElementOrCreate(m_lists, SettingKeys::kLocalCamera, created);
    if (element == nullptr) {
        return false;
    }
    TiXmlElement* child = FindCameraChild(cameraId);
    if (child == nullptr) {
        // Must be built exactly as in FindCameraChild, or the next call would miss this child and
        // add a second one.
        child = new TiXmlElement(WideToUtf8(std::wstring(SettingKeys::kLocalCamera) + L"_" +
                                            FormatNumberW(cameraId, 1, L'0', 10)));
        // The parent takes ownership of the child, so it is not deleted here.
        element->LinkEndChild(child);
    }
    const std::string newText = WideToUtf8(text);
    // Read and compared before SetAttribute overwrites the text that old points to; a new child
    // has no attribute yet, hence the null test ahead of the comparison.
    const char* old = child->Attribute(SettingKeys::kValueAttribute);
    const bool changed = created || old == nullptr || newText != old;
    child->SetAttribute(SettingKeys::kValueAttribute, newText);
    // A new password must reach the file with the next save, like every other change.
    if (changed) {
        NotifyModified();
    }
    return true;
}

// Removes the passwords of all cameras. Clear deletes the children but keeps the list element, so
// the pointer in m_lists stays valid. False only when m_lists has no such entry; an already empty
// list gives true without a change notice.
bool CConfigerSettingMan::ClearLocalCameraPass() {
    auto entry = m_lists.find(SettingKeys::kLocalCamera);
    if (entry == m_lists.end()) {
        return false;
    }
    if (entry->second && !entry->second->NoChildren()) {
        entry->second->Clear();
        NotifyModified();
    }
    return true;
}
