/*
 * Logs in to a server and stays open until the outcome is known. OnOK checks the form, starts the
 * login and records the returned server id as pending, in a shared manager rather than in the
 * dialog. State changes for that id are then logged: a connection saves the login and closes the
 * dialog, while a failure starts a short timer that aborts the attempt and unlocks the form.
 * Cancelling takes back a pending login first and closes the dialog only when none is pending.
 */
#include "app/dialogs/admin/DlgLogin.h"

#include <set>

#include "app/core/DisplayNames.h"
#include "app/core/InitializeMan.h"
#include "app/dialogs/admin/AdminDialogs.h"
#include "app/model/live/ITelvaneMan.h"
#include "app/model/servers/IListRefreshMan.h"
#include "app/model/servers/IServerConfigMan.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "app/text/LangText.h"

namespace {

constexpr UINT kLoginTemplateId = 132;
constexpr int kLoginUserLabel = 2512;
constexpr int kLoginUser = 2513;
constexpr int kLoginPassLabel = 2514;
constexpr int kLoginPass = 2515;
constexpr int kLoginSavePass = 2516;
constexpr int kLoginServerLabel = 2518;
constexpr int kLoginServer = 2521;
constexpr int kReplace = 2523;
constexpr int kLoginPortLabel = 2526;
constexpr int kLoginPort = 2527;
constexpr int kLoginLanLogin = 2900;
constexpr int kLoginLog = 2528;
// A one-shot delay, since OnTimer stops the timer at its first tick.
constexpr uint32_t kAbortPeriodMs = 100;

// Server states of a login.
constexpr int kConnected = 5;
// State 5 lies between the two ranges because it is the success. Values outside both, such as 1 or
// 12, are neither result: they are logged and the login stays pending.
bool IsFailureState(int state) {
    return (state >= 2 && state <= 4) || (state >= 6 && state <= 11) || state == 0xFF02;
}

uintptr_t Key(const CDlgLogin* dialog) {
    return reinterpret_cast<uintptr_t>(dialog);
}

// Zero means that no login is pending, and also stands for a missing manager.
uint32_t PendingLogin() {
    ITelvaneMan* telvane = GetTelvaneMan();
    return telvane != nullptr ? telvane->GetLoginServer() : 0;
}

void SetPendingLogin(uint32_t server) {
    if (ITelvaneMan* telvane = GetTelvaneMan())
        telvane->SetLoginServer(server);
}

}  // namespace

CDlgLogin::CDlgLogin(CWnd* parent) : CDialogPopup(kLoginTemplateId, parent) {}

void CDlgLogin::DoDataExchange(CDataExchange* dx) {
    CDialogPopup::DoDataExchange(dx);
    DDX_Control(dx, kLoginUserLabel, m_userLabel);
    DDX_Control(dx, kLoginPassLabel, m_passLabel);
    DDX_Control(dx, kLoginServerLabel, m_serverLabel);
    DDX_Control(dx, kLoginPortLabel, m_portLabel);
    DDX_Control(dx, kLoginUser, m_user);
    DDX_Control(dx, kLoginPass, m_pass);
    DDX_Control(dx, kLoginPort, m_port);
    DDX_Control(dx, kLoginSavePass, m_savePass);
    DDX_Control(dx, kReplace, m_replace);
    DDX_Control(dx, kLoginLanLogin, m_lanLogin);
    DDX_Control(dx, kLoginServer, m_server);
    DDX_Control(dx, kLoginLog, m_log);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kCloseButtonId, m_close);
}

BOOL CDlgLogin::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    for (CZkButtonST* button : {&m_ok, &m_cancel, &m_close})
        SkinButton(button, 4, 1);
    for (CExCheckBox* box : {&m_savePass, &m_replace, &m_lanLogin})
        SkinCheckBox(box, 4, 2);
    for (CZkEditBase* edit : {&m_user, &m_pass, &m_port})
        SkinEdit(edit);
    for (CZkStaticText* label : {&m_userLabel, &m_passLabel, &m_serverLabel, &m_portLabel})
        SkinStatic(label);
    SkinComboBox(&m_server, 4, 1);
    SkinControl(&m_log);
    m_user.SetLimitText(40);
    m_pass.SetLimitText(32);
    m_server.SendMessage(CB_LIMITTEXT, 64);
    m_port.SetLimitText(5);

    // Kept for the whole setup, because the names fill the list here and the same manager later
    // translates the remembered address back into a name.
    IServerConfigMan* named = GetServerConfigMan();
    if (named != nullptr) {
        const int count = named->GetServerConfigCount();
        for (int i = 0; i < count; ++i)
            m_server.AddString(named->GetServerConfigName(i));
    }
    if (IConfigSettingMan* config = GetConfigSettingMan()) {
        const std::wstring address = config->GetLoginServer();
        const std::wstring name =
            named != nullptr ? named->GetServerConfigNameByUrl(address) : std::wstring();
        m_server.SetWindowText(name.empty() ? address : name);
        m_port.SetWindowText(std::to_wstring(static_cast<uint32_t>(config->GetLoginPort())));
        m_user.SetWindowText(config->GetLoginUser());
        const bool savePass = config->GetLoginSavePass();
        // A stored password is shown only while saving is switched on.
        if (savePass)
            m_pass.SetWindowText(config->GetLoginPass());
        m_savePass.SetCheck(savePass ? 1 : 0);
        m_replace.SetCheck(config->GetLoginReplace() ? 1 : 0);
    }
    // This box is not restored from a setting, so each opening starts with it off; OnOK reads it
    // when the login starts.
    m_lanLogin.SetCheck(0);

    if (IListRefreshMan* refresh = GetListRefreshMan())
        refresh->RegisterList(Key(this), &m_log);
    // Registered last, so the controls are filled before a state change can be reported.
    zelk::RegisterSink<IServerStateChangeSink>(GetServerKernelMan(), this);
    return TRUE;
}

// The cancel and close buttons are left out on purpose of use: they must work while a login is
// pending, since they are the way to abort it.
void CDlgLogin::SetInputsEnabled(bool enable) {
    for (CWnd* control : std::initializer_list<CWnd*>{&m_ok, &m_user, &m_pass, &m_server, &m_port,
                                                      &m_savePass, &m_replace, &m_lanLogin})
        control->EnableWindow(enable ? TRUE : FALSE);
}

// Works in two passes, first collecting the ids and then logging out, so the sibling chain is not
// being walked while logouts may change it. Local servers are kept. The caller must have made sure
// that the server manager exists.
void CDlgLogin::LogoutRemoteServers() {
    IServerKernelMan* servers = GetServerKernelMan();
    std::set<uint32_t> remote;
    // Bounded by the number of servers, so that a broken sibling chain cannot loop forever.
    int steps = servers->GetServerCount();
    for (uint32_t server = servers->GetFirstChildServerFromServer(0); server != 0 && steps-- >= 0;
         server = servers->GetNextSibServer(server)) {
        if (!IsLocalServer(server))
            remote.insert(server);
    }
    for (uint32_t server : remote)
        servers->Logout(server);
}

void CDlgLogin::OnOK() {
    IServerKernelMan* servers = GetServerKernelMan();
    if (servers == nullptr)
        return;
    if (!CheckServerAndPort(this, &m_server, &m_port, kPortMin, kPortMax))
        return;
    const std::wstring serverText = m_server.GetWindowText();
    const uint32_t port = ParseUnsignedText(m_port.GetWindowText());
    IConfigSettingMan* config = GetConfigSettingMan();
    // The setting is read rather than the box; both agree because OnCommand stores each click at
    // once.
    if (config != nullptr && config->GetLoginReplace())
        LogoutRemoteServers();

    ServerLoginInfo login;
    IServerConfigMan* named = GetServerConfigMan();
    // The text may be a listed name or an address. If the lookup gives nothing, the text itself is
    // taken as the address.
    login.server = named != nullptr ? named->GetServerConfigUrlByName(serverText) : std::wstring();
    if (login.server.empty())
        login.server = serverText;
    login.port = static_cast<uint16_t>(port);
    login.user = m_user.GetWindowText();
    login.password = m_pass.GetWindowText();
    // A server that already has this login is not added twice. The form stays enabled, so the user
    // can change it and try again.
    if (FindServerByLoginInfo(login) != 0) {
        MessageBox(GetLangText(L"IDS_LOGIN_EXIST"), GetTitle(), FALSE);
        return;
    }
    HideBalloonTip();
    const uint32_t server = servers->Login(login, 1, m_lanLogin.m_nCheck == 1);
    // No id means that no login was started, so nothing becomes pending and the inputs stay
    // usable.
    if (server == 0)
        return;
    SetPendingLogin(server);
    // Locked until the outcome, so a second login cannot be started over the pending one.
    // AbortPendingLogin unlocks the form again.
    SetInputsEnabled(false);
}

void CDlgLogin::OnServerStateChange(uint32_t server) {
    // Zero is tested separately because it would otherwise equal the pending id when no login is
    // running. Changes of other servers are ignored.
    if (server == 0 || server != PendingLogin())
        return;
    IServerKernelMan* servers = GetServerKernelMan();
    const int state = servers->GetServerState(server);
    m_lastState = state;
    const HTREEITEM line = m_log.InsertItem(
        FormatServerEventLineTime(server, static_cast<uint32_t>(state)).c_str(), TVI_ROOT, TVI_LAST);
    m_log.SelectItem(line);
    if (state == kConnected) {
        SaveLogin(server);
        // Must come before OnCancel, which would otherwise see a pending login, log the newly
        // connected server out and leave the dialog open.
        SetPendingLogin(0);
        m_ok.EnableWindow(TRUE);
        OnCancel();
    } else if (IsFailureState(state)) {
        // The abort is left to the timer, so the logout does not run inside the server's own
        // notification. A further failure before the tick merely restarts the same timer.
        SetTimer(kAbortTimer, kAbortPeriodMs);
    }
}

// Called only after a connection, so a failed attempt does not replace the remembered login. The
// values come from the server's own parameters, not from the form.
void CDlgLogin::SaveLogin(uint32_t server) {
    IConfigSettingMan* config = GetConfigSettingMan();
    if (config == nullptr)
        return;
    const ServerLoginInfo login = GetServerKernelMan()->GetServerParam(server);
    config->SetLoginServer(login.server);
    config->SetLoginPort(login.port);
    config->SetLoginUser(login.user);
    // With saving off an empty password is stored, which removes an earlier one.
    config->SetLoginPass(config->GetLoginSavePass() ? login.password : std::wstring());
}

void CDlgLogin::AbortPendingLogin() {
    if (IServerKernelMan* servers = GetServerKernelMan())
        servers->Logout(PendingLogin());
    SetPendingLogin(0);
    SetInputsEnabled(true);
}

void CDlgLogin::OnTimer(UINT_PTR id) {
    if (id != kAbortTimer) {
        CDialogPopup::OnTimer(id);
        return;
    }
    KillTimer(kAbortTimer);
    // The user may have cancelled during the delay, in which case nothing is left to abort.
    if (PendingLogin() != 0)
        AbortPendingLogin();
}

void CDlgLogin::OnCancel() {
    if (PendingLogin() != 0) {
        AbortPendingLogin();
        return;
    }
    // A successful login ends here as well, so the dialog's result does not tell success from
    // cancelling.
    EndDialog(IDCANCEL);
}

BOOL CDlgLogin::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    IConfigSettingMan* config = GetConfigSettingMan();
    // The check boxes change their state before the dialog hears the click.
    const BOOL handled = CDialogPopup::OnCommand(wParam, lParam);
    switch (id) {
        case kCloseButtonId:
            OnCancel();
            return TRUE;
        case kLoginSavePass:
            // Stored at the click, not at login, so the choice is kept even if the dialog is
            // cancelled.
            if (config != nullptr && code == BN_CLICKED)
                config->SetLoginSavePass(m_savePass.m_nCheck == 1);
            return TRUE;
        case kReplace:
            if (config != nullptr && code == BN_CLICKED)
                config->SetLoginReplace(m_replace.m_nCheck == 1);
            return TRUE;
        case kLoginServer:
            if (code == CBN_SELCHANGE)
                OnServerSelected();
            return TRUE;
        default:
            return handled;
    }
}

// Sets the port only; user and password stay as typed.
void CDlgLogin::OnServerSelected() {
    IServerConfigMan* named = GetServerConfigMan();
    std::wstring name;
    // Taken from the selected entry, because the edit still holds the old text when CBN_SELCHANGE
    // arrives.
    if (named == nullptr || !m_server.GetItemText(m_server.GetCurSel(), name))
        return;
    const int port = named->GetServerConfigPort(named->GetServerConfigUrlByName(name));
    // The list gives 0 for a server without a known port, and the default takes its place.
    m_port.SetWindowText(std::to_wstring(port != 0 ? port : kDefaultPort));
}

void CDlgLogin::OnMove(int x, int y) {
    CDialogPopup::OnMove(x, y);
    if (IListRefreshMan* refresh = GetListRefreshMan())
        refresh->RequestRefresh(Key(this));
}

void CDlgLogin::OnDestroy() {
    // First of all the state sink is withdrawn, because its handler writes to the log and may
    // start the timer, and both need the window.
    zelk::UnregisterSink<IServerStateChangeSink>(GetServerKernelMan(), this);
    if (IListRefreshMan* refresh = GetListRefreshMan())
        refresh->UnregisterList(Key(this), &m_log);
    CDialogPopup::OnDestroy();
}
