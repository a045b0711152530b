/*
 * Lets the user search for cameras, pick from the results and log the picked ones in as local
 * servers. While open, the dialog takes over the search manager: it switches the manager's enabled
 * flag off, listens to its events, and switches the flag on again when destroyed; the event
 * handlers do nothing while the flag is on. Each listed row carries the device id as item data,
 * and that id is the key into m_found, where login and sorting find the full record.
 * UpdateControls derives the button states and must run after a change to the rows, the selection
 * or the search state.
 */
#include "app/dialogs/admin/DlgCameraSearch.h"

#include <arpa/inet.h>

#include <cwctype>
#include <vector>

#include "app/core/AppFunctions.h"
#include "app/core/DisplayNames.h"
#include "app/core/InitializeMan.h"
#include "app/dialogs/admin/AdminDialogs.h"
#include "app/dialogs/admin/DlgPassword.h"
#include "app/model/servers/ICameraKernelListMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IListRefreshMan.h"
#include "app/model/servers/ILocalServerMan.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "app/skin/ui/ContextMenu.h"
#include "app/text/LangText.h"
#include "base/TextConv.h"
#include "platform/clock.h"

namespace {

constexpr UINT kTemplateId = 164;
constexpr int kCameraSearchList = 2553;
constexpr int kProgress = 2658;
constexpr int kSearch = 2595;
constexpr int kStop = 2666;
constexpr int kLogin = 2501;
constexpr int kLoginAll = 2802;
constexpr int kSavePass = 2865;
constexpr int kAutoSearch = 2866;
constexpr int kIntervalLabel = 2868;
constexpr int kInterval = 2869;
constexpr int kCameraSearchCmdLogin = 32796;
// The pause after a search is only noticed on a timer tick, so the Search button can stay disabled
// longer than kReadyAfterMs. A search that ended 60 ms before a tick fails the test there (60 <
// 100) and passes at the next one, after about 560 ms.
constexpr UINT kReadyPeriodMs = 500;
// A search may start again this long after the last one ended.
constexpr uint32_t kReadyAfterMs = 100;
// A found device that can be listed.
constexpr uint32_t kListableKind = 1;

// These numbers serve both as column positions at insertion and as the sort column that a header
// click reports, so CompareRows depends on them matching the inserted order.
constexpr int kColumnName = 0;
constexpr int kColumnType = 1;
constexpr int kColumnAddress = 2;
constexpr int kColumnPassword = 3;

// The automatic search intervals: the item data the setting keeps, and the seconds it means.
struct Interval {
    int data;
    int seconds;
};
// The first number of each pair is what the configuration stores, so it must keep its meaning when
// entries are added or moved. The value 4, for example, selects 600 seconds and is shown as 10
// minutes.
constexpr Interval kIntervals[] = {{1, 0}, {2, 120}, {3, 300}, {4, 600}, {5, 1200}, {6, 1800}, {7, 3600}};

// The list is walked at most this often, so that a broken chain cannot loop forever.
constexpr int kMaxCameras = 100000;

// The dialog's address identifies it to the list refresh manager; registering, requesting a
// refresh and unregistering must all pass the same key.
uintptr_t Key(const CDlgCameraSearch* dialog) {
    return reinterpret_cast<uintptr_t>(dialog);
}

// Zero seconds gets the "no refresh" text. Other values are divided as integers, so an interval
// should be a whole number of minutes: 120 gives 2, but 90 would show as 1.
std::wstring IntervalText(int seconds) {
    if (seconds == 0)
        return GetLangText(L"IDS_NOREFRESH");
    return std::to_wstring(seconds / 60) + L" " + GetLangText(L"IDS_MINUTE");
}

std::wstring ShownName(const LocalServerInfo& info) {
    if (!info.name.empty())
        return info.name;
    if (!info.deviceText.empty())
        return info.deviceText;
    return GetLangText(L"IDS_CAMERANAME_UNKNOWN");
}

// Orders by the lower-case form of each character. When one text is the start of the other, the
// shorter comes first: "Cam" sorts before "cam1", while "Cam" and "CAM" are equal.
int CompareNoCase(const std::wstring& a, const std::wstring& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const wint_t x = std::towlower(static_cast<wint_t>(a[i]));
        const wint_t y = std::towlower(static_cast<wint_t>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// The address as a number in host order, so that 10.0.0.2 comes before 10.0.0.10; an address that
// does not parse counts as 255.255.255.255.
uint32_t AddressValue(const std::wstring& address) {
    return ntohl(inet_addr(WideToAnsi(address).c_str()));
}

int Sign(uint32_t a, uint32_t b) {
    return a == b ? 0 : a < b ? -1 : 1;
}

// Uses the search manager without testing it, so callers must have ruled out null first.
bool CheckPassword(ICameraSearchMan* search, int id, const std::wstring& password) {
    return search->CheckDevicePassword(id, WideToAnsi(password));
}

}  // namespace

CDlgCameraSearch::CDlgCameraSearch(CWnd* parent)
    : CDialogPopup(kTemplateId, parent), m_lastSearchEnd(GetTickCount()) {}

// Ties the members to the template's controls. The set-up, button and sorting code works through
// these members, so a new control needs its line here before it is used.
void CDlgCameraSearch::DoDataExchange(CDataExchange* dx) {
    CDialogPopup::DoDataExchange(dx);
    DDX_Control(dx, kCameraSearchList, m_list);
    DDX_Control(dx, kProgress, m_progress);
    DDX_Control(dx, kSearch, m_search);
    DDX_Control(dx, kStop, m_stop);
    DDX_Control(dx, kLogin, m_login);
    DDX_Control(dx, kLoginAll, m_loginAll);
    DDX_Control(dx, kSavePass, m_savePass);
    DDX_Control(dx, kAutoSearch, m_autoSearch);
    DDX_Control(dx, kIntervalLabel, m_intervalLabel);
    DDX_Control(dx, kInterval, m_interval);
    DDX_Control(dx, kCloseButtonId, m_close);
}

BOOL CDlgCameraSearch::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    ICameraSearchMan* search = GetCameraSearchMan();
    int idle = 0;
    // Read before StopSearch below, since afterwards it could no longer be told whether a search
    // was running when the dialog opened.
    const bool searching = search != nullptr && search->IsSearching(&idle);
    for (CZkButtonST* button : {&m_search, &m_stop, &m_login, &m_loginAll, &m_close})
        SkinButton(button, 4, 1);
    SkinControl(&m_list);
    SkinControl(&m_progress);
    SkinCheckBox(&m_savePass, 4, 2);
    SkinCheckBox(&m_autoSearch, 4, 2);
    SkinComboBox(&m_interval, 4, 2);
    SkinStatic(&m_intervalLabel, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    CRect area;
    m_list.GetWindowRect(&area);
    const int w = area.Width();
    // The widths are shares of the list's width and leave some of it free: at 700 pixels the
    // columns take 200, 100, 200 and about 110, so some 90 remain.
    m_list.InsertColumn(kColumnName, GetLangText(L"IDS_NAME").c_str(), LVCFMT_LEFT, 2 * w / 7);
    m_list.InsertColumn(kColumnType, GetLangText(L"IDS_TYPE").c_str(), LVCFMT_LEFT, w / 7);
    m_list.InsertColumn(kColumnAddress, GetLangText(L"IDS_IP").c_str(), LVCFMT_LEFT, 2 * w / 7);
    m_list.InsertColumn(kColumnPassword, GetLangText(L"IDS_PASSWORD").c_str(), LVCFMT_LEFT,
                        static_cast<int>(w * 0.15714285714285714));
    InitControls();
    // A search already running is ended and the flag cleared before the sinks are registered, so
    // the dialog starts listening with the manager in the state its handlers expect.
    if (search != nullptr) {
        search->StopSearch();
        search->SetSearchEnabled(false);
    }
    if (IListRefreshMan* refresh = GetListRefreshMan())
        refresh->RegisterList(Key(this), &m_list);
    zelk::RegisterSink<ICameraSearchSink>(search, this);
    zelk::RegisterSink<ICameraSearchPercentSink>(search, this);
    zelk::RegisterSink<ICameraSearchFinishSink>(search, this);
    // Carries over the pause from a search that ended before the dialog opened. With idle at 40 ms
    // the button starts disabled and the end time is set 40 ms back, so the timer counts the whole
    // time since that end.
    m_searchReady = !searching && idle >= static_cast<int>(kReadyAfterMs);
    m_lastSearchEnd = GetTickCount() - static_cast<uint32_t>(idle);
    UpdateControls();
    SetTimer(kReadyTimer, kReadyPeriodMs);
    return TRUE;
}

void CDlgCameraSearch::InitControls() {
    m_progress.SetRange(0, 100);
    IConfigSettingMan* config = GetConfigSettingMan();
    m_savePass.SetCheck(config != nullptr && config->GetSaveCameraPass() ? 1 : 0);
    m_autoSearch.SetCheck(config != nullptr && config->GetAutoSearchCamera() ? 1 : 0);
    // Without a configuration the choice is 0, which matches no entry in kIntervals. The combo box
    // then gets no selection from here, and OnDestroy stores no interval for a negative selection
    // index.
    const int chosen = config != nullptr ? config->GetResearchTime() : 0;
    for (const Interval& interval : kIntervals) {
        const int index = m_interval.AddString(IntervalText(interval.seconds));
        m_interval.SetItemData(index, static_cast<DWORD_PTR>(interval.data));
        if (interval.data == chosen)
            m_interval.SetCurSel(index);
    }
    UpdateControls();
}

// Search and Stop replace each other, so exactly one of them is shown. A running search counts
// only while the manager's flag is off. In the pause after a search, Search is visible but
// disabled until OnTimer sets m_searchReady.
void CDlgCameraSearch::UpdateControls() {
    ICameraSearchMan* search = GetCameraSearchMan();
    const bool searching = search != nullptr && search->IsSearching(nullptr) && !search->GetSearchEnabled();
    m_search.ShowWindow(searching ? SW_HIDE : SW_SHOW);
    m_stop.ShowWindow(searching ? SW_SHOW : SW_HIDE);
    m_search.EnableWindow(m_searchReady);
    m_login.EnableWindow(m_list.GetSelectedCount() > 0);
    m_loginAll.EnableWindow(m_list.GetItemCount() > 0);
    m_interval.EnableWindow(m_autoSearch.m_nCheck == 1);
}

void CDlgCameraSearch::OnCameraSearch(int deviceId) {
    ICameraSearchMan* search = GetCameraSearchMan();
    if (search == nullptr || search->GetSearchEnabled())
        return;
    // The event brings only an id, so the record is fetched here; an id of 0 in it means there is
    // nothing to list.
    LocalServerInfo found = search->GetSearchResult(deviceId);
    if (found.id == 0 || found.deviceValue != kListableKind)
        return;
    // A device without a name keeps the name it is shown with: it logs in under it and is known
    // again by it.
    found.name = ShownName(found);
    ILocalServerMan* locals = GetLocalServerMan();
    // A camera that is already a local server is left out only if name, address and port agree and
    // its stored password is accepted. If one of these fails, it is listed again, and logging in
    // updates the existing local server.
    if (locals != nullptr && locals->HasLocalServer(found.id)) {
        const LocalServerInfo known = locals->GetLocalServerInfo(found.id);
        // Already a local server with a password that still opens it.
        if (known.name == found.name && CompareNoCase(known.address, found.address) == 0 &&
            known.port == found.port && CheckPassword(search, found.id, known.password))
            return;
    }
    const int row = m_list.InsertItem(m_list.GetItemCount(), found.name.c_str());
    m_list.SetItemText(row, kColumnType, found.modelText.c_str());
    m_list.SetItemText(row, kColumnAddress, found.address.c_str());
    m_list.SetItemText(
        row, kColumnPassword,
        GetLangText(search->HasDevicePassword(found.id) ? L"IDS_PASSWORD_YES" : L"IDS_PASSWORD_NO").c_str());
    // The id, not the row number, links the row to m_found, so the link survives sorting and the
    // deletion of other rows.
    m_list.SetItemData(row, static_cast<DWORD_PTR>(found.id));
    m_found[found.id] = found;
    // With nothing selected, the new row is selected so that Login can be used at once; a
    // selection the user has made is left alone.
    if (m_list.GetSelectedCount() == 0)
        m_list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    UpdateControls();
}

void CDlgCameraSearch::OnCameraSearchPercent(int percent) {
    ICameraSearchMan* search = GetCameraSearchMan();
    if (search != nullptr && !search->GetSearchEnabled())
        m_progress.SetPos(percent);
}

void CDlgCameraSearch::OnCameraSearchFinish() {
    ICameraSearchMan* search = GetCameraSearchMan();
    if (search == nullptr || search->GetSearchEnabled())
        return;
    // Finishing starts the pause: Search comes back but stays disabled until a timer tick finds
    // kReadyAfterMs gone by.
    m_progress.SetPos(0);
    m_searchReady = false;
    m_lastSearchEnd = GetTickCount();
    UpdateControls();
}

void CDlgCameraSearch::OnSearch() {
    // Rows and records are dropped together, because a row whose id is not in m_found is skipped
    // at login and compares as equal when sorting. This happens before the start, so a search that
    // fails to start leaves the list empty.
    m_list.DeleteAllItems();
    m_found.clear();
    ICameraSearchMan* search = GetCameraSearchMan();
    if (search == nullptr || !search->StartSearch())
        ShowMessageBox(GetLangText(L"IDS_CAMERASEARCH_ERROR"), GetLangText(L"IDS_TITLE_CAMERASEARCH"), FALSE);
    UpdateControls();
}

void CDlgCameraSearch::OnStop() {
    if (ICameraSearchMan* search = GetCameraSearchMan())
        search->StopSearch();
    // The same steps as in OnCameraSearchFinish, done here so that the pause does not depend on a
    // finish event following the stop.
    m_progress.SetPos(0);
    m_searchReady = false;
    m_lastSearchEnd = GetTickCount();
    UpdateControls();
}

// Tries the saved password first and prompts only if there is none or the camera refuses it.
// Returns an empty string when the user cancels, which LoginSelected takes as "leave this camera
// out". The search manager must not be null; LoginSelected checks that before calling.
std::wstring CDlgCameraSearch::GetCameraPassword(const std::wstring& name, int id) {
    ICameraSearchMan* search = GetCameraSearchMan();
    IConfigSettingMan* config = GetConfigSettingMan();
    const std::wstring saved = config != nullptr ? config->GetCameraPass(id) : std::wstring();
    if (!saved.empty() && CheckPassword(search, id, saved))
        return saved;
    CDlgPassword prompt(name, nullptr);
    // A wrong password asks again; only Cancel gives up.
    while (prompt.DoModal() == IDOK) {
        const std::wstring typed = prompt.GetPassword();
        if (!typed.empty() && CheckPassword(search, id, typed))
            return typed;
    }
    return {};
}

void CDlgCameraSearch::LoginSelected() {
    ICameraSearchMan* search = GetCameraSearchMan();
    ILocalServerMan* locals = GetLocalServerMan();
    IConfigSettingMan* config = GetConfigSettingMan();
    if (search == nullptr || locals == nullptr)
        return;
    // The selected rows are collected before anything else, in ascending order, because the
    // password prompts below run while the dialog is still open and the later deletion relies on
    // the order.
    std::vector<int> rows;
    for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = m_list.GetNextItem(row, LVNI_SELECTED))
        rows.push_back(row);
    std::vector<std::wstring> tried;
    std::vector<LocalServerInfo> logins;
    std::vector<int> removed;
    for (int row : rows) {
        const int id = static_cast<int>(m_list.GetItemData(row));
        const auto found = m_found.find(id);
        if (found == m_found.end())
            continue;
        LocalServerInfo record = found->second;
        const bool protectedCamera = search->HasDevicePassword(id);
        if (protectedCamera) {
            // Passwords accepted earlier in this run are tried before asking, so one typed
            // password can serve a group of cameras. If several fit, the last one is kept.
            for (const std::wstring& password : tried)
                if (CheckPassword(search, id, password))
                    record.password = password;
            if (record.password.empty())
                record.password = GetCameraPassword(record.name, id);
            if (!record.password.empty()) {
                tried.push_back(record.password);
                if (config != nullptr && config->GetSaveCameraPass())
                    config->SetCameraPass(id, record.password);
            }
        }
        // A camera without a password always goes through; a protected one only with a password in
        // hand. Cameras whose prompt was cancelled keep their rows.
        if (!protectedCamera || !record.password.empty()) {
            logins.push_back(record);
            removed.push_back(row);
        }
    }
    for (auto it = logins.rbegin(); it != logins.rend(); ++it) {
        if (locals->HasLocalServer(it->id))
            locals->UpdateLocalServer(*it);
        else
            locals->LoginLocalServer(*it);
    }
    // Rows are deleted from the bottom up, so the remaining numbers stay right: for rows 1 and 3,
    // deleting 1 first would move row 3 to 2.
    for (auto it = removed.rbegin(); it != removed.rend(); ++it)
        m_list.DeleteItem(*it);
    if (m_list.GetSelectedCount() == 0 && m_list.GetItemCount() > 0)
        m_list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    UpdateControls();
}

// Works by selecting every row and then logging in the selection, so the user's own selection is
// lost and rows left out stay selected.
void CDlgCameraSearch::OnLoginAll() {
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        m_list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    LoginSelected();
}

// The arguments are device ids, since the list hands its sort callback the item data and not row
// numbers. An id without a record compares as equal. In the password column, cameras without a
// password come first when ascending.
int CDlgCameraSearch::CompareRows(int first, int second) const {
    const auto a = m_found.find(first);
    const auto b = m_found.find(second);
    if (a == m_found.end() || b == m_found.end())
        return 0;
    int order = 0;
    switch (m_sortColumn) {
        case kColumnName:
            order = CompareNoCase(a->second.name, b->second.name);
            break;
        case kColumnType:
            order = CompareNoCase(a->second.modelText, b->second.modelText);
            break;
        case kColumnAddress:
            order = Sign(AddressValue(a->second.address), AddressValue(b->second.address));
            break;
        case kColumnPassword: {
            ICameraSearchMan* search = GetCameraSearchMan();
            if (search != nullptr)
                order =
                    Sign(search->HasDevicePassword(first) ? 1 : 0, search->HasDevicePassword(second) ? 1 : 0);
            break;
        }
        default:
            break;
    }
    return m_sortDescending ? -order : order;
}

int CALLBACK CDlgCameraSearch::Compare(LPARAM first, LPARAM second, LPARAM dialog) {
    return reinterpret_cast<const CDlgCameraSearch*>(dialog)->CompareRows(static_cast<int>(first),
                                                                          static_cast<int>(second));
}

void CDlgCameraSearch::OnColumnClick(int column) {
    // A second click on the same header reverses the order; another header starts ascending. Rows
    // found later are added at the end and are not sorted in until the next click.
    m_sortDescending = column == m_sortColumn ? !m_sortDescending : false;
    m_sortColumn = column;
    m_list.SortItems(&CDlgCameraSearch::Compare, reinterpret_cast<DWORD_PTR>(this));
}

void CDlgCameraSearch::OnSavePasswordClick() {
    IConfigSettingMan* config = GetConfigSettingMan();
    if (config == nullptr)
        return;
    const bool on = m_savePass.m_nCheck == 1;
    config->SetSaveCameraPass(on);
    ICameraKernelListMan* list = GetCameraKernelListMan();
    ICameraKernelMan* cameras = GetCameraKernelMan();
    ILocalServerMan* locals = GetLocalServerMan();
    // Turning the option off only stores the setting. Turning it on also saves the passwords of
    // cameras already logged in as local servers, which would otherwise be saved only at a later
    // login.
    if (!on || list == nullptr || cameras == nullptr || locals == nullptr)
        return;
    int steps = kMaxCameras;
    for (uint32_t camera = list->GetFirstItem(); camera != 0 && steps-- > 0;
         camera = list->GetNextItem(camera)) {
        if (!IsCameraOfLocalServer(camera))
            continue;
        const LocalServerInfo record =
            locals->GetLocalServerInfoByHandle(cameras->GetParentServerFromCamera(camera));
        if (!record.password.empty())
            config->SetCameraPass(record.id, record.password);
    }
}

void CDlgCameraSearch::DrawContent(CDC* dc) {
    for (CWnd* control : std::initializer_list<CWnd*>{&m_list, &m_progress}) {
        CRect frame = GetControlRect(control);
        // Fills a rectangle one pixel larger than the control on each side; the control covers the
        // middle, so only a thin black border remains visible.
        frame.InflateRect(1, 1);
        dc->FillSolidRect(&frame, 0x000000);
    }
}

void CDlgCameraSearch::OnTimer(UINT_PTR id) {
    if (id != kReadyTimer) {
        CDialogPopup::OnTimer(id);
        return;
    }
    const uint32_t now = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: an end at 0xFFFFFFF0 and a
    // tick at 0x64 give 116 ms.
    if (!m_searchReady && now - m_lastSearchEnd >= kReadyAfterMs) {
        m_searchReady = true;
        m_lastSearchEnd = now;
        UpdateControls();
    }
}

BOOL CDlgCameraSearch::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    // The check boxes change their state before the dialog hears the click.
    const BOOL handled = CDialogPopup::OnCommand(wParam, lParam);
    switch (id) {
        case kSearch:
            OnSearch();
            return TRUE;
        case kStop:
            OnStop();
            return TRUE;
        case kLogin:
        case kCameraSearchCmdLogin:
            LoginSelected();
            return TRUE;
        case kLoginAll:
            OnLoginAll();
            return TRUE;
        case kSavePass:
            OnSavePasswordClick();
            return TRUE;
        case kAutoSearch:
            // Only the interval box is enabled or disabled here; the automatic search setting
            // itself is stored in OnDestroy.
            UpdateControls();
            return TRUE;
        case kInterval:
            // The interval is stored on closing.
            return TRUE;
        case kCloseButtonId:
            OnCancel();
            return TRUE;
        default:
            return handled;
    }
}

BOOL CDlgCameraSearch::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && header->idFrom == kCameraSearchList) {
        switch (header->code) {
            case NM_DBLCLK:
                LoginSelected();
                break;
            case NM_CLICK:
                UpdateControls();
                break;
            case NM_RCLICK:
                // The buttons are brought up to date with the selection first, and the menu
                // appears only when a row is selected, since its login command acts on the
                // selection.
                UpdateControls();
                if (m_list.GetSelectedCount() > 0) {
                    CPoint cursor;
                    GetCursorPos(&cursor);
                    ShowCameraSearchMenu(cursor.x, cursor.y, this);
                }
                break;
            case LVN_COLUMNCLICK:
                OnColumnClick(reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem);
                break;
            default:
                break;
        }
    }
    return CDialogPopup::OnNotify(wParam, lParam, result);
}

void CDlgCameraSearch::OnMove(int x, int y) {
    CDialogPopup::OnMove(x, y);
    if (IListRefreshMan* refresh = GetListRefreshMan())
        refresh->RequestRefresh(Key(this));
}

void CDlgCameraSearch::OnDestroy() {
    ICameraSearchMan* search = GetCameraSearchMan();
    // The search is stopped and the sinks removed first, so that no search event reaches a dialog
    // being torn down. The controls are read before the base class finishes the destruction.
    if (search != nullptr)
        search->StopSearch();
    zelk::UnregisterSink<ICameraSearchSink>(search, this);
    zelk::UnregisterSink<ICameraSearchPercentSink>(search, this);
    zelk::UnregisterSink<ICameraSearchFinishSink>(search, this);
    if (IListRefreshMan* refresh = GetListRefreshMan())
        refresh->UnregisterList(Key(this), &m_list);
    if (IConfigSettingMan* config = GetConfigSettingMan()) {
        const int chosen = m_interval.GetCurSel();
        if (chosen >= 0)
            config->SetResearchTime(static_cast<int>(m_interval.GetItemData(chosen)));
        // Off first, so that those who follow the setting always see automatic search start again.
        config->SetAutoSearchCamera(false);
        config->SetAutoSearchCamera(m_autoSearch.m_nCheck == 1);
    }
    // The flag goes back on only after the interval and the automatic search setting are stored,
    // so the manager is released with the new values in place.
    if (search != nullptr)
        search->SetSearchEnabled(true);
    CDialogPopup::OnDestroy();
}
