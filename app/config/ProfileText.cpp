#include "app/config/ProfileText.h"

#include <cwctype>
#include <vector>

#include "platform/inifile.h"

namespace ResConfigMan {

namespace {
constexpr DWORD kTextChars = 260;
}

std::wstring ReadProfileText(const std::wstring& file, const std::wstring& section, const wchar_t* key) {
    std::vector<wchar_t> buffer(kTextChars, L'\0');
    const DWORD length =
        GetPrivateProfileStringW(section.c_str(), key, L"", buffer.data(), kTextChars, file.c_str());
    return std::wstring(buffer.data(), length);
}

int ReadProfileInt(const std::wstring& file, const std::wstring& section, const wchar_t* key) {
    return static_cast<int>(GetPrivateProfileIntW(section.c_str(), key, 0, file.c_str()));
}

int ParseLeadingInt(const std::wstring& text) {
    size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) {
        negative = text[i] == L'-';
        ++i;
    }
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10u + static_cast<uint32_t>(text[i] - L'0');
    }
    return static_cast<int>(negative ? 0u - value : value);
}

}  // namespace ResConfigMan
