/*
 * Checks that the BSTR makers hand over a complete, terminated string that the caller frees, and
 * that StripPrefixW returns just what follows a matching prefix.
 */
#include <gtest/gtest.h>

#include "app/util/TextForms.h"
#include "base/TextConv.h"
#include "platform/com/com.h"

TEST(TextForms, BstrsCarryTheTextAndAreFreedByTheCaller) {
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
    // The strings were all made when the table was initialised; each is released here after its
    // checks.
    for (const auto& c : cases) {
        ASSERT_NE(c.made, nullptr);  // null only when memory runs out
        EXPECT_EQ(std::wstring(c.made, SysStringLen(c.made)), c.text);
        EXPECT_EQ(c.made[SysStringLen(c.made)], L'\0');
        SysFreeString(c.made);
    }
}

// "PresetLayout_3" has 14 characters and the prefix 13, which leaves "3". A difference in case or
// a text shorter than the prefix gives an empty result.
TEST(TextForms, StripPrefixKeepsOnlyALongerTextsRest) {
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
