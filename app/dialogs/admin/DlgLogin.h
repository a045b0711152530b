#pragma once
// The login to one media server, recorder or directory server: checks the address and port, may
// log the other servers out first, refuses an account logged in already, starts the login and
// writes each of its states into a log. The pending login's server lives in the application object.
#include "app/model/servers/IServerKernelMan.h"
#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkComboBox.h"
#include "app/skin/ui/ZkStatic.h"
#include "platform/ui/treectrl.h"

class CDlgLogin : public CDialogPopup, public IServerStateChangeSink {
public:
    // The ports an operator may type, both ends included.
    static constexpr uint32_t kPortMin = 100;
    static constexpr uint32_t kPortMax = 65535;
    // The port of a listed server whose port the list does not know.
    static constexpr int kDefaultPort = 3478;
    static constexpr UINT_PTR kAbortTimer = 101;

    explicit CDlgLogin(CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    void OnMove(int x, int y) override;
    void OnServerStateChange(uint32_t server) override;

    // The log of the pending login's states, one line each, and the state the last line names.
    CTreeCtrl& GetLog() { return m_log; }
    int GetLastState() const { return m_lastState; }

private:
    void SetInputsEnabled(bool enable);
    void AbortPendingLogin();
    void SaveLogin(uint32_t server);
    void LogoutRemoteServers();
    void OnServerSelected();

    CZkStaticText m_userLabel;
    CZkStaticText m_passLabel;
    CZkStaticText m_serverLabel;
    CZkStaticText m_portLabel;
    CZkEditBase m_user;
    CZkEditBase m_pass;
    CZkEditBase m_port;
    CExCheckBox m_savePass;
    CExCheckBox m_replace;
    CExCheckBox m_lanLogin;
    CZkWComboBox m_server;
    CTreeCtrl m_log;
    CZkButtonST m_ok;
    CZkButtonST m_cancel;
    CZkButtonST m_close;
    int m_lastState = 0;
};
