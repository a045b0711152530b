/*
 * Checks the camera rules against tables of literal inputs and answers: what a type can do, which
 * commands and settings a camera takes, what a serial says of its model, and which preset numbers
 * are special. The rules are called directly with plain numbers or a CameraFacts filled in per
 * row. The preset list takes its texts from the shared language manager, so its test sets the
 * language first. The table loops name the failing row's inputs.
 */
#include <gtest/gtest.h>

#include "plovix/CameraChecks.h"
#include "plovix/LanguageMan.h"
#include "plovix/PresetRules.h"

namespace plovix {
namespace {

TEST(CameraChecks, TypeClasses) {
    // The two types differ only in the bits 0x00300000, so the low byte 0x12 alone doesn't make a
    // type full PTZ.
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
    // The model digit is the fourth character: '0' (0) + 11 = 11. The family digit is the sixth;
    // with '0' there the sum is 7 instead of 22, and the next serial answers 5.
    EXPECT_EQ(code, 11);
    EXPECT_EQ(SerialModelCode("ABC0E0GHIJKLMNOPQRST", code), 5);
    // Model digit 'T' (29) + 11 = 40 = 4 (mod 36): a locked model.
    EXPECT_TRUE(IsLockedQualityModel("ABCTEFGHIJKLMNOPQRST"));
    EXPECT_FALSE(IsLockedQualityModel("ABC0EFGHIJKLMNOPQRST"));
}

TEST(CameraChecks, DirectionRemap) {
    // Directions are numbered like a grid without its centre: 1 2 3 on top, 4 and 5 at the sides,
    // 6 7 8 below. A left-right swap takes 1 to 3, an up-down swap takes 1 to 6. Index 0 only pads
    // the tables.
    const int mirrored[9] = {0, 3, 2, 1, 5, 4, 8, 7, 6};
    const int upDown[9] = {0, 6, 7, 8, 4, 5, 1, 2, 3};
    const int both[9] = {0, 8, 7, 6, 5, 4, 3, 2, 1};
    for (int c = 1; c <= 8; ++c) {
        EXPECT_EQ(RemapPTZDirection(c, false, false), c);
        EXPECT_EQ(RemapPTZDirection(c, false, true), mirrored[c]) << c;
        EXPECT_EQ(RemapPTZDirection(c, true, true), upDown[c]) << c;
        // Flip alone reverses both axes, so 1 becomes 8. Adding mirror swaps left and right back,
        // which takes 1 to 6 and leaves just the up-down swap.
        EXPECT_EQ(RemapPTZDirection(c, true, false), both[c]) << c;
    }
    for (bool flip : {false, true}) {
        for (bool mirror : {false, true}) {
            EXPECT_EQ(RemapPTZDirection(9, flip, mirror), 9);
            EXPECT_EQ(RemapPTZDirection(0, flip, mirror), 0);
        }
    }
}

TEST(CameraChecks, PTZCommandsByTypeAndCapability) {
    constexpr uint32_t kPanTilt = 0x300;
    constexpr uint32_t kZoom = 0x400;
    constexpr uint32_t kIris = 0x80000;
    constexpr uint32_t kFocus = 0x100000;
    // A command can be granted by the type or by a capability bit: 226 gets command 10 with no
    // bits, 0x80000000 gets command 9 through kZoom. The bit doesn't help where the type rules it
    // out, as with 168 and kFocus. Numbers 16, 0 and -1 are refused even for full PTZ type 129.
    const struct {
        uint32_t type;
        uint32_t capability;
        int32_t command;
        bool allowed;
    } cases[] = {
        {0x80000000, kPanTilt, 1, true},
        {0x80000000, kZoom, 8, false},
        {0x80000000, 0, 11, true},
        {0x80000000, kZoom, 9, true},
        {0x80000000, kPanTilt, 10, false},
        {226, 0, 10, true},
        {129, 0, 12, true},
        {0x80000000, kFocus, 13, true},
        {168, kFocus, 12, false},
        {168, 0, 4, true},
        {17, kIris, 15, true},
        {17, 0, 14, false},
        {160, 0, 14, true},
        {176, kIris, 14, false},
        {129, 0, 16, false},
        {129, 0, 0, false},
        {129, 0, -1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsPTZCommandAllowed(c.type, c.capability, c.command), c.allowed)
            << c.type << " " << c.capability << " " << c.command;
    }
}

TEST(CameraChecks, PTZAbilityByServerAndKind) {
    // The server type decides which word counts: type 4 passes by bit 2 of exInfo and gets nothing
    // from msExInfo, while type 2 passes kinds 2 and 5 with msExInfo 2. Kinds 1 and 6 fail even
    // then.
    const struct {
        int32_t serverType;
        uint32_t kind;
        uint32_t exInfo;
        uint32_t msExInfo;
        bool capable;
    } cases[] = {
        {4, 0, 2, 0, true},  {4, 0, 0, 2, false}, {2, 0, 0, 0, true},
        {2, 2, 0, 2, true},  {2, 5, 0, 2, true},  {2, 3, 0, 0, false},
        {2, 1, 0, 2, false}, {2, 6, 0, 2, false}, {3, 0, 2, 2, false},
    };
    for (const auto& c : cases) {
        CameraFacts camera;
        camera.serverType = c.serverType;
        camera.kind = c.kind;
        camera.exInfo = c.exInfo;
        camera.msExInfo = c.msExInfo;
        EXPECT_EQ(IsPTZCapableCamera(camera), c.capable) << c.serverType << " " << c.kind;
    }
}

TEST(CameraChecks, QualityChangeByServerKindAndModel) {
    // Online media-server cameras of kind 0, 2 or 3 on a top-level server; directory-server cameras
    // relayed (sub-kind 2) or direct with ex-info 1 and not both 4 and 8; thermal models by serial.
    const std::string locked = "ABCTEFGHIJKLMNOPQRST";
    // The last three rows show that a locked model is refused only together with capability bit
    // 0x200000: the bit with another model passes, and so does the locked serial without the bit.
    const struct {
        int32_t serverType;
        bool top;
        uint32_t state;
        uint32_t kind;
        uint32_t subKind;
        uint32_t exInfo;
        uint32_t capability;
        std::string serial;
        bool changeable;
    } cases[] = {
        {2, true, 1, 0, 0, 0, 0, "", true},
        {2, true, 1, 3, 0, 0, 0, "", true},
        {2, true, 1, 1, 0, 0, 0, "", false},
        {2, true, 1, 4, 0, 0, 0, "", false},
        {2, false, 1, 2, 0, 0, 0, "", false},
        {2, true, 3, 2, 0, 0, 0, "", false},
        {4, true, 1, 0, 2, 0, 0, "", true},
        {4, true, 1, 4, 2, 0, 0, "", false},
        {4, true, 1, 0, 1, 1, 0, "", true},
        {4, true, 1, 0, 1, 1 | 4, 0, "", true},
        {4, true, 1, 0, 1, 1 | 4 | 8, 0, "", false},
        {4, true, 1, 0, 1, 0, 0, "", false},
        {4, true, 1, 0, 0, 1, 0, "", false},
        {4, true, 1, 0, 3, 1, 0, "", false},
        {7, true, 0, 9, 0, 0, 0, "", true},
        {2, true, 1, 0, 0, 0, 0x200000, locked, false},
        {2, true, 1, 0, 0, 0, 0x200000, "ABC0EFGHIJKLMNOPQRST", true},
        {2, true, 1, 0, 0, 0, 0, locked, true},
    };
    for (const auto& c : cases) {
        CameraFacts camera;
        camera.serverType = c.serverType;
        camera.topLevelServer = c.top;
        camera.state = c.state;
        camera.kind = c.kind;
        camera.subKind = c.subKind;
        camera.exInfo = c.exInfo;
        camera.capability = c.capability;
        camera.serial = c.serial;
        EXPECT_EQ(IsQualityChangeableCamera(camera), c.changeable)
            << c.serverType << " " << c.kind << " " << c.subKind << " " << c.exInfo << " " << c.serial;
    }
}

TEST(PresetRules, ListOfAnAutoScanCamera) {
    GetLanguageMan()->SetLanguage(1033);
    // The second argument is the highest preset number. After the opening -1 entry come the scan
    // numbers with texts of their own: 90 loses its reported name, and 97 appears though it wasn't
    // reported. Then 1 and 5 follow as reported, and 100 is left out.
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

// Each family's numbers against the three tests: action, scan, reserved.
TEST(PresetRules, FamiliesByNumber) {
    // In these rows each scan number is also reserved, but an action need not be: 97 is an action
    // on both 0x11 and 0x85100000 and reserved only on the latter.
    const struct {
        uint32_t type;
        uint32_t number;
        bool action, scan, reserved;
    } cases[] = {
        {0x11, 97, true, false, false},        {0x91, 97, true, false, false},
        {0x11, 96, false, false, false},       {0x91, 99, false, false, false},
        {0x85100000, 97, true, false, true},   {0x45200000, 97, true, false, true},
        {0x85200000, 90, false, true, true},   {0x45100000, 94, false, true, true},
        {0x85100000, 64, false, false, false}, {0x85100000, 65, false, false, true},
        {0x85400000, 97, false, false, true},  {0x44600000, 90, false, false, true},
        {0x47100002, 64, false, false, false}, {0x84000012, 97, false, false, true},
        {0x47000012, 96, false, true, true},   {0x44500012, 99, false, true, true},
        {0x84100012, 90, false, false, true},  {0x12345678, 97, false, false, false},
        {0x12345678, 99, false, false, false}, {0, 0, false, false, false},
    };
    for (const auto& c : cases) {
        // std::hex stays in force on the stream, so without std::dec the preset number would print
        // in hex too.
        SCOPED_TRACE(testing::Message() << std::hex << c.type << std::dec << " " << c.number);
        EXPECT_EQ(IsPresetAction(c.type, c.number), c.action);
        EXPECT_EQ(IsPresetScan(c.type, c.number), c.scan);
        EXPECT_EQ(IsPresetReserved(c.type, c.number), c.reserved);
    }
}

}  // namespace
}  // namespace plovix
