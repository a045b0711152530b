#pragma once
// One logged-in server as a tree of key and value: name, serial, type, state, login and the current
// connection; steps to the previous or next remote server and follows logins, logouts, renames and
// state changes while it is open.
#include "app/dialogs/media/ServerInfoHelper.h"
#include "app/model/servers/IServerKernelMan.h"
#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"

class CDlgServerInfo : public CDialogPopup,
                       public IServerStateChangeSink,
                       public IServerRenameSink,
                       public IServerTypeChangeSink,
                       public IServerLoginSink,
                       public IServerPreLogoutSink,
                       public IServerLogoutSink,
                       public IServerSubLoginSink,
                       public IServerSubPreLogoutSink,
                       public IServerSubLogoutSink {
public:
    CDlgServerInfo(uint32_t server, CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnMove(int x, int y) override;
    void OnDestroy() override;

    void OnServerStateChange(uint32_t server) override;
    void OnServerRename(uint32_t server) override;
    void OnServerTypeChange(uint32_t server) override;
    void OnServerLogin(uint32_t server) override;
    void OnServerPreLogout(uint32_t server) override;
    void OnServerLogout(uint32_t server) override;
    void OnServerSubLogin(uint32_t server) override;
    void OnServerSubPreLogout(uint32_t server) override;
    void OnServerSubLogout(uint32_t server) override;

    // The server shown; 0 when none.
    uint32_t GetShownServer() const { return m_server; }
    CColumnTreeCtrl& GetTree() { return m_tree; }

private:
    void LinkSinks(bool link);
    void ShowServer(uint32_t server);
    void RefreshAll();
    void RefreshName();
    void RefreshSerial();
    void RefreshLogin();
    void RefreshType();
    void RefreshState();
    void RefreshConnection();
    // Hides the item and shows it again with the key's text and the value when the condition holds.
    void RefreshRow(uint32_t id, bool show, const wchar_t* key, const std::wstring& value);
    void UpdateButtons();
    void ShownServerLeaving(uint32_t server);

    uint32_t m_server = 0;
    CColumnTreeCtrl m_tree;
    CServerInfoHelper m_helper{&m_tree};
    CZkButtonST m_previous;
    CZkButtonST m_next;
    CZkButtonST m_close;
};
