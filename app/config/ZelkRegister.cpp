#include "app/config/ZelkRegister.h"

#include <vector>

namespace zelk {

namespace {

// Names read by enumeration: 254 characters and the terminator.
constexpr DWORD kNameChars = 255;

std::wstring DropTrailingBackslash(std::wstring path) {
    if (!path.empty() && path.back() == L'\\') {
        path.pop_back();
    }
    return path;
}

// Deletes the first entry until none is left. Stops at the first failure, so an entry that cannot
// go never makes it spin.
template <typename EnumFirst, typename Delete>
bool DeleteEachEntry(HKEY key, EnumFirst enumFirst, Delete remove) {
    for (;;) {
        wchar_t name[kNameChars];
        DWORD chars = kNameChars;
        const LSTATUS status = enumFirst(key, name, &chars);
        if (status != ERROR_SUCCESS) {
            return status == ERROR_NO_MORE_ITEMS;
        }
        if (remove(key, name) != ERROR_SUCCESS) {
            return false;
        }
    }
}

}  // namespace

CZelkRegister::CZelkRegister(HKEY root, const std::wstring& path)
    : m_root(root ? root : HKEY_LOCAL_MACHINE), m_path(DropTrailingBackslash(path)) {}

HKEY CZelkRegister::OpenKey() {
    HKEY key = nullptr;
    if (RegCreateKeyExW(m_root, m_path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS) {
        return nullptr;
    }
    return key;
}

void CZelkRegister::CloseKey(HKEY key) {
    if (key) {
        RegCloseKey(key);
    }
}

bool CZelkRegister::WriteString(const std::wstring& name, const std::wstring& text) {
    HKEY key = OpenKey();
    if (!key) {
        return false;
    }
    const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    const bool ok = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                   bytes) == ERROR_SUCCESS;
    CloseKey(key);
    return ok;
}

bool CZelkRegister::WriteDword(const std::wstring& name, int value) {
    HKEY key = OpenKey();
    if (!key) {
        return false;
    }
    const auto data = static_cast<DWORD>(value);
    const bool ok = RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                                   sizeof data) == ERROR_SUCCESS;
    CloseKey(key);
    return ok;
}

bool CZelkRegister::ReadString(const std::wstring& name, std::wstring& text) {
    HKEY key = OpenKey();
    if (!key) {
        return false;
    }
    DWORD type = 0;
    DWORD size = 0;
    bool ok = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
              type == REG_SZ && size >= 1;
    if (ok) {
        std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 2, L'\0');
        DWORD got = size;
        ok = RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()),
                              &got) == ERROR_SUCCESS;
        if (ok) {
            buffer[got / sizeof(wchar_t)] = L'\0';
            text = buffer.data();
        }
    }
    CloseKey(key);
    return ok;
}

bool CZelkRegister::ReadDword(const std::wstring& name, int& value) {
    HKEY key = OpenKey();
    if (!key) {
        return false;
    }
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof data;
    const bool ok = RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data),
                                     &size) == ERROR_SUCCESS &&
                    type == REG_DWORD && size == sizeof data;
    if (ok) {
        value = static_cast<int>(data);
    }
    CloseKey(key);
    return ok;
}

bool CZelkRegister::GetValueCount(int& count) {
    count = 0;
    HKEY key = OpenKey();
    if (!key) {
        return false;
    }
    DWORD values = 0;
    const bool ok = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                                     nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    if (ok) {
        count = static_cast<int>(values);
    }
    CloseKey(key);
    return ok;
}

bool CZelkRegister::GetSubKeyCount(int& count) {
    count = 0;
    HKEY key = OpenKey();
    if (!key) {
        return false;
    }
    DWORD subKeys = 0;
    const bool ok = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    if (ok) {
        count = static_cast<int>(subKeys);
    }
    CloseKey(key);
    return ok;
}

bool CZelkRegister::EnumValueName(HKEY key, int index, std::wstring& name) {
    wchar_t buffer[kNameChars];
    DWORD chars = kNameChars;
    if (RegEnumValueW(key, static_cast<DWORD>(index), buffer, &chars, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
        return false;
    }
    name.assign(buffer, chars);
    return true;
}

bool CZelkRegister::EnumStringValue(int index, std::wstring& text, std::wstring& name) {
    HKEY key = OpenKey();
    if (!key) {
        return false;
    }
    std::wstring found;
    const bool named = EnumValueName(key, index, found);
    CloseKey(key);
    if (!named || !ReadString(found, text)) {
        return false;
    }
    name = found;
    return true;
}

bool CZelkRegister::EnumDwordValue(int index, int& value, std::wstring& name) {
    HKEY key = OpenKey();
    if (!key) {
        return false;
    }
    std::wstring found;
    const bool named = EnumValueName(key, index, found);
    CloseKey(key);
    if (!named || !ReadDword(found, value)) {
        return false;
    }
    name = found;
    return true;
}

bool CZelkRegister::EnumSubKey(int index, std::wstring& name) {
    HKEY key = OpenKey();
    if (!key) {
        return false;
    }
    wchar_t buffer[kNameChars];
    DWORD chars = kNameChars;
    const bool ok = RegEnumKeyExW(key, static_cast<DWORD>(index), buffer, &chars, nullptr, nullptr, nullptr,
                                  nullptr) == ERROR_SUCCESS;
    if (ok) {
        name.assign(buffer, chars);
    }
    CloseKey(key);
    return ok;
}

bool CZelkRegister::DeleteValue(const std::wstring& name) {
    HKEY key = OpenKey();
    if (!key) {
        return false;
    }
    const bool ok = RegDeleteValueW(key, name.c_str()) == ERROR_SUCCESS;
    CloseKey(key);
    return ok;
}

bool CZelkRegister::DeleteSubKey(const std::wstring& name) {
    HKEY key = OpenKey();
    if (!key) {
        return false;
    }
    const bool ok = RegDeleteKeyW(key, name.c_str()) == ERROR_SUCCESS;
    CloseKey(key);
    return ok;
}

bool CZelkRegister::DeleteAllValues() {
    HKEY key = OpenKey();
    if (!key) {
        return false;
    }
    const bool ok = DeleteEachEntry(
        key,
        [](HKEY k, wchar_t* name, DWORD* chars) {
            return RegEnumValueW(k, 0, name, chars, nullptr, nullptr, nullptr, nullptr);
        },
        [](HKEY k, const wchar_t* name) { return RegDeleteValueW(k, name); });
    CloseKey(key);
    return ok;
}

bool CZelkRegister::DeleteAllSubKeys() {
    HKEY key = OpenKey();
    if (!key) {
        return false;
    }
    const bool ok = DeleteEachEntry(
        key,
        [](HKEY k, wchar_t* name, DWORD* chars) {
            return RegEnumKeyExW(k, 0, name, chars, nullptr, nullptr, nullptr, nullptr);
        },
        [](HKEY k, const wchar_t* name) { return RegDeleteKeyW(k, name); });
    CloseKey(key);
    return ok;
}

bool CZelkRegister::DeleteSubKeyTree(const std::wstring& name) {
    const std::wstring childPath = m_path.empty() ? name : m_path + L"\\" + name;
    if (!CZelkRegister(m_root, childPath).DeleteAllSubKeyTrees()) {
        return false;
    }
    if (!CZelkRegister(m_root, childPath).DeleteAllValues()) {
        return false;
    }
    return DeleteSubKey(name);
}

bool CZelkRegister::DeleteAllSubKeyTrees() {
    for (;;) {
        std::wstring name;
        HKEY key = OpenKey();
        if (!key) {
            return false;
        }
        wchar_t buffer[kNameChars];
        DWORD chars = kNameChars;
        const LSTATUS status = RegEnumKeyExW(key, 0, buffer, &chars, nullptr, nullptr, nullptr, nullptr);
        CloseKey(key);
        if (status != ERROR_SUCCESS) {
            return status == ERROR_NO_MORE_ITEMS;
        }
        if (!DeleteSubKeyTree(std::wstring(buffer, chars))) {
            return false;
        }
    }
}

}  // namespace zelk
