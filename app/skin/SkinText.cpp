/*
 * Turns text from skin files into numbers, trimmed names and parsed XML. Both integer parsers step
 * over blanks and a sign themselves and then share one saturating digit loop, so neither the
 * locale nor errno plays a part. The XML loader converts the path, reads the whole file and
 * measures its nesting before the parser sees it.
 */
#include "app/skin/SkinText.h"

#include <tinyxml.h>

#include <climits>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "platform/fileapi.h"
#include "platform/internal/xmlnesting.h"

namespace zelk {
namespace {

bool IsAsciiBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The white space of the C.UTF-8 locale, fixed so that no locale setting changes what is trimmed.
bool IsBlank(wchar_t c) {
    return c == L' ' || (c >= L'\t' && c <= L'\r') || c == 0x1680 || (c >= 0x2000 && c <= 0x2006) ||
           (c >= 0x2008 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x205F || c == 0x3000;
}

// Digits from `text` on; saturates at `limit`.
uint64_t ReadDigits(const char*& text, uint64_t limit) {
    uint64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + uint64_t(*text - '0');
        // Once held at the limit, a further digit multiplies it by ten and it is cut back again,
        // so long input cannot wrap. The limits passed here fit in 32 bits, so the step before the
        // cut fits in 64.
        if (value > limit) {
            value = limit;
        }
    }
    return value;
}

}  // namespace

int32_t ParseInt32(const char* text) {
    if (!text) {
        return 0;
    }
    while (IsAsciiBlank(*text)) {
        ++text;
    }
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') {
        ++text;
    }
    // The negative range reaches one further: "-2147483648" is exact, while "2147483648" becomes
    // 2147483647. The negation runs in 64 bits because that magnitude has no positive int32_t
    // form.
    const uint64_t magnitude = ReadDigits(text, negative ? uint64_t(INT32_MAX) + 1 : uint64_t(INT32_MAX));
    return negative ? int32_t(-int64_t(magnitude)) : int32_t(magnitude);
}

uint32_t ParseUInt32(const char* text) {
    if (!text) {
        return 0;
    }
    while (IsAsciiBlank(*text)) {
        ++text;
    }
    if (*text == '+') {
        ++text;
    }
    return uint32_t(ReadDigits(text, UINT32_MAX));
}

int32_t ScaleLength(int32_t length, double factor) {
    const double scaled = length * factor;
    // Written as a negated test so that NaN lands here too and gives 0. The range is checked first
    // because casting an out-of-range double to int32_t is undefined.
    if (!(scaled > double(INT32_MIN))) {
        return scaled != scaled ? 0 : INT32_MIN;
    }
    return scaled >= double(INT32_MAX) ? INT32_MAX : int32_t(scaled);
}

std::wstring TrimBlank(const std::wstring& text) {
    size_t first = 0;
    while (first < text.size() && IsBlank(text[first])) {
        ++first;
    }
    // This return also guards the loop below, which needs a non-blank character to stop at.
    if (first == text.size()) {
        return text;
    }
    size_t last = text.size();
    while (IsBlank(text[last - 1])) {
        --last;
    }
    return text.substr(first, last - first);
}

bool IsPlainFileName(const std::wstring& name) {
    return !name.empty() && name.find_first_of(L"/\\") == std::wstring::npos &&
           name.find(L"..") == std::wstring::npos;
}

bool LoadSkinXml(const std::wstring& path, TiXmlDocument& document) {
    std::ifstream in(SkinNativePath(path), std::ios::binary);
    if (!in.is_open()) {
        return false;
    }
    // TinyXML recurses once per level: a hostile file nested very deeply would overflow the stack.
    const std::string content{std::istreambuf_iterator<char>(in), {}};
    if (!zplat::XmlNestingWithin(content)) {
        return false;
    }
    document.Parse(content.c_str());
    return !document.Error();
}

std::string SkinNativePath(const std::wstring& path) {
    return zplat::NativePath(path);
}

}  // namespace zelk
