/*
 * Checks version lookups on the running program, on files without version data, and on a
 * hand-built block. The string lookup goes through the translation table: its first language and
 * code page pair, as eight hex digits, forms the key under which a field is sought. Files without
 * a version block give empty texts and a zeroed fixed part.
 */
#include <gtest/gtest.h>

#include "app/util/VersionInfo.h"
#include "base/PathUtil.h"

TEST(VersionInfo, TheProgramAnswersItsOwnFields) {
    EXPECT_EQ(GetProductNameTextW(nullptr), L"Optivra");
    EXPECT_EQ(GetProductNameTextA(nullptr), "Optivra");
    EXPECT_FALSE(GetFileVersionTextW(nullptr).empty());
    EXPECT_FALSE(GetLegalCopyrightTextW(nullptr).empty());
    const std::wstring exe = GetExePathW();
    EXPECT_EQ(GetVersionTranslationW(exe), L"040904b0");
    EXPECT_EQ(GetVersionProductNameW(exe), L"Optivra");
    EXPECT_EQ(GetVersionSpecialBuildW(exe), L"");
    EXPECT_EQ(GetFixedFileInfoW(exe).dwSignature, 0xFEEF04BDu);
}

TEST(VersionInfo, OtherFilesHaveNone) {
    const std::wstring other = L"/etc/hostname";
    EXPECT_EQ(LoadVersionBlockW(other), nullptr);
    EXPECT_EQ(GetVersionProductNameW(other), L"");
    EXPECT_EQ(GetVersionTranslationW(other), L"");
    EXPECT_EQ(GetFixedFileInfoW(other).dwSignature, 0u);
    EXPECT_EQ(LoadVersionBlockW(GetModuleDirW() + L"/missing-file"), nullptr);
}

TEST(VersionInfo, OnlyTheFirstTranslationCounts) {
    VersionBlock block;
    block.translations = {0x0804, 0x03a8, 0x0409, 0x04b0};
    block.strings[L"\\StringFileInfo\\080403a8\\ProductName"] = L"first";
    block.strings[L"\\StringFileInfo\\040904b0\\ProductName"] = L"second";
    block.strings[L"\\StringFileInfo\\040904b0\\Comments"] = L"only under the second";
    EXPECT_EQ(GetBlockStringW(block, L"ProductName"), L"first");
    // The field exists under the second pair, but there is no fallback to it.
    EXPECT_EQ(GetBlockStringW(block, L"Comments"), L"");
    const WORD table[] = {0x0409, 0x04b0};
    EXPECT_EQ(FormatTranslationW(table, 4), L"040904b0");
    // The size is in bytes: a pair of WORDs takes 4, so 3 is too short.
    EXPECT_EQ(FormatTranslationA(table, 3), "");
    EXPECT_EQ(FormatTranslationW(nullptr, 8), L"");
    // Half a pair is no translation, so no key can be formed.
    block.translations = {0x0804};
    EXPECT_EQ(GetBlockStringW(block, L"ProductName"), L"");
}
