// The quality and picture pages: which list item stands for a camera's quality, the bit rate
// offered for a choice, the input checks, set and apply-to, and the picture sliders following the
// active camera.
#include "app/dialogs/media/DlgBCHS.h"
#include "app/dialogs/media/DlgQuality.h"
#include "app/dialogs/media/tests/ActivePanelFakes.h"
#include "app/skin/ui/ZkSliderCtrl.h"
#include "app/skin/ui/tests/skinui_test.h"
#include "app/text/LangText.h"

namespace paneltest {
namespace {

// Checks the rules that match a camera's quality to list items, first as plain functions and then
// through the pages themselves. QualityPage opens CDlgQuality on fakes that hold camera 7's
// quality, reads its controls and looks at the qualities recorded in sets. PicturePage does the
// same for the four sliders of CDlgBCHS, whose moves end up in adjusts. The fakes are filled
// before a page is created, because the page shows their values from the start.
TEST(QualityPanel, QualityMatchesItemsByClassAndSubstitutesMissingResolutions) {
    // The result is an index, not a value: 12 is missing from the first list and index 4, item 10,
    // stands in for it. The substitute need not be the nearest number, as 6 in {2, 4} gives the 2.
    // With no substitute the result is -1, as for 13.
    const struct {
        std::vector<uint32_t> items;
        uint32_t wanted;
        int index;
    } resolutions[] = {
        {{1, 3, 5, 8, 10}, 12, 4},
        {{3, 7}, 6, 0},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 13, -1},
        {{2, 4}, 6, 0},
        {{5, 11}, 9, 0},
        {{7}, 4, 0},
    };
    for (const auto& c : resolutions)
        EXPECT_EQ(CDlgQuality::MatchResolution(c.items, c.wanted), c.index) << c.wanted;
    // A rate in between is matched to a listed one of its class: 16 goes to 15, and 22 to 25 or
    // 30, whichever the list offers. For 7 neither 5 nor 15 will do, so nothing is selected.
    const struct {
        std::vector<uint32_t> items;
        uint32_t wanted;
        int index;
    } rates[] = {
        {{5, 15, 30}, 16, 1}, {{5, 15, 25}, 22, 2}, {{5, 15, 30}, 22, 2},
        {{10, 30}, 11, 0},    {{5, 15}, 7, -1},     {{5, 15}, 5, 0},
    };
    for (const auto& c : rates)
        EXPECT_EQ(CDlgQuality::MatchFrameRate(c.items, c.wanted), c.index) << c.wanted;
}

TEST(QualityPanel, SuggestedBitRateRoundsUpFromHundredAndStaysWithinFiveTo6000) {
    // A local camera takes the upper rate alone, another one the mean of both with its fraction
    // dropped: 1001 and 500 give 750. From 100 on the result is rounded up to a multiple of 5, so
    // 1003 and 500 give 751 and then 755. Below 100 it stays as it is, like 99, and the limits 5
    // and 6000 come on top.
    const struct {
        uint32_t upper, lower;
        bool local;
        int expected;
    } cases[] = {
        {1001, 0, true, 1005}, {1001, 500, false, 750}, {1003, 500, false, 755}, {99, 0, true, 99},
        {3, 0, true, 5},       {9000, 0, true, 6000},   {0, 0, false, 5},        {198, 0, false, 99},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDlgQuality::SuggestBitrate(c.upper, c.lower, c.local), c.expected)
            << c.upper << " " << c.lower;
}

class QualityPage : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        locator.cameraKernel.resolutions = {1, 3, 5};
        locator.cameraKernel.frameRates = {5, 15, 30};
        // Bit rate, resolution and frame rate. 16 is deliberately not in the list of rates, so the
        // page has to match it to 15.
        locator.cameraKernel.quality[7] = CameraQualityInfo{512, 3, 16};
        locator.exInfo.caps[7].settable = true;
    }
    void TearDown() override {
        if (page) {
            page->DestroyWindow();
            page.reset();
        }
        PanelTest::TearDown();
    }
    void Open() {
        page = std::make_unique<CDlgQuality>(&parent);
        ASSERT_TRUE(page->Create(CDlgQuality::kTemplate, &parent));
    }
    CZkWComboBox& List(int id) { return *static_cast<CZkWComboBox*>(page->GetDlgItem(id)); }
    // Selecting from code sends no notification, so the one a user's choice would cause is sent by
    // hand.
    void Choose(int id, int index) {
        List(id).SetCurSel(index);
        page->SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), 0);
    }

    skinuitest::RecordingParent parent{400, 300};
    std::unique_ptr<CDlgQuality> page;
};

TEST_F(QualityPage, ShowsTheLiveQualityAndOffersABitRateForAChoice) {
    // The pair the two choices below lead to: resolution 5 at 30 frames. Camera 7 is not local, so
    // the mean of 1001 and 400 is offered, 700 after dropping the half.
    locator.cameraKernel.bitRates[{5, 30}] = {1001, 400};
    Open();
    EXPECT_EQ(List(CDlgQuality::kResolution).GetCurSel(), 1);
    EXPECT_EQ(List(CDlgQuality::kFrameRate).GetCurSel(), 1);
    EXPECT_EQ(page->GetDlgItemText(CDlgQuality::kBitRate), L"512");
    Choose(CDlgQuality::kResolution, 2);
    Choose(CDlgQuality::kFrameRate, 2);
    EXPECT_EQ(page->GetDlgItemText(CDlgQuality::kBitRate), L"700");
    EXPECT_TRUE(page->GetDlgItem(CDlgQuality::kSet)->IsWindowEnabled());
    // Apply-to stays off although the camera can be set, because camera 7 is not on a local
    // server.
    EXPECT_FALSE(page->GetDlgItem(CDlgQuality::kApplyTo)->IsWindowEnabled());
}

TEST_F(QualityPage, ABitRateOutsideOneTo6000IsRefusedWithTheBalloon) {
    Open();
    for (const wchar_t* typed : {L"0", L"", L"6001"}) {
        HideBalloonMessage();
        page->SetDlgItemText(CDlgQuality::kBitRate, typed);
        page->OnSet();
        EXPECT_EQ(BalloonText(), FormatLangTextNum2(L"IDS_BPS_INVALID", 1, 6000)) << typed;
    }
    // None of the three refused inputs may have reached the camera.
    EXPECT_TRUE(locator.cameraKernel.sets.empty());
    page->SetDlgItemText(CDlgQuality::kBitRate, L"6000");
    page->OnSet();
    ASSERT_EQ(locator.cameraKernel.sets.size(), 1u);
    // The limit 6000 itself is accepted. The frame rate sent is 15, the selected list item, and
    // not the 16 the camera reported.
    EXPECT_EQ(locator.cameraKernel.sets[0].second, (CameraQualityInfo{6000, 3, 15}));
}

TEST_F(QualityPage, ApplyToSetsEveryLocalServersCameraAndSkipsAMissingOne) {
    // Four local servers, with 100 added to each number as the second value: 20 is listed with
    // 120.
    for (uint32_t server : {20u, 21u, 22u, 23u})
        locator.locals.list.emplace_back(server, int(server) + 100);
    for (uint32_t camera : {30u, 31u, 32u}) {
        // Cameras 30 to 32 sit on servers 20 to 22. Server 23 gets none, and the loop over the
        // servers has to pass over it.
        const uint32_t server = camera - 10;
        locator.cameraKernel.byId[{server + 100, server}] = camera;
        locator.exInfo.caps[camera].settable = true;
    }
    AddCamera(30, 20, 2);
    locator.cameraKernel.quality[30] = CameraQualityInfo{800, 5, 30};
    locator.exInfo.caps[30].settable = true;
    locator.active.camera = 30;
    Open();
    EXPECT_TRUE(page->GetDlgItem(CDlgQuality::kApplyTo)->IsWindowEnabled());
    page->SendMessage(WM_COMMAND, MAKEWPARAM(CDlgQuality::kApplyTo, BN_CLICKED), 0);
    // The active camera's quality goes to all three cameras, the active one included.
    const CameraQualityInfo sent{800, 5, 30};
    EXPECT_EQ(locator.cameraKernel.sets,
              (std::vector<std::pair<uint32_t, CameraQualityInfo>>{{30, sent}, {31, sent}, {32, sent}}));
}

TEST_F(QualityPage, RemotePlaybackShowsTheRecordQualityReadOnly) {
    // In this mode the page reads recordQuality, so 256 appears and not the live 512.
    locator.playMode.mode = 2;
    locator.cameraKernel.recordQuality[7] = CameraQualityInfo{256, 5, 30};
    Open();
    EXPECT_EQ(List(CDlgQuality::kResolution).GetCurSel(), 2);
    EXPECT_EQ(page->GetDlgItemText(CDlgQuality::kBitRate), L"256");
    for (int id : {CDlgQuality::kFrameRate, CDlgQuality::kResolution, CDlgQuality::kBitRate,
                   CDlgQuality::kSet, CDlgQuality::kApplyTo})
        EXPECT_FALSE(page->GetDlgItem(id)->IsWindowEnabled()) << id;
    // The notification arrives although the list is disabled; the page must not replace the
    // recorded rate with a suggestion.
    Choose(CDlgQuality::kFrameRate, 0);
    EXPECT_EQ(page->GetDlgItemText(CDlgQuality::kBitRate), L"256");
}

class PicturePage : public PanelTest {
protected:
    // Uses page unchecked, so a test with this fixture has to create it.
    void TearDown() override {
        page->DestroyWindow();
        page.reset();
        PanelTest::TearDown();
    }
    // The position in kSliderIds matches the position in the camera's list of values, so one index
    // serves both.
    int Position(int index) {
        return static_cast<CZkSliderCtrl*>(page->GetDlgItem(CDlgBCHS::kSliderIds[index]))->GetPos();
    }
    skinuitest::RecordingParent parent{400, 300};
    std::unique_ptr<CDlgBCHS> page;
};

TEST_F(PicturePage, SlidersFollowTheActiveCameraAndAMoveKeepsTheOtherValues) {
    locator.pictures.values[7] = {10, -20, 30, -40};
    page = std::make_unique<CDlgBCHS>(&parent);
    ASSERT_TRUE(page->Create(CDlgBCHS::kTemplate, &parent));
    EXPECT_EQ(Position(0), 10);
    EXPECT_EQ(Position(3), -40);
    // The message carries the slider's id and the new position, 99 for the fourth slider.
    page->SendMessage(UM_SLIDER_POSCHANGING, MAKEWPARAM(CDlgBCHS::kSliderIds[3], 0), 99);
    EXPECT_EQ(locator.pictures.values[7], (std::vector<int>{10, -20, 30, 99}));
    // An adjustment holds the camera and then all four values, so the three untouched ones must be
    // sent along unchanged.
    EXPECT_EQ(locator.pictureSessions.adjusts, (std::vector<std::vector<int>>{{7, 10, -20, 30, 99}}));
    // No picture values were set up for camera 8, so the sliders have to return to 0 and not keep
    // those of camera 7.
    Activate(8);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Position(i), 0) << i;
    // Without an active camera a move has no target: the count stays at the one adjustment made
    // before.
    Activate(0);
    page->SendMessage(UM_SLIDER_POSCHANGING, MAKEWPARAM(CDlgBCHS::kSliderIds[0], 0), 5);
    EXPECT_EQ(locator.pictureSessions.adjusts.size(), 1u);
}

}  // namespace
}  // namespace paneltest
