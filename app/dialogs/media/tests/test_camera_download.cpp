// The download dialogs: the batch dialog's free range, its skipped cameras and per-camera formats.
#include "app/dialogs/media/DlgCameraDownload.h"
#include "app/dialogs/media/DlgCameraDownloadBatch.h"
#include "app/text/LangText.h"
#include "app/dialogs/media/tests/DownloadFakes.h"
#include "app/dialogs/media/tests/RangeLists.h"
#include "platform/clock.h"

namespace mediatest {
namespace {

using FreeUnit = CFreeTimeRange::Unit;

// Runs the batch dialog on a virtual clock. The dialog is declared after the clock, so it is
// destroyed first.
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
    // The time is given as local wall-clock time, so the dialog's hour is 14 in whatever time zone
    // the test runs.
    zplat::VirtualClock clock{0, LocalMs(2013, 5, 24, 14, 37)};
    std::unique_ptr<CDlgCameraDownloadBatch> dialog;
};

TEST_F(CameraDownloadBatch, SkipsCamerasWithoutRightsAndGivesEachItsOfferedFormats) {
    for (uint32_t camera : {3u, 4u, 5u, 6u, 8u}) {
        locator.AddCamera(camera, L"cam");
    }
    locator.rights.expired = {4};
    locator.rights.forbidden = {5};
    // The formats are bits: 1 is bin, 2 is AVI and 0 is none. Camera 3 has no entry here and is
    // expected to get both, which makes the 3 at the end of its StartRecord call.
    locator.offered.formats = {{6, 2}, {8, 0}};
    Open({3, 4, 5, 6, 8, 9});
    // The title counts the six cameras asked for, including those that OK will skip.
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
        // Each round must see only its own calls, so the log is emptied before the dialog opens.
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
    // The stored play type 2 comes up as a checked motion box and the stored record type 1 as the
    // bin format alone. After OK the opposite choices must be stored: 1 and 2.
    EXPECT_EQ(dialog->m_choices.m_motion.m_nCheck, 1u);
    EXPECT_EQ(dialog->m_choices.Formats(), 1u);
    EXPECT_TRUE(dialog->GetDlgItem(IDOK)->IsWindowEnabled());
    // Neither format: OK is off.
    dialog->m_choices.m_bin.SetCheck(0);
    // SetCheck changes the box without notifying its parent, so the click is sent by hand to make
    // the dialog work out the OK button again.
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(2758, BN_CLICKED), 0);
    EXPECT_FALSE(dialog->GetDlgItem(IDOK)->IsWindowEnabled());
    dialog->m_choices.m_avi.SetCheck(1);
    dialog->m_choices.m_motion.SetCheck(0);
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(2757, BN_CLICKED), 0);
    EXPECT_TRUE(dialog->GetDlgItem(IDOK)->IsWindowEnabled());
    Choose(dialog->m_range.List(false, FreeUnit::kMinute), 40);
    // The end now lies before the begin at minute 40. The side picked last wins, so the begin is
    // pulled back to 10 and the range is the single minute 14:10.
    Choose(dialog->m_range.List(true, FreeUnit::kMinute), 10);
    EXPECT_EQ(SelectedValue(dialog->m_range.List(false, FreeUnit::kMinute)), 10);
    dialog->OnOK();
    EXPECT_EQ(locator.down.playType, 1u);
    EXPECT_EQ(locator.down.recordType, 2);
    ASSERT_EQ(Calls("PBDownKernel.StartDownload").size(), 1u);
    // MakeRequest is given no play type, so the 1 expected below comes from the choice that OK has
    // just stored. Equal begin and end minutes still cover a whole minute, from second 0 to second
    // 59.
    const PBDownInfo request = CDownloadChoices::MakeRequest(20130524, 14, 10, 20130524, 14, 10);
    EXPECT_EQ(request.begin.second, 0);
    EXPECT_EQ(request.end.second, 59);
    EXPECT_EQ(request.position.minute, 10);
    EXPECT_EQ(request.playType, 1u);
}

}  // namespace
}  // namespace mediatest

namespace mediatest {
namespace {

using SUnit = CSearchedTimeRange::Unit;
constexpr uint32_t kCameraDownloadDay1 = 20130523;
constexpr uint32_t kCameraDownloadDay2 = 20130524;

// Plays the download kernel's part: Dates, Hours and Minutes call the dialog's search callbacks
// directly, as answers for camera 3. A test therefore decides when each answer arrives and can
// look at the lists in between.
class CameraDownload : public DownloadTest {
protected:
    void SetUp() override {
        DownloadTest::SetUp();
        locator.AddCamera(3, L"Front door");
        // Opening sends the date search only when the camera's command link is up.
        locator.linked.connected = {3};
    }
    void TearDown() override {
        if (dialog) {
            dialog->DestroyWindow();
        }
        DownloadTest::TearDown();
    }
    void Open(uint32_t camera = 3) {
        dialog = std::make_unique<CDlgCameraDownload>(camera, L"", nullptr);
        ASSERT_TRUE(dialog->Create(CDlgCameraDownload::kTemplate, nullptr));
    }
    void Dates(std::vector<uint32_t> dates) {
        dialog->OnPBDownSearchDate(3, dates.data(), uint32_t(dates.size()));
    }
    void Hours(uint32_t date, std::initializer_list<int> hours) {
        // The callback takes one flag for each hour of the day, indexed by the hour, so {14, 15}
        // sets flags[14] and flags[15]. Hours must stay within 0 to 23.
        uint8_t flags[24] = {};
        for (int h : hours) {
            flags[h] = 1;
        }
        dialog->OnPBDownSearchHour(3, date, flags);
    }
    void Minutes(uint32_t date, int hour, std::initializer_list<int> minutes) {
        // Likewise one flag for each minute, 0 to 59.
        uint8_t flags[60] = {};
        for (int m : minutes) {
            flags[m] = 1;
        }
        dialog->OnPBDownSearchMinu(3, date, uint32_t(hour), flags);
    }
    // Date, hour and minute of one side; -1 marks a list with nothing selected, as while its
    // answer is still awaited.
    std::vector<int> Side(bool end) {
        return {SelectedValue(dialog->m_range.List(end, SUnit::kDate)),
                SelectedValue(dialog->m_range.List(end, SUnit::kHour)),
                SelectedValue(dialog->m_range.List(end, SUnit::kMinute))};
    }
    std::wstring State() { return dialog->GetDlgItemText(2735); }

    std::unique_ptr<CDlgCameraDownload> dialog;
};

// With one date and one hour both sides ask the same question, so a single search of each kind
// must do for both. The begin takes the earliest minute and the end the latest: minutes 10 and 40
// become 14:10:00 to 14:40:59.
TEST_F(CameraDownload, OneDateFillsBothSidesAndOneMinuteSearchServesEqualHours) {
    Open();
    EXPECT_EQ(Calls("PBDownKernel."),
              (std::vector<std::string>{"PBDownKernel.OpenMedia 3 4", "PBDownKernel.SearchDate 3"}));
    EXPECT_EQ(State(), GetLangText(L"IDS_MEDIASTATE_PBDOWNSEARCHING"));
    coretest::CallLog().clear();
    Dates({kCameraDownloadDay2});
    Hours(kCameraDownloadDay2, {14});
    Minutes(kCameraDownloadDay2, 14, {10, 40});
    EXPECT_EQ(Calls("PBDownKernel."), (std::vector<std::string>{"PBDownKernel.SearchHour 3 20130524",
                                                                "PBDownKernel.SearchMinute 3 20130524 14"}));
    EXPECT_EQ(Side(false), (std::vector<int>{kCameraDownloadDay2, 14, 10}));
    EXPECT_EQ(Side(true), (std::vector<int>{kCameraDownloadDay2, 14, 40}));
    EXPECT_EQ(State(), L"Normal");
    EXPECT_TRUE(dialog->GetDlgItem(IDOK)->IsWindowEnabled());
    dialog->OnOK();
    const PBDownInfo& request = locator.downKernel.request;
    EXPECT_EQ(std::vector<int>(
                  {int(request.begin.date), request.begin.hour, request.begin.minute, request.begin.second}),
              std::vector<int>({int(kCameraDownloadDay2), 14, 10, 0}));
    EXPECT_EQ(
        std::vector<int>({int(request.end.date), request.end.hour, request.end.minute, request.end.second}),
        std::vector<int>({int(kCameraDownloadDay2), 14, 40, 59}));
    EXPECT_EQ(Calls("RecordPBDown.StartRecord"),
              (std::vector<std::string>{"RecordPBDown.StartRecord 3 103 3"}));
}

// No minute answer is ever given here, so the minute stays -1 throughout. When the begin moves to
// the second day while the end is on the first, the end takes that day too and loses its hour. One
// hour search then serves both sides: the begin gets 14, the end 15.
TEST_F(CameraDownload, ABeginAfterTheEndMovesTheEndAndTheNextAnswerFillsBoth) {
    Open();
    Dates({kCameraDownloadDay1, kCameraDownloadDay2});
    Hours(kCameraDownloadDay1, {9});
    Hours(kCameraDownloadDay2, {14, 15});
    EXPECT_EQ(Side(true), (std::vector<int>{kCameraDownloadDay2, 15, -1}));
    Choose(dialog->m_range.List(true, SUnit::kDate), kCameraDownloadDay1);
    // Picking another end date needs that day's hours again, so the answer is repeated.
    Hours(kCameraDownloadDay1, {9});
    EXPECT_EQ(Side(true), (std::vector<int>{kCameraDownloadDay1, 9, -1}));
    coretest::CallLog().clear();
    Choose(dialog->m_range.List(false, SUnit::kDate), kCameraDownloadDay2);
    EXPECT_EQ(Side(true), (std::vector<int>{kCameraDownloadDay2, -1, -1}));
    EXPECT_EQ(Calls("PBDownKernel."), (std::vector<std::string>{"PBDownKernel.SearchHour 3 20130524"}));
    Hours(kCameraDownloadDay2, {14, 15});
    EXPECT_EQ(Side(false), (std::vector<int>{kCameraDownloadDay2, 14, -1}));
    EXPECT_EQ(Side(true), (std::vector<int>{kCameraDownloadDay2, 15, -1}));
}

TEST_F(CameraDownload, WithoutTheCommandLinkTheTimerSendsTheMissingSearch) {
    locator.linked.connected.clear();
    Open();
    EXPECT_TRUE(Calls("PBDownKernel.Search").empty());
    locator.linked.connected = {3};
    // The timer handler is called directly, so the test need not wait for the timer to run.
    dialog->OnTimer(CDlgCameraDownload::kSearchTimer);
    EXPECT_EQ(Calls("PBDownKernel.Search"), (std::vector<std::string>{"PBDownKernel.SearchDate 3"}));
    coretest::CallLog().clear();
    // An answer with no dates means there is nothing recorded: the state says so and OK stays off.
    Dates({});
    EXPECT_EQ(State(), GetLangText(L"IDS_MEDIASTATE_PBDOWNNODATA"));
    EXPECT_FALSE(dialog->GetDlgItem(IDOK)->IsWindowEnabled());
}

TEST_F(CameraDownload, AFormatNotOfferedIsDisabledAndUnchecked) {
    // Bit 2 alone offers camera 3 only AVI.
    locator.offered.formats = {{3, 2}};
    Open();
    EXPECT_FALSE(dialog->m_choices.m_bin.IsWindowEnabled());
    EXPECT_EQ(dialog->m_choices.m_bin.m_nCheck, 0u);
    EXPECT_EQ(dialog->m_choices.m_avi.m_nCheck, 1u);
}

TEST_F(CameraDownload, ARemovedCameraShowsDeletedAndEmptiesTheLists) {
    Open();
    Dates({kCameraDownloadDay2});
    dialog->OnCameraPreRemove(3);
    EXPECT_EQ(State(), GetLangText(L"IDS_CAMERADELETED"));
    // Guards the comparison above, which would also hold if the text were missing and both sides
    // were empty.
    EXPECT_FALSE(GetLangText(L"IDS_CAMERADELETED").empty());
    EXPECT_EQ(dialog->m_range.List(false, SUnit::kDate).GetCount(), 0);
    EXPECT_FALSE(dialog->GetDlgItem(IDOK)->IsWindowEnabled());
    // Opening and the date answer have already called the kernel. With the log emptied, the check
    // below proves that neither the timer nor OK reaches it for a removed camera.
    coretest::CallLog().clear();
    dialog->OnTimer(CDlgCameraDownload::kSearchTimer);
    dialog->OnOK();
    EXPECT_TRUE(Calls("PBDownKernel.").empty());
    // A camera missing at opening gives the same.
    dialog->DestroyWindow();
    Open(9);
    EXPECT_EQ(State(), GetLangText(L"IDS_CAMERADELETED"));
}

TEST_F(CameraDownload, RightsAreCheckedAtOk) {
    Open();
    Dates({kCameraDownloadDay2});
    Hours(kCameraDownloadDay2, {14});
    Minutes(kCameraDownloadDay2, 14, {10});
    // The right is withdrawn only after the lists are filled, so a check made at opening alone
    // would let the download start. The refusal leaves the dialog open.
    locator.Deny(kRecordRight);
    dialog->OnOK();
    EXPECT_TRUE(Calls("RecordPBDown.StartRecord").empty());
    EXPECT_TRUE(::IsWindow(dialog->GetSafeHwnd()));
}

}  // namespace
}  // namespace mediatest
