/*
 * Lists actions with their hot keys and assigns a new one when the user presses a combination on
 * the selected row. Key presses are caught in PreTranslateMessage and handled by OnKeyDown, which
 * finds the action through the row's item data. Changes go to the hot key manager at once, so
 * Cancel does not undo them, and OnDestroy saves them.
 */
#include "app/dialogs/admin/DlgHotKey.h"

#include "app/core/InitializeMan.h"
#include "app/dialogs/admin/AdminDialogs.h"
#include "app/model/servers/IListRefreshMan.h"
#include "app/model/settings/IModuleConfigMan.h"
#include "app/text/LangText.h"
#include "app/text/StateText.h"

namespace {

constexpr UINT kHotKeyTemplateId = 169;
constexpr int kHotKeyList = 2812;
constexpr int kFirstAction = 1;
constexpr int kLastAction = 9;
// The firmware update's action, listed only while its module is switched on.
constexpr int kImageUpdateAction = 6;

// Bits that add up: Ctrl+Shift is 6. The values equal the Windows MOD_ALT, MOD_CONTROL and
// MOD_SHIFT flags.
constexpr int kAlt = 1;
constexpr int kCtrl = 2;
constexpr int kShift = 4;

bool IsDown(int vk) {
    // The high bit tells that the key is down; the low bit is only the toggle state.
    return (GetKeyState(vk) & 0x8000) != 0;
}

bool IsAssignableKey(UINT key) {
    // Virtual key codes of letters and top-row digits equal their ASCII characters. Function keys
    // and numeric keypad digits have other codes and are refused.
    return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
}

// The dialog's address identifies its list to the refresh manager, so registering, refreshing and
// unregistering must all use this same key.
uintptr_t Key(const CDlgHotKey* dialog) {
    return reinterpret_cast<uintptr_t>(dialog);
}

}  // namespace

CDlgHotKey::CDlgHotKey(CWnd* parent) : CDialogPopup(kHotKeyTemplateId, parent) {}

void CDlgHotKey::DoDataExchange(CDataExchange* dx) {
    CDialogPopup::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kCloseButtonId, m_close);
    DDX_Control(dx, kHotKeyList, m_list);
}

BOOL CDlgHotKey::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    for (CZkButtonST* button : {&m_close, &m_ok, &m_cancel})
        SkinButton(button, 4, 1);
    SkinControl(&m_list);
    InitList();
    if (IListRefreshMan* refresh = GetListRefreshMan())
        refresh->RegisterList(Key(this), &m_list);
    if (IHotKeyMan* hotKeys = GetHotKeyMan())
        hotKeys->Register(this);
    return TRUE;
}

void CDlgHotKey::InitList() {
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    CRect area;
    m_list.GetWindowRect(&area);
    m_list.InsertColumn(0, GetLangText(L"IDS_FUNCTION").c_str(), LVCFMT_LEFT, area.Width() / 2);
    // Leaves room for a vertical scroll bar: a list 400 wide with a 17 wide bar gets columns of
    // 200 and 183.
    m_list.InsertColumn(1, GetLangText(L"IDS_HOTKEY").c_str(), LVCFMT_LEFT,
                        area.Width() / 2 - GetSystemMetrics(SM_CXVSCROLL));
    IModuleConfigMan* modules = GetModuleConfigMan();
    const bool imageUpdate = modules != nullptr && modules->GetImageUpdate();
    for (int id = kFirstAction; id <= kLastAction; ++id) {
        // Skipping an action shifts the later rows: without the firmware update, row 5 holds
        // action 7. That is why the id is kept in the item data and not derived from the row.
        if (id == kImageUpdateAction && !imageUpdate)
            continue;
        const int row = m_list.InsertItem(m_list.GetItemCount(), GetDialogTitleText(id).c_str());
        // Must be set before UpdateRow, which reads the id from it.
        m_list.SetItemData(row, static_cast<DWORD_PTR>(id));
        UpdateRow(row);
    }
}

void CDlgHotKey::UpdateRow(int row) {
    const int id = static_cast<int>(m_list.GetItemData(row));
    if (id >= kFirstAction && id <= kLastAction)
        m_list.SetItemText(row, 1, GetHotKeyText(id).c_str());
}

int CDlgHotKey::GetSelectedRow() const {
    return m_list.GetNextItem(-1, LVNI_SELECTED);
}

// Returns true when the key was used up, which stops its further dispatch; false lets the dialog
// handle it as usual.
bool CDlgHotKey::OnKeyDown(UINT virtualKey) {
    const int row = GetSelectedRow();
    IHotKeyMan* hotKeys = GetHotKeyMan();
    if (row < 0 || hotKeys == nullptr)
        return false;
    const int id = static_cast<int>(m_list.GetItemData(row));
    if (IsDown(VK_DELETE)) {
        if (!hotKeys->HasHotKey(id))
            return false;
        hotKeys->RemoveHotKey(id);
        UpdateRow(row);
        return true;
    }
    // The message names just one key, so modifiers come from the key state: Ctrl+Shift+K gives 2 |
    // 4 = 6 with virtualKey 'K'. Pressing Ctrl alone stops at the next test, as its own code is
    // not assignable.
    const int modifiers =
        (IsDown(VK_MENU) ? kAlt : 0) | (IsDown(VK_CONTROL) ? kCtrl : 0) | (IsDown(VK_SHIFT) ? kShift : 0);
    if (modifiers == 0 || !IsAssignableKey(virtualKey))
        return false;
    // The row changes only on success, so a refused combination leaves the old text showing.
    if (hotKeys->SetHotKey(HotKeyInfo{id, modifiers, static_cast<int>(virtualKey)}))
        UpdateRow(row);
    else
        MessageBox(GetLangText(L"IDS_HOTKEYREGISTER_ERROR"), GetLangText(L"IDS_TITLE_HOTKEY"), FALSE);
    return true;
}

BOOL CDlgHotKey::PreTranslateMessage(MSG* msg) {
    // Combinations with Alt arrive as WM_SYSKEYDOWN, so without that test they could not be
    // assigned.
    if ((msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) &&
        OnKeyDown(static_cast<UINT>(msg->wParam)))
        return TRUE;
    return CDialogPopup::PreTranslateMessage(msg);
}

// Warns only while this window is active and a row of another action is selected; pressing the
// selected action's own hot key stays silent.
void CDlgHotKey::OnHotKey(int id) {
    const int row = GetSelectedRow();
    if (row < 0 || static_cast<int>(m_list.GetItemData(row)) == id || ::GetActiveWindow() != m_hWnd)
        return;
    MessageBox(GetLangText(L"IDS_REGISTER_ALREADY"), GetLangText(L"IDS_TITLE_HOTKEY"), FALSE);
}

BOOL CDlgHotKey::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == kCloseButtonId) {
        OnCancel();
        return TRUE;
    }
    return CDialogPopup::OnCommand(wParam, lParam);
}

void CDlgHotKey::OnMove(int x, int y) {
    CDialogPopup::OnMove(x, y);
    if (IListRefreshMan* refresh = GetListRefreshMan())
        refresh->RequestRefresh(Key(this));
}

void CDlgHotKey::OnDestroy() {
    IHotKeyMan* hotKeys = GetHotKeyMan();
    if (hotKeys != nullptr)
        hotKeys->Unregister(this);
    // The list is a member of this dialog, so the refresh manager must drop its pointer before the
    // dialog goes away.
    if (IListRefreshMan* refresh = GetListRefreshMan())
        refresh->UnregisterList(Key(this), &m_list);
    if (hotKeys != nullptr)
        hotKeys->SaveHotKeys();
    CDialogPopup::OnDestroy();
}
