// The download dialogs: the batch dialog's free range, its skipped cameras and per-camera formats.
#include "app/dialogs/media/DlgCameraDownloadBatch.h"
#include "app/dialogs/media/tests/DownloadFakes.h"
#include "app/dialogs/media/tests/RangeLists.h"
#include "platform/clock.h"

namespace mediatest {
namespace {

using Unit = CFreeTimeRange::Unit;

class CameraDownloadBatch : public DownloadTest {
protected:
    void Open(const std::set<uint32_t>& cameras) {
        dialog = std::make_unique<CDlgCameraDownloadBatch>(cameras, L"Hall", nullptr);
        ASSERT_TRUE(dialog->Create(CDlgCameraDownloadBatch::kTemplate, nullptr));
    }
    void TearDown() override {
        if (dialog) {
            dialog->DestroyWindow();
        }
        DownloadTest::TearDown();
    }
    zplat::VirtualClock clock{0, LocalMs(2013, 5, 24, 14, 37)};
    std::unique_ptr<CDlgCameraDownloadBatch> dialog;
};

TEST_F(CameraDownloadBatch, SkipsCamerasWithoutRightsAndGivesEachItsOfferedFormats) {
    for (uint32_t camera : {3u, 4u, 5u, 6u, 8u}) {
        locator.AddCamera(camera, L"cam");
    }
    locator.rights.expired = {4};
    locator.rights.forbidden = {5};
    locator.offered.formats = {{6, 2}, {8, 0}};
    Open({3, 4, 5, 6, 8, 9});
    EXPECT_EQ(dialog->GetDlgItemText(2739), L"Hall(6)");
    dialog->OnOK();
    // Camera 9 is gone, 4 and 5 have no right, 8 is offered no format; 6 only AVI.
    EXPECT_EQ(
        Calls("RecordPBDown.StartRecord"),
        (std::vector<std::string>{"RecordPBDown.StartRecord 3 103 3", "RecordPBDown.StartRecord 6 106 2"}));
    EXPECT_EQ(Calls("PBDownKernel.OpenMedia"),
              (std::vector<std::string>{"PBDownKernel.OpenMedia 3 4", "PBDownKernel.OpenMedia 6 4"}));
}

TEST_F(CameraDownloadBatch, ACameraWithoutThePlaybackOrRecordRightIsSkipped) {
    locator.AddCamera(3, L"cam");
    for (uint32_t denied : {uint32_t(kPlaybackRight), uint32_t(kRecordRight)}) {
        locator.Deny(denied);
        coretest::CallLog().clear();
        Open({3});
        dialog->OnOK();
        EXPECT_TRUE(Calls("RecordPBDown.StartRecord").empty()) << denied;
        dialog->DestroyWindow();
    }
}

TEST_F(CameraDownloadBatch, OpensOnTheHourAndStoresTheChoicesWithTheRequest) {
    locator.AddCamera(3, L"cam");
    locator.down.playType = 2;
    locator.down.recordType = 1;
    Open({3});
    EXPECT_EQ(dialog->m_choices.m_motion.m_nCheck, 1u);
    EXPECT_EQ(dialog->m_choices.Formats(), 1u);
    EXPECT_TRUE(dialog->GetDlgItem(IDOK)->IsWindowEnabled());
    // Neither format: OK is off.
    dialog->m_choices.m_bin.SetCheck(0);
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(2758, BN_CLICKED), 0);
    EXPECT_FALSE(dialog->GetDlgItem(IDOK)->IsWindowEnabled());
    dialog->m_choices.m_avi.SetCheck(1);
    dialog->m_choices.m_motion.SetCheck(0);
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(2757, BN_CLICKED), 0);
    EXPECT_TRUE(dialog->GetDlgItem(IDOK)->IsWindowEnabled());
    Choose(dialog->m_range.List(false, Unit::kMinute), 40);
    Choose(dialog->m_range.List(true, Unit::kMinute), 10);
    EXPECT_EQ(SelectedValue(dialog->m_range.List(false, Unit::kMinute)), 10);
    dialog->OnOK();
    EXPECT_EQ(locator.down.playType, 1u);
    EXPECT_EQ(locator.down.recordType, 2);
    ASSERT_EQ(Calls("PBDownKernel.StartDownload").size(), 1u);
    const PBDownInfo request = CDownloadChoices::MakeRequest(20130524, 14, 10, 20130524, 14, 10);
    EXPECT_EQ(request.begin.second, 0);
    EXPECT_EQ(request.end.second, 59);
    EXPECT_EQ(request.position.minute, 10);
    EXPECT_EQ(request.playType, 1u);
}

}  // namespace
}  // namespace mediatest
