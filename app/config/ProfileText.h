#pragma once
// Reads of the INI list files with the private-profile calls: texts through a 260-unit buffer (at
// most 259 characters), numbers as the calls read them.
#include <string>

namespace ResConfigMan {

std::wstring ReadProfileText(const std::wstring& file, const std::wstring& section, const wchar_t* key);
int ReadProfileInt(const std::wstring& file, const std::wstring& section, const wchar_t* key);
// As C's _wtoi: blanks, a sign, digits up to the first other character; 0 without a number.
int ParseLeadingInt(const std::wstring& text);

}  // namespace ResConfigMan
