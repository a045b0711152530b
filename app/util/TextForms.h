#pragma once
// Text forms beside the conversions of TextConv.h: BSTRs for COM calls, and the settings store's
// cut of a key prefix.
#include <string>

// The COM layer's length-prefixed text (platform/com/com.h), named here without its macros.
using BSTR = wchar_t*;

// New BSTRs; the caller frees them with SysFreeString. The ANSI form (ANSI code page) stops at the
// first NUL and gives null only when the allocation fails; the wide form of null is an empty BSTR.
BSTR AnsiToBstr(const char* text);
BSTR AnsiToBstr(const std::string& text);
BSTR WideToBstr(const wchar_t* text);
BSTR WideToBstr(const std::wstring& text);

// The rest of the text after the prefix (compared with case); empty when the text does not begin
// with it or is not longer than it.
std::wstring StripPrefixW(const std::wstring& text, const std::wstring& prefix);
