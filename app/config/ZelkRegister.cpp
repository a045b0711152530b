/*
 * Reads, writes, lists and deletes the values and subkeys of one registry key, given by root and
 * path. No handle is kept between calls: WithKey opens the key, runs the passed step and closes
 * it, and the other operations reach the registry through it. Because it opens by creating, even a
 * read of an absent key leaves an empty one behind. Failures come back as false.
 */
#include "app/config/ZelkRegister.h"

#include <vector>

namespace zelk {

namespace {

// Names read by enumeration: 254 characters and the terminator.
constexpr DWORD kNameChars = 255;

// Drops one backslash at most, so that DeleteSubKeyTree can join a child name with a single
// separator.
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
        // Reset on each pass, because the enumeration call replaces the capacity with the length
        // of the name it found.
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

template <class Use>
bool CZelkRegister::WithKey(Use&& use) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(m_root, m_path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const bool ok = use(key);
    RegCloseKey(key);
    return ok;
}

bool CZelkRegister::WriteString(const std::wstring& name, const std::wstring& text) {
    return WithKey([&](HKEY key) {
        // The size is in bytes and counts the terminator: with a two-byte wchar_t, "ab" takes 6.
        const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
        return RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              bytes) == ERROR_SUCCESS;
    });
}

// Negative numbers survive the round trip: -1 is stored as 0xFFFFFFFF and ReadDword casts it back.
bool CZelkRegister::WriteDword(const std::wstring& name, int value) {
    return WithKey([&](HKEY key) {
        const auto data = static_cast<DWORD>(value);
        return RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                              sizeof data) == ERROR_SUCCESS;
    });
}

// Asks for type and size first, then fetches the data. A value of another type, one without data
// or a failed call gives false and leaves text as it was.
bool CZelkRegister::ReadString(const std::wstring& name, std::wstring& text) {
    return WithKey([&](HKEY key) {
        DWORD type = 0;
        DWORD size = 0;
        if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
            type != REG_SZ || size < 1) {
            return false;
        }
        // Stored text need not end in a terminator, so room for one is kept and it is set by hand
        // below. With a two-byte wchar_t, 7 bytes give a buffer of 5 characters and the terminator
        // goes to index 3, cutting off the half character.
        std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 2, L'\0');
        DWORD got = size;
        if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()),
                             &got) != ERROR_SUCCESS) {
            return false;
        }
        buffer[got / sizeof(wchar_t)] = L'\0';
        text = buffer.data();
        return true;
    });
}

bool CZelkRegister::ReadDword(const std::wstring& name, int& value) {
    return WithKey([&](HKEY key) {
        DWORD type = 0;
        DWORD data = 0;
        DWORD size = sizeof data;
        if (RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) !=
                ERROR_SUCCESS ||
            type != REG_DWORD || size != sizeof data) {
            return false;
        }
        value = static_cast<int>(data);
        return true;
    });
}

// count is 0 after a failure, so only the result tells an empty key from an unreadable one.
bool CZelkRegister::GetValueCount(int& count) {
    count = 0;
    return WithKey([&](HKEY key) {
        DWORD values = 0;
        if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                             nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            return false;
        }
        count = static_cast<int>(values);
        return true;
    });
}

bool CZelkRegister::GetSubKeyCount(int& count) {
    count = 0;
    return WithKey([&](HKEY key) {
        DWORD subKeys = 0;
        if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            return false;
        }
        count = static_cast<int>(subKeys);
        return true;
    });
}

bool CZelkRegister::EnumValueName(int index, std::wstring& name) {
    return WithKey([&](HKEY key) {
        wchar_t buffer[kNameChars];
        // Goes in as the capacity with the terminator and comes out as the length without it,
        // which is why assign can use it directly.
        DWORD chars = kNameChars;
        if (RegEnumValueW(key, static_cast<DWORD>(index), buffer, &chars, nullptr, nullptr, nullptr,
                          nullptr) != ERROR_SUCCESS) {
            return false;
        }
        name.assign(buffer, chars);
        return true;
    });
}

// Finds the name by index, then reads by that name. Both outputs change only on success. False may
// mean a value of another type at this index and not the end, so GetValueCount is the bound for a
// full walk.
bool CZelkRegister::EnumStringValue(int index, std::wstring& text, std::wstring& name) {
    std::wstring found;
    if (!EnumValueName(index, found) || !ReadString(found, text)) {
        return false;
    }
    name = found;
    return true;
}

bool CZelkRegister::EnumDwordValue(int index, int& value, std::wstring& name) {
    std::wstring found;
    if (!EnumValueName(index, found) || !ReadDword(found, value)) {
        return false;
    }
    name = found;
    return true;
}

bool CZelkRegister::EnumSubKey(int index, std::wstring& name) {
    return WithKey([&](HKEY key) {
        wchar_t buffer[kNameChars];
        DWORD chars = kNameChars;
        if (RegEnumKeyExW(key, static_cast<DWORD>(index), buffer, &chars, nullptr, nullptr, nullptr,
                          nullptr) != ERROR_SUCCESS) {
            return false;
        }
        name.assign(buffer, chars);
        return true;
    });
}

bool CZelkRegister::DeleteValue(const std::wstring& name) {
    return WithKey([&](HKEY key) { return RegDeleteValueW(key, name.c_str()) == ERROR_SUCCESS; });
}

// The registry refuses to delete a key that still has subkeys; DeleteSubKeyTree is for those.
bool CZelkRegister::DeleteSubKey(const std::wstring& name) {
    return WithKey([&](HKEY key) { return RegDeleteKeyW(key, name.c_str()) == ERROR_SUCCESS; });
}

bool CZelkRegister::DeleteAllValues() {
    return WithKey([](HKEY key) {
        return DeleteEachEntry(
            key,
            [](HKEY k, wchar_t* name, DWORD* chars) {
                return RegEnumValueW(k, 0, name, chars, nullptr, nullptr, nullptr, nullptr);
            },
            [](HKEY k, const wchar_t* name) { return RegDeleteValueW(k, name); });
    });
}

// Handles one level only: the first subkey that has children of its own ends it with false.
bool CZelkRegister::DeleteAllSubKeys() {
    return WithKey([](HKEY key) {
        return DeleteEachEntry(
            key,
            [](HKEY k, wchar_t* name, DWORD* chars) {
                return RegEnumKeyExW(k, 0, name, chars, nullptr, nullptr, nullptr, nullptr);
            },
            [](HKEY k, const wchar_t* name) { return RegDeleteKeyW(k, name); });
    });
}

// Empties the child through a second object on the longer path, then deletes it from here. For
// path A and name B holding C, the order is A\B\C, the values of A\B, then A\B itself. What was
// deleted before a failure stays deleted.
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
    // Always the first subkey: each pass deletes it, so the next pass finds the following one.
    std::wstring name;
    while (EnumSubKey(0, name)) {
        if (!DeleteSubKeyTree(name)) {
            return false;
        }
    }
    // EnumSubKey returns false at the end and on errors alike, so the count decides whether all
    // subkeys are really gone.
    int left = 0;
    return GetSubKeyCount(left) && left == 0;
}

}  // namespace zelk
