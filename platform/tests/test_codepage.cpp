/*
 * Tests conversion between wide text and bytes in UTF-8, GBK and UTF-16LE, with the rules for
 * lengths, errors and default characters, and the choice of ANSI code page and language from the
 * environment. Two helpers make the usual pair of calls, first for the size and then for the data,
 * and check that both agree. Environment variables are changed through a scoped object, so each
 * test leaves the old values behind. A wide character here holds a whole code point, so U+1F600
 * has length 1.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/codepage.h"
#include "platform/lasterror.h"
#include "platform/tests/ScopedEnv.h"

namespace {

// A failed size call returns 0 and gives an empty string. The second call is skipped then, since
// an output size of 0 would only ask for the size again.
std::wstring ToWide(UINT cp, const std::string& bytes, DWORD flags = 0) {
    const int n = MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    if (n > 0) {
        EXPECT_EQ(
            n, MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), n));
    }
    return out;
}

// Both calls receive usedDefault, so the caller sees the flag as the last call made left it.
std::string ToBytes(UINT cp, const std::wstring& text, BOOL* usedDefault = nullptr) {
    const int n = WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      usedDefault);
    std::string out(static_cast<size_t>(n), '\0');
    if (n > 0) {
        EXPECT_EQ(n, WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                                         nullptr, usedDefault));
    }
    return out;
}

TEST(CodePage, Utf8RoundTrips) {
    // The explicit length of 10 keeps the text after the embedded null, which would otherwise end
    // the string.
    const std::wstring texts[] = {L"plain", L"caf\u00e9", L"\u4e2d\u6587\u540d", L"\U0001F600 astral",
                                  std::wstring(L"nul\0inside", 10)};
    for (const auto& text : texts) {
        const std::string bytes = ToBytes(CP_UTF8, text);
        EXPECT_EQ(text, ToWide(CP_UTF8, bytes));
        EXPECT_EQ(text, zplat::Utf8ToWide(zplat::WideToUtf8(text)));
        EXPECT_EQ(bytes, zplat::WideToUtf8(text));
    }
    EXPECT_EQ("\xF0\x9F\x98\x80", ToBytes(CP_UTF8, L"\U0001F600"));
}

TEST(CodePage, InvalidUtf8BecomesReplacementPerMaximalSubpart) {
    struct Case {
        const char* name;
        std::string bytes;
        std::wstring expected;
    };
    // One U+FFFD replaces the longest piece that could still begin a valid sequence. F0 9F 98 is
    // such a piece and gives one; in E0 80 80 the first 80 may not follow E0, so each byte gives
    // its own.
    const Case cases[] = {
        {"stray byte",
         "a\xFF"
         "b",
         L"a\uFFFDb"},
        {"truncated at end", "a\xC3", L"a\uFFFD"},
        {"truncated astral", "\xF0\x9F\x98", L"\uFFFD"},
        {"overlong", "\xC0\xAF", L"\uFFFD\uFFFD"},
        {"bad second byte", "\xE0\x80\x80", L"\uFFFD\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"broken then valid",
         "\xE4\xB8"
         "\xE4\xB8\xAD",
         L"\uFFFD\u4e2d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, ToWide(CP_UTF8, c.bytes));
        // Cleared so that the error checked below must come from this call, which has to refuse
        // the same bytes that were replaced above.
        SetLastError(0);
        EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes.data(),
                                         static_cast<int>(c.bytes.size()), nullptr, 0));
        EXPECT_EQ(static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION), GetLastError());
    }
    // Code points that are no characters are written as U+FFFD.
    EXPECT_EQ("\xEF\xBF\xBD", ToBytes(CP_UTF8, std::wstring(1, static_cast<wchar_t>(0xD800))));
    EXPECT_EQ("\xEF\xBF\xBD", ToBytes(CP_UTF8, std::wstring(1, static_cast<wchar_t>(0x110000))));
}

TEST(CodePage, LengthRules) {
    // The cases share these buffers and run in order; the checks after the loop read what the
    // fitting calls wrote.
    wchar_t wide[8] = {};
    char narrow[8] = {};
    struct Case {
        const char* name;
        std::function<int()> call;
        int expected;
        DWORD error;  // checked when the call fails
    };
    // U+4E2D takes three UTF-8 bytes, so with its terminator the wide cases need 4: a buffer of 3
    // is refused and one of 4 is just enough.
    const Case cases[] = {
        {"-1 counts the terminator", [&] { return MultiByteToWideChar(CP_UTF8, 0, "ab", -1, nullptr, 0); }, 3,
         0},
        {"explicit length excludes it", [&] { return MultiByteToWideChar(CP_UTF8, 0, "ab", 2, nullptr, 0); },
         2, 0},
        {"fits exactly", [&] { return MultiByteToWideChar(CP_UTF8, 0, "abc", -1, wide, 4); }, 4, 0},
        {"too small", [&] { return MultiByteToWideChar(CP_UTF8, 0, "abc", -1, wide, 3); }, 0,
         ERROR_INSUFFICIENT_BUFFER},
        {"empty input", [&] { return MultiByteToWideChar(CP_UTF8, 0, "", 0, wide, 8); }, 0,
         ERROR_INVALID_PARAMETER},
        {"null input", [&] { return MultiByteToWideChar(CP_UTF8, 0, nullptr, 3, wide, 8); }, 0,
         ERROR_INVALID_PARAMETER},
        {"no output buffer", [&] { return MultiByteToWideChar(CP_UTF8, 0, "ab", 2, nullptr, 8); }, 0,
         ERROR_INVALID_PARAMETER},
        {"not a byte code page", [&] { return MultiByteToWideChar(1200, 0, "ab", 2, wide, 8); }, 0,
         ERROR_INVALID_PARAMETER},
        {"wide -1 counts the terminator",
         [&] { return WideCharToMultiByte(CP_UTF8, 0, L"\u4e2d", -1, nullptr, 0, nullptr, nullptr); }, 4, 0},
        {"wide too small",
         [&] { return WideCharToMultiByte(CP_UTF8, 0, L"\u4e2d", -1, narrow, 3, nullptr, nullptr); }, 0,
         ERROR_INSUFFICIENT_BUFFER},
        {"wide fits",
         [&] { return WideCharToMultiByte(CP_UTF8, 0, L"\u4e2d", -1, narrow, 4, nullptr, nullptr); }, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_EQ(c.expected, c.call());
        if (c.expected == 0) {
            EXPECT_EQ(c.error, GetLastError());
        }
    }
    EXPECT_STREQ("\xE4\xB8\xAD", narrow);
    // Length 4 includes the terminator in the comparison. The refused calls that came after the
    // fitting one must have left these elements as they were.
    EXPECT_EQ(std::wstring(L"abc", 4), std::wstring(wide, 4));
}

TEST(CodePage, AnsiCodePageFromEnvironment) {
    // iconv_open reports failure with (iconv_t)-1, not null. Without GBK support the test is
    // skipped instead of failing.
    iconv_t probe = iconv_open("GBK", "UTF-8");
    if (probe == reinterpret_cast<iconv_t>(-1)) {
        GTEST_SKIP() << "this C library's iconv has no GBK";
    }
    iconv_close(probe);
    ScopedEnv acp("OPTIVRA_ACP", "GBK");
    EXPECT_EQ(936u, GetACP());
    const std::wstring chinese = L"\u4e2d\u6587";
    const std::string gbk = "\xD6\xD0\xCE\xC4";
    EXPECT_EQ(gbk, ToBytes(CP_ACP, chinese));
    EXPECT_EQ(chinese, ToWide(CP_ACP, gbk));
    EXPECT_EQ(chinese, ToWide(936, gbk));
    // Unmappable: the default character, and the caller is told.
    BOOL usedDefault = FALSE;
    EXPECT_EQ("a?b", ToBytes(CP_ACP, L"a\U0001F600b", &usedDefault));
    EXPECT_TRUE(usedDefault);
    // Starts as TRUE to prove that a conversion without replacements clears the flag rather than
    // leaving it alone.
    usedDefault = TRUE;
    EXPECT_EQ("ab", ToBytes(CP_ACP, L"ab", &usedDefault));
    EXPECT_FALSE(usedDefault);
    char out[8] = {};
    // The caller's own default character replaces the question mark. The count of 1 includes no
    // terminator; the zeroed buffer ends the string for the next check.
    EXPECT_EQ(1, WideCharToMultiByte(CP_ACP, 0, L"\U0001F600", 1, out, 8, "#", nullptr));
    EXPECT_STREQ("#", out);
    // Invalid and truncated input.
    EXPECT_EQ(L"a\uFFFD", ToWide(CP_ACP, "a\x81"));
    // FF is replaced alone, and the letter after it survives.
    EXPECT_EQ(
        L"\uFFFD"
        L"a",
        ToWide(CP_ACP,
               "\xFF"
               "a"));
}

TEST(CodePage, Utf8AnsiCodePage) {
    ScopedEnv acp("OPTIVRA_ACP", "UTF-8");
    EXPECT_EQ(65001u, GetACP());
    EXPECT_EQ("\xE4\xB8\xAD", ToBytes(CP_ACP, L"\u4e2d"));
}

TEST(CodePage, LanguageIdFromLocale) {
    // Both take precedence over LANG, so they are removed to let the table's value decide.
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv messages("LC_MESSAGES", nullptr);
    struct Case {
        const char* lang;
        LANGID id;
    };
    // An id holds the primary language in its low ten bits and the sublanguage above: 2057 is 2 *
    // 1024 + 9, British English. Encoding and modifier suffixes do not change the result, zh_HK
    // shares the id of zh_TW, and C and POSIX count as US English.
    const Case cases[] = {
        {"en_US.UTF-8", 1033}, {"en_GB.UTF-8", 2057}, {"zh_CN.UTF-8", 2052}, {"zh_TW.UTF-8", 1028},
        {"zh_HK.UTF-8", 1028}, {"de_DE", 1031},       {"ja_JP.eucJP", 1041}, {"ru_RU.UTF-8", 1049},
        {"fr_FR@euro", 1036},  {"C", 1033},           {"POSIX", 1033},       {"", 1033},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(c.id, GetUserDefaultLangID());
        EXPECT_EQ(c.id, GetSystemDefaultLangID());
    }
}

TEST(CodePage, Utf16LeRoundTrip) {
    const std::wstring text = L"A\u4e2d\U0001F600";
    // U+1F600 becomes the surrogate pair D83D DE00, stored low byte first as 3D D8 00 DE.
    const std::string bytes("A\0\x2d\x4e\x3d\xd8\x00\xde", 8);
    EXPECT_EQ(bytes, zplat::WideToUtf16Le(text));
    EXPECT_EQ(text, zplat::Utf16LeToWide(bytes));
    // A high surrogate without its partner and a single leftover byte each become one U+FFFD.
    EXPECT_EQ(L"\uFFFD\uFFFD", zplat::Utf16LeToWide(std::string("\x00\xd8\x41", 3)));
}

}  // namespace
