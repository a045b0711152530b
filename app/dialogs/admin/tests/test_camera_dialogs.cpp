// The small camera dialogs: the password prompt of the local-network search, alarm suppression,
// the LED pair and the seek time.
#include <QImage>

#include "app/dialogs/admin/CameraDialogs.h"
#include "app/dialogs/admin/DlgPassword.h"
#include "app/dialogs/admin/tests/AdminFixture.h"
#include "app/text/LangText.h"

namespace {

using admintest::AdminFixture;

// Opens four small camera dialogs, works their controls and checks what comes back. A test builds
// its dialog as a local and hands RunModal a body that runs while the dialog is open. That body
// must end the dialog, or RunModal does not return. The outcome is then read from the modal
// result, the dialog's own fields or the fakes behind L(). Two tests also save the window as a PNG
// while it exists and measure the image after closing.
class CameraDialogsTest : public AdminFixture {};

// The last two cases type text and leave by Cancel or by command 2510. Both must yield IDCANCEL
// and an empty password, so a caller cannot pick up text that was not confirmed. An empty entry
// confirmed with OK still returns IDOK.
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
    // Dialog units become pixels as x * 6 / 4 and y * 13 / 8 for a 6 by 13 base font, so the 160
    // by 80 template gives 240 by 130.
    EXPECT_EQ(image.width(), 160 * 3 / 2);
    EXPECT_EQ(image.height(), 80 * 13 / 8);
}

}  // namespace

namespace {

using admintest::AdminFixture;

class CameraDialogsSmall : public AdminFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        L().cameras.cameras[3].name = L"Gate";
    }
};

// Runs 7 durations, with and without the all box, for a known and an unknown camera: 28 dialogs.
// The all box records camera 0, so index 4 gives (0, 300) even for camera 9. Without it, camera 9
// records nothing, though OK still closes the dialog.
TEST_F(CameraDialogsSmall, AlarmSuppressionOffersSevenDurationsForTheCameraOrAll) {
    const uint32_t seconds[] = {0, 30, 60, 120, 300, 600, 1800};
    for (int index = 0; index < 7; ++index) {
        for (const bool all : {false, true}) {
            for (const uint32_t camera : {3u, 9u}) {  // 9 is unknown
                // The fake keeps its entries from one dialog to the next, so without this the
                // comparison would see earlier runs.
                L().exInfo.alarmAcks.clear();
                CDlgAudioRestrain dialog(camera, nullptr);
                const INT_PTR result = RunModal(dialog, [&] {
                    auto* box = dynamic_cast<CZkWComboBox*>(dialog.GetDlgItem(2656));
                    EXPECT_EQ(box->GetCount(), 7);
                    EXPECT_EQ(box->GetCurSel(), 0);
                    box->SetCurSel(index);
                    static_cast<CButton*>(dialog.GetDlgItem(3008))->SetCheck(all ? 1 : 0);
                    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                });
                EXPECT_EQ(result, IDOK);
                std::vector<std::pair<uint32_t, uint32_t>> expected;
                if (all)
                    expected.emplace_back(0, seconds[index]);
                else if (camera == 3)
                    expected.emplace_back(3, seconds[index]);
                EXPECT_EQ(L().exInfo.alarmAcks, expected) << index << all << camera;
            }
        }
    }
}

TEST_F(CameraDialogsSmall, AlarmSuppressionTextsAndItsWaysOut) {
    CDlgAudioRestrain dialog(3, nullptr);
    const std::wstring file = Utf8ToWide((root_ / "restrain.png").string());
    const INT_PTR result = RunModal(dialog, [&] {
        auto* box = dynamic_cast<CZkWComboBox*>(dialog.GetDlgItem(2656));
        std::wstring texts[3];
        box->GetItemText(0, texts[0]);
        box->GetItemText(1, texts[1]);
        box->GetItemText(6, texts[2]);
        EXPECT_EQ(texts[0], GetLangText(L"IDS_UNRESTRAIN"));
        EXPECT_EQ(texts[1], L"30 " + GetLangText(L"IDS_SECOND"));
        // The last entry stands for 1800 seconds but is worded in minutes, 1800 / 60 = 30.
        EXPECT_EQ(texts[2], L"30 " + GetLangText(L"IDS_MINUTE"));
        // Nothing chosen: OK leaves it open.
        box->SetCurSel(-1);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        EXPECT_TRUE(dialog.IsWindowVisible());
        EXPECT_TRUE(zui::SaveWindowPng(dialog.m_hWnd, file));
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(2510, BN_CLICKED), 0);
    });
    EXPECT_EQ(result, IDCANCEL);
    // Neither the refused OK nor leaving by 2510 may record a suppression.
    EXPECT_TRUE(L().exInfo.alarmAcks.empty());
    const QImage image(QString::fromStdWString(file));
    EXPECT_EQ(image.width(), 170 * 3 / 2);
    // Integer division drops the half pixel: 84 * 13 = 1092, and 1092 / 8 gives 136.
    EXPECT_EQ(image.height(), 84 * 13 / 8);
}

TEST_F(CameraDialogsSmall, TheLedDialogSendsItsPairOnOpening) {
    CDlgLED dialog(3, nullptr);
    RunModal(dialog, [&] {
        // The commands are already recorded when the body starts, so opening the dialog sent them.
        // Their order counts, as the vectors are compared element by element.
        std::vector<uint32_t> codes;
        for (const auto& sent : L().online.commands)
            codes.push_back(sent.second.cls);
        EXPECT_EQ(codes, (std::vector<uint32_t>{0x80000800u, 0x80004000u}));
        for (const auto& sent : L().online.commands) {
            EXPECT_EQ(sent.first, 3u);
            EXPECT_EQ(sent.second.command, 0u);
            // Or-ing the four parameters gives 0 only if every one of them is 0.
            EXPECT_EQ(
                sent.second.params[0] | sent.second.params[1] | sent.second.params[2] | sent.second.params[3],
                0u);
        }
        dialog.OnOK();
    });
    // Still two after OK, so closing sends nothing more.
    EXPECT_EQ(L().online.commands.size(), 2u);
}

TEST_F(CameraDialogsSmall, SeekShowsTheDateAndHandsBackOnlyTheTime) {
    for (const int end : {IDOK, IDCANCEL}) {
        CDlgSeek dialog(nullptr);
        // The fields are filled before the dialog opens because they are its input as well as its
        // output.
        dialog.m_date = 20130705;
        dialog.m_hour = 10;
        dialog.m_minute = 20;
        dialog.m_second = 30;
        RunModal(dialog, [&] {
            EXPECT_EQ(dialog.GetDlgItemText(2655), L"20130705");
            // End puts the field the focus selects (the minutes) at its maximum.
            const HWND time = dialog.GetDlgItem(2686)->m_hWnd;
            ::SendMessageW(time, WM_SETFOCUS, 0, 0);
            ::SendMessageW(time, WM_KEYDOWN, VK_END, 0);
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(end, BN_CLICKED), 0);
        });
        EXPECT_EQ(dialog.m_date, 20130705u);
        EXPECT_EQ(dialog.m_hour, 10);
        // End moves the minutes from 20 to 59. OK hands that back, Cancel keeps 20, and the hour,
        // second and date stay as they were in both cases.
        EXPECT_EQ(dialog.m_minute, end == IDOK ? 59 : 20);
        EXPECT_EQ(dialog.m_second, 30);
    }
}

}  // namespace
