/*
 * Converts between code-page bytes and wide strings in two passes, one to measure and one to fill
 * a string of exactly that size, and folds the case of ASCII letters.
 */
#include "serverconn/TextCodec.h"

#include <climits>

#include "platform/codepage.h"

namespace ServerConn {

std::wstring MultiByteToWide(const std::string& text, uint32_t codePage) {
    // The conversion call takes an int length and fails on length 0, so both cases return early.
    if (text.empty() || text.size() > INT_MAX) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    // With an explicit length no terminator is counted, and embedded nulls are converted like
    // other characters.
    const int chars = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    if (chars <= 0) {
        return {};
    }
    std::wstring wide(static_cast<size_t>(chars), L'\0');
    if (MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), chars) != chars) {
        return {};
    }
    return wide;
}

std::string WideToMultiByte(const std::wstring& text, uint32_t codePage) {
    if (text.empty() || text.size() > INT_MAX) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    // The byte count can differ from the character count: U+00E9 is one wide character but two
    // bytes in UTF-8.
    const int bytes = WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return {};
    }
    std::string narrow(static_cast<size_t>(bytes), '\0');
    if (WideCharToMultiByte(codePage, 0, text.data(), size, narrow.data(), bytes, nullptr, nullptr) !=
        bytes) {
        return {};
    }
    return narrow;
}

std::wstring AnsiToWide(const std::string& text) {
    return MultiByteToWide(text, CP_ACP);
}
std::string WideToAnsi(const std::wstring& text) {
    return WideToMultiByte(text, CP_ACP);
}
std::wstring Utf8ToWide(const std::string& text) {
    return MultiByteToWide(text, CP_UTF8);
}
std::string WideToUtf8(const std::wstring& text) {
    return WideToMultiByte(text, CP_UTF8);
}

std::string ToLower(std::string text) {
    for (char& c : text) {
        // Bytes from 0x80 up fall outside the range, so multi-byte sequences in UTF-8 pass
        // unchanged.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::string ToUpper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

}  // namespace ServerConn
