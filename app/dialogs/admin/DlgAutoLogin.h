#pragma once
// The stored login servers: the list with each entry's automatic-login, login-state and LAN flags,
// logging entries in and out, and the small dialog that adds an entry or changes its password.
// Every change goes to the stored-server service at once; the list is saved when it closes.
#include "app/model/servers/IServerKernelMan.h"
#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkComboBox.h"
#include "app/skin/ui/ZkStatic.h"
#include "platform/ui/listctrl.h"

class CDlgAutoLogin : public CDialogPopup,
                      public IServerLoginSink,
                      public IServerPreLogoutSink,
                      public IServerStateChangeSink {
public:
    explicit CDlgAutoLogin(CWnd* parent);
    ~CDlgAutoLogin() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnMove(int x, int y) override;
    void OnDestroy() override;
    void OnServerLogin(uint32_t server) override;
    void OnServerPreLogout(uint32_t server) override;
    void OnServerStateChange(uint32_t server) override;

    CListCtrl& GetList() { return m_list; }
    void FillList();
    void SetAllAutoLogin(bool on);
    void OnAdd();
    void OnDelete();
    void OnDeleteAll();
    void OnChangePassword();
    void OnLogin();
    void OnLogout();
    void OnLoginAll();
    void OnLogoutAll();
    // A click on the list at that point of its client area.
    void OnListClick(CPoint point);

private:
    void InitList();
    int GetSelectedEntry() const;
    int FindRow(int entry) const;
    void UpdateButtons();
    void ShowLoginState(int entry, bool loggedIn);
    // The entry's row follows the state of its server: logged in only in state 5.
    void ShowServerState(uint32_t server);
    void LoginEntry(int entry);
    void LogoutEntry(int entry);
    void DeleteEntry(int entry);
    void OnListRClick();

    CListCtrl m_list;
    CZkButtonST m_selectAll;
    CZkButtonST m_unselectAll;
    CZkButtonST m_add;
    CZkButtonST m_delete;
    CZkStaticText m_hint;
    CZkButtonST m_close;
};

class CDlgALAssistant : public CDialogPopup {
public:
    // Adds an entry.
    explicit CDlgALAssistant(CWnd* parent);
    // Changes the password of that entry.
    CDlgALAssistant(int entry, CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // The ports an operator may type, both ends included.
    static constexpr uint32_t kPortMin = 100;
    static constexpr uint32_t kPortMax = 65535;

private:
    void InitControls();
    void OnServerSelChange();

    int m_entry = 0;
    CZkStaticText m_userLabel;
    CZkStaticText m_serverLabel;
    CZkStaticText m_portLabel;
    CZkStaticText m_passLabel;
    CZkEditBase m_user;
    CZkWComboBox m_server;
    CZkEditBase m_port;
    CZkEditBase m_pass;
    CExCheckBox m_lanLogin;
    CExCheckBox m_loginNow;
    CZkButtonST m_ok;
    CZkButtonST m_cancel;
    CZkButtonST m_close;
};
