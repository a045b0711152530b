#pragma once
// Text conversions at the program's boundaries. In memory all text is wide; narrow text is either
// in the ANSI code page (the locale's, see platform/codepage.h) or, where named, UTF-8.
#include <cstdint>
#include <string>

#include "platform/wintypes.h"

// Code pages the conversions take.
constexpr UINT kCodePageAnsi = 0;
constexpr UINT kCodePageUtf8 = 65001;

// Copies. A null C string is an empty text.
std::string AnsiToAnsi(const char* text);
std::string AnsiToAnsi(const std::string& text);
std::wstring WideToWide(const wchar_t* text);
std::wstring WideToWide(const std::wstring& text);

// C-string conversions with the ANSI code page: they stop at the first NUL.
std::string WideToAnsi(const wchar_t* text);
std::string WideToAnsi(const std::wstring& text);
std::wstring AnsiToWide(const char* text);
std::wstring AnsiToWide(const std::string& text);

// Whole-length conversions: embedded NULs are kept, any code page.
std::wstring MultiByteToWideText(const char* text, UINT codePage);
std::wstring MultiByteToWideText(const std::string& text, UINT codePage);
std::string WideToMultiByteText(const wchar_t* text, UINT codePage);
std::string WideToMultiByteText(const std::wstring& text, UINT codePage);

std::wstring AcpToWide(const char* text);
std::wstring AcpToWide(const std::string& text);
std::string WideToAcp(const wchar_t* text);
std::string WideToAcp(const std::wstring& text);
std::wstring Utf8ToWide(const char* text);
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const wchar_t* text);
std::string WideToUtf8(const std::wstring& text);
std::string Utf8ToAcp(const char* text);
std::string Utf8ToAcp(const std::string& text);
std::string AcpToUtf8(const char* text);
std::string AcpToUtf8(const std::string& text);
std::string CodePageToAcp(const char* text, UINT codePage);
std::string CodePageToAcp(const std::string& text, UINT codePage);
std::string AcpToCodePage(const char* text, UINT codePage);
std::string AcpToCodePage(const std::string& text, UINT codePage);

// Lower-casing in the C library's current locale; the length never changes.
std::string ToLowerA(const char* text);
std::string ToLowerA(const std::string& text);
std::wstring ToLowerW(const wchar_t* text);
std::wstring ToLowerW(const std::wstring& text);

// Field `index` (from 0) of a text split at `separator`; empty when there are fewer fields.
std::string GetDelimitedFieldA(const std::string& text, unsigned index, char separator);
std::wstring GetDelimitedFieldW(const std::wstring& text, unsigned index, wchar_t separator);

// The value as an unsigned 32-bit number in base 8, 10 or 16 (any other base: 10), padded on the
// left with `fill` up to `width` and never cut. Hex digits are lower case, without prefix.
std::string FormatNumberA(const int32_t& value, int width, char fill, int base);
std::wstring FormatNumberW(const int32_t& value, int width, wchar_t fill, int base);
// The same with the value taken as signed, so a negative value gets its minus sign.
std::wstring FormatSignedNumberW(const int32_t& value, int width, wchar_t fill, int base);
