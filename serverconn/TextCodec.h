#pragma once
// Text helpers for the codecs: wire text (ANSI code page or UTF-8) to the program's wide strings
// and back, and locale-independent case folding of narrow text.
#include <cstdint>
#include <string>

namespace ServerConn {

// An empty or unconvertible text gives an empty string.
std::wstring MultiByteToWide(const std::string& text, uint32_t codePage);
std::string WideToMultiByte(const std::wstring& text, uint32_t codePage);
std::wstring AnsiToWide(const std::string& text);
std::string WideToAnsi(const std::wstring& text);
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);
std::string ToLower(std::string text);
std::string ToUpper(std::string text);

}  // namespace ServerConn
