#pragma once
// INI files with the private-profile calls' rules: section and key names match without regard to
// case, values are trimmed (one pair of surrounding quotes dropped), a value is cut to the caller's
// buffer. Files are read as UTF-16LE when they start with its byte-order mark, as UTF-8 after a
// UTF-8 mark, else in the ANSI code page; a write keeps the file's form (ANSI for a new file) and
// replaces the file in one step.
#include <map>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/wintypes.h"

// section null: the section names, each NUL-terminated, with a final NUL; key null: the section's
// key names likewise. Returns the characters copied without the (last) terminator.
ZPLAT_API DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer,
                                         DWORD bufferChars, LPCWSTR fileName);
// The value as a decimal number (sign allowed, reading stops at the first other character); the
// default when the key is missing or empty.
ZPLAT_API UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName);
// key null removes the section, value null removes the key. Creates the file when needed.
ZPLAT_API BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName);

namespace zplat {

// One reading of an INI file by the rules of the calls above, for a reader that looks up many keys:
// the file is read and parsed once, not once per key.
class ZPLAT_API IniSnapshot {
public:
    explicit IniSnapshot(LPCWSTR fileName);

    // The section names in file order, as a null section lists them.
    const std::vector<std::wstring>& Sections() const { return m_sections; }
    // The value GetPrivateProfileStringW gives (before its cut to a buffer); false when missing.
    bool Find(const std::wstring& section, const std::wstring& key, std::wstring& value) const;
    // The value as GetPrivateProfileIntW reads it.
    UINT Int(const std::wstring& section, const std::wstring& key, INT defaultValue) const;

private:
    std::vector<std::wstring> m_sections;
    // By lower-case section, then key: the first section of a name and its first key of a name.
    std::map<std::wstring, std::map<std::wstring, std::wstring>> m_values;
};

}  // namespace zplat
