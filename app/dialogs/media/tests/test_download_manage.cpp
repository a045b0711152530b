// The download manager: the tree follows the download list, a camera's row shows its progress,
// every row of a camera shows its details, stopping asks first, and the format field.
#include "app/dialogs/media/DlgDownloadManage.h"
#include "app/dialogs/media/tests/DownloadFakes.h"
#include "app/text/LangText.h"

namespace mediatest {
namespace {

class DownloadManage : public DownloadTest {
protected:
    void SetUp() override {
        DownloadTest::SetUp();
        locator.AddCamera(3, L"Front door");
        locator.AddCamera(5, L"Yard");
        locator.AddCamera(7, L"Gate");
        locator.jobs.order = {5, 3};
        locator.jobs.percent = {{3, 1250}, {5, 0}};
        locator.jobs.requests[3].begin = {20130524, 14, 10, 0, 0, 0};
    }
    void TearDown() override {
        if (dialog) {
            dialog->DestroyWindow();
        }
        DownloadTest::TearDown();
    }
    void Open() {
        dialog = std::make_unique<CDlgDownloadManage>(nullptr);
        ASSERT_TRUE(dialog->Create(CDlgDownloadManage::kTemplate, nullptr));
    }
    std::vector<std::wstring> Roots() {
        std::vector<std::wstring> texts;
        for (HTREEITEM i = dialog->m_tree.GetRootItem(); i; i = dialog->m_tree.GetNextSiblingItem(i)) {
            texts.push_back(dialog->m_tree.GetItemText(i));
        }
        return texts;
    }
    std::unique_ptr<CDlgDownloadManage> dialog;
};

TEST_F(DownloadManage, ListsTheJobsWithProgressAndShowsTheSelectedCamerasDetails) {
    Open();
    EXPECT_EQ(Roots(), (std::vector<std::wstring>{L"Yard(0.00%)", L"Front door(12.50%)"}));
    // The first job listed is selected.
    EXPECT_EQ(dialog->GetShownCamera(), 5u);
    EXPECT_EQ(dialog->GetDlgItemText(2665), L"state 5");
    // Any row of a camera shows that camera.
    const HTREEITEM door = dialog->m_tree.GetNextSiblingItem(dialog->m_tree.GetRootItem());
    dialog->m_tree.SelectItem(dialog->m_tree.GetChildItem(door));
    EXPECT_EQ(dialog->GetShownCamera(), 3u);
    EXPECT_EQ(dialog->GetDlgItemText(2658), L"12.50%");
    EXPECT_EQ(dialog->GetDlgItemText(2729), L"2013-05-24 14:10:00");
    EXPECT_EQ(dialog->GetDlgItemText(2665), L"state 3");
    // Progress rewrites the row, and the field only for the shown camera.
    locator.jobs.percent[5] = 5000;
    locator.jobs.Raise<IPBDownPercentSink, &IPBDownPercentSink::OnPBDownPercent>(5);
    EXPECT_EQ(Roots()[0], L"Yard(50.00%)");
    EXPECT_EQ(dialog->GetDlgItemText(2658), L"12.50%");
}

TEST_F(DownloadManage, AFinishedJobLeavesAndTheNextCameraIsShown) {
    Open();
    locator.jobs.order = {3};
    locator.jobs.Raise<IPBDownFinishCameraSink, &IPBDownFinishCameraSink::OnPBDownFinishCamera>(5);
    EXPECT_EQ(Roots(), (std::vector<std::wstring>{L"Front door(12.50%)"}));
    EXPECT_EQ(dialog->GetShownCamera(), 3u);
    locator.jobs.order = {3, 5};
    locator.jobs.Raise<IPBDownAppendCameraSink, &IPBDownAppendCameraSink::OnPBDownAppendCamera>(5);
    EXPECT_EQ(Roots().size(), 2u);
    // A removal for a camera not listed changes nothing.
    locator.jobs.Raise<IPBDownRemoveCameraSink, &IPBDownRemoveCameraSink::OnPBDownRemoveCamera>(9);
    EXPECT_EQ(Roots().size(), 2u);
}

TEST_F(DownloadManage, StopAsksAndStopAllEmptiesTheTree) {
    Open();
    boxes.answer = IDCANCEL;
    dialog->OnStop();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, L"Stop this download?");
    EXPECT_EQ(boxes.shown[0].caption, L"Stop Yard");
    EXPECT_TRUE(Calls("PBDown.RemoveCamera").empty());
    boxes.answer = IDOK;
    dialog->OnStopAll();
    EXPECT_EQ(boxes.shown.back().caption, GetLangText(L"IDS_ALLSTOP"));
    EXPECT_EQ(Calls("PBDown.RemoveCamera"),
              (std::vector<std::string>{"PBDown.RemoveCamera 3", "PBDown.RemoveCamera 5"}));
    EXPECT_TRUE(Roots().empty());
    EXPECT_EQ(dialog->GetShownCamera(), 0u);
    EXPECT_EQ(dialog->GetDlgItemText(2658), L"");
    // Nothing left: stop all asks nothing.
    const size_t asked = boxes.shown.size();
    dialog->OnStopAll();
    EXPECT_EQ(boxes.shown.size(), asked);
}

TEST_F(DownloadManage, TheFormatFieldNamesEachFormatWritten) {
    struct Case {
        uint32_t flags;
        std::wstring text;
    } cases[] = {{3, L"BIN&AVI"}, {2, L"AVI"}, {1, L"BIN"}, {0, L""}};
    for (const Case& c : cases) {
        locator.offered.flags = c.flags;
        Open();
        EXPECT_EQ(dialog->GetDlgItemText(2761), c.text) << c.flags;
        dialog->DestroyWindow();
    }
}

}  // namespace
}  // namespace mediatest
