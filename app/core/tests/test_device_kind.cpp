/*
 * Checks what is read from a 20-character device identifier and the rules for presets, directions
 * and picture rectangles. The character at index 3 carries the kind, and the one at index 5 is a
 * marker that must fit before the kind is believed. Most functions here work on their arguments
 * alone; the camera variants look up a serial first and so need an installed locator.
 */
#include <gtest/gtest.h>

#include "CoreFakes.h"
#include "app/core/DeviceKind.h"

namespace {

TEST(DeviceKind, StatusAndKindFromTheIdentifier) {
    // No identifier here yields -7, so finding it unchanged after the failing calls proves that a
    // failure leaves the output alone.
    int kind = -7;
    EXPECT_EQ(GetDeviceKindFromID(nullptr, &kind), 1);
    EXPECT_EQ(GetDeviceKindFromID("ABCDEoGHIJKLMNOPQRS", &kind), 2);   // 19 characters
    EXPECT_EQ(GetDeviceKindFromID("ABCDE-GHIJKLMNOPQRST", &kind), 2);  // no digit at 5
    EXPECT_EQ(GetDeviceKindFromID("ABCDEoGHIJKLMNOPQRST", nullptr), 3);
    EXPECT_EQ(GetDeviceKindFromID("ABCDEpGHIJKLMNOPQRST", &kind), 5);
    EXPECT_EQ(kind, -7);
    // Letters count on from A = 10, so K is 20 and (20 + 16) mod 36 = 0. N is 23, giving 39 mod 36
    // = 3.
    EXPECT_EQ(GetDeviceKindFromID("ABCKEoGHIJKLMNOPQRST", &kind), 0);
    EXPECT_EQ(kind, 0);
    // The upper case marker is accepted like the lower case one.
    EXPECT_EQ(GetDeviceKindFromID("ABCNEOGHIJKLMNOPQRST", &kind), 0);
    EXPECT_EQ(kind, 3);
}

TEST(DeviceKind, KindListsAndClasses) {
    struct Case {
        char at3;
        bool noUpdate;
        bool fixedQuality;
        int kindClass;
    };
    // Kind = (digit + 16) mod 36: 'M' gives 2, 'N' 3, 'O' 4, 'R' 7, 'S' 8, 'U' 10, 'V' 11.
    const Case cases[] = {
        {'M', false, false, 2}, {'N', true, true, 2}, {'O', false, false, 4}, {'R', true, true, 4},
        {'S', false, false, 3}, {'U', true, true, 3}, {'V', false, false, 1}, {'-', false, false, 1},
    };
    // Kinds 3, 7 and 10 have both flags set. The classes pair up kinds 2 and 3, 4 and 7, 8 and 10;
    // kind 11 and the unreadable '-' fall to class 1.
    for (const Case& c : cases) {
        // The '?' only holds the place that the next line overwrites.
        std::wstring id = L"ABC?EoGHIJKLMNOPQRST";
        id[3] = wchar_t(c.at3);
        SCOPED_TRACE(std::string(1, c.at3));
        EXPECT_EQ(IsDeviceIDKindNoUpdate(id), c.noUpdate);
        EXPECT_EQ(IsDeviceIDKindFixedQuality(id), c.fixedQuality);
        EXPECT_EQ(GetDeviceIDKindClass(id), c.kindClass);
    }
    // The N at index 3 would give class 2, but the wrong marker sends it to the default class.
    EXPECT_EQ(GetDeviceIDKindClass(L"ABCNEpGHIJKLMNOPQRST"), 1);  // marker does not match
    EXPECT_FALSE(IsDeviceIDKindNoUpdate(L"short"));
}

TEST(DeviceKind, CamerasByTheirSerial) {
    coretest::FakeLocator locator;
    InstallInitializeMan(&locator);
    locator.cameras.cameras[1].serial = L"ABCNEoGHIJKLMNOPQRST";  // kind 3
    locator.cameras.cameras[2].serial = L"ABCKEoGHIJKLMNOPQRST";  // kind 0
    EXPECT_TRUE(IsCameraKindNoUpdate(1));
    EXPECT_TRUE(IsCameraKindFixedQuality(1));
    EXPECT_FALSE(IsCameraKindNoUpdate(2));
    EXPECT_FALSE(IsCameraKindFixedQuality(3));  // unknown camera
    // The locator is local to this test, so it must be uninstalled before it goes out of scope.
    InstallInitializeMan(nullptr);
}

TEST(DeviceKind, ReservedFunctionAndScanPresets) {
    // The bound depends on the device type: 64 is the last preset in range for the first one,
    // while the last two types accept even 200.
    EXPECT_FALSE(IsPresetOutOfRange(0x45100000, 64));
    EXPECT_TRUE(IsPresetOutOfRange(0x45100000, 65));
    EXPECT_TRUE(IsPresetOutOfRange(0x84600000, 65));
    EXPECT_FALSE(IsPresetOutOfRange(0x11, 200));
    EXPECT_FALSE(IsPresetOutOfRange(0x12345678, 200));

    // Type and preset number decide together, and a pair that is an action is not also a scan.
    EXPECT_TRUE(IsPresetAction(0x44000012, 81));
    EXPECT_FALSE(IsPresetScan(0x44000012, 81));
    EXPECT_TRUE(IsPresetAction(0x91, 97));
    EXPECT_TRUE(IsPresetAction(0x85500000, 96));
    EXPECT_TRUE(IsPresetAction(0x47200002, 95));
    // The same type accepts 95 but not 96, so the number lists differ between types.
    EXPECT_FALSE(IsPresetAction(0x47200002, 96));
    EXPECT_TRUE(IsPresetScan(0x45200000, 99));
    EXPECT_TRUE(IsPresetScan(0x87000012, 96));
    EXPECT_FALSE(IsPresetScan(0x44600000, 90));
    EXPECT_FALSE(IsPresetAction(0x44600000, 81));
    // Ordinary: none of the three kinds.
    EXPECT_TRUE(IsPresetOrdinary(0x45100000, 64));
    EXPECT_FALSE(IsPresetOrdinary(0x45100000, 65));
    EXPECT_FALSE(IsPresetOrdinary(0x91, 97));
    EXPECT_FALSE(IsPresetOrdinary(0x45200000, 99));
    EXPECT_TRUE(IsPresetOrdinary(0x91, 200));

    // A lookup that finds nothing must leave the caller's text as it was.
    std::wstring text = L"unchanged";
    EXPECT_FALSE(GetPresetScanText(0x44000012, 81, text));
    EXPECT_EQ(text, L"unchanged");
    EXPECT_TRUE(GetPresetActionText(0x44000012, 81, text));
    EXPECT_NE(text, L"unchanged");
}

TEST(DeviceKind, MirroredAndFlippedPictures) {
    // Mirroring swaps 1 with 3, 4 with 5 and 6 with 8; flipping swaps the rows 1 2 3 and 6 7 8.
    // Values 0 and 9 stay as they are in both.
    const int mirrored[] = {0, 3, 2, 1, 5, 4, 8, 7, 6, 9};
    const int flipped[] = {0, 6, 7, 8, 4, 5, 1, 2, 3, 9};
    for (int d = 0; d <= 9; ++d) {
        EXPECT_EQ(MirrorPTZDirection(d), mirrored[d]) << d;
        EXPECT_EQ(FlipPTZDirection(d), flipped[d]) << d;
    }
    // Rotation is a mirror followed by a flip: 1 becomes 3 and then 8, while 4 becomes 5 and stays
    // there.
    EXPECT_EQ(RotatePTZDirection(1), 8);
    EXPECT_EQ(RotatePTZDirection(4), 5);
    // Mirroring in a width of 100 gives left 100 - 30 = 70 and right 100 - 10 = 90. The edges
    // trade places, so left stays below right. Flipping does the same with the height: 50 - 15 =
    // 35 and 50 - 5 = 45.
    EXPECT_EQ(MirrorRect(100, 50, {10, 5, 30, 15}), (PictureRect{70, 5, 90, 15}));
    EXPECT_EQ(FlipRect(100, 50, {10, 5, 30, 15}), (PictureRect{10, 35, 30, 45}));
    EXPECT_EQ(RotateRect(100, 50, {10, 5, 30, 15}), (PictureRect{70, 35, 90, 45}));
}

}  // namespace
