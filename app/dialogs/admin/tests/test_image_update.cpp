// The firmware update dialog's form: the remembered settings, the image servers of the list, the
// port check, what an update stores, the updatable-only switch and the update button's state.
#include "app/dialogs/admin/DlgImageUpdate.h"
#include "app/dialogs/admin/tests/AdminFixture.h"
#include "app/text/LangText.h"

namespace {

using admintest::AdminFixture;

class ImageUpdate : public AdminFixture {
protected:
    void SetUp() override {
        // The base class goes first, as it prepares what L() returns.
        AdminFixture::SetUp();
        // An entry holds a listed name, address, user, path and port. Depot's port 0 stands for
        // none given and is shown as 21; Lab has its own.
        L().imageServers.entries = {{L"Depot", L"ftp.example", L"loader", L"/fw/cam.bin", 0},
                                    {L"Lab", L"10.0.0.7", L"lab", L"/img", 2121}};
    }
    static void Fill(CDlgImageUpdate& dialog, const std::wstring& server, const std::wstring& port,
                     const std::wstring& pass = L"ftp-secret") {
        // Setting the text is not a selection, so the listed server's user and path are not filled
        // in, and the values written here stay.
        dialog.GetDlgItem(2521)->SetWindowText(server);
        dialog.GetDlgItem(2527)->SetWindowText(port);
        dialog.GetDlgItem(2513)->SetWindowText(L"loader");
        dialog.GetDlgItem(2515)->SetWindowText(pass);
        dialog.GetDlgItem(2793)->SetWindowText(L"/fw/new.bin");
    }
    static void SetBox(CDlgImageUpdate& dialog, int id, bool on) {
        auto* box = static_cast<CExCheckBox*>(dialog.GetDlgItem(id));
        // The state is set directly, without a click, so the dialog gets no notification from it.
        box->SetCheck(on ? 1 : 0);
    }
};

TEST_F(ImageUpdate, PortsFrom1To65535PassAndOthersOrAnEmptyServerShowTheBalloon) {
    // 0 and 65536 lie just outside the range, 1 and 65535 on its ends. 65537 would become 1 if cut
    // to 16 bits, so it proves that the check comes before any narrowing. An empty server is
    // refused even with a good port.
    const struct {
        const wchar_t* server;
        const wchar_t* port;
        bool passes;
    } cases[] = {{L"10.0.0.9", L"0", false}, {L"10.0.0.9", L"65536", false}, {L"10.0.0.9", L"65537", false},
                 {L"", L"21", false},        {L"10.0.0.9", L"1", true},      {L"10.0.0.9", L"65535", true}};
    const std::wstring portText = FormatLangTextNum2(L"IDS_PORT_INVALID", 1, 65535);
    // This makes sure the text really contains the limit, so the balloon is not compared with a
    // text that failed to load.
    ASSERT_NE(portText.find(L"65535"), std::wstring::npos);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "port " << WideToUtf8(c.port));
        // Every case starts from 21, so a refused form can be seen to leave the stored port alone.
        L().config.SetImageFTPPort(21);
        CDlgImageUpdate dialog(3, 0, nullptr);
        RunModal(dialog, [&] {
            Fill(dialog, c.server, c.port);
            // The handler is called directly because the update button is disabled while no camera
            // is ticked.
            dialog.OnUpdate();
            EXPECT_EQ(admintest::BalloonText(), c.passes         ? L""
                                                : *c.server == 0 ? GetLangText(L"IDS_SERVER_EMPTY")
                                                                 : portText);
            // The balloon is shared by all dialogs and would otherwise still be read in the next
            // case.
            HideBalloonMessage();
            dialog.EndDialog(IDCANCEL);
        });
        EXPECT_EQ(L().config.GetImageFTPPort(), c.passes ? std::stoi(c.port) : 21);
    }
}

TEST_F(ImageUpdate, AnUpdateStoresTheFormAndThePasswordOnlyWhenRemembered) {
    for (const bool remember : {false, true}) {
        SCOPED_TRACE(remember);
        // An old password is stored first: without the remember box it must be emptied, not merely
        // left unchanged.
        L().config.SetImageFTPPass(L"old");
        CDlgImageUpdate dialog(3, 0, nullptr);
        RunModal(dialog, [&] {
            Fill(dialog, L"Lab", L"2121");
            SetBox(dialog, 2801, remember);
            // The command goes to the dialog and not to the button, which is disabled here.
            // Closing with IDCANCEL afterwards shows that the update itself stores the form.
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(2805, BN_CLICKED), 0);
            dialog.EndDialog(IDCANCEL);
        });
        // The name typed in the box is looked up in the server list and its address stored; on the
        // next opening the address is turned back into the name. The user stays the typed one and
        // not Lab's.
        EXPECT_EQ(L().config.GetImageFTPServer(), L"10.0.0.7");  // the listed name's address
        EXPECT_EQ(L().config.GetImageFTPPort(), 2121);
        EXPECT_EQ(L().config.GetImageFTPUser(), L"loader");
        EXPECT_EQ(L().config.GetImageFTPPath(), L"/fw/new.bin");
        EXPECT_EQ(L().config.GetImageFTPPass(), remember ? L"ftp-secret" : L"");
        EXPECT_EQ(L().config.GetImageFTPSavePass(), remember);
        // The next opening shows what was stored, the address by its listed name.
        CDlgImageUpdate next(3, 0, nullptr);
        RunModal(next, [&] {
            EXPECT_EQ(next.GetDlgItem(2521)->GetWindowText(), L"Lab");
            EXPECT_EQ(next.GetDlgItem(2527)->GetWindowText(), L"2121");
            EXPECT_EQ(next.GetDlgItem(2515)->GetWindowText(), remember ? L"ftp-secret" : L"");
            EXPECT_EQ(static_cast<CExCheckBox*>(next.GetDlgItem(2801))->m_nCheck, remember ? 1u : 0u);
            next.EndDialog(IDCANCEL);
        });
    }
}

TEST_F(ImageUpdate, PickingAListedServerFillsItsFieldsAndEmptiesThePassword) {
    CDlgImageUpdate dialog(3, 0, nullptr);
    RunModal(dialog, [&] {
        auto* combo = static_cast<CZkWComboBox*>(dialog.GetDlgItem(2521));
        ASSERT_EQ(combo->GetCount(), 2);
        dialog.GetDlgItem(2515)->SetWindowText(L"typed");
        for (int index = 0; index < combo->GetCount(); ++index) {
            // The order of the combo box is not assumed: the name of each item decides which
            // values are expected.
            std::wstring name;
            combo->GetItemText(index, name);
            combo->SetCurSel(index);
            // SetCurSel sends no notification, as in Windows, so the test sends the one a user's
            // choice would cause. The password typed above is cleared, so it cannot go to a
            // different server.
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(2521, CBN_SELCHANGE),
                               reinterpret_cast<LPARAM>(combo->m_hWnd));
            const bool depot = name == L"Depot";
            EXPECT_EQ(dialog.GetDlgItem(2527)->GetWindowText(), depot ? L"21" : L"2121");
            EXPECT_EQ(dialog.GetDlgItem(2513)->GetWindowText(), depot ? L"loader" : L"lab");
            EXPECT_EQ(dialog.GetDlgItem(2793)->GetWindowText(), depot ? L"/fw/cam.bin" : L"/img");
            EXPECT_EQ(dialog.GetDlgItem(2515)->GetWindowText(), L"");
        }
        dialog.EndDialog(IDCANCEL);
    });
}

TEST_F(ImageUpdate, TheUpdatableOnlySwitchIsStoredAtOnceAndNothingTickedKeepsUpdateDisabled) {
    L().config.SetImageUpdateShowCameraValid(false);
    CDlgImageUpdate dialog(3, 0, nullptr);
    RunModal(dialog, [&] {
        EXPECT_FALSE(dialog.GetDlgItem(2805)->IsWindowEnabled());
        EXPECT_EQ(static_cast<CExCheckBox*>(dialog.GetDlgItem(2803))->m_nCheck, 0u);
        auto* box = static_cast<CExCheckBox*>(dialog.GetDlgItem(2803));
        // The switch is stored by its own click, before the dialog closes. Changing which cameras
        // are listed ticks none of them, so the update button stays disabled.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(2803, BN_CLICKED), reinterpret_cast<LPARAM>(box->m_hWnd));
        EXPECT_TRUE(L().config.GetImageUpdateShowCameraValid());
        EXPECT_FALSE(dialog.GetDlgItem(2805)->IsWindowEnabled());
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(2510, BN_CLICKED), 0);
    });
    // The dialog's address is the key of the count, which must be back at 0 once the close button
    // has ended it.
    EXPECT_EQ(L().refresh.registered[reinterpret_cast<uintptr_t>(&dialog)], 0);
}

}  // namespace
