// The login dialog: its checks, the login it starts, the log of the login's states, the abort on a
// failure and what a successful login leaves in the settings.
#include <QImage>

#include "app/dialogs/admin/DlgLogin.h"
#include "app/dialogs/admin/tests/AdminFixture.h"
#include "app/text/LangText.h"
#include "platform/clock.h"
#include "platform/ui/wnd.h"

namespace {

using admintest::AdminFixture;
using admintest::Pump;

// Fixture for the login dialog, which starts with password saving and replacing off. A nonzero
// GetLoginServer is the id of the pending login and 0 means none; tests set it to 0 to drop a
// pending login without going through the dialog.
class LoginDialog : public AdminFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        L().config.SetLoginSavePass(false);
        L().config.SetLoginReplace(false);
    }
    // Writes the texts straight into the controls. For the server combo this selects no list
    // entry, so a listed name set this way has to be resolved from its text on OK.
    static void Fill(CDlgLogin& dialog, const std::wstring& server, const std::wstring& port,
                     const std::wstring& user = L"admin", const std::wstring& pass = L"secret") {
        dialog.GetDlgItem(2521)->SetWindowText(server);
        dialog.GetDlgItem(2527)->SetWindowText(port);
        dialog.GetDlgItem(2513)->SetWindowText(user);
        dialog.GetDlgItem(2515)->SetWindowText(pass);
    }
    // True only when all eight controls are enabled. InputsDisabled is a separate check and not
    // the negation: a dialog with some controls enabled and some disabled fails both.
    static bool InputsEnabled(CDlgLogin& dialog) {
        for (int id : {1, 2513, 2515, 2521, 2527, 2516, 2523, 2900})
            if (!dialog.GetDlgItem(id)->IsWindowEnabled())
                return false;
        return true;
    }
    static bool InputsDisabled(CDlgLogin& dialog) {
        for (int id : {1, 2513, 2515, 2521, 2527, 2516, 2523, 2900})
            if (dialog.GetDlgItem(id)->IsWindowEnabled())
                return false;
        return true;
    }
    // Fills the dialog, presses OK and answers the pending login's server.
    uint32_t StartLogin(CDlgLogin& dialog, const std::wstring& server = L"10.0.0.1") {
        Fill(dialog, server, L"5000");
        dialog.OnOK();
        return L().telvane.GetLoginServer();
    }
};

TEST_F(LoginDialog, PortsOutside100To65535AndAnEmptyServerAreRefusedWithABalloon) {
    const struct {
        const wchar_t* server;
        const wchar_t* port;
        bool passes;
    } cases[] = {{L"10.0.0.1", L"99", false}, {L"10.0.0.1", L"65536", false}, {L"10.0.0.1", L"", false},
                 {L"10.0.0.1", L"100", true}, {L"10.0.0.1", L"65535", true},  {L"", L"5000", false}};
    const std::wstring portText = FormatLangTextNum2(L"IDS_PORT_INVALID", 100, 65535);
    // Makes sure that the text was really found and filled in; with a missing text the balloon
    // comparison below could pass on two equally useless strings.
    ASSERT_NE(portText.find(L"65535"), std::wstring::npos);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "port " << WideToUtf8(c.port));
        // An accepted row leaves a recorded login behind, which would spoil the counts of the next
        // row.
        L().servers.logins.clear();
        L().telvane.SetLoginServer(0);
        CDlgLogin dialog(nullptr);
        RunModal(dialog, [&] {
            Fill(dialog, c.server, c.port);
            dialog.OnOK();
            if (c.passes) {
                ASSERT_EQ(L().servers.logins.size(), 1u);
                EXPECT_EQ(L().servers.logins[0].info.port, static_cast<uint16_t>(std::stoi(c.port)));
                EXPECT_EQ(L().servers.logins[0].type, 1);
                EXPECT_TRUE(InputsDisabled(dialog));
            } else {
                EXPECT_TRUE(L().servers.logins.empty());
                // The row with the empty server has a valid port, so its balloon can only be about
                // the server.
                EXPECT_EQ(admintest::BalloonText(),
                          *c.server == 0 ? GetLangText(L"IDS_SERVER_EMPTY") : portText);
                EXPECT_TRUE(InputsEnabled(dialog));
            }
            HideBalloonMessage();
            // Drops the pending login of an accepted row first, so that the dialog ends with none
            // outstanding.
            L().telvane.SetLoginServer(0);
            dialog.EndDialog(IDABORT);
        });
    }
}

TEST_F(LoginDialog, AListedNameLogsInToItsAddressAndItsPortFillsThePortField) {
    L().named.entries = {{L"North", L"north.example", 6000}, {L"South", L"south.example", 0}};
    CDlgLogin dialog(nullptr);
    RunModal(dialog, [&] {
        auto* combo = static_cast<CZkWComboBox*>(dialog.GetDlgItem(2521));
        ASSERT_EQ(combo->GetCount(), 2);
        EXPECT_EQ(combo->GetCurSel(), -1);
        const struct {
            int index;
            // An entry stored with port 0 fills in 3478, while any other port is shown as stored,
            // as with 6000.
            const wchar_t* port;
        } picks[] = {{0, L"6000"}, {1, L"3478"}};
        for (const auto& pick : picks) {
            combo->SetCurSel(pick.index);
            // SetCurSel does not notify the parent, so the message a user's choice would cause is
            // sent by hand.
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(2521, CBN_SELCHANGE),
                               reinterpret_cast<LPARAM>(combo->m_hWnd));
            EXPECT_EQ(dialog.GetDlgItem(2527)->GetWindowText(), pick.port);
        }
        Fill(dialog, L"North", L"6000");
        dialog.OnOK();
        // With the first login no longer pending, the second OK can start another one. A listed
        // name is replaced by its address, while west.example is not in the list and goes through
        // as typed.
        L().telvane.SetLoginServer(0);
        Fill(dialog, L"west.example", L"6000");
        dialog.OnOK();
        L().telvane.SetLoginServer(0);
        dialog.EndDialog(IDABORT);
    });
    ASSERT_EQ(L().servers.logins.size(), 2u);
    EXPECT_EQ(L().servers.logins[0].info.server, L"north.example");
    EXPECT_EQ(L().servers.logins[1].info.server, L"west.example");
}

TEST_F(LoginDialog, StatesOfThePendingLoginAreLoggedAndAFailureLogsItOut100MsLater) {
    zplat::VirtualClock clock(1000);
    CDlgLogin dialog(nullptr);
    RunModal(dialog, [&] {
        const uint32_t server = StartLogin(dialog);
        ASSERT_NE(server, 0u);
        // State 9 is the failure that aborts the login further down; sent for another id it must
        // neither be logged nor abort anything.
        L().servers.ChangeState(server + 1, 9);  // another server: nothing
        EXPECT_EQ(dialog.GetLog().GetCount(), 0u);
        L().servers.ChangeState(server, 1);
        EXPECT_EQ(dialog.GetLog().GetCount(), 1u);
        EXPECT_TRUE(InputsDisabled(dialog));
        L().servers.ChangeState(server, 9);
        EXPECT_EQ(dialog.GetLog().GetCount(), 2u);
        // The log's newest line is selected: the second child of the root, reached as the sibling
        // after the first.
        EXPECT_EQ(dialog.GetLog().GetSelectedItem(),
                  dialog.GetLog().GetNextItem(dialog.GetLog().GetChildItem(TVI_ROOT), TVGN_NEXT));
        // The abort hangs on a timer of the virtual clock. At 99 ms nothing has been logged out,
        // and the one millisecond more that makes 100 triggers it. Pump is needed after each step
        // for the timer to be delivered.
        clock.Advance(99);
        Pump();
        EXPECT_TRUE(L().servers.logouts.empty());
        clock.Advance(1);
        Pump();
        EXPECT_EQ(L().servers.logouts, std::vector<uint32_t>{server});
        EXPECT_EQ(L().telvane.GetLoginServer(), 0u);
        EXPECT_TRUE(InputsEnabled(dialog));
        EXPECT_EQ(dialog.GetLog().GetCount(), 2u);
        EXPECT_EQ(dialog.GetLastState(), 9);
        dialog.EndDialog(IDABORT);
    });
}

TEST_F(LoginDialog, CancelWhilePendingAbortsAndStaysOpenASecondCancelCloses) {
    CDlgLogin dialog(nullptr);
    uint32_t server = 0;
    const INT_PTR result = RunModal(dialog, [&] {
        server = StartLogin(dialog);
        // With a login pending, cancelling only logs it out and enables the fields again. The
        // dialog closes on the next cancel, sent here through button 2510, and the single logout
        // checked below shows that this one aborts nothing further.
        dialog.OnCancel();
        EXPECT_TRUE(::IsWindowVisible(dialog.m_hWnd));
        EXPECT_TRUE(InputsEnabled(dialog));
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(2510, BN_CLICKED), 0);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(L().servers.logouts, std::vector<uint32_t>{server});
    // The registration is keyed by the dialog's address, so it has to be gone before the object
    // is; a closed dialog must not be called back.
    EXPECT_EQ(L().refresh.registered[reinterpret_cast<uintptr_t>(&dialog)], 0);
}

TEST_F(LoginDialog, SuccessClosesWithCancelAndStoresTheLoginWithoutThePasswordUnlessRemembered) {
    for (const bool remember : {false, true}) {
        SCOPED_TRACE(remember);
        L().config.SetLoginSavePass(remember);
        // An old password is stored first, so the run without remembering shows that it is erased
        // and not just left unchanged.
        L().config.SetLoginPass(L"old");
        // Without this the account from the first run could count as logged in already, and the
        // second login would be refused.
        L().servers.servers.clear();
        CDlgLogin dialog(nullptr);
        const INT_PTR result = RunModal(dialog, [&] {
            const uint32_t server = StartLogin(dialog, L"Cam.Example");
            // State 5 is the success. The lambda does not end the dialog, so it is this state that
            // closes it, with IDCANCEL as the result; the outcome has to be read from the stored
            // settings, not from the return value.
            L().servers.ChangeState(server, 5);
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(L().telvane.GetLoginServer(), 0u);
        EXPECT_EQ(L().config.GetLoginServer(), L"Cam.Example");
        EXPECT_EQ(L().config.GetLoginPort(), 5000);
        EXPECT_EQ(L().config.GetLoginUser(), L"admin");
        EXPECT_EQ(L().config.GetLoginPass(), remember ? L"secret" : L"");
        // The next opening shows the stored login, the password only when remembered.
        CDlgLogin next(nullptr);
        RunModal(next, [&] {
            EXPECT_EQ(next.GetDlgItem(2521)->GetWindowText(), L"Cam.Example");
            EXPECT_EQ(next.GetDlgItem(2527)->GetWindowText(), L"5000");
            EXPECT_EQ(next.GetDlgItem(2515)->GetWindowText(), remember ? L"secret" : L"");
            next.EndDialog(IDABORT);
        });
    }
}

TEST_F(LoginDialog, AnAccountLoggedInAlreadyIsRefusedAndReplaceLogsOutTheRemoteServersFirst) {
    // The account differs from the one typed only in upper and lower case, cam.example and ADMIN
    // against CAM.example and admin, and must still be recognised as the same. The port is 5000 in
    // both.
    L().servers.servers[1].login = {L"cam.example", 5000, L"ADMIN", L"x"};
    L().servers.servers[2].login = {L"local", 0, L"", L""};
    L().localServer.local = 2;
    CDlgLogin dialog(nullptr);
    RunModal(dialog, [&] {
        StartLogin(dialog, L"CAM.example");
        EXPECT_TRUE(L().servers.logins.empty());
        ASSERT_EQ(windows_.boxes.size(), 1u);
        EXPECT_EQ(windows_.boxes[0].text, GetLangText(L"IDS_LOGIN_EXIST"));
        EXPECT_EQ(windows_.boxes[0].caption, dialog.GetTitle());
        // Ticking replace stores it at once; the remote server goes before the login.
        auto* replace = static_cast<CExCheckBox*>(dialog.GetDlgItem(2523));
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(2523, BN_CLICKED),
                           reinterpret_cast<LPARAM>(replace->m_hWnd));
        EXPECT_TRUE(L().config.GetLoginReplace());
        StartLogin(dialog, L"CAM.example");
        // Server 2 is the local one set above and stays logged in; only server 1 is logged out.
        EXPECT_EQ(L().servers.logouts, std::vector<uint32_t>{1});
        EXPECT_EQ(L().servers.logins.size(), 1u);
        L().telvane.SetLoginServer(0);
        dialog.EndDialog(IDABORT);
    });
}

TEST_F(LoginDialog, ARefusedLoginLeavesTheFieldsEnabled) {
    L().servers.refuse = true;
    CDlgLogin dialog(nullptr);
    RunModal(dialog, [&] {
        EXPECT_EQ(StartLogin(dialog), 0u);
        // The attempt did reach the server list, which turned it down. The dialog then has no
        // pending login and must leave the fields usable, without a message box.
        EXPECT_EQ(L().servers.logins.size(), 1u);
        EXPECT_TRUE(InputsEnabled(dialog));
        EXPECT_TRUE(windows_.boxes.empty());
        dialog.EndDialog(IDABORT);
    });
}

TEST_F(LoginDialog, RendersAtItsTemplateSize) {
    CDlgLogin dialog(nullptr);
    const std::wstring file = Utf8ToWide((root_ / "login.png").string());
    RunModal(dialog, [&] {
        EXPECT_TRUE(zui::SaveWindowPng(dialog.m_hWnd, file));
        dialog.EndDialog(IDABORT);
    });
    const QImage image(QString::fromStdWString(file));
    // Template units become pixels by 3/2 across and 13/8 down, rounded down: 199 by 156 gives 298
    // by 253.
    EXPECT_EQ(image.width(), 199 * 3 / 2);
    EXPECT_EQ(image.height(), 156 * 13 / 8);
}

}  // namespace
