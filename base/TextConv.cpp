/*
 * Converts text between wide strings and narrow code pages, lower-cases it, picks fields out of
 * delimited text and prints integers. Conversions between two narrow encodings go through wide
 * text, so the named pairs are short chains over MultiByteToWideText and WideToMultiByteText.
 * Those two work with explicit lengths, while WideToAnsi and AnsiToWide rely on the terminator. A
 * failed conversion gives an empty text, which callers cannot tell from empty input. No state is
 * kept between calls.
 */
#include "base/TextConv.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cwchar>
#include <iomanip>
#include <sstream>
#include <vector>

#include "base/CaseFold.h"
#include "platform/codepage.h"

namespace {

// Lets the C-string overloads treat null as an empty text. The literal has static storage, so the
// returned pointer stays valid.
const char* OrEmpty(const char* text) {
    return text ? text : "";
}
const wchar_t* OrEmpty(const wchar_t* text) {
    return text ? text : L"";
}

// Plain ASCII is the same in UTF-8 and in wide text, and most names and paths are: it skips the
// code page lookup of the converters.
template <typename Char>
bool IsAscii(const std::basic_string<Char>& text) {
    // Both bounds matter: where char is signed, the byte 0xC3 is -61 and fails the first test;
    // where it is unsigned, it is 195 and fails the second.
    return std::all_of(text.begin(), text.end(), [](Char c) { return c >= 0 && c < 0x80; });
}
// Casts element by element in either direction, so it also narrows. The result is right only for
// text that IsAscii accepted; anything above 0x7F would be cut or mapped wrongly.
template <typename To, typename From>
std::basic_string<To> Widen(const std::basic_string<From>& text) {
    std::basic_string<To> out(text.size(), To(0));
    std::transform(text.begin(), text.end(), out.begin(), [](From c) { return static_cast<To>(c); });
    return out;
}

// Call this directly before writing the number: the width applies to the next formatted output
// only and is then reset to 0, while fill and base stay set.
template <typename Stream, typename Char>
void PrepareNumberStream(Stream& out, int width, Char fill, int base) {
    out << std::setfill(fill) << std::setw(width);
    if (base == 16) {
        out << std::hex;
    } else if (base == 8) {
        out << std::oct;
    } else {
        out << std::dec;
    }
}

}  // namespace

std::string AnsiToAnsi(const char* text) {
    return OrEmpty(text);
}
std::string AnsiToAnsi(const std::string& text) {
    return text;
}
std::wstring WideToWide(const wchar_t* text) {
    return OrEmpty(text);
}
std::wstring WideToWide(const std::wstring& text) {
    return text;
}

std::string WideToAnsi(const wchar_t* text) {
    text = OrEmpty(text);
    // Sized by measuring: two bytes per character, enough for a double-byte code page, is too
    // little for UTF-8, and the conversion would fail and lose the text.
    const int needed = WideCharToMultiByte(kCodePageAnsi, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // A failed measurement (0) still leaves one byte, so the terminator written below has a place
    // and the result is an empty text.
    std::vector<char> buffer(static_cast<size_t>(std::max(needed, 0)) + 1, '\0');
    WideCharToMultiByte(kCodePageAnsi, 0, text, -1, buffer.data(), static_cast<int>(buffer.size()), nullptr,
                        nullptr);
    buffer.back() = '\0';
    return buffer.data();
}
std::string WideToAnsi(const std::wstring& text) {
    return WideToAnsi(text.c_str());
}

std::wstring AnsiToWide(const char* text) {
    text = OrEmpty(text);
    const size_t n = std::strlen(text);
    // There is no measuring call here: n bytes are taken to give at most n wide characters, plus
    // one for the terminator. A two-byte character simply leaves a spare zero at the end.
    std::vector<wchar_t> buffer(n + 1, L'\0');
    MultiByteToWideChar(kCodePageAnsi, 0, text, -1, buffer.data(), static_cast<int>(n + 1));
    buffer.back() = L'\0';
    return buffer.data();
}
std::wstring AnsiToWide(const std::string& text) {
    return AnsiToWide(text.c_str());
}

// Measures, then converts. The explicit length carries embedded NULs through and keeps the
// terminator out of the count, so "a", NUL, "b" stays three characters, where AnsiToWide would
// return one.
std::wstring MultiByteToWideText(const std::string& text, UINT codePage) {
    if (text.empty()) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    const int count = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
    if (count <= 0) {
        return {};
    }
    std::vector<wchar_t> buffer(static_cast<size_t>(count) + 1, L'\0');
    int converted = MultiByteToWideChar(codePage, 0, text.data(), length, buffer.data(), count);
    // A negative count cast to size_t would become a huge length and read far past the buffer.
    if (converted < 0) {
        converted = 0;
    }
    return std::wstring(buffer.data(), static_cast<size_t>(converted));
}
// The length comes from the terminator here, so text after a first NUL is dropped before the
// conversion starts.
std::wstring MultiByteToWideText(const char* text, UINT codePage) {
    return MultiByteToWideText(std::string(OrEmpty(text)), codePage);
}

// The mirror of MultiByteToWideText, with the same two passes and the same empty result on
// failure.
std::string WideToMultiByteText(const std::wstring& text, UINT codePage) {
    if (text.empty()) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    const int count = WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (count <= 0) {
        return {};
    }
    std::vector<char> buffer(static_cast<size_t>(count) + 1, '\0');
    int converted =
        WideCharToMultiByte(codePage, 0, text.data(), length, buffer.data(), count, nullptr, nullptr);
    if (converted < 0) {
        converted = 0;
    }
    return std::string(buffer.data(), static_cast<size_t>(converted));
}
std::string WideToMultiByteText(const wchar_t* text, UINT codePage) {
    return WideToMultiByteText(std::wstring(OrEmpty(text)), codePage);
}

std::wstring AcpToWide(const char* text) {
    return MultiByteToWideText(text, kCodePageAnsi);
}
std::wstring AcpToWide(const std::string& text) {
    return MultiByteToWideText(text, kCodePageAnsi);
}
std::string WideToAcp(const wchar_t* text) {
    return WideToMultiByteText(text, kCodePageAnsi);
}
std::string WideToAcp(const std::wstring& text) {
    return WideToMultiByteText(text, kCodePageAnsi);
}
std::wstring Utf8ToWide(const char* text) {
    return MultiByteToWideText(text, kCodePageUtf8);
}
std::wstring Utf8ToWide(const std::string& text) {
    // Only the string overload takes the ASCII shortcut; the pointer overload goes straight to the
    // converter with the same result for ASCII.
    return IsAscii(text) ? Widen<wchar_t>(text) : MultiByteToWideText(text, kCodePageUtf8);
}
std::string WideToUtf8(const wchar_t* text) {
    return WideToMultiByteText(text, kCodePageUtf8);
}
std::string WideToUtf8(const std::wstring& text) {
    return IsAscii(text) ? Widen<char>(text) : WideToMultiByteText(text, kCodePageUtf8);
}
std::string Utf8ToAcp(const char* text) {
    // The inner call picks the pointer overload, which turns null into an empty text, so no check
    // is needed here.
    return WideToAcp(Utf8ToWide(text));
}
std::string Utf8ToAcp(const std::string& text) {
    return WideToAcp(Utf8ToWide(text));
}
std::string AcpToUtf8(const char* text) {
    return WideToUtf8(AcpToWide(text));
}
std::string AcpToUtf8(const std::string& text) {
    return WideToUtf8(AcpToWide(text));
}
std::string CodePageToAcp(const char* text, UINT codePage) {
    return WideToAcp(MultiByteToWideText(text, codePage));
}
std::string CodePageToAcp(const std::string& text, UINT codePage) {
    return WideToAcp(MultiByteToWideText(text, codePage));
}
std::string AcpToCodePage(const char* text, UINT codePage) {
    return WideToMultiByteText(AcpToWide(text), codePage);
}
std::string AcpToCodePage(const std::string& text, UINT codePage) {
    return WideToMultiByteText(AcpToWide(text), codePage);
}

std::string ToLowerA(const std::string& text) {
    std::string result = text;
    for (char& c : result) {
        // The cast to unsigned char is required: std::tolower is undefined for negative values
        // other than EOF, which a signed char above 0x7F would give.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return result;
}
std::string ToLowerA(const char* text) {
    return ToLowerA(std::string(OrEmpty(text)));
}

std::wstring ToLowerW(const std::wstring& text) {
    std::wstring result = text;
    for (wchar_t& c : result) {
        // Folds one wchar_t at a time, each replaced in place.
        c = FoldLowerW(c);
    }
    return result;
}
std::wstring ToLowerW(const wchar_t* text) {
    return ToLowerW(std::wstring(OrEmpty(text)));
}

namespace {

// Takes the text by value because it cuts pieces off its own copy. With "a;b;c" and index 1, the
// loop drops "a;" and the cut below leaves "b"; index 3 runs out of separators and gives an empty
// text. "a;;c" at index 1 is empty too, so a missing field and an empty one look the same.
template <typename String>
String DelimitedField(String text, unsigned index, typename String::value_type separator) {
    for (unsigned i = 0; i < index; ++i) {
        const size_t at = text.find(separator);
        if (at == String::npos) {
            return {};
        }
        text.erase(0, at + 1);
    }
    const size_t end = text.find(separator);
    // The last field has no separator after it and is returned whole.
    if (end != String::npos) {
        text.resize(end);
    }
    return text;
}

}  // namespace

std::string GetDelimitedFieldA(const std::string& text, unsigned index, char separator) {
    return DelimitedField(text, index, separator);
}
std::wstring GetDelimitedFieldW(const std::wstring& text, unsigned index, wchar_t separator) {
    return DelimitedField(text, index, separator);
}

std::string FormatNumberA(const int32_t& value, int width, char fill, int base) {
    std::ostringstream out;
    PrepareNumberStream(out, width, fill, base);
    // The cast makes negative values print as their 32-bit pattern: -1 gives 4294967295 in base 10
    // and ffffffff in base 16.
    out << static_cast<uint32_t>(value);
    return out.str();
}

std::wstring FormatNumberW(const int32_t& value, int width, wchar_t fill, int base) {
    std::wostringstream out;
    PrepareNumberStream(out, width, fill, base);
    out << static_cast<uint32_t>(value);
    return out.str();
}

std::wstring FormatSignedNumberW(const int32_t& value, int width, wchar_t fill, int base) {
    std::wostringstream out;
    PrepareNumberStream(out, width, fill, base);
    // Written without the unsigned cast. Padding goes before the sign: -5 at width 4 with a fill
    // of '*' gives "**-5" in base 10.
    out << value;
    return out.str();
}
