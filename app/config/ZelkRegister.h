#pragma once
// One registry key (root and path) with value and subkey operations. It keeps no handle: every
// operation opens the key (creating it and its missing parents), works, and closes it again.
#include <string>

#include "platform/registry.h"

namespace zelk {

class CZelkRegister {
public:
    // A null root means HKEY_LOCAL_MACHINE; one trailing backslash of the path is dropped.
    CZelkRegister(HKEY root, const std::wstring& path);
    virtual ~CZelkRegister() = default;

    bool WriteString(const std::wstring& name, const std::wstring& text);
    bool WriteDword(const std::wstring& name, int value);
    // Output untouched on failure.
    bool ReadString(const std::wstring& name, std::wstring& text);
    bool ReadDword(const std::wstring& name, int& value);
    bool GetValueCount(int& count);
    bool EnumStringValue(int index, std::wstring& text, std::wstring& name);
    bool EnumDwordValue(int index, int& value, std::wstring& name);
    bool GetSubKeyCount(int& count);
    bool EnumSubKey(int index, std::wstring& name);
    bool DeleteValue(const std::wstring& name);
    bool DeleteAllValues();
    bool DeleteSubKey(const std::wstring& name);
    bool DeleteAllSubKeys();
    bool DeleteSubKeyTree(const std::wstring& name);
    bool DeleteAllSubKeyTrees();

private:
    // Opens (creating) this object's key, hands it to use and closes it; false when it won't open.
    template <class Use>
    bool WithKey(Use&& use);
    bool EnumValueName(int index, std::wstring& name);

    HKEY m_root;
    std::wstring m_path;
};

}  // namespace zelk
