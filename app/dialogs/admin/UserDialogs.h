#pragma once
// The local users who may unlock the client: their list with the add, delete, modify and switch
// commands, and the dialogs that add a user, change a password and log in as a user. The rights
// follow the current user's type: an administrator manages everyone, a normal user only changes his
// own password.
#include <string>

#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkComboBox.h"
#include "app/skin/ui/ZkStatic.h"
#include "platform/ui/listctrl.h"

// A user type's display text: unknown, normal user, administrator; empty for any other.
std::wstring GetUserTypeText(int type);

// Which commands of the user list are open to the operator.
struct UserButtons {
    bool add = false;
    bool remove = false;
    bool modify = false;
    bool change = false;
    bool operator==(const UserButtons&) const = default;
};
// From the number of users, the current user (0 none) and his type, and the selected user (0 none).
UserButtons GetUserButtons(int userCount, int currentUser, int currentType, int selectedUser);

class CDlgUserConfig : public CDialogPopup {
public:
    explicit CDlgUserConfig(CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void DrawContent(CDC* dc) override;

    void UpdateButtons();
    void FillList();
    void ShowCurrentUser();
    CListCtrl& GetList() { return m_list; }

private:
    int GetSelectedUser() const;
    void OnAdd();
    void OnDelete();
    void OnModify();
    void OnChangeUser();

    CZkStaticText m_currentLabel;
    CZkStaticText m_current;
    CListCtrl m_list;
    CZkButtonST m_add;
    CZkButtonST m_delete;
    CZkButtonST m_modify;
    CZkButtonST m_change;
    CZkButtonST m_ok;
    CZkButtonST m_close;
};

class CDlgUserAdd : public CDialogPopup {
public:
    explicit CDlgUserAdd(CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    static bool HasAdministrator();

    CZkStaticText m_nameLabel;
    CZkStaticText m_passLabel;
    CZkStaticText m_confirmLabel;
    CZkStaticText m_typeLabel;
    CZkEditBase m_name;
    CZkEditBase m_pass;
    CZkEditBase m_confirm;
    CZkWComboBox m_type;
    CZkButtonST m_ok;
    CZkButtonST m_cancel;
    CZkButtonST m_close;
};

class CDlgUserModify : public CDialogPopup {
public:
    CDlgUserModify(int user, CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    int m_user;
    // A normal user's password is reset without the old one, which is never put into a window.
    bool m_skipOldPass = false;
    CZkStaticText m_nameLabel;
    CZkStaticText m_oldLabel;
    CZkStaticText m_newLabel;
    CZkStaticText m_confirmLabel;
    CZkStaticText m_typeLabel;
    CZkEditBase m_name;
    CZkEditBase m_oldPass;
    CZkEditBase m_newPass;
    CZkEditBase m_confirm;
    CZkWComboBox m_type;
    CZkButtonST m_ok;
    CZkButtonST m_cancel;
    CZkButtonST m_close;
};

class CDlgUserLogin : public CDialogPopup {
public:
    // A caption, when given, is the title and the OK button's text.
    CDlgUserLogin(const std::wstring& caption, CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    std::wstring m_caption;
    CZkStaticText m_userLabel;
    CZkStaticText m_passLabel;
    CZkWComboBox m_user;
    CZkEditBase m_pass;
    CZkButtonST m_ok;
    CZkButtonST m_cancel;
    CZkButtonST m_close;
};
