/*
 * Shows the stored login entries in a list, edits their flags, logs them in or out, deletes them,
 * and runs the small dialog that adds an entry or changes its password. Each row carries its
 * entry's id as item data, and events find their row through that id. Flags and entries go
 * straight to the stored-server service, while the state column is read from the server kernel
 * when the list is filled and again on its events. Those events name a server, which is first
 * translated to its entry. What OnInitDialog registers, OnDestroy must unregister with the same
 * arguments.
 */
#include "app/dialogs/admin/DlgAutoLogin.h"

#include "app/core/DisplayNames.h"
#include "app/core/InitializeMan.h"
#include "app/dialogs/admin/AdminDialogs.h"
#include "app/model/servers/IListRefreshMan.h"
#include "app/model/servers/IServerConfigMan.h"
#include "app/model/servers/IServerSettingMan.h"
#include "app/skin/ui/ContextMenu.h"
#include "app/skin/ui/ControlSetting.h"
#include "app/text/LangText.h"
#include "platform/ui/gdi.h"

namespace {

// DDX_Control looks the control numbers below up in these two templates, so a number changed in a
// template has to be changed here too.
constexpr UINT kListTemplate = 149;
constexpr UINT kEntryTemplate = 150;

// Controls of the list (149).
constexpr int kList = 2696;
constexpr int kSelectAll = 2697;
constexpr int kUnselectAll = 2698;
constexpr int kAdd = 2699;
constexpr int kDelete = 2700;
constexpr int kHint = 2705;
// Its menu commands.
constexpr int kCmdSelectAll = 32810;
constexpr int kCmdUnselectAll = 32811;
constexpr int kCmdAdd = 32788;
constexpr int kCmdDelete = 32789;
constexpr int kCmdChangePassword = 32790;
constexpr int kCmdLogin = 32796;
constexpr int kCmdLogout = 32795;
constexpr int kCmdLoginAll = 32838;
constexpr int kCmdLogoutAll = 32839;
constexpr int kCmdDeleteAll = 32840;

// Columns of the list.
constexpr int kColumnAuto = 0;
constexpr int kColumnState = 1;
constexpr int kColumnServer = 2;
constexpr int kColumnPort = 3;
constexpr int kColumnUser = 4;
constexpr int kColumnLocal = 5;
// InitList inserts the columns in this order, so a key's position must equal the column constant
// used with it: IDS_PORT stands at 3, as kColumnPort says.
constexpr const wchar_t* kColumnKeys[] = {L"IDS_LOGIN_AUTO", L"IDS_LOGIN_STATE", L"IDS_SERVER",
                                          L"IDS_PORT",       L"IDS_USER",        L"IDS_LOGIN_LOCAL"};
constexpr int kFixedWidths[][2] = {
    {kColumnServer, 150}, {kColumnPort, 60}, {kColumnUser, 100}, {kColumnLocal, 120}};
constexpr int kHeaderMargin = 12;

// Controls of the entry dialog (150).
constexpr int kUserLabel = 2512;
constexpr int kUser = 2513;
constexpr int kPassLabel = 2514;
constexpr int kPass = 2515;
constexpr int kServerLabel = 2518;
constexpr int kServer = 2521;
constexpr int kPortLabel = 2526;
constexpr int kAutoLoginPort = 2527;
constexpr int kLanLogin = 2900;
constexpr int kLoginNow = 2704;
// The port of a listed server whose port the list does not know.
constexpr int kDefaultPort = 3478;

// Login types of a stored entry.
constexpr int kLoginNormal = 1;
constexpr int kLoginLan = 2;

// The entries are walked at most this often, so that a broken chain cannot loop forever.
constexpr int kMaxEntries = 100000;

std::wstring YesNo(bool yes) {
    return GetLangText(yes ? L"IDS_PASSWORD_YES" : L"IDS_PASSWORD_NO");
}

// Identifies the dialog to the list refresh service. The parameter type matters: a pointer to one
// of the dialog's sink bases can hold another address and would give another key.
uintptr_t Key(const CDlgAutoLogin* dialog) {
    return reinterpret_cast<uintptr_t>(dialog);
}

// The name the server list gives the address, else the address.
std::wstring DisplayName(const std::wstring& address) {
    IServerConfigMan* named = GetServerConfigMan();
    const std::wstring name = named != nullptr ? named->GetServerConfigNameByUrl(address) : std::wstring();
    return name.empty() ? address : name;
}

// The address the server list gives the name, else the text as typed.
std::wstring AddressOf(const std::wstring& text) {
    IServerConfigMan* named = GetServerConfigMan();
    // Text that is no listed name comes back empty and is used as typed, so the server box accepts
    // a name or an address.
    const std::wstring address = named != nullptr ? named->GetServerConfigUrlByName(text) : std::wstring();
    return address.empty() ? text : address;
}

// Widens each column to its header text's width and the margin.
void AutoFitListColumns(CListCtrl& list, const std::vector<std::wstring>& headers) {
    if (list.m_hWnd == nullptr)
        return;
    CClientDC dc(&list);
    // A new device context has the system font selected; measured with that, the widths would not
    // fit the font the list draws with.
    const HGDIOBJ previous = dc.SelectObject(static_cast<HGDIOBJ>(list.GetFont()));
    for (size_t column = 0; column < headers.size(); ++column) {
        CRect measured(0, 0, 0, 0);
        // DT_CALCRECT only sizes the rectangle and draws nothing, and DT_NOPREFIX counts an
        // ampersand as a character. A header measuring 40 pixels gives a column of 52.
        dc.DrawText(headers[column], &measured, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
        list.SetColumnWidth(static_cast<int>(column), measured.Width() + kHeaderMargin);
    }
    dc.SelectObject(previous);
}

// A server is created before its login is answered: only its state tells whether it succeeded.
bool IsLoggedIn(uint32_t server) {
    constexpr int kServerLoggedIn = 5;
    IServerKernelMan* servers = GetServerKernelMan();
    // Zero means that the entry has no server, so a caller can pass the result of the entry lookup
    // straight in.
    return server != 0 && servers != nullptr && servers->GetServerState(server) == kServerLoggedIn;
}

}  // namespace

// --- The list ------------------------------------------------------------------------------------

CDlgAutoLogin::CDlgAutoLogin(CWnd* parent) : CDialogPopup(kListTemplate, parent) {}

// Saving here rather than in a button handler covers each way of closing the dialog.
CDlgAutoLogin::~CDlgAutoLogin() {
    if (IServerSettingMan* stored = GetServerSettingMan())
        stored->SaveServerSettings();
}

void CDlgAutoLogin::DoDataExchange(CDataExchange* dx) {
    CDialogPopup::DoDataExchange(dx);
    DDX_Control(dx, kList, m_list);
    DDX_Control(dx, kSelectAll, m_selectAll);
    DDX_Control(dx, kUnselectAll, m_unselectAll);
    DDX_Control(dx, kAdd, m_add);
    DDX_Control(dx, kDelete, m_delete);
    DDX_Control(dx, kHint, m_hint);
    DDX_Control(dx, kCloseButtonId, m_close);
}

BOOL CDlgAutoLogin::OnInitDialog() {
    // Goes first, because the controls need their windows before they can be skinned or filled.
    CDialogPopup::OnInitDialog();
    SkinStatic(&m_hint, DT_NOPREFIX | DT_WORDBREAK);
    SkinButton(&m_close, 4, 1);
    for (CZkButtonST* button : {&m_add, &m_delete, &m_selectAll, &m_unselectAll})
        SkinButton(button, 4, 1, zelk::role::Normal_Text);
    SkinControl(&m_list);
    InitList();
    if (IListRefreshMan* refresh = GetListRefreshMan())
        refresh->RegisterList(Key(this), &m_list);
    // All three sinks feed the state column. They are registered after the list is filled, so the
    // first event already finds its row.
    IServerKernelMan* servers = GetServerKernelMan();
    zelk::RegisterSink<IServerLoginSink>(servers, this);
    zelk::RegisterSink<IServerPreLogoutSink>(servers, this);
    zelk::RegisterSink<IServerStateChangeSink>(servers, this);
    return TRUE;
}

void CDlgAutoLogin::InitList() {
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    std::vector<std::wstring> headers;
    for (const wchar_t* key : kColumnKeys) {
        headers.push_back(GetLangText(key));
        m_list.InsertColumn(static_cast<int>(headers.size()) - 1, headers.back().c_str(), LVCFMT_LEFT);
    }
    AutoFitListColumns(m_list, headers);
    // Runs after the fitting so that these widths win: the server column ends at 150 whatever its
    // header measures, while the automatic and state columns keep their fitted widths.
    for (const auto& [column, width] : kFixedWidths)
        m_list.SetColumnWidth(column, width);
    FillList();
}

// Rebuilds the rows from the stored entries. The selection goes with the old rows, which is why
// the buttons are updated at the end, and without the service the list stays empty.
void CDlgAutoLogin::FillList() {
    m_list.DeleteAllItems();
    IServerSettingMan* stored = GetServerSettingMan();
    if (stored != nullptr) {
        int steps = kMaxEntries;
        // An id of 0 ends the chain. The next id is asked for from the current one, so the body
        // must not remove the entry it stands on.
        for (int id = stored->GetFirstServerSetting(); id != 0 && steps-- > 0;
             id = stored->GetNextServerSetting(id)) {
            const ServerLoginInfo login = stored->GetServerSettingInfo(id);
            const int row = m_list.InsertItem(m_list.GetItemCount(), L"");
            // Must be set before ShowLoginState below, which finds the row by this id.
            m_list.SetItemData(row, static_cast<DWORD_PTR>(id));
            m_list.SetItemText(row, kColumnAuto, YesNo(stored->GetServerSettingFlagA(id)).c_str());
            m_list.SetItemText(row, kColumnServer, DisplayName(login.server).c_str());
            m_list.SetItemText(row, kColumnPort, std::to_wstring(login.port).c_str());
            m_list.SetItemText(row, kColumnUser, login.user.c_str());
            // Reads yes when either flag is set. A click in this column toggles B alone, while C
            // also makes LoginEntry use the LAN login type.
            m_list.SetItemText(
                row, kColumnLocal,
                YesNo(stored->GetServerSettingFlagB(id) || stored->GetServerSettingFlagC(id)).c_str());
            ShowLoginState(id, IsLoggedIn(FindServerOfServerSetting(static_cast<uint32_t>(id))));
        }
    }
    UpdateButtons();
}

// Gives the id of the first selected row, or 0 when none is selected; the callers take 0 as no
// entry.
int CDlgAutoLogin::GetSelectedEntry() const {
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0 || row >= m_list.GetItemCount())
        return 0;
    return static_cast<int>(m_list.GetItemData(row));
}

// Returns -1 when the entry has no row, as after its deletion while its server still sends events.
int CDlgAutoLogin::FindRow(int entry) const {
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        if (static_cast<int>(m_list.GetItemData(row)) == entry)
            return row;
    return -1;
}

void CDlgAutoLogin::UpdateButtons() {
    m_delete.EnableWindow(GetSelectedEntry() != 0);
}

// Changes the text and the stored flag row by row instead of refilling, so the selection is kept.
void CDlgAutoLogin::SetAllAutoLogin(bool on) {
    IServerSettingMan* stored = GetServerSettingMan();
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        m_list.SetItemText(row, kColumnAuto, YesNo(on).c_str());
        if (stored != nullptr)
            stored->SetServerSettingFlagA(static_cast<int>(m_list.GetItemData(row)), on);
    }
}

void CDlgAutoLogin::ShowLoginState(int entry, bool loggedIn) {
    const int row = FindRow(entry);
    if (row >= 0)
        m_list.SetItemText(row, kColumnState, YesNo(loggedIn).c_str());
}

// Does nothing when the entry already has a server. A server exists as soon as its login is sent,
// so a second double click during a pending login starts no second one.
void CDlgAutoLogin::LoginEntry(int entry) {
    IServerSettingMan* stored = GetServerSettingMan();
    IServerKernelMan* servers = GetServerKernelMan();
    if (stored == nullptr || servers == nullptr ||
        FindServerOfServerSetting(static_cast<uint32_t>(entry)) != 0)
        return;
    // Flag C sets the type and also forces the last argument: with C set the call gets type 2 and
    // true whatever B holds, with only B set it gets type 1 and true.
    const bool lan = stored->GetServerSettingFlagC(entry);
    servers->Login(stored->GetServerSettingInfo(entry), lan ? kLoginLan : kLoginNormal,
                   stored->GetServerSettingFlagB(entry) || lan);
}

// Entries without a server are passed over, which lets OnLogoutAll call this for each row. The
// state column is not written here; it follows from the pre-logout event.
void CDlgAutoLogin::LogoutEntry(int entry) {
    const uint32_t server = FindServerOfServerSetting(static_cast<uint32_t>(entry));
    IServerKernelMan* servers = GetServerKernelMan();
    if (server != 0 && servers != nullptr)
        servers->Logout(server);
}

void CDlgAutoLogin::OnLogin() {
    if (const int entry = GetSelectedEntry(); entry != 0)
        LoginEntry(entry);
}

void CDlgAutoLogin::OnLogout() {
    if (const int entry = GetSelectedEntry(); entry != 0)
        LogoutEntry(entry);
}

void CDlgAutoLogin::OnLoginAll() {
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        LoginEntry(static_cast<int>(m_list.GetItemData(row)));
}

void CDlgAutoLogin::OnLogoutAll() {
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        LogoutEntry(static_cast<int>(m_list.GetItemData(row)));
}

void CDlgAutoLogin::OnDelete() {
    const int entry = GetSelectedEntry();
    // The question comes before any change, and an answer other than OK leaves the entry and its
    // row as they are.
    if (entry == 0 || MessageBox(GetLangText(L"IDS_SURE_DELETE"), GetLangText(L"IDS_DELETE"), TRUE) != IDOK)
        return;
    ShowLoginState(entry, false);
    DeleteEntry(entry);
}

// Looks the row up afresh, since each deletion moves the rows below it up by one. That is also why
// OnDeleteAll can go on deleting row 0: with three rows it does so three times.
void CDlgAutoLogin::DeleteEntry(int entry) {
    const int row = FindRow(entry);
    if (row < 0)
        return;
    if (IServerSettingMan* stored = GetServerSettingMan())
        stored->RemoveServerSetting(entry);
    m_list.DeleteItem(row);
}

void CDlgAutoLogin::OnDeleteAll() {
    if (m_list.GetItemCount() == 0 ||
        MessageBox(GetLangText(L"IDS_SURE_DELETE"), GetLangText(L"IDS_DELETEALL"), TRUE) != IDOK)
        return;
    // Each pass removes the first row; bounded by the rows there were.
    for (int rows = m_list.GetItemCount(); rows > 0 && m_list.GetItemCount() > 0; --rows)
        DeleteEntry(static_cast<int>(m_list.GetItemData(0)));
}

void CDlgAutoLogin::OnAdd() {
    // The constructor without an id makes a dialog that adds. It ends with IDOK only after
    // storing, so the list is refilled just then and a cancel keeps the selection.
    CDlgALAssistant add(nullptr);
    if (add.DoModal() == IDOK)
        FillList();
}

void CDlgAutoLogin::OnChangePassword() {
    const int entry = GetSelectedEntry();
    if (entry == 0)
        return;
    // With an id the same dialog changes that entry's password instead of looking for a matching
    // entry.
    CDlgALAssistant change(entry, nullptr);
    if (change.DoModal() == IDOK)
        FillList();
}

// Toggles the flag whose cell was clicked. Clicks in the other columns, or on a row that is not
// the selected one, change nothing.
void CDlgAutoLogin::OnListClick(CPoint point) {
    const int entry = GetSelectedEntry();
    IServerSettingMan* stored = GetServerSettingMan();
    if (entry == 0 || stored == nullptr)
        return;
    LVHITTESTINFO hit{};
    hit.pt = point;
    // The hit test has to come first: it fills hit.iItem, and gives -1 for a point on no row,
    // where there is no item data to compare.
    if (m_list.SubItemHitTest(&hit) < 0 || static_cast<int>(m_list.GetItemData(hit.iItem)) != entry)
        return;
    if (hit.iSubItem == kColumnAuto) {
        const bool on = !stored->GetServerSettingFlagA(entry);
        stored->SetServerSettingFlagA(entry, on);
        m_list.SetItemText(hit.iItem, kColumnAuto, YesNo(on).c_str());
    } else if (hit.iSubItem == kColumnLocal) {
        // Only B is toggled, but the cell shows B or C, so with C set it still reads yes after B
        // is switched off.
        const bool on = !stored->GetServerSettingFlagB(entry);
        stored->SetServerSettingFlagB(entry, on);
        m_list.SetItemText(hit.iItem, kColumnLocal,
                           YesNo(on || stored->GetServerSettingFlagC(entry)).c_str());
    }
}

// A selected entry brings up the menu for that entry, otherwise the one for the whole list. The
// cursor is passed on in screen coordinates.
void CDlgAutoLogin::OnListRClick() {
    CPoint cursor;
    GetCursorPos(&cursor);
    if (const int entry = GetSelectedEntry(); entry != 0)
        ShowAutoLoginItemMenu(cursor.x, cursor.y, this, static_cast<uint32_t>(entry));
    else
        ShowAutoLoginListMenu(cursor.x, cursor.y, this);
}

void CDlgAutoLogin::OnServerLogin(uint32_t server) {
    ShowServerState(server);
}

void CDlgAutoLogin::OnServerStateChange(uint32_t server) {
    ShowServerState(server);
}

// Login and state-change events both end here. The state is read back rather than taken from the
// event, so a login event for a server not yet in state 5 shows no. Servers without an entry give
// 0 and are ignored.
void CDlgAutoLogin::ShowServerState(uint32_t server) {
    if (const uint32_t entry = FindServerSettingOfServer(server); entry != 0)
        ShowLoginState(static_cast<int>(entry), IsLoggedIn(server));
}

// Writes no outright instead of reading the state, because a server about to log out may still be
// in state 5.
void CDlgAutoLogin::OnServerPreLogout(uint32_t server) {
    if (const uint32_t entry = FindServerSettingOfServer(server); entry != 0)
        ShowLoginState(static_cast<int>(entry), false);
}

// A button and the menu command for the same action share a case. Only the low word is looked at,
// so the notification code plays no part in the choice.
BOOL CDlgAutoLogin::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
        case kSelectAll:
        case kCmdSelectAll:
            SetAllAutoLogin(true);
            return TRUE;
        case kUnselectAll:
        case kCmdUnselectAll:
            SetAllAutoLogin(false);
            return TRUE;
        case kAdd:
        case kCmdAdd:
            OnAdd();
            return TRUE;
        case kDelete:
        case kCmdDelete:
            OnDelete();
            return TRUE;
        case kCmdChangePassword:
            OnChangePassword();
            return TRUE;
        case kCmdLogin:
            OnLogin();
            return TRUE;
        case kCmdLogout:
            OnLogout();
            return TRUE;
        case kCmdLoginAll:
            OnLoginAll();
            return TRUE;
        case kCmdLogoutAll:
            OnLogoutAll();
            return TRUE;
        case kCmdDeleteAll:
            OnDeleteAll();
            return TRUE;
        case kCloseButtonId:
            OnCancel();
            return TRUE;
        default:
            return CDialogPopup::OnCommand(wParam, lParam);
    }
}

BOOL CDlgAutoLogin::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && header->idFrom == kList) {
        switch (header->code) {
            // GetCursorPos gives screen coordinates, while OnListClick expects a point in the
            // list's client area.
            case NM_CLICK: {
                CPoint cursor;
                GetCursorPos(&cursor);
                m_list.ScreenToClient(&cursor);
                OnListClick(cursor);
                break;
            }
            case NM_DBLCLK:
                OnLogin();
                break;
            case NM_RCLICK:
                OnListRClick();
                break;
            // Comes for each row whose state changes, so the delete button also follows a
            // selection made with the keyboard.
            case LVN_ITEMCHANGED:
                UpdateButtons();
                break;
            default:
                break;
        }
    }
    return CDialogPopup::OnNotify(wParam, lParam, result);
}

void CDlgAutoLogin::OnMove(int x, int y) {
    CDialogPopup::OnMove(x, y);
    if (IListRefreshMan* refresh = GetListRefreshMan())
        refresh->RequestRefresh(Key(this));
}

// Runs while the list control still exists. A sink left registered would be called after the
// dialog is gone, and the base class comes last so that its teardown finds nothing registered.
void CDlgAutoLogin::OnDestroy() {
    IServerKernelMan* servers = GetServerKernelMan();
    zelk::UnregisterSink<IServerLoginSink>(servers, this);
    zelk::UnregisterSink<IServerPreLogoutSink>(servers, this);
    zelk::UnregisterSink<IServerStateChangeSink>(servers, this);
    if (IListRefreshMan* refresh = GetListRefreshMan())
        refresh->UnregisterList(Key(this), &m_list);
    CDialogPopup::OnDestroy();
}

// --- Adding an entry or changing its password ----------------------------------------------------

CDlgALAssistant::CDlgALAssistant(CWnd* parent) : CDialogPopup(kEntryTemplate, parent) {}

// A non-zero id puts the dialog in change mode; the rest of the class tells the two modes apart by
// m_entry alone.
CDlgALAssistant::CDlgALAssistant(int entry, CWnd* parent)
    : CDialogPopup(kEntryTemplate, parent), m_entry(entry) {}

void CDlgALAssistant::DoDataExchange(CDataExchange* dx) {
    CDialogPopup::DoDataExchange(dx);
    DDX_Control(dx, kUserLabel, m_userLabel);
    DDX_Control(dx, kServerLabel, m_serverLabel);
    DDX_Control(dx, kPortLabel, m_portLabel);
    DDX_Control(dx, kPassLabel, m_passLabel);
    DDX_Control(dx, kUser, m_user);
    DDX_Control(dx, kServer, m_server);
    DDX_Control(dx, kAutoLoginPort, m_port);
    DDX_Control(dx, kPass, m_pass);
    DDX_Control(dx, kLanLogin, m_lanLogin);
    DDX_Control(dx, kLoginNow, m_loginNow);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kCloseButtonId, m_close);
}

BOOL CDlgALAssistant::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    for (CZkStaticText* label : {&m_userLabel, &m_serverLabel, &m_portLabel, &m_passLabel})
        SkinStatic(label);
    for (CZkEditBase* edit : {&m_user, &m_port, &m_pass})
        SkinEdit(edit);
    SkinComboBox(&m_server, 4, 1);
    for (CZkButtonST* button : {&m_ok, &m_cancel, &m_close})
        SkinButton(button, 4, 1);
    for (CExCheckBox* box : {&m_lanLogin, &m_loginNow})
        SkinCheckBox(box, 4, 2);
    m_user.SetLimitText(40);
    m_pass.SetLimitText(32);
    m_server.SendMessage(CB_LIMITTEXT, 64);
    // Five characters are enough for the largest port, 65535; the lower limit is checked in OnOK.
    m_port.SetLimitText(5);
    SetTitle(GetLangText(m_entry == 0 ? L"IDS_ADDSERVER" : L"IDS_CHANGEPASS"));
    InitControls();
    return TRUE;
}

// Fills the server choices for both modes. Adding then leaves the user and password empty, while
// changing shows the stored entry and locks all but the password.
void CDlgALAssistant::InitControls() {
    if (IServerConfigMan* named = GetServerConfigMan()) {
        const int count = named->GetServerConfigCount();
        for (int i = 0; i < count; ++i)
            m_server.InsertString(-1, named->GetServerConfigName(i));
    }
    m_server.SetCurSel(0);
    // Selecting an item in code sends no CBN_SELCHANGE, so the port of the first server has to be
    // filled in here.
    OnServerSelChange();
    IServerSettingMan* stored = GetServerSettingMan();
    if (m_entry == 0 || stored == nullptr) {
        m_lanLogin.SetCheck(0);
        m_loginNow.SetCheck(0);
        return;
    }
    const ServerLoginInfo login = stored->GetServerSettingInfo(m_entry);
    m_user.SetWindowText(login.user);
    m_pass.SetWindowText(login.password);
    m_server.SetWindowText(DisplayName(login.server));
    m_port.SetWindowText(std::to_wstring(login.port));
    // Ticked as soon as the entry has a server, even if its login is not answered yet.
    m_loginNow.SetCheck(FindServerOfServerSetting(static_cast<uint32_t>(m_entry)) != 0 ? 1 : 0);
    m_lanLogin.SetCheck(stored->GetServerSettingFlagB(m_entry) || stored->GetServerSettingFlagC(m_entry) ? 1
                                                                                                         : 0);
    // The list needs its element type spelled out because the controls are of different classes.
    for (CWnd* control : std::initializer_list<CWnd*>{&m_user, &m_server, &m_port, &m_loginNow, &m_lanLogin})
        control->EnableWindow(FALSE);
}

void CDlgALAssistant::OnServerSelChange() {
    IServerConfigMan* named = GetServerConfigMan();
    if (named == nullptr)
        return;
    // Ports are looked up by address, so the chosen name is translated first. A result of 0 means
    // no known port, and 3478 is shown.
    const int port = named->GetServerConfigPort(named->GetServerConfigUrlByName(m_server.GetWindowText()));
    m_port.SetWindowText(std::to_wstring(port != 0 ? port : kDefaultPort));
}

// Stores nothing and stays open when a service is missing or the check fails. Changing a password
// skips the server and port check, since both fields are locked and came from the stored entry.
void CDlgALAssistant::OnOK() {
    IServerSettingMan* stored = GetServerSettingMan();
    IServerKernelMan* servers = GetServerKernelMan();
    if (stored == nullptr || servers == nullptr ||
        (m_entry == 0 && !CheckServerAndPort(this, &m_server, &m_port, kPortMin, kPortMax)))
        return;
    HideBalloonTip();
    ServerLoginInfo login;
    login.server = AddressOf(m_server.GetWindowText());
    // A new entry's port was checked against 100 to 65535, and 65535 is the largest value 16 bits
    // hold, so the cast cuts nothing off.
    login.port = static_cast<uint16_t>(ParseUnsignedText(m_port.GetWindowText()));
    login.user = m_user.GetWindowText();
    login.password = m_pass.GetWindowText();
    int entry = m_entry;
    if (entry != 0) {
        stored->SetServerSetting(entry, login.password);
        stored->UpdateServerSetting(entry, login.server);
    } else {
        // A login the service already knows gets the new password instead of a second entry.
        // Either way automatic login is switched on, which changing a password does not do.
        entry = stored->FindServerSetting(login);
        if (entry != 0)
            stored->SetServerSetting(entry, login.password);
        else
            entry = stored->AddServerSetting(login, false);
        stored->SetServerSettingFlagA(entry, true);
        stored->SetServerSettingFlagB(entry, m_lanLogin.m_nCheck == 1);
    }
    // An existing server only takes over the new password, whatever the box says. In change mode
    // the box was ticked if a server existed at opening, so if that server has gone since, a new
    // login starts here.
    if (const uint32_t server = FindServerOfServerSetting(static_cast<uint32_t>(entry)); server != 0)
        servers->SetServerPassword(server, login.password);
    else if (m_loginNow.m_nCheck == 1)
        servers->Login(login, kLoginNormal, stored->GetServerSettingFlagB(entry));
    CDialogPopup::OnOK();
}

BOOL CDlgALAssistant::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == kCloseButtonId) {
        OnCancel();
        return TRUE;
    }
    // Sent when an item is picked from the list, not when text is typed, so a port entered beside
    // a typed address is left alone.
    if (LOWORD(wParam) == kServer && HIWORD(wParam) == CBN_SELCHANGE) {
        OnServerSelChange();
        return TRUE;
    }
    return CDialogPopup::OnCommand(wParam, lParam);
}
