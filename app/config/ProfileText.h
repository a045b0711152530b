#pragma once
// Reads of the INI list files, parsed once: texts as through a 260-unit buffer (at most 259
// characters), numbers as the private-profile calls read them.
#include <string>
#include <vector>

#include "platform/inifile.h"

namespace ResConfigMan {

std::wstring ReadProfileText(const zplat::IniSnapshot& file, const std::wstring& section, const wchar_t* key);
int ReadProfileInt(const zplat::IniSnapshot& file, const std::wstring& section, const wchar_t* key);
// As C's _wtoi: blanks, a sign, digits up to the first other character; 0 without a number.
int ParseLeadingInt(const std::wstring& text);
// The n of a name that is `prefix` (any letter case) followed by n in decimal without leading
// zeros, as the lists and the legacy layouts number their entries; false for any other name.
bool NumberedName(const std::wstring& name, const std::wstring& prefix, int& n);
// The numbers n from 1 to `count` whose section `prefix` + n (decimal, no leading zeros) the file
// holds, ascending: a list reads these instead of trusting its count, which may be absurd.
std::vector<int> PresentEntries(const zplat::IniSnapshot& file, const std::wstring& prefix, int count);

}  // namespace ResConfigMan
