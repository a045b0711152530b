// PTZ speeds, recommended recording bit rates, resolution names and the picture and quality getters'
// checks.
#include <gtest/gtest.h>

#include "plovix/Plovix.h"
#include "plovix/tests/EventLog.h"
#include "serverman/server/ServerItem.h"

namespace plovix {
namespace {

TEST(PTZSpeed, ClampedToOneToHundred) {
    // Values inside 1 to 100 pass unchanged and others go to the nearer end, so -5 gives 1 and 500
    // gives 100.
    const std::pair<LONG, int> cases[] = {{-5, 1},    {0, 1},     {1, 1},    {40, 40},
                                          {100, 100}, {500, 100}, {250, 100}};
    for (auto [speed, clamped] : cases) {
        EXPECT_EQ(ClampPTZSpeed(speed), clamped) << speed;
    }
    plovix_test::EventLog log;
    CPlovix* control = plovix_test::NewControl(log);
    // A new control starts with pan speed 40, before any call of SetPTZSpeed.
    EXPECT_EQ(control->GetPanSpeed(), 40);
    LONG result = 0;
    // The call accepts speeds out of range and stores them clamped, each axis for itself.
    EXPECT_EQ(control->SetPTZSpeed(-5, 500, &result), S_OK);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(control->GetPanSpeed(), 1);
    EXPECT_EQ(control->GetTiltSpeed(), 100);
    static_cast<IDispatch*>(control)->Release();
}

TEST(RecordBitrate, MiddleRoundedUpToFiveAndBounded) {
    // 101 and 107 have the middle 104, which rises to 105, while the middles 94 and 8 stay as they
    // are. Results are kept within 5 and 6000: 3 becomes 5 and 7500 becomes 6000. In the last case
    // the 32-bit sum wraps to 0x10, whose half is 8.
    const struct {
        uint32_t lower;
        uint32_t upper;
        uint32_t rate;
    } cases[] = {{98, 102, 100}, {101, 107, 105}, {2, 4, 5},          {6000, 9000, 6000},
                 {90, 98, 94},   {0, 0, 5},       {5990, 6010, 6000}, {0xFFFFFFF0u, 0x20u, 8}};
    for (const auto& c : cases) {
        EXPECT_EQ(RecommendedRecordBitrate(c.lower, c.upper), c.rate) << c.lower << " " << c.upper;
    }
}

TEST(ResolutionName, NamesByCode) {
    // Codes without a name, here 0, 15 and 255, give an empty text instead of an error.
    const std::pair<uint32_t, std::wstring> cases[] = {{0, L""},       {1, L"QCIF/QQVGA"}, {4, L"CIF/QVGA"},
                                                       {6, L"D1/VGA"}, {11, L"1080P"},     {14, L"8MP"},
                                                       {15, L""},      {255, L""}};
    for (const auto& [code, name] : cases) {
        EXPECT_EQ(ResolutionNameText(code), name) << code;
    }
}

TEST(CameraRights, DeniedOnlyByAValidMask) {
    ServerMan::ServerFlagInfo privilege;
    // Without privilege information the right is granted.
    EXPECT_TRUE(IsRightAllowed(nullptr, 16));
    privilege.words[1] = 16;
    EXPECT_TRUE(IsRightAllowed(&privilege, 16));  // the mask is not marked valid
    // Bit 1 of words[0] makes the mask in words[1] count. A bit set in that mask denies its right,
    // so 16 is now refused while 32 stays allowed.
    privilege.words[0] = 1;
    EXPECT_FALSE(IsRightAllowed(&privilege, 16));
    EXPECT_TRUE(IsRightAllowed(&privilege, 32));
    privilege.words[0] = 2;  // only the viewing-time limit is valid
    EXPECT_TRUE(IsRightAllowed(&privilege, 16));
}

TEST(CameraRights, ViewingTimeOnlyWhenMarkedValid) {
    ServerMan::ServerFlagInfo privilege;
    privilege.words[2] = 600;
    EXPECT_EQ(ViewingTimeLimit(nullptr), 0u);
    // Bit 1 belongs to the rights mask; the limit in words[2] counts once bit 2 is set as well, as
    // in the value 3 below.
    privilege.words[0] = 1;
    EXPECT_EQ(ViewingTimeLimit(&privilege), 0u);
    privilege.words[0] = 3;
    EXPECT_EQ(ViewingTimeLimit(&privilege), 600u);
}

TEST(PictureGetters, ANullOutputIsRefusedBeforeAnyIsWritten) {
    plovix_test::EventLog log;
    CPlovix* control = plovix_test::NewControl(log);
    // The outputs start at 7, a value the getters do not give here, so an untouched output can be
    // told from one set to 0.
    SHORT b = 7;
    SHORT h = 7;
    SHORT s = 7;
    LONG result = 7;
    EXPECT_EQ(control->GetBCHS(1, &b, nullptr, &h, &s, &result), E_POINTER);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(result, 7);
    SHORT c = 7;
    EXPECT_EQ(control->GetBCHS(1, &b, &c, &h, &s, &result), S_OK);
    EXPECT_EQ(b + c + h + s + result, 0);
    // Without the control's window no camera is known.
    LONG bps = 9;
    // An unknown camera is no error: the call answers S_FALSE and still overwrites the 9 with 0.
    EXPECT_EQ(control->CalcRecBPS(1, 3, 25, &bps), S_FALSE);
    EXPECT_EQ(bps, 0);
    BSTR text = nullptr;
    EXPECT_EQ(control->GetBCHSEx(0, &text), S_OK);
    EXPECT_EQ(std::wstring(text), L"0,0,0,0");
    SysFreeString(text);
    // The live and the recording getters have the same signatures, so one body checks both pairs
    // through member pointers.
    for (bool record : {false, true}) {
        SHORT fps = 7;
        SHORT res = 7;
        result = 7;
        auto get = record ? &CPlovix::GetRecordQuality : &CPlovix::GetQuality;
        EXPECT_EQ((control->*get)(1, &fps, &res, nullptr, &result), E_POINTER);
        // Three untouched sevens make 21: the null bit rate was noticed before anything was
        // written.
        EXPECT_EQ(fps + res + result, 21);
        SHORT bps = 7;
        EXPECT_EQ((control->*get)(1, &fps, &res, &bps, &result), S_OK);
        EXPECT_EQ(fps + res + bps + result, 0);
        auto getText = record ? &CPlovix::GetRecordQualityEx : &CPlovix::GetQualityEx;
        EXPECT_EQ((control->*getText)(1, &text), S_OK);
        EXPECT_EQ(std::wstring(text), L"0,0,0");
        SysFreeString(text);
    }
    // Nothing goes to a camera the control does not know.
    result = 7;
    EXPECT_EQ(control->PTZControl(1, 11, 0, 0, &result), S_OK);
    EXPECT_EQ(result, 0);
    result = 7;
    EXPECT_EQ(control->SwitchAutoScan(1, 1, &result), S_OK);
    EXPECT_EQ(result, 0);
    // Here a null result is accepted, unlike in the getters above.
    EXPECT_EQ(control->GetPreset(1, nullptr), S_OK);
    static_cast<IDispatch*>(control)->Release();
}

TEST(SizeGetters, ANullOutputIsRefusedAndOnlyTheGivenOnesAreCleared) {
    plovix_test::EventLog log;
    CPlovix* control = plovix_test::NewControl(log);
    // Each bit gives one of width, height and result.
    for (int given = 0; given < 8; ++given) {
        const HRESULT expected = given == 7 ? S_OK : E_POINTER;
        for (bool image : {false, true}) {
            LONG width = 7;
            LONG height = 7;
            LONG result = 7;
            LONG* w = (given & 1) != 0 ? &width : nullptr;
            LONG* h = (given & 2) != 0 ? &height : nullptr;
            LONG* r = (given & 4) != 0 ? &result : nullptr;
            // These two clear the outputs they are given even when another one is null, where
            // GetBCHS and GetQuality leave all of them alone.
            EXPECT_EQ(image ? control->GetImageSize(1, w, h, r) : control->GetLayoutEx(w, h, r), expected)
                << given << " " << image;
            EXPECT_EQ(width, w ? 0 : 7) << given << " " << image;
            EXPECT_EQ(height, h ? 0 : 7) << given << " " << image;
            // Without the grid no layout is known; a camera without pictures has the size 0 x 0.
            EXPECT_EQ(result, !r ? 7 : given == 7 && image ? 1 : 0) << given << " " << image;
        }
    }
    static_cast<IDispatch*>(control)->Release();
}

}  // namespace
}  // namespace plovix
