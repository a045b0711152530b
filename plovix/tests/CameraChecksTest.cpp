#include <gtest/gtest.h>

#include "plovix/CameraChecks.h"
#include "plovix/LanguageMan.h"
#include "plovix/PresetRules.h"

namespace plovix {
namespace {

TEST(CameraChecks, TypeClasses) {
    EXPECT_FALSE(IsFullPTZCameraType(0x84000012));
    EXPECT_TRUE(IsFullPTZCameraType(0x84300012));
    EXPECT_TRUE(IsFullPTZCameraType(129));
    EXPECT_TRUE(IsFullPTZCameraType(0x4AB0001C));
    EXPECT_FALSE(IsFullPTZType4(0x47000012));
    EXPECT_TRUE(IsFullPTZType4(0x47100012));
    EXPECT_TRUE(IsPTZCameraType(168));
    EXPECT_FALSE(IsZoomCameraType(168));
    EXPECT_TRUE(IsZoomCameraType(226));
    EXPECT_FALSE(IsPTZCameraType(17));
}

TEST(CameraChecks, SerialModelCode) {
    uint8_t code = 0;
    EXPECT_EQ(SerialModelCode(nullptr, code), 1);
    EXPECT_EQ(SerialModelCode("ABCDEFG", code), 2);
    EXPECT_EQ(SerialModelCode("ABCDE#GHIJKLMNOPQRST", code), 2);
    // Family digit 'F' (15) + 7 = 22.
    EXPECT_EQ(SerialModelCode("ABC0EFGHIJKLMNOPQRST", code), 0);
    EXPECT_EQ(code, 11);
    EXPECT_EQ(SerialModelCode("ABC0E0GHIJKLMNOPQRST", code), 5);
    // Model digit 'T' (29) + 11 = 40 = 4 (mod 36): a locked model.
    EXPECT_TRUE(IsLockedQualityModel("ABCTEFGHIJKLMNOPQRST"));
    EXPECT_FALSE(IsLockedQualityModel("ABC0EFGHIJKLMNOPQRST"));
}

TEST(CameraChecks, DirectionRemap) {
    const int mirrored[9] = {0, 3, 2, 1, 5, 4, 8, 7, 6};
    const int upDown[9] = {0, 6, 7, 8, 4, 5, 1, 2, 3};
    const int both[9] = {0, 8, 7, 6, 5, 4, 3, 2, 1};
    for (int c = 1; c <= 8; ++c) {
        EXPECT_EQ(RemapPTZDirection(c, false, false), c);
        EXPECT_EQ(RemapPTZDirection(c, false, true), mirrored[c]) << c;
        EXPECT_EQ(RemapPTZDirection(c, true, true), upDown[c]) << c;
        EXPECT_EQ(RemapPTZDirection(c, true, false), both[c]) << c;
    }
    for (bool flip : {false, true}) {
        for (bool mirror : {false, true}) {
            EXPECT_EQ(RemapPTZDirection(9, flip, mirror), 9);
            EXPECT_EQ(RemapPTZDirection(0, flip, mirror), 0);
        }
    }
}

TEST(PresetRules, ListOfAnAutoScanCamera) {
    GetLanguageMan()->SetLanguage(1033);
    const auto list = PresetList(0x85100000, 128, {{1, L"1"}, {5, L"5"}, {90, L"90"}, {100, L"100"}});
    const std::vector<std::pair<int32_t, std::wstring>> expected = {
        {-1, L""}, {90, L"Auto Patrol"}, {97, L"360 Auto Patrol"}, {1, L"1"}, {5, L"5"}};
    EXPECT_EQ(list, expected);
    // A 0x11 camera gets the turn for 97 whether or not reported, never its name.
    EXPECT_EQ(PresetList(0x11, 97, {{97, L"x"}}).back(),
              (std::pair<int32_t, std::wstring>{97, L"360 Auto Patrol"}));
    EXPECT_EQ(PresetList(0x11, 96, {{97, L"x"}}).size(), 1u);
    EXPECT_TRUE(IsPresetScan(0x84000012, 96));
    EXPECT_TRUE(IsPresetReserved(0x46000003, 65));
    EXPECT_FALSE(IsPresetReserved(0x12345678, 65));
}

}  // namespace
}  // namespace plovix
