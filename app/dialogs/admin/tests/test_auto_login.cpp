// The stored login servers: the list and its flags, logging entries in and out, deleting them, and
// the dialog that adds an entry or changes its password.
#include "app/dialogs/admin/DlgAutoLogin.h"
#include "app/dialogs/admin/tests/AdminFixture.h"
#include "platform/ui/menu.h"
#include "app/text/LangText.h"

namespace {

using admintest::AdminFixture;

// The text is fetched once, on the first call, and kept in a static. The language texts must be
// loadable by then, and the returned reference stays valid for the rest of the run.
const std::wstring& Yes() {
    static const std::wstring text = GetLangText(L"IDS_PASSWORD_YES");
    return text;
}
const std::wstring& No() {
    static const std::wstring text = GetLangText(L"IDS_PASSWORD_NO");
    return text;
}

// Drives the list dialog by entry id instead of by row. The tests call these helpers inside
// RunModal, while the dialog and its controls exist, and then compare the cells with the records
// behind L().
class AutoLogin : public AdminFixture {
protected:
    // Returns the new entry's id. The password is "pw" for each entry, which the password dialog's
    // test relies on.
    int Add(const std::wstring& server, uint16_t port, const std::wstring& user, bool third = false) {
        return L().stored.AddServerSetting({server, port, user, L"pw"}, third);
    }
    // Each row carries its entry id as item data, so the id finds the row whatever the list's
    // order. Returns -1 for an entry that is not listed; the other helpers don't check for that.
    static int RowOf(CListCtrl& list, int entry) {
        for (int row = 0; row < list.GetItemCount(); ++row)
            if (static_cast<int>(list.GetItemData(row)) == entry)
                return row;
        return -1;
    }
    // Adds the row to the selection without clearing other rows. State and mask are both
    // LVIS_SELECTED, so the row's other state bits stay as they were.
    static void Select(CDlgAutoLogin& dialog, int entry) {
        dialog.GetList().SetItemState(RowOf(dialog.GetList(), entry), LVIS_SELECTED, LVIS_SELECTED);
    }
    // Hands the centre of the cell straight to the click handler, which has to work out both row
    // and column from the point.
    static void ClickCell(CDlgAutoLogin& dialog, int entry, int column) {
        CRect cell;
        dialog.GetList().GetSubItemRect(RowOf(dialog.GetList(), entry), column, LVIR_BOUNDS, &cell);
        dialog.OnListClick(cell.CenterPoint());
    }
    // SendMessage returns only after the handler has run, so a test can check the outcome on its
    // next line.
    static void Command(CWnd& dialog, int id) {
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
    // The command ids of the menu the list shows on a right click.
    static std::vector<UINT> RightClickMenu(CDlgAutoLogin& dialog) {
        std::vector<UINT> items;
        // The hook gets the finished menu in place of a popup that would wait for the user.
        // Returning 0 stands for no choice, so reading the menu triggers no command.
        zui::SetMenuTrackHook([&items](HMENU menu, UINT, int, int) {
            for (int i = 0; i < GetMenuItemCount(menu); ++i)
                items.push_back(GetMenuItemID(menu, i));
            return 0u;
        });
        NMHDR header{dialog.GetList().m_hWnd, 2696, static_cast<UINT>(NM_RCLICK)};
        dialog.SendMessage(WM_NOTIFY, 2696, reinterpret_cast<LPARAM>(&header));
        // The hook holds a reference to the local vector, so it must be gone before this function
        // returns.
        zui::SetMenuTrackHook({});
        return items;
    }
};

TEST_F(AutoLogin, AnEmptyStoreListsNothingDisablesDeleteAndOffersOnlyAdd) {
    CDlgAutoLogin dialog(nullptr);
    RunModal(dialog, [&] {
        EXPECT_EQ(dialog.GetList().GetItemCount(), 0);
        EXPECT_EQ(dialog.GetList().GetColumnCount(), 6);
        EXPECT_EQ(dialog.GetList().GetColumnWidth(2), 150);
        EXPECT_EQ(dialog.GetList().GetColumnWidth(5), 120);
        EXPECT_FALSE(dialog.GetDlgItem(2700)->IsWindowEnabled());
        // With nothing selected the menu holds this one command; a selected entry gets a different
        // set, as the deletion test shows.
        EXPECT_EQ(RightClickMenu(dialog), std::vector<UINT>{32788});
        dialog.EndDialog(IDCANCEL);
    });
}

TEST_F(AutoLogin, RowsShowTheFlagsAndNamesAndSelectAllReachesTheStoreOnlyOnClosing) {
    // The name is matched to the first entry by address and port, so its cell reads North, while
    // an entry without a listed name shows its plain address.
    L().named.entries = {{L"North", L"north.example", 6000}};
    const int a = Add(L"north.example", 6000, L"admin");
    const int b = Add(L"10.0.0.2", 5000, L"guest");
    const int c = Add(L"10.0.0.3", 5001, L"ops", true);
    // Puts the three entries into the settings with automatic login still off, so the later count
    // of 0 comes from unset flags and not from missing entries.
    L().stored.SaveServerSettings();
    L().stored.SetServerSettingFlagB(b, true);
    // Login returns the key of the new server, and its state is then written directly. State 5 is
    // the one column 1 shows as yes.
    L().servers.states[L().servers.Login(L().stored.GetServerSettingInfo(b), 1, false)] = 5;
    // The automatic-login flags a fresh store reads from the settings.
    const auto savedFlags = [this] {
        // A second store over the same settings sees what was saved, not the flags held in memory
        // by L().stored.
        CServerSettingMan reread(&L().registerMan);
        int flagged = 0;
        for (int id = reread.GetFirstServerSetting(); id != 0; id = reread.GetNextServerSetting(id))
            flagged += reread.GetServerSettingFlagA(id) ? 1 : 0;
        return flagged;
    };
    {
        // The inner block ends the dialog's lifetime before the last check, because its
        // destruction is what writes the flags.
        CDlgAutoLogin dialog(nullptr);
        RunModal(dialog, [&] {
            CListCtrl& list = dialog.GetList();
            ASSERT_EQ(list.GetItemCount(), 3);
            const int ra = RowOf(list, a), rb = RowOf(list, b), rc = RowOf(list, c);
            EXPECT_EQ(list.GetItemText(ra, 2), L"North");
            EXPECT_EQ(list.GetItemText(rb, 2), L"10.0.0.2");
            EXPECT_EQ(list.GetItemText(rb, 3), L"5000");
            EXPECT_EQ(list.GetItemText(rb, 4), L"guest");
            EXPECT_EQ(list.GetItemText(ra, 1), No());
            EXPECT_EQ(list.GetItemText(rb, 1), Yes());
            // Column 5 says yes for either of two flags: the second entry has flag B, the third
            // was added with the third flag, and the first has neither.
            EXPECT_EQ(list.GetItemText(ra, 5), No());
            EXPECT_EQ(list.GetItemText(rb, 5), Yes());
            EXPECT_EQ(list.GetItemText(rc, 5), Yes());
            Command(dialog, 2697);
            for (int row = 0; row < 3; ++row)
                EXPECT_EQ(list.GetItemText(row, 0), Yes());
            for (int entry : {a, b, c})
                EXPECT_TRUE(L().stored.GetServerSettingFlagA(entry));
            // Clears the automatic-login flag that 2697 has just set; 32810 then sets it again,
            // leaving three flags to be saved.
            Command(dialog, 32811);
            EXPECT_FALSE(L().stored.GetServerSettingFlagA(a));
            EXPECT_EQ(list.GetItemText(ra, 0), No());
            Command(dialog, 32810);
            dialog.EndDialog(IDCANCEL);
        });
        // RunModal has returned and the flags in memory are set, yet the settings still hold none,
        // as the dialog object is still alive.
        EXPECT_EQ(savedFlags(), 0);
    }
    // The dialog object's end saved them.
    EXPECT_EQ(savedFlags(), 3);
}

TEST_F(AutoLogin, TheThirdFlagKeepsTheLanCellYesAndLogsInWithTypeTwo) {
    const int c = Add(L"10.0.0.3", 5001, L"ops", true);
    CDlgAutoLogin dialog(nullptr);
    RunModal(dialog, [&] {
        CListCtrl& list = dialog.GetList();
        Select(dialog, c);
        // Flag B has to be on first, so that the click has something to turn off. The cell still
        // says yes afterwards because of the third flag.
        L().stored.SetServerSettingFlagB(c, true);
        ClickCell(dialog, c, 5);  // B off
        EXPECT_FALSE(L().stored.GetServerSettingFlagB(c));
        EXPECT_EQ(list.GetItemText(0, 5), Yes());
        ClickCell(dialog, c, 0);
        EXPECT_TRUE(L().stored.GetServerSettingFlagA(c));
        EXPECT_EQ(list.GetItemText(0, 0), Yes());
        ClickCell(dialog, c, 3);  // other columns do nothing
        EXPECT_TRUE(L().stored.GetServerSettingFlagA(c));
        // Logs in the selected entry. The third flag makes the type 2 where other entries get 1,
        // and lan is true even though flag B is now off.
        Command(dialog, 32796);
        ASSERT_EQ(L().servers.logins.size(), 1u);
        EXPECT_EQ(L().servers.logins[0].type, 2);
        EXPECT_TRUE(L().servers.logins[0].lan);
        // The new server is not logged in yet: only its state 5 shows yes, and a failure no again.
        const uint32_t server = L().servers.nextKey - 1;
        EXPECT_EQ(list.GetItemText(0, 1), No());
        // The cell has to follow each change while the dialog is open. Ending on 5 leaves the
        // entry logged in for the logout below.
        const std::pair<int, std::wstring> steps[] = {{5, Yes()}, {4, No()}, {5, Yes()}};
        for (const auto& [state, shown] : steps) {
            L().servers.ChangeState(server, state);
            EXPECT_EQ(list.GetItemText(0, 1), shown) << state;
        }
        // A second login does nothing.
        Command(dialog, 32796);
        EXPECT_EQ(L().servers.logins.size(), 1u);
        Command(dialog, 32795);
        EXPECT_EQ(L().servers.logouts.size(), 1u);
        EXPECT_EQ(list.GetItemText(0, 1), No());
        dialog.EndDialog(IDCANCEL);
    });
}

TEST_F(AutoLogin, LoginAllAndLogoutAllActOnlyOnEntriesInTheOtherState) {
    const int a = Add(L"10.0.0.1", 5000, L"a");
    Add(L"10.0.0.2", 5000, L"b");
    L().servers.Login(L().stored.GetServerSettingInfo(a), 1, false);
    // Empties only the record of calls; the server itself stays. The size checked below then
    // counts just the logins the dialog makes.
    L().servers.logins.clear();
    CDlgAutoLogin dialog(nullptr);
    RunModal(dialog, [&] {
        // Nothing has set the first server's state to 5, so having a server at all is enough for
        // an entry to be skipped. Only "b" is logged in.
        Command(dialog, 32838);
        ASSERT_EQ(L().servers.logins.size(), 1u);
        EXPECT_EQ(L().servers.logins[0].info.user, L"b");
        EXPECT_EQ(L().servers.logins[0].type, 1);
        Command(dialog, 32839);
        // Two logouts: the server logged in before the dialog opened and the one it has just
        // added.
        EXPECT_EQ(L().servers.logouts.size(), 2u);
        EXPECT_EQ(dialog.GetList().GetItemText(0, 1), No());
        EXPECT_EQ(dialog.GetList().GetItemText(1, 1), No());
        dialog.EndDialog(IDCANCEL);
    });
}

TEST_F(AutoLogin, DeletingAskedEntriesKeepsTheirServersLoggedIn) {
    const int a = Add(L"10.0.0.1", 5000, L"a");
    const int b = Add(L"10.0.0.2", 5000, L"b");
    Add(L"10.0.0.3", 5000, L"c");
    L().servers.Login(L().stored.GetServerSettingInfo(a), 1, false);
    CDlgAutoLogin dialog(nullptr);
    RunModal(dialog, [&] {
        Select(dialog, a);
        EXPECT_TRUE(dialog.GetDlgItem(2700)->IsWindowEnabled());
        // The answer the faked question box gives. Cancel must leave all three rows, and the same
        // command with IDOK then removes one, which makes two boxes in total.
        windows_.answer = IDCANCEL;
        Command(dialog, 2700);
        EXPECT_EQ(dialog.GetList().GetItemCount(), 3);
        windows_.answer = IDOK;
        Command(dialog, 2700);
        ASSERT_EQ(windows_.boxes.size(), 2u);
        EXPECT_EQ(windows_.boxes[1].text, GetLangText(L"IDS_SURE_DELETE"));
        EXPECT_EQ(windows_.boxes[1].caption, GetLangText(L"IDS_DELETE"));
        EXPECT_EQ(dialog.GetList().GetItemCount(), 2);
        EXPECT_FALSE(L().stored.HasServerSetting(a));
        // Deleting removes the stored entry only; its server is still there and no logout was
        // recorded.
        EXPECT_TRUE(L().servers.logouts.empty());
        EXPECT_EQ(L().servers.servers.size(), 1u);
        Select(dialog, b);
        EXPECT_EQ(RightClickMenu(dialog), (std::vector<UINT>{32796, 32790, 32789}));
        // Deletes the entries that are left, after a question with its own caption. The answer is
        // still IDOK from above.
        Command(dialog, 32840);
        EXPECT_EQ(windows_.boxes.back().caption, GetLangText(L"IDS_DELETEALL"));
        EXPECT_EQ(dialog.GetList().GetItemCount(), 0);
        EXPECT_EQ(L().stored.GetFirstServerSetting(), 0);
        dialog.EndDialog(IDCANCEL);
    });
}

class AutoLoginEntry : public AutoLogin {
protected:
    // Types into the server, port, user and password controls in that order. The server is set as
    // free text, not picked from the combo's list.
    static void Fill(CDlgALAssistant& dialog, const std::wstring& server, const std::wstring& port,
                     const std::wstring& user = L"admin", const std::wstring& pass = L"secret") {
        dialog.GetDlgItem(2521)->SetWindowText(server);
        dialog.GetDlgItem(2527)->SetWindowText(port);
        dialog.GetDlgItem(2513)->SetWindowText(user);
        dialog.GetDlgItem(2515)->SetWindowText(pass);
    }
    static void Tick(CDlgALAssistant& dialog, int id) {
        static_cast<CExCheckBox*>(dialog.GetDlgItem(id))->SetCheck(1);
    }
};

TEST_F(AutoLoginEntry, PortsOutside100To65535AndAnEmptyServerAreRefused) {
    // Both limits are tested from each side: 99 fails and 100 passes, 65535 passes and 65536
    // fails. The empty server comes with a valid port, so its message can only be about the
    // server.
    const struct {
        const wchar_t* server;
        const wchar_t* port;
        bool passes;
    } cases[] = {{L"10.0.0.9", L"99", false}, {L"10.0.0.9", L"65536", false}, {L"10.0.0.9", L"", false},
                 {L"", L"5000", false},       {L"10.0.0.9", L"100", true},    {L"10.0.0.9", L"65535", true}};
    const std::wstring portText = FormatLangTextNum2(L"IDS_PORT_INVALID", 100, 65535);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "port " << WideToUtf8(c.port));
        CDlgALAssistant dialog(nullptr);
        const INT_PTR result = RunModal(dialog, [&] {
            Fill(dialog, c.server, c.port);
            dialog.OnOK();
            // A refused OnOK leaves the dialog open with a balloon, so the test has to hide that
            // and end the dialog itself. An accepted one closes it with IDOK.
            if (!c.passes) {
                EXPECT_EQ(admintest::BalloonText(),
                          *c.server == 0 ? GetLangText(L"IDS_SERVER_EMPTY") : portText);
                HideBalloonMessage();
                dialog.EndDialog(IDCANCEL);
            }
        });
        EXPECT_EQ(result, c.passes ? IDOK : IDCANCEL);
        // The lookup passes an empty password although "secret" was stored, so entries are found
        // without comparing passwords. For the refused ports 65536 and "" the cast gives 0, and no
        // entry has that port.
        const int entry = L().stored.FindServerSetting(
            {L"10.0.0.9", static_cast<uint16_t>(std::wcstoul(c.port, nullptr, 10)), L"admin", L""});
        EXPECT_EQ(entry != 0, c.passes);
        if (entry != 0) {
            // An added entry gets automatic login by itself, while flag B needs box 2900, left
            // unticked here. With 2704 unticked as well, no login follows.
            EXPECT_TRUE(L().stored.GetServerSettingFlagA(entry));
            EXPECT_FALSE(L().stored.GetServerSettingFlagB(entry));
        }
    }
    EXPECT_TRUE(L().servers.logins.empty());
}

TEST_F(AutoLoginEntry, AListedNameStoresItsAddressAndAServerWithoutPortOffers3478) {
    // Port 0 means the listed server has none, and the dialog then offers 3478. The first entry is
    // preselected, so this shows without any action.
    L().named.entries = {{L"South", L"south.example", 0}, {L"North", L"north.example", 6000}};
    CDlgALAssistant dialog(nullptr);
    RunModal(dialog, [&] {
        auto* combo = static_cast<CZkWComboBox*>(dialog.GetDlgItem(2521));
        ASSERT_EQ(combo->GetCount(), 2);
        EXPECT_EQ(combo->GetWindowText(), L"South");
        EXPECT_EQ(dialog.GetDlgItem(2527)->GetWindowText(), L"3478");
        combo->SetCurSel(1);
        // Setting the selection from code sends no CBN_SELCHANGE, so the test sends it; the dialog
        // fills in the new port in response.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(2521, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(combo->m_hWnd));
        EXPECT_EQ(dialog.GetDlgItem(2527)->GetWindowText(), L"6000");
        dialog.GetDlgItem(2513)->SetWindowText(L"admin");
        // Box 2900 becomes flag B and the login's lan value; 2704 asks for a login as soon as the
        // dialog is accepted.
        Tick(dialog, 2900);
        Tick(dialog, 2704);
        dialog.OnOK();
    });
    // The entry is stored under the address, not under the name "North" shown in the combo.
    const int entry = L().stored.FindServerSetting({L"north.example", 6000, L"admin", L""});
    ASSERT_NE(entry, 0);
    EXPECT_TRUE(L().stored.GetServerSettingFlagB(entry));
    ASSERT_EQ(L().servers.logins.size(), 1u);
    EXPECT_EQ(L().servers.logins[0].info.server, L"north.example");
    EXPECT_EQ(L().servers.logins[0].type, 1);
    EXPECT_TRUE(L().servers.logins[0].lan);
}

TEST_F(AutoLoginEntry, ReenteringALoggedInServerHandsItThePasswordWithoutASecondLogin) {
    const int entry = Add(L"10.0.0.1", 5000, L"admin");
    // The user differs from the stored one only in case. The server must still count as the same
    // login, or the dialog would log in a second time.
    L().servers.Login({L"10.0.0.1", 5000, L"ADMIN", L"old"}, 1, false);
    L().servers.logins.clear();
    CDlgALAssistant dialog(nullptr);
    RunModal(dialog, [&] {
        Fill(dialog, L"10.0.0.1", L"5000", L"admin", L"new");
        Tick(dialog, 2704);
        dialog.OnOK();
    });
    EXPECT_TRUE(L().servers.logins.empty());
    ASSERT_EQ(L().servers.passwords.size(), 1u);
    EXPECT_EQ(L().servers.passwords[0].second, L"new");
    EXPECT_EQ(L().stored.GetServerSettingInfo(entry).password, L"new");
    EXPECT_TRUE(L().stored.GetServerSettingFlagA(entry));
    // Counts the entries by walking the ids until 0. One is left, so the new password went into
    // the existing entry instead of a duplicate.
    int count = 0;
    for (int id = L().stored.GetFirstServerSetting(); id != 0; id = L().stored.GetNextServerSetting(id))
        ++count;
    EXPECT_EQ(count, 1);
}

TEST_F(AutoLoginEntry, ChangingAPasswordShowsTheEntryReadOnlyAndStoresEvenAnEmptyOne) {
    const int entry = Add(L"10.0.0.4", 5000, L"ops", true);
    // Passing an entry id opens the dialog for changing that entry's password, where the password
    // is the only one of these fields left enabled.
    CDlgALAssistant dialog(entry, nullptr);
    const INT_PTR result = RunModal(dialog, [&] {
        EXPECT_EQ(dialog.GetTitle(), GetLangText(L"IDS_CHANGEPASS"));
        EXPECT_EQ(dialog.GetDlgItem(2521)->GetWindowText(), L"10.0.0.4");
        EXPECT_EQ(dialog.GetDlgItem(2527)->GetWindowText(), L"5000");
        EXPECT_EQ(dialog.GetDlgItem(2513)->GetWindowText(), L"ops");
        EXPECT_EQ(dialog.GetDlgItem(2515)->GetWindowText(), L"pw");
        for (int id : {2513, 2521, 2527, 2900, 2704})
            EXPECT_FALSE(dialog.GetDlgItem(id)->IsWindowEnabled()) << id;
        EXPECT_TRUE(dialog.GetDlgItem(2515)->IsWindowEnabled());
        // The box is ticked though flag B was never set: the third flag is enough, as in column 5
        // of the list.
        EXPECT_EQ(static_cast<CExCheckBox*>(dialog.GetDlgItem(2900))->m_nCheck, 1u);
        // An empty password is a valid new value here and must replace "pw", not be taken as no
        // change.
        dialog.GetDlgItem(2515)->SetWindowText(L"");
        dialog.OnOK();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(L().stored.GetServerSettingInfo(entry).password, L"");
    EXPECT_TRUE(L().servers.logins.empty());
}

}  // namespace
