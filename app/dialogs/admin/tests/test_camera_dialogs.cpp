// The small camera dialogs: the password prompt of the local-network search.
#include <QImage>

#include "app/dialogs/admin/DlgPassword.h"
#include "app/dialogs/admin/tests/AdminFixture.h"

namespace {

using admintest::AdminFixture;

class CameraDialogsTest : public AdminFixture {};

TEST_F(CameraDialogsTest, ThePasswordPromptHandsBackWhatWasTypedOnlyAfterOk) {
    const struct {
        const wchar_t* typed;
        int end;  // the command that ends it
        INT_PTR result;
        const wchar_t* password;
    } cases[] = {{L"s3cret", IDOK, IDOK, L"s3cret"},
                 {L"", IDOK, IDOK, L""},
                 {L"typed", IDCANCEL, IDCANCEL, L""},
                 {L"typed", 2510, IDCANCEL, L""}};
    for (const auto& c : cases) {
        CDlgPassword dialog(L"192.168.1.20", nullptr);
        const INT_PTR result = RunModal(dialog, [&] {
            EXPECT_EQ(dialog.GetTitle(), L"192.168.1.20");
            dialog.SetDlgItemText(2515, c.typed);
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(c.end, BN_CLICKED), 0);
        });
        EXPECT_EQ(result, c.result) << c.end;
        EXPECT_EQ(dialog.GetPassword(), c.password) << c.end;
    }
}

TEST_F(CameraDialogsTest, ThePasswordPromptRendersAtItsTemplateSize) {
    CDlgPassword dialog(L"Camera", nullptr);
    const std::wstring file = Utf8ToWide((root_ / "password.png").string());
    RunModal(dialog, [&] {
        EXPECT_TRUE(zui::SaveWindowPng(dialog.m_hWnd, file));
        dialog.OnCancel();
    });
    const QImage image(QString::fromStdWString(file));
    EXPECT_EQ(image.width(), 160 * 3 / 2);
    EXPECT_EQ(image.height(), 80 * 13 / 8);
}

}  // namespace
