/*
 * Reads values out of a parsed INI snapshot and recognises names that end in a number. The
 * functions keep no state of their own; PresentEntries relies on NumberedName to turn section
 * names into entry numbers, while the text and number reads go straight to the snapshot.
 */
#include "app/config/ProfileText.h"

#include <algorithm>
#include <cwctype>
#include <limits>
#include <set>

namespace ResConfigMan {

namespace {
constexpr size_t kTextChars = 260;
}

std::wstring ReadProfileText(const zplat::IniSnapshot& file, const std::wstring& section,
                             const wchar_t* key) {
    std::wstring value;
    file.Find(section, key, value);
    // Cuts but does not pad: 300 characters become 259, shorter texts keep their length.
    value.resize(std::min(value.size(), kTextChars - 1));
    return value;
}

int ReadProfileInt(const zplat::IniSnapshot& file, const std::wstring& section, const wchar_t* key) {
    return static_cast<int>(file.Int(section, key, 0));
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
    // Unsigned, so too many digits wrap around instead of overflowing a signed int: "4294967297"
    // reads as 1.
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10u + static_cast<uint32_t>(text[i] - L'0');
    }
    return static_cast<int>(negative ? 0u - value : value);
}

bool NumberedName(const std::wstring& name, const std::wstring& prefix, int& n) {
    // Ten digits are enough for the largest int, 2147483647, and keep std::stoll within its range.
    // The length check below also makes sure that digits[0] exists.
    constexpr size_t kMostDigits = 10;
    if (name.size() <= prefix.size() || name.size() > prefix.size() + kMostDigits) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(name[i])) != std::towlower(static_cast<wint_t>(prefix[i]))) {
            return false;
        }
    }
    const std::wstring digits = name.substr(prefix.size());
    if ((digits[0] == L'0' && digits.size() > 1) ||
        !std::all_of(digits.begin(), digits.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
        return false;
    }
    const long long value = std::stoll(digits);
    // Ten digits can still be too large, as 2147483648 is; n is left untouched then.
    if (value > std::numeric_limits<int>::max()) {
        return false;
    }
    n = static_cast<int>(value);
    return true;
}

std::vector<int> PresentEntries(const zplat::IniSnapshot& file, const std::wstring& prefix, int count) {
    // The set sorts the numbers and merges sections whose names differ in letter case alone.
    std::set<int> present;
    for (const std::wstring& section : file.Sections()) {
        int n = 0;
        if (NumberedName(section, prefix, n) && n >= 1 && n <= count) {
            present.insert(n);
        }
    }
    return {present.begin(), present.end()};
}

}  // namespace ResConfigMan
