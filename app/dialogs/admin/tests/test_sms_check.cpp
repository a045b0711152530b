// The SMS check popup over the library stand-in: the get-code countdown on the virtual clock, the
// shorter wait after a failed send, the status line, the code check and the one report per check.
#include <QImage>

#include "app/dialogs/admin/DlgSMSCheck.h"
#include "app/dialogs/admin/tests/AdminFixture.h"
#include "app/dialogs/media/tests/SMSFakeControls.h"
#include "app/text/LangText.h"
#include "platform/clock.h"
#include "platform/winmsg.h"

namespace {

using admintest::AdminFixture;
using admintest::Pump;

// Keeps the reports in order, so a test sees a missing one and a doubled one alike. The second
// value is 0 for an accepted code and 1 for a cancelled check.
struct Owner : CSMSCheckSink {
    std::vector<std::pair<uint32_t, int>> reports;
    void OnSMSCheckDone(uint32_t server, int cancelled) override { reports.emplace_back(server, cancelled); }
};

TEST(SmsCheckDialog, AFailedSendShortensTheWait) {
    // A result with 3 in its upper 16 bits caps the wait at 30 seconds, another failure at 60, and
    // 0 leaves it alone. The cap never lengthens a wait: 45 with 0x30005 drops to 30, while 50
    // with 0x5 stays 50.
    const struct {
        int countdown;
        uint32_t result;
        int expected;
    } cases[] = {{100, 0x30000, 30}, {100, 0x5, 60}, {20, 0x30000, 20},
                 {45, 0x30005, 30},  {100, 0, 100},  {50, 0x5, 50}};
    for (const auto& c : cases)
        EXPECT_EQ(CDlgSMSCheck::WaitAfterResult(c.countdown, c.result), c.expected)
            << c.countdown << " " << c.result;
}

class SmsCheckDialogTest : public AdminFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        ASSERT_NE(fake.module, nullptr);
        // The dialog gets the same library file that the fake controls use, so a code set through
        // them is the one the dialog's check meets. The file name outlives the fixture, so
        // TearDown sets it back.
        SetSMSLibraryFile(Utf8ToWide(SMSFAKE_FULL));
        L().servers.servers[7].name = L"North";
        dialog.CreatePopup();
        ASSERT_NE(dialog.m_hWnd, nullptr);
    }
    void TearDown() override {
        // The dialog is a member and is destructed only after TearDown, so its window is destroyed
        // here while the base fixture is still up.
        dialog.DestroyWindow();
        SetSMSLibraryFile(L"libSMS.so");
        AdminFixture::TearDown();
    }
    void Start() { dialog.StartCheck(7, ServerItemText{1, 0, "to the phone"}); }
    // Moves one second at a time and pumps the messages after each step, so a one-second timer
    // gets its turn before the clock moves on.
    void Tick(int seconds = 1) {
        for (int i = 0; i < seconds; ++i) {
            clock.Advance(1000);
            Pump();
        }
    }
    // Seconds of the virtual clock until the status reads the text; bounded.
    bool TickUntilStatus(const std::wstring& text) {
        // The status is read before the clock moves, so a text already showing costs no time. The
        // 200 rounds reach past the full countdown of 120 seconds.
        for (int i = 0; i < 200; ++i) {
            if (dialog.GetDlgItemText(2906) == text)
                return true;
            Tick();
        }
        return false;
    }
    std::wstring Button() const { return dialog.GetDlgItemText(2904); }

    // Members are built in this order and destroyed in reverse, so the clock and the owner exist
    // before the dialog and outlast it.
    zplat::VirtualClock clock{1000};
    smsfaketest::FakeControls fake{SMSFAKE_FULL};
    Owner owner;
    CDlgSMSCheck dialog{&owner, nullptr};
};

TEST_F(SmsCheckDialogTest, GetCodeCountsDownFrom120AndThenOffersTheButtonAgain) {
    Start();
    EXPECT_TRUE(dialog.IsWindowVisible());
    EXPECT_NE(dialog.GetTitle().find(L" - North"), std::wstring::npos);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(2904, BN_CLICKED), 0);
    // The button shows 120 at once, before a second has passed.
    EXPECT_EQ(Button(), FormatLangTextNum1(L"IDS_GETSMSCHECKCODE2", 120));
    EXPECT_FALSE(dialog.GetDlgItem(2904)->IsWindowEnabled());
    Tick();
    EXPECT_EQ(Button(), FormatLangTextNum1(L"IDS_GETSMSCHECKCODE2", 119));
    // With the tick before, 119 seconds are gone, which leaves 1. The next tick ends the wait.
    Tick(118);
    EXPECT_EQ(Button(), FormatLangTextNum1(L"IDS_GETSMSCHECKCODE2", 1));
    EXPECT_EQ(dialog.GetDlgItemText(2906), GetLangText(L"IDS_SENDSMSCHECKCODESUCC"));
    Tick();
    EXPECT_EQ(Button(), GetLangText(L"IDS_GETSMSCHECKCODE"));
    EXPECT_TRUE(dialog.GetDlgItem(2904)->IsWindowEnabled());
}

TEST_F(SmsCheckDialogTest, WithoutTheLibraryTheStatusShowsTheSendersFailureAndTheWaitIs30Seconds) {
    // Replaces the file chosen in SetUp with a path under a folder this test does not create, so
    // the library cannot be loaded.
    SetSMSLibraryFile(Utf8ToWide((root_ / "missing" / "libSMS.so").string()));
    Start();
    Tick();
    EXPECT_EQ(dialog.GetDlgItemText(2906), GetLangText(L"IDS_GETSMSCHECKCODE3"));
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(2904, BN_CLICKED), 0);
    // The numbers 3 and 0 fit a result of 0x30000, the case the table above cuts to 30 seconds.
    ASSERT_TRUE(TickUntilStatus(FormatLangTextNum2(L"IDS_SENDSMSFAILED", 3, 0)));
    Tick(30);
    EXPECT_EQ(Button(), GetLangText(L"IDS_GETSMSCHECKCODE"));
    EXPECT_TRUE(dialog.GetDlgItem(2904)->IsWindowEnabled());
}

TEST_F(SmsCheckDialogTest, TheAcceptedCodeReportsSuccessAnotherShowsAMessage) {
    fake.setCode("4711");
    Start();
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(2904, BN_CLICKED), 0);
    ASSERT_TRUE(TickUntilStatus(GetLangText(L"IDS_SENDSMSCHECKCODESUCC")));
    // A wrong code is answered with a box and no report. The check stays open, so the right code
    // can follow without a new send.
    dialog.GetDlgItem(2903)->SetWindowText(L"4712");
    dialog.OnOK();
    ASSERT_EQ(windows_.boxes.size(), 1u);
    EXPECT_EQ(windows_.boxes[0].text, GetLangText(L"IDS_SMSCHECKFAILED"));
    EXPECT_TRUE(owner.reports.empty());
    EXPECT_TRUE(dialog.IsWindowVisible());
    dialog.GetDlgItem(2903)->SetWindowText(L"4711");
    dialog.OnOK();
    EXPECT_EQ(owner.reports, (std::vector<std::pair<uint32_t, int>>{{7, 0}}));
    EXPECT_FALSE(dialog.IsWindowVisible());
    EXPECT_EQ(dialog.GetCheckServer(), 0u);
}

TEST_F(SmsCheckDialogTest, CancelReportsOnceAndANewCheckEndsTheOldOneSilently) {
    Start();
    // The check for server 7 is replaced while still open. No report for 7 may appear, and the
    // cancel below counts for 8 alone.
    dialog.StartCheck(8, ServerItemText{2, 0, "again"});
    EXPECT_EQ(dialog.GetCheckServer(), 8u);
    dialog.OnCancel();
    // The check is already over, so the close button must not add a second report.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(2510, BN_CLICKED), 0);
    EXPECT_EQ(owner.reports, (std::vector<std::pair<uint32_t, int>>{{8, 1}}));
}

TEST_F(SmsCheckDialogTest, TheStatusIsPolledOnlyWhileACheckOrItsSenderIsUnderway) {
    // -1 means no timer is pending. The poll starts with a check and runs once a second.
    EXPECT_EQ(zplat::NextTimerDelayMs(), -1);
    Start();
    EXPECT_EQ(zplat::NextTimerDelayMs(), 1000);
    dialog.OnCancel();
    // The timer is looked at one tick after the cancel, once a poll still due has had its chance
    // to run.
    Tick();
    EXPECT_EQ(zplat::NextTimerDelayMs(), -1);
}

TEST_F(SmsCheckDialogTest, RendersAtItsTemplateSize) {
    Start();
    const std::wstring file = Utf8ToWide((root_ / "sms.png").string());
    ASSERT_TRUE(zui::SaveWindowPng(dialog.m_hWnd, file));
    const QImage image(QString::fromStdWString(file));
    EXPECT_EQ(image.width(), 208 * 3 / 2);
    // 65 * 13 / 8 is 105.625, cut to 105 by the integer division.
    EXPECT_EQ(image.height(), 65 * 13 / 8);
}

}  // namespace
