// The local users' dialogs: the rights of the list's commands, the first user, the checks of a new
// user and a new password, and the login as a user.
#include <QImage>

#include "app/dialogs/admin/UserDialogs.h"
#include "app/dialogs/admin/tests/AdminFixture.h"
#include "app/text/LangText.h"

namespace {

using admintest::AdminFixture;

TEST(UserDialogs, RightsOfTheListCommands) {
    // These are the type numbers the store uses: 2 for an administrator and 1 for a normal user.
    constexpr int kAdmin = 2;
    constexpr int kNormal = 1;
    const struct {
        // A current or selected value of 0 means there is none. The type is that of the current
        // user, not of the selected one.
        int count, current, type, selected;
        UserButtons expected;  // add, remove, modify, change
    } cases[] = {
        {0, 0, 0, 0, {true, false, false, false}},        // no users: add only
        {2, 0, 0, 1, {false, false, false, true}},        // no current user: switch is the way back
        {1, 1, kAdmin, 1, {true, true, true, true}},      // the only administrator may delete himself
        {2, 1, kAdmin, 1, {true, false, true, true}},     // ... but not while others exist
        {2, 1, kAdmin, 2, {true, true, true, true}},      // an administrator manages the others
        {2, 1, kAdmin, 0, {true, false, false, true}},    // nothing selected
        {2, 2, kNormal, 2, {false, false, true, true}},   // a normal user modifies his own row
        {2, 2, kNormal, 1, {false, false, false, true}},  // ... and no other
    };
    for (const auto& c : cases) {
        // Puts the four inputs into a failure message, so the failing row can be told apart.
        SCOPED_TRACE(testing::Message() << c.count << " " << c.current << " " << c.type << " " << c.selected);
        EXPECT_EQ(GetUserButtons(c.count, c.current, c.type, c.selected), c.expected);
    }
}

class UserDialogsTest : public AdminFixture {
protected:
    // Writes to the store directly, past the checks of the add dialog, and returns the id. It does
    // not make the user current, so a test that needs one calls SetCurrentUser itself.
    int AddUser(const std::wstring& name, const std::wstring& pass, int type) {
        return L().users.AddUser(UserInfo{name, pass, type});
    }
    static void Type(CDialog& dialog, int id, const std::wstring& text) {
        dialog.GetDlgItem(id)->SetWindowText(text);
    }
    // The fixture collects the message boxes in order. Tests compare the full list, so an extra
    // box fails as well as a missing one.
    std::vector<std::wstring> BoxTexts() const {
        std::vector<std::wstring> texts;
        for (const auto& box : windows_.boxes)
            texts.push_back(box.text);
        return texts;
    }
};

TEST_F(UserDialogsTest, TheFirstUserIsAdminAnAdministratorAndBecomesCurrent) {
    CDlgUserConfig list(nullptr);
    RunModal(list, [&] {
        // With no users the list offers adding alone, as in the first row of the rights table.
        EXPECT_TRUE(list.GetDlgItem(2699)->IsWindowEnabled());
        for (int id : {2700, 2702, 2856})
            EXPECT_FALSE(list.GetDlgItem(id)->IsWindowEnabled()) << id;
        // Ends the dialog without taking one of its own commands.
        list.EndDialog(IDABORT);
    });
    CDlgUserAdd add(nullptr);
    // Exactly as long as the limit of 32, so the stored password shows whether the last character
    // survives.
    const std::wstring pass(32, L'p');
    const INT_PTR result = RunModal(add, [&] {
        // For the first user the name and the type are fixed and both controls are disabled. The
        // passwords are all that is left to enter, so the title and the button speak of setting
        // one.
        EXPECT_EQ(add.GetDlgItemText(2513), L"admin");
        EXPECT_FALSE(add.GetDlgItem(2513)->IsWindowEnabled());
        EXPECT_FALSE(add.GetDlgItem(2855)->IsWindowEnabled());
        EXPECT_EQ(add.GetDlgItemText(IDOK), GetLangText(L"IDS_SET"));
        EXPECT_EQ(add.GetTitle(), GetLangText(L"IDS_SETPASS"));
        EXPECT_EQ(static_cast<CEdit*>(add.GetDlgItem(2515))->GetLimitText(), 32u);
        Type(add, 2515, pass);
        Type(add, 2522, pass);
        add.OnOK();
    });
    EXPECT_EQ(result, IDOK);
    const int id = L().users.GetFirstUser();
    ASSERT_NE(id, 0);
    EXPECT_EQ(L().users.GetUserInfo(id).name, L"admin");
    EXPECT_EQ(L().users.GetUserInfo(id).type, 2);
    EXPECT_EQ(L().users.GetUserInfo(id).pass, pass);
    // The first user becomes current without a login.
    EXPECT_EQ(L().users.GetCurrentUser(), id);
}

TEST_F(UserDialogsTest, ANewUserIsCheckedInOrderAndANameInUseIsRefused) {
    // An existing user puts the add dialog into its ordinary form, where the name can be edited.
    L().users.SetCurrentUser(AddUser(L"admin", L"a", 2));
    // The rows follow the order of the checks. The second has a used name and an empty password,
    // and the message must be the one about the name. The last differs only in case, so the
    // confirmation is compared exactly.
    const struct {
        const wchar_t *name, *pass, *confirm, *key;
    } cases[] = {{L"", L"x", L"x", L"IDS_ERROR_USEREMPTY"},
                 {L"admin", L"", L"", L"IDS_ERROR_USERINVALID"},
                 {L"bob", L"", L"", L"IDS_ERROR_PASSEMPTY"},
                 {L"bob", L"x", L"X", L"IDS_ERROR_CONFIRMPASS"}};
    CDlgUserAdd add(nullptr);
    const INT_PTR result = RunModal(add, [&] {
        EXPECT_TRUE(add.GetDlgItem(2513)->IsWindowEnabled());
        for (const auto& c : cases) {
            // Emptied before each row, so one box per refused try can be expected.
            windows_.boxes.clear();
            Type(add, 2513, c.name);
            Type(add, 2515, c.pass);
            Type(add, 2522, c.confirm);
            add.OnOK();
            EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{GetLangText(c.key)}) << c.key;
        }
        // The refused tries left the dialog open, so the valid entry goes into the same window.
        Type(add, 2513, L"bob");
        Type(add, 2515, L"x");
        Type(add, 2522, L"x");
        add.OnOK();
    });
    EXPECT_EQ(result, IDOK);
    const int bob = L().users.GetNextUser(L().users.GetFirstUser());
    EXPECT_EQ(L().users.GetUserInfo(bob).name, L"bob");
    // The type control was not touched, so the new user gets the normal type by default.
    EXPECT_EQ(L().users.GetUserInfo(bob).type, 1);
    // Unlike the first user, a later one does not become current.
    EXPECT_EQ(L().users.GetCurrentUser(), L().users.GetFirstUser());
}

TEST_F(UserDialogsTest, ANormalUsersPasswordIsResetWithoutShowingTheOldOne) {
    const int admin = AddUser(L"admin", L"old", 2);
    const int bob = AddUser(L"bob", L"bobs", 1);
    CDlgUserModify normal(bob, nullptr);
    EXPECT_EQ(RunModal(normal,
                       [&] {
                           // The old password is neither shown nor asked for, so OK succeeds with
                           // just the new one and its confirmation.
                           EXPECT_EQ(normal.GetDlgItemText(2515), L"");
                           EXPECT_FALSE(normal.GetDlgItem(2515)->IsWindowEnabled());
                           Type(normal, 2519, L"new");
                           Type(normal, 2525, L"new");
                           normal.OnOK();
                       }),
              IDOK);
    EXPECT_EQ(L().users.GetUserInfo(bob).pass, L"new");
    // An administrator's old password is checked exactly.
    CDlgUserModify own(admin, nullptr);
    RunModal(own, [&] {
        EXPECT_TRUE(own.GetDlgItem(2515)->IsWindowEnabled());
        // Differs from the stored "old" in case alone. The new password and its confirmation
        // match, so the old one is the sole reason to refuse.
        Type(own, 2515, L"OLD");
        Type(own, 2519, L"n");
        Type(own, 2525, L"n");
        own.OnOK();
        EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{GetLangText(L"IDS_ERROR_PASSINVALID")});
        // The refusal left the dialog open, so it has to be ended here.
        own.EndDialog(IDABORT);
    });
    EXPECT_EQ(L().users.GetUserInfo(admin).pass, L"old");
}

TEST_F(UserDialogsTest, TheLoginPreselectsTheFirstUserAndChecksThePassword) {
    AddUser(L"first", L"one", 2);
    const int second = AddUser(L"second", L"two", 1);
    // The second user is current while index 0 is expected in the combo box, so the preselection
    // does not follow the current user.
    L().users.SetCurrentUser(second);
    // The text serves as both the window title and the label of the OK button.
    CDlgUserLogin login(L"Unlock", nullptr);
    const INT_PTR result = RunModal(login, [&] {
        auto* users = static_cast<CZkWComboBox*>(login.GetDlgItem(2513));
        ASSERT_EQ(users->GetCount(), 2);
        EXPECT_EQ(users->GetCurSel(), 0);
        EXPECT_EQ(login.GetTitle(), L"Unlock");
        EXPECT_EQ(login.GetDlgItemText(IDOK), L"Unlock");
        // This is the second user's password with the first user selected. It must be refused,
        // which shows that the check is tied to the selected user.
        Type(login, 2515, L"two");
        login.OnOK();
        EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{GetLangText(L"IDS_ERROR_PASSINVALID")});
        Type(login, 2515, L"one");
        login.OnOK();
    });
    EXPECT_EQ(result, IDOK);
    // A login makes the selected user current in place of the second one.
    EXPECT_EQ(L().users.GetCurrentUser(), L().users.GetFirstUser());
}

// A confirmed delete removes the user the question was about, even when the list's selection went
// meanwhile; deleting the current user leaves none.
TEST_F(UserDialogsTest, DeletingTheCurrentUserLeavesNoCurrentUserAndNeedsAYes) {
    const int admin = AddUser(L"admin", L"a", 2);
    AddUser(L"bob", L"b", 1);
    L().users.SetCurrentUser(admin);
    CDlgUserConfig list(nullptr);
    RunModal(list, [&] {
        ASSERT_EQ(list.GetList().GetItemCount(), 2);
        // Row 1 is bob. The current user is an administrator, so he may be removed.
        list.GetList().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
        // Runs while the question is open and takes the selection away. The command must have
        // noted its user before asking, or the confirmed delete would find nobody.
        windows_.whileOpen = [&] { list.GetList().SetItemState(1, 0, LVIS_SELECTED); };
        list.SendMessage(WM_COMMAND, MAKEWPARAM(2700, BN_CLICKED), 0);
        // Cleared so that the two questions below are not disturbed.
        windows_.whileOpen = nullptr;
        EXPECT_FALSE(L().users.HasUser(L"bob"));
        ASSERT_EQ(list.GetList().GetItemCount(), 1);
        EXPECT_EQ(list.GetList().GetItemText(0, 1), GetLangText(L"IDS_USERADMIN"));
        list.GetList().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
        // With bob gone the administrator is the last user and may delete himself.
        EXPECT_TRUE(list.GetDlgItem(2700)->IsWindowEnabled());
        // The first answer to this question is no, and the row must survive it. The same command
        // then goes through with a yes.
        windows_.answer = IDCANCEL;
        list.SendMessage(WM_COMMAND, MAKEWPARAM(2700, BN_CLICKED), 0);
        EXPECT_EQ(list.GetList().GetItemCount(), 1);
        windows_.answer = IDOK;
        list.SendMessage(WM_COMMAND, MAKEWPARAM(2700, BN_CLICKED), 0);
        EXPECT_EQ(list.GetList().GetItemCount(), 0);
        // With no current user left, this text is empty and the list is back to offering the add
        // command alone.
        EXPECT_EQ(list.GetDlgItemText(2858), L"");
        EXPECT_TRUE(list.GetDlgItem(2699)->IsWindowEnabled());
        EXPECT_FALSE(list.GetDlgItem(2700)->IsWindowEnabled());
        list.EndDialog(IDABORT);
    });
    EXPECT_EQ(L().users.GetCurrentUser(), 0);
    // One question for bob and two for the administrator. No other box may have come up.
    EXPECT_EQ(windows_.boxes.size(), 3u);
}

TEST_F(UserDialogsTest, RenderAtTheirTemplateSizes) {
    L().users.SetCurrentUser(AddUser(L"admin", L"a", 2));
    CDlgUserConfig list(nullptr);
    CDlgUserLogin login(L"", nullptr);
    CDlgUserModify modify(1, nullptr);
    CDlgUserAdd add(nullptr);
    // Widths and heights are in dialog units.
    const struct {
        CDialog* dialog;
        int width, height;
    } dialogs[] = {{&list, 210, 172}, {&login, 180, 82}, {&modify, 180, 126}, {&add, 180, 110}};
    for (const auto& d : dialogs) {
        // The four rounds write to one file, so the picture is read back before the next round
        // replaces it.
        const std::wstring file = Utf8ToWide((root_ / "user.png").string());
        RunModal(*d.dialog, [&] {
            EXPECT_TRUE(zui::SaveWindowPng(d.dialog->m_hWnd, file));
            d.dialog->EndDialog(IDABORT);
        });
        const QImage image(QString::fromStdWString(file));
        EXPECT_EQ(image.width(), d.width * 3 / 2);
        // The integer division cuts the result: 172 * 13 / 8 is 279.5 and becomes 279.
        EXPECT_EQ(image.height(), d.height * 13 / 8);
    }
}

}  // namespace
