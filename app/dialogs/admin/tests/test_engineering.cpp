// The engineering dialogs: the SD card's status lines, its queries and reset.
#include <QImage>

#include "app/dialogs/admin/DlgSDCardStatus.h"
#include "app/dialogs/admin/tests/AdminFixture.h"

namespace {

using admintest::AdminFixture;

TEST(EngineeringDialogs, SDCardStatusLines) {
    const std::vector<std::wstring> lines = FormatSDRecordStatus(0x401, 3);
    EXPECT_EQ(lines,
              (std::vector<std::wstring>{L"录像启动次数: 3", L"SD卡状态: 0x00000000000000000000010000000001",
                                         L"SESSIONNOMEDIA", L"DUMPINSERTPACKETERROR"}));
    EXPECT_EQ(FormatSDRecordStatus(0, 0).size(), 2u);
    // Bits past the named ones show only in the binary word.
    EXPECT_EQ(FormatSDRecordStatus(0x80000000u, 1).size(), 2u);
    EXPECT_EQ(FormatSDRecordStatus(0x7FF, 1).back(), L"DUMPINSERTPACKETERROR");
    EXPECT_EQ(FormatSDRecordStatus(0x7FF, 1).size(), 13u);
}

class EngineeringDialogsTest : public AdminFixture {};

TEST_F(EngineeringDialogsTest, TheSDCardDialogAsksFillsOnItsCamerasReplyAndResets) {
    L().cameras.cameras[5].name = L"Gate";
    CDlgSDCardStatus dialog(5, nullptr);
    const std::wstring file = Utf8ToWide((root_ / "sd.png").string());
    RunModal(dialog, [&] {
        EXPECT_EQ(dialog.GetDlgItemText(2589), L"Gate");
        EXPECT_EQ(L().online.calls, (std::vector<std::pair<char, uint32_t>>{{'q', 5}}));
        const SDRecordStatusInfo other{0x1, 9};
        L().online.OnCameraGetSDRecordStatus(6, &other);
        EXPECT_EQ(dialog.GetTree().GetCount(), 0u);
        const SDRecordStatusInfo status{0x401, 3};
        L().online.OnCameraGetSDRecordStatus(5, &status);
        EXPECT_EQ(dialog.GetTree().GetCount(), 4u);
        EXPECT_EQ(dialog.GetTree().GetItemText(dialog.GetTree().GetRootItem()), L"录像启动次数: 3");
        EXPECT_TRUE(zui::SaveWindowPng(dialog.m_hWnd, file));
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(2754, BN_CLICKED), 0);
        EXPECT_EQ(dialog.GetTree().GetCount(), 0u);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(2511, BN_CLICKED), 0);
        EXPECT_EQ(L().online.calls,
                  (std::vector<std::pair<char, uint32_t>>{{'q', 5}, {'r', 5}, {'q', 5}, {'q', 5}}));
        dialog.OnCancel();
    });
    // Closed: its replies go nowhere.
    const SDRecordStatusInfo late{0x1, 1};
    L().online.OnCameraGetSDRecordStatus(5, &late);
    const QImage image(QString::fromStdWString(file));
    EXPECT_EQ(image.width(), 200 * 3 / 2);
    EXPECT_EQ(image.height(), 150 * 13 / 8);
}

}  // namespace
