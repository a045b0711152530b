/*
 * Shows one remote server as rows of a tree and keeps the rows current while the dialog is open.
 * The shared state is m_server: ShowServer sets it, rebuilds the tree and updates the two step
 * buttons, and the Refresh methods read their values afresh for it, so an event redraws just the
 * rows it concerns. OnInitDialog registers the tree and links the sinks, and OnDestroy undoes
 * both. Stepping walks the kernel's server list past the local server. When the shown server is
 * about to log out, the dialog moves to a neighbour, or to 0 and an empty tree.
 */
#include "app/dialogs/admin/DlgServerInfo.h"

#include "app/core/DisplayNames.h"
#include "app/core/InitializeMan.h"
#include "app/dialogs/admin/AdminDialogs.h"
#include "app/model/servers/IListRefreshMan.h"
#include "app/model/servers/IServerConfigMan.h"
#include "app/model/servers/IServerKernelListMan.h"
#include "app/text/LangText.h"
#include "app/text/StateText.h"

namespace {

constexpr UINT kServerInfoTemplateId = 163;
constexpr int kServerInfoTree = 2602;
constexpr int kPrevious = 2763;
constexpr int kNext = 2764;

// Items of the information tree.
constexpr uint32_t kServerInfoName = 1;
constexpr uint32_t kSerial = 2;
constexpr uint32_t kType = 3;
constexpr uint32_t kState = 5;
constexpr uint32_t kServerInfoUser = 21;
constexpr uint32_t kAddress = 22;
constexpr uint32_t kServerInfoPort = 23;
constexpr uint32_t kConnection = 8968;
constexpr uint32_t kConnAddress = 8969;
constexpr uint32_t kConnPort = 8970;
constexpr uint32_t kConnType = 8973;

// More steps than any server list holds: a damaged list cannot hold the dialog.
constexpr int kMaxSteps = 65536;

// The dialog's address is its key in the refresh manager, so registering, requesting and
// unregistering must all go through here to name the same entry.
uintptr_t Key(const CDlgServerInfo* dialog) {
    return reinterpret_cast<uintptr_t>(dialog);
}

// The first server from `start` on, walking the list in that direction, that is not the local
// server; 0 when none.
uint32_t RemoteFrom(uint32_t start, bool forward) {
    IServerKernelListMan* list = GetServerKernelListMan();
    if (list == nullptr)
        return 0;
    uint32_t server = start;
    for (int step = 0; server != 0 && step < kMaxSteps; ++step) {
        // The start itself is a candidate. With a list of local, A, B, a forward walk from local
        // gives A, and one from A gives A again.
        if (!IsLocalServer(server))
            return server;
        server = forward ? list->GetNextServer(server) : list->GetPrevServer(server);
    }
    return 0;
}

// Starts at the neighbour, because RemoteFrom would hand back the given server itself. The result
// is 0 at the end of the list, for server 0 and without a list manager.
uint32_t NextRemote(uint32_t server) {
    IServerKernelListMan* list = GetServerKernelListMan();
    return list != nullptr && server != 0 ? RemoteFrom(list->GetNextServer(server), true) : 0;
}

uint32_t PrevRemote(uint32_t server) {
    IServerKernelListMan* list = GetServerKernelListMan();
    return list != nullptr && server != 0 ? RemoteFrom(list->GetPrevServer(server), false) : 0;
}

}  // namespace

CDlgServerInfo::CDlgServerInfo(uint32_t server, CWnd* parent)
    : CDialogPopup(kServerInfoTemplateId, parent), m_server(server) {}

void CDlgServerInfo::DoDataExchange(CDataExchange* dx) {
    CDialogPopup::DoDataExchange(dx);
    DDX_Control(dx, kServerInfoTree, m_tree);
    DDX_Control(dx, kPrevious, m_previous);
    DDX_Control(dx, kNext, m_next);
    DDX_Control(dx, kCloseButtonId, m_close);
}

BOOL CDlgServerInfo::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    for (CZkButtonST* button : {&m_previous, &m_next, &m_close})
        SkinButton(button, 4, 1);
    LoadControlRect(&m_tree);
    m_helper.Fill();

    // The server asked for may be 0 or already gone; the first remote one then takes its place.
    // With no remote server the dialog opens empty and waits for a login.
    uint32_t server = m_server;
    IServerKernelMan* kernel = GetServerKernelMan();
    if (kernel == nullptr || !kernel->HasServer(server)) {
        IServerKernelListMan* list = GetServerKernelListMan();
        server = list != nullptr ? RemoteFrom(list->GetFirstServer(), true) : 0;
    }
    ShowServer(server);

    if (IListRefreshMan* refresh = GetListRefreshMan())
        refresh->RegisterList(Key(this), &m_tree);
    // Linked last, since the handlers write to the tree and the buttons, which have to be set up
    // by then.
    LinkSinks(true);
    return TRUE;
}

// One list serves both directions, so a sink added here is also unlinked on destroy. A sink left
// linked would keep a pointer to a destroyed dialog.
void CDlgServerInfo::LinkSinks(bool link) {
    IServerKernelMan* kernel = GetServerKernelMan();
    zelk::LinkSink<IServerStateChangeSink>(kernel, this, link);
    zelk::LinkSink<IServerRenameSink>(kernel, this, link);
    zelk::LinkSink<IServerTypeChangeSink>(kernel, this, link);
    zelk::LinkSink<IServerLoginSink>(kernel, this, link);
    zelk::LinkSink<IServerPreLogoutSink>(kernel, this, link);
    zelk::LinkSink<IServerLogoutSink>(kernel, this, link);
    zelk::LinkSink<IServerSubLoginSink>(kernel, this, link);
    zelk::LinkSink<IServerSubPreLogoutSink>(kernel, this, link);
    zelk::LinkSink<IServerSubLogoutSink>(kernel, this, link);
}

void CDlgServerInfo::ShowServer(uint32_t server) {
    m_server = server;
    RefreshAll();
    UpdateButtons();
}

void CDlgServerInfo::RefreshAll() {
    // Cleared before the check, so that changing to 0 leaves an empty tree and not the rows of the
    // last server.
    m_helper.GetInfoHelper().ClearTree();
    if (m_server == 0)
        return;
    RefreshName();
    RefreshSerial();
    RefreshLogin();
    RefreshType();
    RefreshState();
    RefreshConnection();
}

void CDlgServerInfo::RefreshRow(uint32_t id, bool show, const wchar_t* key, const std::wstring& value) {
    CInfoHelper& info = m_helper.GetInfoHelper();
    // Hiding first makes a row disappear when its value has gone, where it would otherwise keep
    // the old text.
    info.HideItem(id);
    if (show)
        info.ShowItem(id, GetLangText(key), value);
}

void CDlgServerInfo::RefreshName() {
    RefreshRow(kServerInfoName, true, L"IDS_SERVERNAME", GetServerShowName(m_server));
}

void CDlgServerInfo::RefreshSerial() {
    IServerKernelMan* kernel = GetServerKernelMan();
    const std::wstring serial = kernel != nullptr ? kernel->GetServerSerial(m_server) : std::wstring();
    RefreshRow(kSerial, !serial.empty(), L"IDS_SERIALNUMBER", serial);
}

void CDlgServerInfo::RefreshLogin() {
    IServerKernelMan* kernel = GetServerKernelMan();
    const ServerLoginInfo login = kernel != nullptr ? kernel->GetServerParam(m_server) : ServerLoginInfo();
    RefreshRow(kServerInfoUser, !login.user.empty(), L"IDS_USER", login.user);
    IServerConfigMan* named = GetServerConfigMan();
    const std::wstring name =
        named != nullptr ? named->GetServerConfigNameByUrl(login.server) : std::wstring();
    // The name configured for this address is shown in its place when there is one; the row itself
    // depends on the address alone.
    RefreshRow(kAddress, !login.server.empty(), L"IDS_SERVERIP", name.empty() ? login.server : name);
    RefreshRow(kServerInfoPort, login.port != 0, L"IDS_PORT", std::to_wstring(login.port));
}

void CDlgServerInfo::RefreshType() {
    IServerKernelMan* kernel = GetServerKernelMan();
    RefreshRow(kType, true, L"IDS_SERVERTYPE",
               GetServerTypeText(kernel != nullptr ? kernel->GetServerType(m_server) : 0));
}

void CDlgServerInfo::RefreshState() {
    IServerKernelMan* kernel = GetServerKernelMan();
    const int state = kernel != nullptr ? kernel->GetServerState(m_server) : 0;
    RefreshRow(kState, true, L"IDS_SERVERSTATE", GetServerStateText(static_cast<uint32_t>(state)));
}

void CDlgServerInfo::RefreshConnection() {
    IServerKernelMan* kernel = GetServerKernelMan();
    const ServerConnectInfo conn =
        kernel != nullptr ? kernel->GetServerConnectInfo(m_server) : ServerConnectInfo();
    // The address decides for the whole group: without it all four rows go, the heading included.
    // With an address but port 0, just the port row is left out.
    const bool shown = !conn.address.empty();
    RefreshRow(kConnection, shown, L"IDS_CONNECTINFO", L"");
    RefreshRow(kConnAddress, shown, L"IDS_IP", conn.address);
    RefreshRow(kConnPort, shown && conn.port != 0, L"IDS_PORT", std::to_wstring(conn.port));
    RefreshRow(kConnType, shown, L"IDS_CONNECTTYPE", GetConnTypeText(conn.type));
}

// Uses the same searches as the button clicks, so a button is enabled exactly when a step in its
// direction finds a server at this moment.
void CDlgServerInfo::UpdateButtons() {
    m_previous.EnableWindow(PrevRemote(m_server) != 0);
    m_next.EnableWindow(NextRemote(m_server) != 0);
}

BOOL CDlgServerInfo::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
        case kPrevious:
            // Searched again at the click, because the list may have changed since the button was
            // enabled. A result of 0 leaves the shown server as it is.
            if (const uint32_t server = PrevRemote(m_server))
                ShowServer(server);
            return TRUE;
        case kNext:
            if (const uint32_t server = NextRemote(m_server))
                ShowServer(server);
            return TRUE;
        case kCloseButtonId:
            OnCloseButton(this);
            return TRUE;
        default:
            return CDialogPopup::OnCommand(wParam, lParam);
    }
}

void CDlgServerInfo::OnMove(int x, int y) {
    CDialogPopup::OnMove(x, y);
    if (IListRefreshMan* refresh = GetListRefreshMan())
        refresh->RequestRefresh(Key(this));
}

void CDlgServerInfo::OnDestroy() {
    // The sinks go first, so that no server event refreshes the tree while the window is being
    // taken down.
    LinkSinks(false);
    if (IListRefreshMan* refresh = GetListRefreshMan())
        refresh->UnregisterList(Key(this), &m_tree);
    CDialogPopup::OnDestroy();
}

void CDlgServerInfo::OnServerStateChange(uint32_t server) {
    // The test for 0 keeps an empty dialog from taking an event that carries server 0 as its own.
    if (server != m_server || m_server == 0)
        return;
    RefreshState();
    // The connection is read again along with the state, so a change of state also brings its rows
    // up to date or removes them.
    RefreshConnection();
}

void CDlgServerInfo::OnServerRename(uint32_t server) {
    if (server == m_server && m_server != 0)
        RefreshName();
}

void CDlgServerInfo::OnServerTypeChange(uint32_t server) {
    if (server == m_server && m_server != 0)
        RefreshType();
}

void CDlgServerInfo::OnServerLogin(uint32_t server) {
    // An empty dialog takes up the server that has just logged in. Otherwise the shown one stays,
    // and the new server can matter only as a neighbour for the buttons.
    if (m_server == 0)
        ShowServer(server);
    UpdateButtons();
}

void CDlgServerInfo::OnServerSubLogin(uint32_t server) {
    OnServerLogin(server);
}

void CDlgServerInfo::ShownServerLeaving(uint32_t server) {
    if (server == m_server && m_server != 0) {
        // Relies on the leaving server still being in the list, as the search starts from it. With
        // A, B, C in the list, B gives way to C and C to B; a sole remote server gives 0 and an
        // empty tree.
        uint32_t other = NextRemote(server);
        if (other == 0)
            other = PrevRemote(server);
        ShowServer(other);
    }
    // Needed also when another server leaves, since it may have been the neighbour a button led
    // to.
    UpdateButtons();
}

void CDlgServerInfo::OnServerPreLogout(uint32_t server) {
    ShownServerLeaving(server);
}

void CDlgServerInfo::OnServerSubPreLogout(uint32_t server) {
    ShownServerLeaving(server);
}

void CDlgServerInfo::OnServerLogout(uint32_t) {
    // During the notice before the logout the leaving server can still count as a neighbour, so
    // the buttons are worked out once more after it.
    UpdateButtons();
}

void CDlgServerInfo::OnServerSubLogout(uint32_t) {
    UpdateButtons();
}
