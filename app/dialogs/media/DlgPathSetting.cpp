/*
 * Lets the user edit a folder list in a tree, with m_folders holding the list and doing the work
 * while the dialog passes on the clicks. From OnInitDialog to OnDestroy the tree is registered
 * with the list refresh manager, and moving the window asks for a refresh under the same key.
 */
#include "app/dialogs/media/DlgPathSetting.h"

#include "app/core/InitializeMan.h"
#include "app/model/servers/IListRefreshMan.h"
#include "app/text/LangText.h"

namespace {

constexpr int kLabel = 2720;
constexpr int kPathSettingTree = 2541;
constexpr int kAdd = 2576;
constexpr int kDelete = 2577;
constexpr int kPathSettingCloseButton = 2510;
constexpr int kPathSettingButtons[] = {kAdd, kDelete, IDOK, IDCANCEL, kPathSettingCloseButton};

// The dialog's address serves as its key, unique while it exists; registering, refreshing and
// unregistering must all use it.
uintptr_t Key(const CDlgPathSetting* dialog) {
    return reinterpret_cast<uintptr_t>(dialog);
}

}  // namespace

CDlgPathSetting::CDlgPathSetting(const std::vector<std::wstring>& folders, CWnd* parent)
    : CDialogPopup(kTemplate, parent), m_folders(folders) {}

void CDlgPathSetting::DoDataExchange(CDataExchange* dx) {
    CDialogPopup::DoDataExchange(dx);
    DDX_Control(dx, kPathSettingTree, m_tree);
    DDX_Control(dx, kLabel, m_label);
    DDX_ControlRow(dx, kPathSettingButtons, m_buttons);
}

BOOL CDlgPathSetting::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    SkinStatic(&m_label);
    for (CZkButtonST& button : m_buttons) {
        SkinButton(&button, 4, 1);
    }
    SkinControl(&m_tree);
    // Fill needs the tree control to be attached, so it comes after the base initialization.
    m_folders.Fill(&m_tree);
    if (IListRefreshMan* refresh = GetListRefreshMan()) {
        refresh->RegisterList(Key(this), &m_tree);
    }
    return TRUE;
}

BOOL CDlgPathSetting::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case kAdd:
                m_folders.AddFromPicker(GetSafeHwnd(), GetLangText(L"IDS_PATH"));
                return TRUE;
            case kDelete:
                m_folders.DeleteSelected();
                return TRUE;
            case kPathSettingCloseButton:
                OnCancel();
                return TRUE;
            default:
                break;
        }
    }
    // OK and Cancel are not handled above and reach the base class here.
    return CDialogPopup::OnCommand(wParam, lParam);
}

void CDlgPathSetting::OnMove(int x, int y) {
    CDialogPopup::OnMove(x, y);
    if (IListRefreshMan* refresh = GetListRefreshMan()) {
        refresh->RequestRefresh(Key(this));
    }
}

void CDlgPathSetting::OnDestroy() {
    if (IListRefreshMan* refresh = GetListRefreshMan()) {
        // Done before the base call, so the manager lets go of m_tree while the dialog is still
        // being torn down.
        refresh->UnregisterList(Key(this), &m_tree);
    }
    CDialogPopup::OnDestroy();
}
