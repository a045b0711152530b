/*
 * Pins down the edge cases of the text conversions: null input, embedded NUL characters, code page
 * and UTF-8 round trips, BSTR ownership, number formatting and field splitting. Several tests walk
 * a table of inputs and expected results, and narrow forms are checked against the wide
 * expectation passed through WideToAnsi. The tests share no state, so they may run in any order.
 */
#include <gtest/gtest.h>

#include "app/util/TextConv.h"
#include "app/util/TextForms.h"
#include "app/util/Zkwstring.h"
#include "platform/com/com.h"

TEST(TextConv, NullCStringsGiveEmptyTexts) {
    const char* narrow = nullptr;
    const wchar_t* wide = nullptr;
    EXPECT_EQ(AnsiToAnsi(narrow), "");
    EXPECT_EQ(WideToWide(wide), L"");
    EXPECT_EQ(WideToAnsi(wide), "");
    EXPECT_EQ(AnsiToWide(narrow), L"");
    EXPECT_EQ(AcpToWide(narrow), L"");
    EXPECT_EQ(WideToAcp(wide), "");
    EXPECT_EQ(Utf8ToWide(narrow), L"");
    EXPECT_EQ(WideToUtf8(wide), "");
    EXPECT_EQ(Utf8ToAcp(narrow), "");
    EXPECT_EQ(AcpToUtf8(narrow), "");
    EXPECT_EQ(ToLowerA(narrow), "");
    EXPECT_EQ(ToLowerW(wide), L"");
}

TEST(TextConv, CStringFormStopsAtNulWholeLengthFormKeepsIt) {
    // The explicit length 5 is needed: built from the literal alone, the string would end at the
    // NUL and hold just "ab".
    const std::wstring withNul(L"ab\0cd", 5);
    EXPECT_EQ(WideToAnsi(withNul), "ab");
    EXPECT_EQ(WideToAcp(withNul), std::string("ab\0cd", 5));
    EXPECT_EQ(WideToUtf8(withNul), std::string("ab\0cd", 5));
    EXPECT_EQ(Utf8ToWide(std::string("x\0y", 3)), std::wstring(L"x\0y", 3));
}

// The round trip holds only for characters the code page has; one it lacks could not come back
// unchanged.
TEST(TextConv, AnsiRoundTripOfTextTheCodePageHolds) {
    const std::wstring texts[] = {L"abc", L"\x4E2D\x6587", L"\x738B\x4E94 2"};
    for (const std::wstring& text : texts) {
        EXPECT_EQ(AnsiToWide(WideToAnsi(text)), text);
        EXPECT_EQ(AcpToWide(WideToAcp(text)), text);
    }
}

TEST(TextConv, BstrsCarryTheTextAndAreFreedByTheCaller) {
    const struct {
        BSTR made;
        std::wstring text;
    } cases[] = {
        {AnsiToBstr("camera 2"), L"camera 2"},
        {AnsiToBstr(std::string("ab\0cd", 5)), L"ab"},
        {AnsiToBstr(static_cast<const char*>(nullptr)), L""},
        {AnsiToBstr(WideToAnsi(L"\x4E2D\x6587")), L"\x4E2D\x6587"},
        {WideToBstr(L"north gate"), L"north gate"},
        {WideToBstr(std::wstring(L"x\0y", 3)), L"x"},
        {WideToBstr(static_cast<const wchar_t*>(nullptr)), L""},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.made, nullptr);  // null only when memory runs out
        // SysStringLen reads the length stored with the BSTR, not the distance to a NUL, so a
        // wrongly kept tail of "ab\0cd" would give 5 here instead of 2.
        EXPECT_EQ(std::wstring(c.made, SysStringLen(c.made)), c.text);
        EXPECT_EQ(c.made[SysStringLen(c.made)], L'\0');
        SysFreeString(c.made);
    }
}

// The comparison is case-sensitive, and a text equal to the prefix gives the same empty result as
// one that does not match, so callers cannot tell the two apart. An empty prefix leaves the text
// whole.
TEST(TextConv, StripPrefixKeepsOnlyALongerTextsRest) {
    const struct {
        const wchar_t* text;
        const wchar_t* prefix;
        const wchar_t* rest;
    } cases[] = {
        {L"PresetLayout_3", L"PresetLayout_", L"3"},
        {L"PresetLayout_", L"PresetLayout_", L""},
        {L"presetlayout_3", L"PresetLayout_", L""},
        {L"Preset", L"PresetLayout_", L""},
        {L"abc", L"", L"abc"},
        {L"", L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripPrefixW(c.text, c.prefix), c.rest) << c.text << " " << c.prefix;
}

// The samples hold characters of one to four UTF-8 bytes, and the empty text.
TEST(TextConv, Utf8RoundTrip) {
    const std::string cases[] = {"plain", "caf\xC3\xA9", "\xE4\xB8\xAD\xE6\x96\x87", "\xF0\x9F\x93\xB7 cam",
                                 ""};
    for (const std::string& utf8 : cases) {
        EXPECT_EQ(WideToUtf8(Utf8ToWide(utf8)), utf8) << utf8;
    }
    // Checks the character itself, since a round trip would also pass if both directions erred
    // alike: E4 B8 AD carries the bits 4, 38 and 2D, which join to 4E2D.
    EXPECT_EQ(Utf8ToWide("\xE4\xB8\xAD"), L"\x4E2D");
}

// The width is a minimum, so 123 keeps its three digits at width 2. The value is read as unsigned,
// which turns -1 into 4294967295, and the unsupported base 7 falls back to decimal: 12 stays "12"
// rather than "15".
TEST(TextConv, FormatNumber) {
    struct Case {
        int32_t value;
        int width;
        int base;
        const wchar_t* expected;
    } cases[] = {
        {255, 4, 16, L"00ff"}, {7, 2, 10, L"07"}, {123, 2, 10, L"123"}, {-1, 1, 10, L"4294967295"},
        {8, 3, 8, L"010"},     {12, 1, 7, L"12"}, {0, 1, 10, L"0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatNumberW(c.value, c.width, L'0', c.base), c.expected) << c.value;
        EXPECT_EQ(FormatNumberA(c.value, c.width, '0', c.base), WideToAnsi(c.expected)) << c.value;
    }
    EXPECT_EQ(FormatSignedNumberW(-5, 1, L'0', 10), L"-5");
}

// Fields count from 0. An empty field and an index past the last one both give an empty text.
TEST(TextConv, DelimitedField) {
    struct Case {
        const wchar_t* text;
        unsigned index;
        const wchar_t* expected;
    } cases[] = {
        {L"a,b,c", 0, L"a"}, {L"a,b,c", 1, L"b"}, {L"a,b,c", 2, L"c"}, {L"a,b,c", 3, L""},
        {L"a,,c", 1, L""},   {L"abc", 0, L"abc"}, {L"abc", 1, L""},    {L"", 0, L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetDelimitedFieldW(c.text, c.index, L','), c.expected) << c.text << " " << c.index;
        EXPECT_EQ(GetDelimitedFieldA(WideToAnsi(c.text), c.index, ','), WideToAnsi(c.expected));
    }
}

TEST(TextConv, ToLowerKeepsLength) {
    EXPECT_EQ(ToLowerA("AbC-1"), "abc-1");
    EXPECT_EQ(ToLowerW(std::wstring(L"X\0Y", 3)), std::wstring(L"x\0y", 3));
}

TEST(Zkwstring, ConversionsAndNumbers) {
    EXPECT_TRUE(Zkwstring("", kCodePageUtf8).empty());
    EXPECT_TRUE(Zkwstring(nullptr, kCodePageUtf8).empty());
    // The five UTF-8 bytes become four wide characters; equality is tested here as the negation of
    // operator!=.
    EXPECT_FALSE(Zkwstring("caf\xC3\xA9", kCodePageUtf8) != L"caf\xE9");
    Zkwstring number;
    number.SetInt(-5);
    EXPECT_FALSE(number != L"-5");
    EXPECT_TRUE(number != L"5");
}
