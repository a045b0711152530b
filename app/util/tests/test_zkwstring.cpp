/*
 * Checks that Zkwstring converts UTF-8, treats null like empty text, and writes negative numbers
 * with their sign.
 */
#include <gtest/gtest.h>

#include "app/util/Zkwstring.h"
#include "base/TextConv.h"

TEST(Zkwstring, ConversionsAndNumbers) {
    EXPECT_TRUE(Zkwstring("", kCodePageUtf8).empty());
    EXPECT_TRUE(Zkwstring(nullptr, kCodePageUtf8).empty());
    EXPECT_FALSE(Zkwstring("caf\xC3\xA9", kCodePageUtf8) != L"caf\xE9");
    Zkwstring number;
    number.SetInt(-5);
    EXPECT_FALSE(number != L"-5");
    EXPECT_TRUE(number != L"5");
}
