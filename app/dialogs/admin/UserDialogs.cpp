/*
 * Keeps the local users by way of one shared store, the IUserConfigMan that GetUserConfigMan
 * answers. The list dialog opens the add, password and login dialogs modally; they change the
 * store themselves, and the list then rereads it instead of taking a result back. A user is named
 * by an int id that travels as item data on list rows and combo entries, with 0 for no user.
 * GetUserButtons turns the current user, his type and the selection into rights, which the
 * buttons' enabled states carry to OnCommand. The add and password dialogs call SaveUsers on
 * success; the list calls it on OK, which covers deletions.
 */
#include "app/dialogs/admin/UserDialogs.h"

#include "app/core/AppFunctions.h"
#include "app/core/InitializeMan.h"
#include "app/dialogs/admin/AdminDialogs.h"
#include "app/model/servers/IUserConfigMan.h"
#include "app/text/LangText.h"

namespace {

// These are the values held in UserInfo::type and in the type combo's item data; 0 is the unknown
// type.
constexpr int kNormal = 1;
constexpr int kAdministrator = 2;
// The limit is in characters. The login field shares it with the fields that set a password, so
// whatever was set here can be typed there in full.
constexpr UINT kPassLimit = 32;

// Controls of the user list (176).
constexpr int kCurrentLabel = 2857;
constexpr int kCurrent = 2858;
constexpr int kUserDialogsList = 2854;
constexpr int kUserDialogsAdd = 2699;
constexpr int kUserDialogsDelete = 2700;
constexpr int kModify = 2702;
constexpr int kChange = 2856;
// Controls of the add (179), modify (178) and login (177) dialogs.
constexpr int kUserDialogsName = 2513;
// The dialogs share ids for different roles: this one is the password in add and login but the old
// password in modify, and the name id above is an edit in add and modify but the combo of users in
// login.
constexpr int kUserDialogsPass = 2515;
constexpr int kConfirm = 2522;
constexpr int kNewPass = 2519;
constexpr int kNewConfirm = 2525;
constexpr int kUserDialogsType = 2855;
constexpr int kNameLabel = 2512;
constexpr int kUserDialogsPassLabel = 2514;
// Add and modify share this label id, while the edits it belongs to differ: kConfirm in add,
// kNewConfirm in modify.
constexpr int kConfirmLabel = 2517;
constexpr int kNewLabel = 2516;
constexpr int kTypeLabel = 2853;

// The answer may be null, so callers test it first. Visitors passed to ForEachUser may skip the
// test, because they run only when the store was found.
IUserConfigMan* Users() {
    return GetUserConfigMan();
}

// The user list is walked at most this often, so that a broken chain cannot loop forever.
constexpr int kMaxUsers = 100000;

// Calls visit with each id in the store's order, and not at all without a store. The next id is
// asked for after visit returns, so a visitor must not remove the user it was given.
template <class Visit>
void ForEachUser(Visit visit) {
    IUserConfigMan* users = Users();
    if (users == nullptr)
        return;
    int steps = kMaxUsers;
    // steps is compared before it is lowered, so the last permitted visit starts with steps at 1
    // and visit runs at most kMaxUsers times.
    for (int id = users->GetFirstUser(); id != 0 && steps-- > 0; id = users->GetNextUser(id))
        visit(id);
}

// Costs a full walk of the store; a missing store counts as 0 users.
int CountUsers() {
    int count = 0;
    ForEachUser([&count](int) { ++count; });
    return count;
}

// The type goes into the item data at the index AddString answered, so readers depend on neither
// the order of the entries nor the language of their text.
void FillTypeList(CZkWComboBox& list) {
    list.SetItemData(list.AddString(GetLangText(L"IDS_USERADMIN")), kAdministrator);
    list.SetItemData(list.AddString(GetLangText(L"IDS_USERNORMAL")), kNormal);
}

// When no entry carries the type the selection stays as it was, so the list must be filled first.
void SelectType(CZkWComboBox& list, int type) {
    for (int i = 0; i < list.GetCount(); ++i) {
        if (static_cast<int>(list.GetItemData(i)) == type)
            list.SetCurSel(i);
    }
}

}  // namespace

std::wstring GetUserTypeText(int type) {
    switch (type) {
        case 0:
            return GetLangText(L"IDS_USERUNKNOW");
        case kNormal:
            return GetLangText(L"IDS_USERNORMAL");
        case kAdministrator:
            return GetLangText(L"IDS_USERADMIN");
        default:
            return {};
    }
}

// All rights start closed and the branch for the operator opens some. With 3 users, administrator
// 1 current and user 2 selected, all four are open; select user 1 instead and remove closes, since
// he is the current user and not the last one.
UserButtons GetUserButtons(int userCount, int currentUser, int currentType, int selectedUser) {
    UserButtons buttons;
    buttons.change = userCount > 0;
    // With nobody logged in, an empty store opens add alone, and a store with 2 users opens change
    // alone, so the operator must log in before managing them.
    if (currentUser == 0) {
        buttons.add = userCount == 0;
    } else if (currentType == kAdministrator) {
        buttons.add = true;
        buttons.modify = selectedUser != 0;
        // The current administrator can remove himself only as the last user; otherwise users
        // would remain with nobody logged in.
        buttons.remove = selectedUser != 0 && (selectedUser != currentUser || userCount == 1);
    } else if (currentType == kNormal) {
        // A normal user may modify his own row and no other; add and remove stay closed.
        buttons.modify = selectedUser != 0 && selectedUser == currentUser;
    }
    return buttons;
}

// --- The user list -------------------------------------------------------------------------------

CDlgUserConfig::CDlgUserConfig(CWnd* parent) : CDialogPopup(176, parent) {}

void CDlgUserConfig::DoDataExchange(CDataExchange* dx) {
    CDialogPopup::DoDataExchange(dx);
    DDX_Control(dx, kCurrentLabel, m_currentLabel);
    DDX_Control(dx, kCurrent, m_current);
    DDX_Control(dx, kUserDialogsList, m_list);
    DDX_Control(dx, kUserDialogsAdd, m_add);
    DDX_Control(dx, kUserDialogsDelete, m_delete);
    DDX_Control(dx, kModify, m_modify);
    DDX_Control(dx, kChange, m_change);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, kCloseButtonId, m_close);
}

BOOL CDlgUserConfig::OnInitDialog() {
    // The base call comes first, because the members must be attached to their controls before
    // they are skinned and filled below.
    CDialogPopup::OnInitDialog();
    for (CZkButtonST* button : {&m_add, &m_delete, &m_modify, &m_change, &m_ok, &m_close})
        SkinButton(button, 4, 1);
    SkinStatic(&m_currentLabel);
    SkinStatic(&m_current);
    SkinControl(&m_list);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    // Each column takes half the client width, rounded down: a width of 301 gives two columns of
    // 150 and one pixel over.
    CRect area;
    m_list.GetClientRect(&area);
    m_list.InsertColumn(0, GetLangText(L"IDS_USER").c_str(), LVCFMT_LEFT, area.Width() / 2);
    m_list.InsertColumn(1, GetLangText(L"IDS_TYPE").c_str(), LVCFMT_LEFT, area.Width() / 2);
    // The list is filled before UpdateButtons, which reads the selection from it. Fresh rows are
    // unselected, so modify and delete start disabled.
    FillList();
    ShowCurrentUser();
    UpdateButtons();
    return TRUE;
}

// All rows are rebuilt and the selection is lost with them, so each caller runs UpdateButtons
// afterwards.
void CDlgUserConfig::FillList() {
    m_list.DeleteAllItems();
    ForEachUser([this](int id) {
        const UserInfo user = Users()->GetUserInfo(id);
        const int row = m_list.InsertItem(m_list.GetItemCount(), user.name.c_str());
        m_list.SetItemText(row, 1, GetUserTypeText(user.type).c_str());
        // GetSelectedUser reads the id back from here; a row's index says nothing about the user.
        m_list.SetItemData(row, static_cast<DWORD_PTR>(id));
    });
}

void CDlgUserConfig::ShowCurrentUser() {
    IUserConfigMan* users = Users();
    const int current = users != nullptr ? users->GetCurrentUser() : 0;
    // users is dereferenced only when current is nonzero, which a null store cannot give. With
    // nobody logged in the text is cleared.
    m_current.SetWindowText(current != 0 ? users->GetUserInfo(current).name : std::wstring());
}

// Searching from -1 starts at the first row. No selection becomes 0, the value GetUserButtons
// takes for none.
int CDlgUserConfig::GetSelectedUser() const {
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    return row < 0 ? 0 : static_cast<int>(m_list.GetItemData(row));
}

// Recomputes everything from the store and the selection, so it may run at any time and as often
// as needed. The enabled states it sets are also the gate that OnCommand tests before adding,
// deleting or modifying.
void CDlgUserConfig::UpdateButtons() {
    IUserConfigMan* users = Users();
    const int current = users != nullptr ? users->GetCurrentUser() : 0;
    const int type = current != 0 ? users->GetUserInfo(current).type : 0;
    const UserButtons buttons = GetUserButtons(CountUsers(), current, type, GetSelectedUser());
    m_add.EnableWindow(buttons.add);
    m_delete.EnableWindow(buttons.remove);
    m_modify.EnableWindow(buttons.modify);
    m_change.EnableWindow(buttons.change);
}

// The result of DoModal is not needed, as the store is reread either way. The current user is
// shown again because adding one while nobody is logged in also makes him current.
void CDlgUserConfig::OnAdd() {
    CDlgUserAdd add(this);
    add.DoModal();
    FillList();
    ShowCurrentUser();
    UpdateButtons();
}

void CDlgUserConfig::OnDelete() {
    // The user the question is about: the one selected when it was asked.
    const int selected = GetSelectedUser();
    if (ShowMessageBox(GetLangText(L"IDS_SURE_DELETE"), GetLangText(L"IDS_DELETE"), TRUE) != IDOK)
        return;
    IUserConfigMan* users = Users();
    if (users != nullptr && selected != 0) {
        users->RemoveUser(selected);
        // The current user must not go on naming a removed one. When the last user removes
        // himself, current becomes 0 and the count 0, and UpdateButtons then leaves only add open.
        if (selected == users->GetCurrentUser())
            users->SetCurrentUser(0);
    }
    FillList();
    ShowCurrentUser();
    UpdateButtons();
}

// The dialog gets the id, not the row. It changes nothing but the password, so the current user's
// name needs no refresh.
void CDlgUserConfig::OnModify() {
    const int selected = GetSelectedUser();
    if (selected == 0)
        return;
    CDlgUserModify modify(selected, this);
    modify.DoModal();
    FillList();
    UpdateButtons();
}

void CDlgUserConfig::OnChangeUser() {
    // The login dialog would have no user to offer. OnCommand does not test the change button's
    // state, so this check, the same condition that enables the button, guards the command.
    if (CountUsers() == 0)
        return;
    CDlgUserLogin login(GetLangText(L"IDS_CHANGEUSER"), this);
    login.DoModal();
    ShowCurrentUser();
    // The rights follow the new current user, while the rows themselves are unchanged and need no
    // refill.
    UpdateButtons();
}

// The close cross goes to OnCancel instead and does not pass through this save.
void CDlgUserConfig::OnOK() {
    if (IUserConfigMan* users = Users())
        users->SaveUsers();
    EndDialog(IDOK);
}

BOOL CDlgUserConfig::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case kUserDialogsAdd:
                // The rights are tested again: a disabled button's command may still arrive.
                if (m_add.IsWindowEnabled())
                    OnAdd();
                return TRUE;
            case kUserDialogsDelete:
                if (m_delete.IsWindowEnabled())
                    OnDelete();
                return TRUE;
            case kModify:
                if (m_modify.IsWindowEnabled())
                    OnModify();
                return TRUE;
            case kChange:
                OnChangeUser();
                return TRUE;
            case kCloseButtonId:
                OnCancel();
                return TRUE;
            default:
                break;
        }
    }
    // IDOK is absent from the switch, so the base class handles it and leads to OnOK.
    return CDialogPopup::OnCommand(wParam, lParam);
}

// The notification can also report changes other than the selection; the extra runs of
// UpdateButtons only compute the same states again.
BOOL CDlgUserConfig::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && header->idFrom == kUserDialogsList && header->code == LVN_ITEMCHANGED)
        UpdateButtons();
    return CDialogPopup::OnNotify(wParam, lParam, result);
}

// Fills a black rectangle one pixel larger than the list on each side. A list at 10,10 to 110,60
// gets 9,9 to 111,61, and what the list leaves uncovered is its border.
void CDlgUserConfig::DrawContent(CDC* dc) {
    CRect frame = GetControlRect(&m_list);
    frame.InflateRect(1, 1);
    dc->FillSolidRect(&frame, 0x000000);
}

// --- Adding a user -------------------------------------------------------------------------------

CDlgUserAdd::CDlgUserAdd(CWnd* parent) : CDialogPopup(179, parent) {}

void CDlgUserAdd::DoDataExchange(CDataExchange* dx) {
    CDialogPopup::DoDataExchange(dx);
    DDX_Control(dx, kNameLabel, m_nameLabel);
    DDX_Control(dx, kUserDialogsPassLabel, m_passLabel);
    DDX_Control(dx, kConfirmLabel, m_confirmLabel);
    DDX_Control(dx, kTypeLabel, m_typeLabel);
    DDX_Control(dx, kUserDialogsName, m_name);
    DDX_Control(dx, kUserDialogsPass, m_pass);
    DDX_Control(dx, kConfirm, m_confirm);
    DDX_Control(dx, kUserDialogsType, m_type);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kCloseButtonId, m_close);
}

bool CDlgUserAdd::HasAdministrator() {
    bool found = false;
    // ForEachUser has no early exit, so the walk goes on after a hit, but the short circuit spares
    // reading the remaining users.
    ForEachUser([&found](int id) { found = found || Users()->GetUserInfo(id).type == kAdministrator; });
    return found;
}

BOOL CDlgUserAdd::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    for (CZkButtonST* button : {&m_ok, &m_cancel, &m_close})
        SkinButton(button, 4, 1);
    for (CZkStaticText* label : {&m_nameLabel, &m_passLabel, &m_confirmLabel, &m_typeLabel})
        SkinStatic(label);
    for (CZkEditBase* edit : {&m_name, &m_pass, &m_confirm})
        SkinEdit(edit);
    SkinComboBox(&m_type, 4, 1);
    m_pass.SetLimitText(kPassLimit);
    m_confirm.SetLimitText(kPassLimit);
    // This decides what the dialog is for. Without an administrator it sets up one named admin and
    // only the password is typed; otherwise it adds a normal user. The type combo is disabled in
    // both cases, so the operator cannot choose.
    const bool administrator = HasAdministrator();
    if (!administrator) {
        m_name.SetWindowText(L"admin");
        m_name.EnableWindow(FALSE);
        m_ok.SetWindowText(GetLangText(L"IDS_SET"));
        SetTitle(GetLangText(L"IDS_SETPASS"));
    }
    FillTypeList(m_type);
    SelectType(m_type, administrator ? kNormal : kAdministrator);
    m_type.EnableWindow(FALSE);
    GotoDlgCtrl(administrator ? static_cast<CWnd*>(&m_name) : &m_pass);
    // FALSE tells the dialog manager that the focus is already placed; TRUE would let it move the
    // focus to its own first choice.
    return FALSE;
}

// Each failed check shows its message and leaves the dialog open with the input intact. The store
// is touched only after all of them have passed.
void CDlgUserAdd::OnOK() {
    IUserConfigMan* users = Users();
    if (users == nullptr)
        return;
    UserInfo user;
    user.name = m_name.GetWindowText();
    user.pass = m_pass.GetWindowText();
    if (user.name.empty()) {
        MessageBox(GetLangText(L"IDS_ERROR_USEREMPTY"), FALSE);
        return;
    }
    // Names must be unique, since the login dialog lists users by name alone.
    if (users->HasUser(user.name)) {
        MessageBox(GetLangText(L"IDS_ERROR_USERINVALID"), FALSE);
        return;
    }
    if (user.pass.empty()) {
        MessageBox(GetLangText(L"IDS_ERROR_PASSEMPTY"), FALSE);
        return;
    }
    if (user.pass != m_confirm.GetWindowText()) {
        MessageBox(GetLangText(L"IDS_ERROR_CONFIRMPASS"), FALSE);
        return;
    }
    user.type = static_cast<int>(m_type.GetItemData(m_type.GetCurSel()));
    const int id = users->AddUser(user);
    // A new user becomes current only when nobody is, so an administrator who adds others stays
    // logged in himself. An id of 0 names no user and is not made current.
    if (id != 0 && users->GetCurrentUser() == 0)
        users->SetCurrentUser(id);
    users->SaveUsers();
    EndDialog(IDOK);
}

BOOL CDlgUserAdd::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == kCloseButtonId) {
        OnCancel();
        return TRUE;
    }
    return CDialogPopup::OnCommand(wParam, lParam);
}

// --- Changing a password -------------------------------------------------------------------------

CDlgUserModify::CDlgUserModify(int user, CWnd* parent) : CDialogPopup(178, parent), m_user(user) {}

void CDlgUserModify::DoDataExchange(CDataExchange* dx) {
    CDialogPopup::DoDataExchange(dx);
    DDX_Control(dx, kNameLabel, m_nameLabel);
    DDX_Control(dx, kUserDialogsPassLabel, m_oldLabel);
    DDX_Control(dx, kNewLabel, m_newLabel);
    DDX_Control(dx, kConfirmLabel, m_confirmLabel);
    DDX_Control(dx, kTypeLabel, m_typeLabel);
    DDX_Control(dx, kUserDialogsName, m_name);
    DDX_Control(dx, kUserDialogsPass, m_oldPass);
    DDX_Control(dx, kNewPass, m_newPass);
    DDX_Control(dx, kNewConfirm, m_confirm);
    DDX_Control(dx, kUserDialogsType, m_type);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kCloseButtonId, m_close);
}

BOOL CDlgUserModify::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    for (CZkButtonST* button : {&m_ok, &m_cancel, &m_close})
        SkinButton(button, 4, 1);
    for (CZkStaticText* label : {&m_nameLabel, &m_oldLabel, &m_newLabel, &m_confirmLabel, &m_typeLabel})
        SkinStatic(label);
    for (CZkEditBase* edit : {&m_name, &m_oldPass, &m_newPass, &m_confirm})
        SkinEdit(edit);
    SkinComboBox(&m_type, 4, 1);
    for (CZkEditBase* edit : {&m_oldPass, &m_newPass, &m_confirm})
        edit->SetLimitText(kPassLimit);
    // Without a store the dialog opens on an empty record, and its OnOK then returns without doing
    // anything.
    const UserInfo user = Users() != nullptr ? Users()->GetUserInfo(m_user) : UserInfo();
    m_name.SetWindowText(user.name);
    m_name.EnableWindow(FALSE);
    // The type is that of the user being changed, not of the operator.
    m_skipOldPass = user.type == kNormal;
    if (m_skipOldPass)
        m_oldPass.EnableWindow(FALSE);
    FillTypeList(m_type);
    // Any type but administrator is shown as normal, so an entry is selected in every case. The
    // combo only displays; OnOK does not write the type.
    SelectType(m_type, user.type == kAdministrator ? kAdministrator : kNormal);
    m_type.EnableWindow(FALSE);
    GotoDlgCtrl(m_skipOldPass ? &m_newPass : &m_oldPass);
    return FALSE;
}

void CDlgUserModify::OnOK() {
    IUserConfigMan* users = Users();
    if (users == nullptr)
        return;
    // The stored password is read again at OK rather than kept in the dialog since it opened.
    if (!m_skipOldPass && m_oldPass.GetWindowText() != users->GetUserInfo(m_user).pass) {
        MessageBox(GetLangText(L"IDS_ERROR_PASSINVALID"), FALSE);
        return;
    }
    const std::wstring pass = m_newPass.GetWindowText();
    if (pass.empty()) {
        MessageBox(GetLangText(L"IDS_ERROR_PASSEMPTY"), FALSE);
        return;
    }
    if (pass != m_confirm.GetWindowText()) {
        MessageBox(GetLangText(L"IDS_ERROR_CONFIRMPASS"), FALSE);
        return;
    }
    users->SetUserPass(m_user, pass);
    users->SaveUsers();
    EndDialog(IDOK);
}

BOOL CDlgUserModify::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == kCloseButtonId) {
        OnCancel();
        return TRUE;
    }
    return CDialogPopup::OnCommand(wParam, lParam);
}

// --- Logging in as a user ------------------------------------------------------------------------

CDlgUserLogin::CDlgUserLogin(const std::wstring& caption, CWnd* parent)
    : CDialogPopup(177, parent), m_caption(caption) {}

void CDlgUserLogin::DoDataExchange(CDataExchange* dx) {
    CDialogPopup::DoDataExchange(dx);
    DDX_Control(dx, kNameLabel, m_userLabel);
    DDX_Control(dx, kUserDialogsPassLabel, m_passLabel);
    DDX_Control(dx, kUserDialogsName, m_user);
    DDX_Control(dx, kUserDialogsPass, m_pass);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kCloseButtonId, m_close);
}

BOOL CDlgUserLogin::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    for (CZkButtonST* button : {&m_ok, &m_cancel, &m_close})
        SkinButton(button, 4, 1);
    SkinStatic(&m_userLabel);
    SkinStatic(&m_passLabel);
    SkinEdit(&m_pass);
    SkinComboBox(&m_user, 4, 1);
    m_pass.SetLimitText(kPassLimit);
    // The empty caption leaves the template's title alone and gives the button the plain OK text.
    if (!m_caption.empty()) {
        SetTitle(m_caption);
        m_ok.SetWindowText(m_caption);
    } else {
        m_ok.SetWindowText(GetLangText(L"IDS_OK"));
    }
    ForEachUser([this](int id) {
        m_user.SetItemData(m_user.AddString(Users()->GetUserInfo(id).name), static_cast<DWORD_PTR>(id));
    });
    // The first user is preselected, so the focus can go straight to the password.
    m_user.SetCurSel(0);
    GotoDlgCtrl(&m_pass);
    return FALSE;
}

void CDlgUserLogin::OnOK() {
    IUserConfigMan* users = Users();
    const int index = m_user.GetCurSel();
    // The index is negative when the list of users is empty; the dialog then stays open and nobody
    // is logged in.
    if (users == nullptr || index < 0)
        return;
    const int id = static_cast<int>(m_user.GetItemData(index));
    // A mismatch leaves the dialog open and the current user as he was; the switch below is
    // reached only after a match.
    if (m_pass.GetWindowText() != users->GetUserInfo(id).pass) {
        MessageBox(GetLangText(L"IDS_ERROR_PASSINVALID"), FALSE);
        return;
    }
    users->SetCurrentUser(id);
    EndDialog(IDOK);
}

BOOL CDlgUserLogin::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == kCloseButtonId) {
        OnCancel();
        return TRUE;
    }
    return CDialogPopup::OnCommand(wParam, lParam);
}
