#pragma once
// The `localsettings` element of the settings document: one child element per setting key, the
// value in attribute "value", list entries as children with "value" and "id". Stores what it is
// given and reports whether a value is present; defaults and ranges belong to the models above.
#include <map>
#include <string>
#include <vector>

#include "app/config/SettingKeys.h"
#include "app/config/SettingRecords.h"

class CRegisterMan;
class TiXmlElement;
class TiXmlNode;

class CConfigerSettingMan {
public:
    // Finds or creates `localsettings` in the document and detaches it until Load.
    CConfigerSettingMan(CRegisterMan* owner, TiXmlNode* document);
    virtual ~CConfigerSettingMan();

    // Attaches the element as the document's last child, binds the keys and tidies the element.
    void Load();

    bool SetStringValue(const std::wstring& key, const std::wstring& text);
    bool SetIntValue(const std::wstring& key, int value);
    std::wstring GetStringValue(const std::wstring& key) const;
    bool GetIntValue(const std::wstring& key, int& value) const;
    std::map<int, std::wstring> GetStringList(const std::wstring& key, const std::wstring& suffix) const;
    std::map<int, int> GetIntList(const std::wstring& key, const std::wstring& suffix) const;
    bool SetStringList(const std::wstring& key, const std::wstring& suffix,
                       const std::map<int, std::wstring>& list);
    bool SetIntList(const std::wstring& key, const std::wstring& suffix, const std::map<int, int>& list);
    std::vector<std::wstring> GetStringArray(const std::wstring& key, const std::wstring& suffix) const;
    bool SetStringArray(const std::wstring& key, const std::wstring& suffix,
                        const std::vector<std::wstring>& texts);

#define ZELK_DECLARE_TEXT(name)     \
    std::wstring Get##name() const; \
    bool Set##name(const std::wstring& text);
#define ZELK_DECLARE_SOUND(name)              \
    bool Get##name(std::wstring& text) const; \
    bool Set##name(const std::wstring& text);
#define ZELK_DECLARE_INT(name)        \
    bool Get##name(int& value) const; \
    bool Set##name(int value);
#define ZELK_DECLARE_FIXED(name, fixed) ZELK_DECLARE_INT(name)
#define ZELK_DECLARE_PAIR(name, first, second)     \
    bool Get##name(int& first, int& second) const; \
    bool Set##name(int first, int second);
    ZELK_TEXT_SETTINGS(ZELK_DECLARE_TEXT)
    ZELK_SOUND_SETTINGS(ZELK_DECLARE_SOUND)
    ZELK_INT_SETTINGS(ZELK_DECLARE_INT)
    ZELK_FIXED_SETTINGS(ZELK_DECLARE_FIXED)
    ZELK_PAIR_SETTINGS(ZELK_DECLARE_PAIR)
#undef ZELK_DECLARE_TEXT
#undef ZELK_DECLARE_SOUND
#undef ZELK_DECLARE_INT
#undef ZELK_DECLARE_FIXED
#undef ZELK_DECLARE_PAIR

    // Lists and records.
    std::vector<std::wstring> GetPBLocalPathList() const;
    bool SetPBLocalPathList(const std::vector<std::wstring>& folders);
    std::vector<std::wstring> GetAVISourPathList() const;
    bool SetAVISourPathList(const std::vector<std::wstring>& folders);
    std::vector<ServerLoginInfo> GetServerList() const;
    bool SetServerList(const std::vector<ServerLoginInfo>& logins);
    std::vector<HotKeyInfo> GetHotKeyList() const;
    bool SetHotKeyList(const std::vector<HotKeyInfo>& keys);
    std::wstring GetLocalCameraPass(int cameraId) const;
    bool SetLocalCameraPass(int cameraId, const std::wstring& text);
    bool ClearLocalCameraPass();
    std::vector<PresetLayoutInfo> GetPresetLayoutList() const;
    bool SetPresetLayoutList(const std::vector<PresetLayoutInfo>& layouts);

private:
    using Table = std::map<std::wstring, TiXmlElement*>;

    // The element of a known key, made and attached when missing; null for an unknown key or
    // while the store is detached.
    TiXmlElement* ElementOrCreate(Table& table, const std::wstring& key, bool& created);
    TiXmlElement* FindCameraChild(int cameraId) const;
    void NotifyModified();

    CRegisterMan* m_owner;
    TiXmlNode* m_document;
    TiXmlElement* m_settings = nullptr;
    bool m_attached = false;
    Table m_values;
    Table m_lists;
};
